#pragma once
// Interrupted runs leave nothing behind: SIGINT, SIGTERM and SIGHUP remove
// the output's temporary file, if one exists at that moment, and those of
// the thumbnail cache's writes in progress (ZELRbaCacheTemporaries), then
// end the program by the same signal with its default action (so the shell
// sees 128 plus the signal). The handler only unlinks paths kept in static
// buffers and re-raises, or _exits: all safe in a signal handler.
// The path is set and cleared under a Guard, which blocks the signals in
// its thread; a signal that another thread (the image store's writer)
// takes meanwhile is kept and raised again when the Guard ends, so the
// handler never reads half a path, nor misses a temporary made but not yet
// named.
//
// The process-wide state here belongs to the host program's main thread:
// Install once at start-up; Reset puts the default actions back.
//
//   ZELCamAnimationHostSignals::Install();
//   { ZELCamAnimationHostSignals::Guard guard; file.Open(); SetTemporary(file.GetTemporaryPath());
//   }

#include <csignal>
#include <cstddef>
#include <string>

class ZELCamAnimationHostSignals {
public:
  // Blocks the three signals in its thread, and defers them in the others,
  // for its lifetime. Not nested.
  class Guard {
  public:
    Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard();

  private:
    sigset_t Saved; // the mask before
  };

  // The longest temporary path the handler can remove.
  static constexpr std::size_t MaxPath = 4096;

  ZELCamAnimationHostSignals() = delete;

  static void Install();
  static void Reset();
  // The temporary file to remove on a signal; empty for none. Call under a
  // Guard. A path too long to keep is kept as none.
  static void SetTemporary(const std::string& path);
};

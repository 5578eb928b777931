#pragma once
// Interrupted runs leave nothing behind: SIGINT, SIGTERM and SIGHUP remove
// the output's temporary file, if one exists at that moment, and then end
// the program by the same signal with its default action (so the shell
// sees 128 plus the signal). The handler only unlinks a path kept in a
// static buffer and re-raises: both safe in a signal handler. The path is
// set and cleared with those signals blocked (Guard), so the handler never
// sees half a path, nor a path already renamed into place.
//
// The process-wide state here belongs to the host program's main thread:
// Install once at start-up; Reset puts the default actions back.
//
//   ZELCamAnimationHostSignals::Install();
//   { ZELCamAnimationHostSignals::Guard guard; file.Open(); SetTemporary(file.GetTemporaryPath()); }

#include <csignal>
#include <cstddef>
#include <string>

class ZELCamAnimationHostSignals {
public:
  // Blocks the three signals for its lifetime.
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

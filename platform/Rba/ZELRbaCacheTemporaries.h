#pragma once
// The temporary files of cache writes in progress, named where a signal
// handler can find them: a program that ends on SIGINT, SIGTERM or SIGHUP
// calls RemoveAll from its handler, so that an interrupted write leaves
// nothing behind (a killed one still does; the folder's sweep of stale
// temporaries removes those).
//
// A fixed table of slots, each changed only by the thread that holds its
// Entry. From the Entry's making until its temporary is named, that thread
// blocks the three signals, and RemoveAll waits for a name being set, so
// that no temporary is made and missed; once RemoveAll has taken a slot it
// stays taken, so the path it reads never changes under it. With every slot
// taken a write goes on unnamed, as a killed one would.
//
//   ZELRbaCacheTemporaries::Entry entry;
//   if (file.Open()) return;
//   entry.Name(file.GetTemporaryPath());

#include "System/ZELPlatformExport.h"

#include <csignal>
#include <cstddef>
#include <string>

class ZEL_PLATFORM_EXPORT ZELRbaCacheTemporaries {
public:
  static constexpr std::size_t Slots = 16;
  // The longest path kept; a longer one goes unnamed.
  static constexpr std::size_t MaxPath = 4096;

  class ZEL_PLATFORM_EXPORT Entry {
  public:
    Entry() noexcept;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry();

    // Names the temporary made since the Entry; the signals come through again.
    void Name(const std::string& path) noexcept;

  private:
    void Unblock() noexcept;

    int Slot = -1; // none free: unnamed
    bool Blocked = false;
    sigset_t Saved{}; // the thread's mask before
  };

  ZELRbaCacheTemporaries() = delete;

  // Removes every named temporary. Async-signal-safe: for a signal handler
  // that ends the program; a write that goes on afterwards is not named again.
  static void RemoveAll() noexcept;
  // Temporaries named now, for tests.
  [[nodiscard]] static std::size_t GetNamedCount() noexcept;
};

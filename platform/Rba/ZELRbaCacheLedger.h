#pragma once
// The bytes of a cache folder's files as every process writing to it knows
// them: eight bytes, big-endian, in the folder's file ".bytes", read and
// changed under an exclusive lock (flock) of that file, which a writer holds
// while it makes room for a file and writes it. Writers in several processes
// so keep the folder within its bound together, each seeing the others'
// files. A listing of the folder sets the count right; files removed by
// other means make it too high until then, which costs an early listing,
// never an overflow. Without a ledger (a link, a folder or another user's
// file under the name, or one that cannot be made) nothing is held and
// each process keeps to its own view. One per
// ZELRbaCacheFolder, used under its upkeep lock.
//
//   const ZELRbaCacheLedger::Hold held = ledger.Lock();
//   if (const auto bytes = held.Read()) held.Write(*bytes + written);

#include "System/ZELFileDescriptor.h"
#include "System/ZELPlatformExport.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include <sys/types.h>

class ZEL_PLATFORM_EXPORT ZELRbaCacheLedger {
public:
  static constexpr const char* FileName = ".bytes";
  // Far longer than any writer holds the lock (a write, or the listing and
  // removals that make room).
  static constexpr std::chrono::milliseconds LockPatience{2000};

  ZELRbaCacheLedger(const std::filesystem::path& folder, uid_t owner);

  // The lock, held for the Hold's lifetime.
  class Hold {
  public:
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold();

    [[nodiscard]] bool IsHeld() const { return Fd >= 0; }
    // The count, or none when there is no ledger or it holds no count yet.
    [[nodiscard]] std::optional<std::uint64_t> Read() const;
    void Write(std::uint64_t bytes) const;

  private:
    friend class ZELRbaCacheLedger;
    explicit Hold(int fd) : Fd(fd) {}
    int Fd; // -1: nothing held
  };

  // Opens the ledger at the first call (the folder must exist by then) and
  // waits for its lock, LockPatience at most: then nothing is held.
  [[nodiscard]] Hold Lock();

private:
  const std::filesystem::path Path;
  const uid_t Owner;
  ZELFileDescriptor File;
  bool Tried = false; // opened, or found unusable
};

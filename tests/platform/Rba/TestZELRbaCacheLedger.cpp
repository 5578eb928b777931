// The ledger of a cache folder's bytes: a count that every writing process
// reads and changes under its lock, and nothing held when what sits under
// its name is not a file of the folder's owner, or when another process
// keeps the lock too long.

#include "Rba/ZELRbaCacheLedger.h"

#include "ZELRbaTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(ZELRbaCacheLedger, CountsUnderItsLockAcrossHolders) {
  ZELRbaTemporaryFolder root;
  ASSERT_FALSE(root.Get().empty());
  ZELRbaCacheLedger first(root.Get(), ::geteuid());
  {
    const ZELRbaCacheLedger::Hold held = first.Lock();
    ASSERT_TRUE(held.IsHeld());
    EXPECT_FALSE(held.Read()) << "a new ledger holds no count";
    held.Write(std::uint64_t{5} << 33U); // beyond 32 bits
  }
  ZELRbaCacheLedger second(root.Get(), ::geteuid()); // another process's, as it were
  const ZELRbaCacheLedger::Hold held = second.Lock();
  ASSERT_TRUE(held.IsHeld());
  EXPECT_EQ(held.Read(), std::uint64_t{5} << 33U);
  EXPECT_EQ(ModeOf(root / ZELRbaCacheLedger::FileName), 0600U);
}

TEST(ZELRbaCacheLedger, WhatIsNotTheOwnersFileUnderItsNameHoldsNothing) {
  const struct {
    const char* What;
    void (*Make)(const std::string& path);
    uid_t Owner;
  } rows[] = {
      {"a link",
       [](const std::string& p) {
         WriteAll(p + ".target", "12345678");
         ASSERT_EQ(::symlink((p + ".target").c_str(), p.c_str()), 0);
       },
       ::geteuid()},
      {"a folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); },
       ::geteuid()},
      {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       ::geteuid()},
      {"another owner's file", [](const std::string&) {}, ::geteuid() + 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    ZELRbaTemporaryFolder root;
    ASSERT_FALSE(root.Get().empty());
    row.Make(root / ZELRbaCacheLedger::FileName);
    ZELRbaCacheLedger ledger(root.Get(), row.Owner);
    const ZELRbaCacheLedger::Hold held = ledger.Lock();
    EXPECT_FALSE(held.IsHeld());
    EXPECT_FALSE(held.Read());
    held.Write(7); // nothing happens
  }
}

// A process that keeps the lock (stopped, say) delays a writer by the
// ledger's patience, never for good.
TEST(ZELRbaCacheLedger, ALockKeptTooLongIsGivenUp) {
  ZELRbaTemporaryFolder root;
  ASSERT_FALSE(root.Get().empty());
  ZELRbaCacheLedger ledger(root.Get(), ::geteuid());
  { (void)ledger.Lock(); } // made
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t keeper = ::fork();
  ASSERT_GE(keeper, 0);
  if (keeper == 0) {
    const int fd = ::open((root / ZELRbaCacheLedger::FileName).c_str(), O_RDWR | O_CLOEXEC);
    const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
    (void)::write(ready[1], locked ? "y" : "n", 1);
    ::sleep(30);
    ::_exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  const auto start = std::chrono::steady_clock::now();
  const bool held = ledger.Lock().IsHeld();
  const auto waited = std::chrono::steady_clock::now() - start;
  ::kill(keeper, SIGKILL);
  (void)::waitpid(keeper, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_FALSE(held);
  EXPECT_GE(waited, ZELRbaCacheLedger::LockPatience);
  EXPECT_TRUE(ledger.Lock().IsHeld()) << "free again once the keeper is gone";
}

} // namespace

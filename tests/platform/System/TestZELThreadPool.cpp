// The process's thread pool: every part of a job done once, on the caller
// alone when held to one thread, shared among its threads otherwise; a second
// caller during a job, a part that runs a job of its own and a niced caller
// work alone, the niced one leaving the threads to others meanwhile; stopped
// threads start again with the next job.

#include "System/ZELThreadPool.h"
#include "support/ZELThreadCount.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs jobs on the one pool of the process and checks how their parts are spread over threads. A
// test sets a thread limit, hands Run a callback that notes each part and its thread in a
// JobRecord, and reads the record once Run has returned. The limit stays in the shared pool, so
// both fixtures put it back to 0, the machine's own count, after each test. The limit includes the
// calling thread, so a limit of 4 means three pool threads.
class ZELThreadPoolTest : public testing::Test {
protected:
  void TearDown() override { ZELThreadPool::GetPool().SetThreadLimit(0); }
};

// The threads on which the parts of one job ran, and how often each part ran.
struct JobRecord {
  // The counters start at zero. Atomics can be neither copied nor moved, so the vector gets its
  // final size here and cannot grow later.
  explicit JobRecord(std::size_t parts) : Runs(parts) {}
  // Called from several threads at once: the counters are atomic, but the set needs the lock.
  // `part` must be below the count given to the constructor.
  void Note(std::size_t part) {
    Runs[part].fetch_add(1);
    const std::lock_guard lock(Mutex);
    Threads.insert(std::this_thread::get_id());
  }
  // Meant to be read after Run has returned. A part left out shows as 0 and one done twice as 2; a
  // job without parts passes.
  [[nodiscard]] bool EachPartOnce() const {
    for (const std::atomic<int>& runs : Runs) {
      if (runs.load() != 1) {
        return false;
      }
    }
    return true;
  }
  std::vector<std::atomic<int>> Runs;
  std::mutex Mutex;
  std::set<std::thread::id> Threads;
};

struct PartsCase {
  const char* Name;
  unsigned int Threads;
  std::size_t Parts;
};

class ZELThreadPoolParts : public testing::TestWithParam<PartsCase> {
protected:
  void TearDown() override { ZELThreadPool::GetPool().SetThreadLimit(0); }
};

TEST_P(ZELThreadPoolParts, EveryPartRunsOnce) {
  ZELThreadPool& pool = ZELThreadPool::GetPool();
  pool.SetThreadLimit(GetParam().Threads);
  // Repeating the job lets the later rounds meet threads that an earlier one may have started.
  for (int job = 0; job < 3; ++job) {
    JobRecord record(GetParam().Parts);
    pool.Run(GetParam().Parts, [&](std::size_t part) { record.Note(part); });
    EXPECT_TRUE(record.EachPartOnce()) << "job " << job;
    // Only an upper bound: a thread may wake too late to get a part, and a job of no parts leaves
    // the set empty.
    EXPECT_LE(record.Threads.size(), GetParam().Threads);
  }
}

const PartsCase PartsCases[] = {
    {"NoPart", 4, 0},
    {"OnePart", 4, 1},
    {"FewerPartsThanThreads", 8, 3},
    {"ManyPartsOneThread", 1, 500},
    {"ManyPartsManyThreads", 6, 5000},
};

INSTANTIATE_TEST_SUITE_P(Cases, ZELThreadPoolParts, testing::ValuesIn(PartsCases),
                         [](const testing::TestParamInfo<PartsCase>& param) {
                           return std::string(param.param.Name);
                         });

TEST_F(ZELThreadPoolTest, OneThreadDoesEverythingOnTheCallerAndStartsNone) {
  ZELThreadPool& pool = ZELThreadPool::GetPool();
  pool.SetThreadLimit(1);
  JobRecord record(64);
  pool.Run(64, [&](std::size_t part) { record.Note(part); });
  EXPECT_TRUE(record.EachPartOnce());
  EXPECT_EQ(record.Threads, std::set<std::thread::id>{std::this_thread::get_id()});
  // The pool is shared, so this must hold even if an earlier test in the process had threads
  // running.
  EXPECT_EQ(pool.GetRunningThreadCount(), 0U);
}

TEST_F(ZELThreadPoolTest, PartsAreSharedAmongTheThreads) {
  ZELThreadPool& pool = ZELThreadPool::GetPool();
  pool.SetThreadLimit(4);
  JobRecord record(64);
  pool.Run(64, [&](std::size_t part) {
    record.Note(part);
    // The pause gives the other threads time to wake and take parts; without it the caller might
    // finish all 64 before any of them starts, and the set would hold one thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  EXPECT_TRUE(record.EachPartOnce());
  EXPECT_GT(record.Threads.size(), 1U);
  EXPECT_EQ(pool.GetRunningThreadCount(), 3U);
}

TEST_F(ZELThreadPoolTest, StoppedThreadsStartAgainWithTheNextJob) {
  ZELThreadPool& pool = ZELThreadPool::GetPool();
  pool.SetThreadLimit(3);
  for (int round = 0; round < 3; ++round) {
    JobRecord record(100);
    pool.Run(100, [&](std::size_t part) { record.Note(part); });
    EXPECT_TRUE(record.EachPartOnce()) << "round " << round;
    // A limit of 3 is the caller and two pool threads; Stop must then bring the count to zero
    // before the next round starts them anew.
    EXPECT_EQ(pool.GetRunningThreadCount(), 2U);
    pool.Stop();
    EXPECT_EQ(pool.GetRunningThreadCount(), 0U);
  }
}

TEST_F(ZELThreadPoolTest, ASecondCallerDuringAJobDoesItsOwnJobAlone) {
  ZELThreadPool& pool = ZELThreadPool::GetPool();
  pool.SetThreadLimit(4);
  JobRecord outer(8);
  JobRecord inner(50);
  std::thread::id second;
  pool.Run(8, [&](std::size_t part) {
    outer.Note(part);
    // Part 0 waits for the second caller, so the outer job is sure to be unfinished while the
    // inner one runs. If the second Run waited for the pool to become free, the two would wait for
    // each other forever.
    if (part == 0) {
      std::thread other([&] {
        second = std::this_thread::get_id();
        pool.Run(50, [&](std::size_t innerPart) { inner.Note(innerPart); });
      });
      other.join();
    }
  });
  EXPECT_TRUE(outer.EachPartOnce());
  EXPECT_TRUE(inner.EachPartOnce());
  EXPECT_EQ(inner.Threads, std::set<std::thread::id>{second});
}

TEST_F(ZELThreadPoolTest, ThreadCountIsTheMachinesUnlessLimited) {
  ZELThreadPool& pool = ZELThreadPool::GetPool();
  // hardware_concurrency may return 0 when the count is unknown; the pool is expected to count at
  // least one thread.
  const unsigned int cores = std::max(1U, std::thread::hardware_concurrency());
  EXPECT_EQ(pool.GetThreadCount(), cores);
  pool.SetThreadLimit(2);
  EXPECT_EQ(pool.GetThreadCount(), 2U);
  pool.SetThreadLimit(0);
  EXPECT_EQ(pool.GetThreadCount(), cores);
}

TEST_F(ZELThreadPoolTest, APartThatRunsAJobOfItsOwnDoesItOnItsThread) {
  ZELThreadPool& pool = ZELThreadPool::GetPool();
  pool.SetThreadLimit(4);
  JobRecord outer(16);
  // A JobRecord cannot be moved because of its mutex. A deque can still build elements in place at
  // its end, whereas a vector's emplace_back would require a movable type.
  std::deque<JobRecord> inner;
  for (int part = 0; part < 16; ++part) {
    inner.emplace_back(10);
  }
  std::vector<std::thread::id> ranOn(16);
  pool.Run(16, [&](std::size_t part) {
    outer.Note(part);
    // Each part writes only its own element, so no lock is needed.
    ranOn[part] = std::this_thread::get_id();
    pool.Run(10, [&](std::size_t innerPart) { inner[part].Note(innerPart); });
  });
  EXPECT_TRUE(outer.EachPartOnce());
  for (std::size_t part = 0; part < inner.size(); ++part) {
    EXPECT_TRUE(inner[part].EachPartOnce()) << "part " << part;
    EXPECT_EQ(inner[part].Threads, std::set<std::thread::id>{ranOn[part]}) << "part " << part;
  }
}

// The cache's writer lowers its own priority: the work it asks for stays on
// it rather than going to threads that run at the process's priority.
TEST_F(ZELThreadPoolTest, ANicedCallerDoesItsJobAlone) {
  ZELThreadPool& pool = ZELThreadPool::GetPool();
  pool.SetThreadLimit(4);
  JobRecord record(64);
  std::thread::id niced;
  std::thread([&] {
    niced = std::this_thread::get_id();
    // On Linux a thread id here changes the nice value of that thread alone. The test uses a
    // thread of its own because an ordinary process may not be able to raise the priority again;
    // the change ends with the thread. A failed ASSERT leaves only this lambda, and the empty
    // record then fails the check after the join.
    ASSERT_EQ(::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19), 0);
    pool.Run(64, [&](std::size_t part) {
      record.Note(part);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
  }).join();
  EXPECT_TRUE(record.EachPartOnce());
  EXPECT_EQ(record.Threads, std::set<std::thread::id>{niced});
}

// A niced caller's job runs alone, and leaves the threads free meanwhile: a
// render asked while the cache's writer encodes a file still shares them.
TEST_F(ZELThreadPoolTest, ANicedCallersJobLeavesTheThreadsToAnotherCaller) {
  ZELThreadPool& pool = ZELThreadPool::GetPool();
  pool.SetThreadLimit(4);
  std::atomic<bool> nicedInside = false;
  std::atomic<bool> otherDone = false;
  std::atomic<bool> nicedOk = false;
  std::thread niced([&] {
    // Stored before `nicedInside`, so the main thread reads the final result once its wait ends.
    // On failure `nicedInside` is set as well, or that wait would never end.
    nicedOk.store(::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19) == 0);
    if (!nicedOk.load()) {
      nicedInside.store(true);
      return;
    }
    pool.Run(2, [&](std::size_t part) {
      if (part != 0) {
        return;
      }
      nicedInside.store(true);
      // Part 0 holds the niced job open until the other caller has finished. The ten second limit
      // turns a pool that makes the other caller wait into a failed check instead of a hang.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!otherDone.load() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
  });
  while (!nicedInside.load()) {
    std::this_thread::yield();
  }
  if (!nicedOk.load()) {
    // Joined before the failure returns, since destroying a thread that is still joinable ends the
    // process.
    niced.join();
    GTEST_FAIL() << "the thread could not lower its priority";
  }
  JobRecord record(64);
  pool.Run(64, [&](std::size_t part) {
    record.Note(part);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  });
  otherDone.store(true);
  niced.join();
  EXPECT_TRUE(record.EachPartOnce());
  // Had the niced job kept the threads to itself, the main thread would have done all 64 parts
  // alone and the set would hold one entry.
  EXPECT_GT(record.Threads.size(), 1U);
}

TEST_F(ZELThreadPoolTest, ThreadsNameThemselves) {
  ZELThreadPool& pool = ZELThreadPool::GetPool();
  pool.SetThreadLimit(3);
  pool.Run(8, [](std::size_t) {});
  // The limit of 3 leaves two threads with the pool's name, as the caller keeps its own. After
  // Stop none may remain.
  EXPECT_EQ(ZELCountThreadsNamed(ZELThreadPool::ThreadName), 2U);
  pool.Stop();
  EXPECT_EQ(ZELCountThreadsNamed(ZELThreadPool::ThreadName), 0U);
}

} // namespace

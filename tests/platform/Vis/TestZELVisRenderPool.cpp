// The render pool: every part of a job done once, on the caller alone when
// held to one thread, shared among its threads otherwise; a second caller
// during a job works alone; stopped threads start again with the next job.

#include "Vis/ZELVisRenderPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

class ZELVisRenderPoolTest : public testing::Test {
protected:
  // GetPool() hands the tests one shared pool, so a limit left set would carry over to the next
  // test. A limit of 0 lifts it, and ThreadCountIsTheMachinesUnlessLimited needs that for its
  // first expectation.
  void TearDown() override { ZELVisRenderPool::GetPool().SetThreadLimit(0); }
};

// The threads on which the parts of one job ran, and how often each part ran.
struct JobRecord {
  // An atomic can be neither copied nor moved, so the vector takes its full size here and cannot
  // grow later.
  explicit JobRecord(std::size_t parts) : Runs(parts) {}
  void Note(std::size_t part) {
    // The counter is atomic and needs no lock; the set of thread ids is shared between threads and
    // does, so the mutex covers the insert alone.
    Runs[part].fetch_add(1);
    const std::lock_guard lock(Mutex);
    Threads.insert(std::this_thread::get_id());
  }
  [[nodiscard]] bool EachPartOnce() const {
    // With no parts there is nothing to object to and the result is true, as the NoPart case
    // expects.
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

class ZELVisRenderPoolParts : public testing::TestWithParam<PartsCase> {
protected:
  void TearDown() override { ZELVisRenderPool::GetPool().SetThreadLimit(0); }
};

TEST_P(ZELVisRenderPoolParts, EveryPartRunsOnce) {
  ZELVisRenderPool& pool = ZELVisRenderPool::GetPool();
  pool.SetThreadLimit(GetParam().Threads);
  // Three jobs in a row, so that the later ones meet a pool that has already finished one.
  for (int job = 0; job < 3; ++job) {
    JobRecord record(GetParam().Parts);
    pool.Run(GetParam().Parts, [&](std::size_t part) { record.Note(part); });
    EXPECT_TRUE(record.EachPartOnce()) << "job " << job;
    // An upper bound only: a thread may come too late to get a part, and FewerPartsThanThreads can
    // show at most 3 threads out of its 8.
    EXPECT_LE(record.Threads.size(), GetParam().Threads);
  }
}

const PartsCase PartsCases[] = {
    {"NoPart", 4, 0},          {"OnePart", 4, 1},        {"FewerPartsThanThreads", 8, 3},
    {"ManyPartsOneThread", 1, 500}, {"ManyPartsManyThreads", 6, 5000},
};

INSTANTIATE_TEST_SUITE_P(Cases, ZELVisRenderPoolParts, testing::ValuesIn(PartsCases),
                         [](const testing::TestParamInfo<PartsCase>& param) {
                           return std::string(param.param.Name);
                         });

TEST_F(ZELVisRenderPoolTest, OneThreadDoesEverythingOnTheCallerAndStartsNone) {
  ZELVisRenderPool& pool = ZELVisRenderPool::GetPool();
  pool.SetThreadLimit(1);
  JobRecord record(64);
  pool.Run(64, [&](std::size_t part) { record.Note(part); });
  EXPECT_TRUE(record.EachPartOnce());
  EXPECT_EQ(record.Threads, std::set<std::thread::id>{std::this_thread::get_id()});
  // The count leaves out the caller, which works as well: a limit of 1 gives 0 here, and limits of
  // 4 and 3 give 3 and 2 in the next two tests.
  EXPECT_EQ(pool.GetRunningThreadCount(), 0U);
}

TEST_F(ZELVisRenderPoolTest, PartsAreSharedAmongTheThreads) {
  ZELVisRenderPool& pool = ZELVisRenderPool::GetPool();
  pool.SetThreadLimit(4);
  JobRecord record(64);
  pool.Run(64, [&](std::size_t part) {
    record.Note(part);
    // Without the pause the caller could finish all 64 short parts before another thread wakes up,
    // and only one thread id would be recorded.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  EXPECT_TRUE(record.EachPartOnce());
  EXPECT_GT(record.Threads.size(), 1U);
  EXPECT_EQ(pool.GetRunningThreadCount(), 3U);
}

TEST_F(ZELVisRenderPoolTest, StoppedThreadsStartAgainWithTheNextJob) {
  ZELVisRenderPool& pool = ZELVisRenderPool::GetPool();
  pool.SetThreadLimit(3);
  for (int round = 0; round < 3; ++round) {
    JobRecord record(100);
    pool.Run(100, [&](std::size_t part) { record.Note(part); });
    EXPECT_TRUE(record.EachPartOnce()) << "round " << round;
    EXPECT_EQ(pool.GetRunningThreadCount(), 2U);
    pool.Stop();
    EXPECT_EQ(pool.GetRunningThreadCount(), 0U);
  }
}

TEST_F(ZELVisRenderPoolTest, ASecondCallerDuringAJobDoesItsOwnJobAlone) {
  ZELVisRenderPool& pool = ZELVisRenderPool::GetPool();
  pool.SetThreadLimit(4);
  JobRecord outer(8);
  JobRecord inner(50);
  std::thread::id second;
  pool.Run(8, [&](std::size_t part) {
    outer.Note(part);
    // Part 0 runs once, so there is one second caller. The outer job cannot end before join()
    // returns; if the inner Run waited for the outer job, neither would ever finish.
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

TEST_F(ZELVisRenderPoolTest, ThreadCountIsTheMachinesUnlessLimited) {
  ZELVisRenderPool& pool = ZELVisRenderPool::GetPool();
  // hardware_concurrency() may return 0 when the number is not known; the pool is expected to
  // count 1 thread then.
  const unsigned int cores = std::max(1U, std::thread::hardware_concurrency());
  EXPECT_EQ(pool.GetThreadCount(), cores);
  pool.SetThreadLimit(2);
  EXPECT_EQ(pool.GetThreadCount(), 2U);
  pool.SetThreadLimit(0);
  EXPECT_EQ(pool.GetThreadCount(), cores);
}

} // namespace

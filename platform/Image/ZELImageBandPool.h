#pragma once
// A few threads that the banded cache-file decoder (ZELImageBandedPNG) hands
// its bands to, so that one picture is inflated on several cores at once.
// Run gives out the tasks 0 to count - 1 to the pool's threads and to the
// calling thread, which takes its share too, and returns when every task is
// done. Idle threads, and a caller waiting for the last task, look for work
// a little while before they sleep, since waking a thread takes longer than
// a band. The threads start with the first Run that can use them and end
// when the process exits normally: an exit handler wakes and joins them, so
// that what each keeps for itself (the decoder's thread_local scratch) is
// freed by its thread's end before any leak checker looks; runs after that
// take no threads. The pool itself is never destroyed.
// One run at a time uses the threads: a caller that finds them busy, or a
// process forked from the one that started them, runs its tasks alone.
// Tasks must not throw. Not exported.
//
//   ZELImageBandPool::Get().Run(bands, [&](std::size_t band) { Decode(band); });

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/types.h>

class ZELImageBandPool {
public:
  // The threads beside the caller: enough for the bands of one picture.
  static constexpr unsigned int MaxThreads = 7;
  // The name of each thread, as a debugger or /proc/PID/task/TID/comm shows it.
  static constexpr const char* ThreadName = "ZELImageBands";

  static ZELImageBandPool& Get();

  ZELImageBandPool(const ZELImageBandPool&) = delete;
  ZELImageBandPool& operator=(const ZELImageBandPool&) = delete;
  ~ZELImageBandPool() = delete;

  void Run(std::size_t count, const std::function<void(std::size_t)>& task);
  // Ends the threads once the run in progress, if any, is done; later runs
  // use the calling thread alone. Called at exit.
  void Stop();
  [[nodiscard]] unsigned int GetThreadCount() const { return ThreadCount; }

private:
  ZELImageBandPool();
  void Start();
  // Serves the runs after the one numbered `seen`, until Stop.
  void Work(unsigned long long seen);
  // Takes and runs tasks of the current run until none is left.
  void TakeTasks(std::unique_lock<std::mutex>& lock);

  unsigned int ThreadCount = 0;
  std::mutex RunMutex; // one run at a time
  std::mutex Mutex;    // guards everything below
  std::condition_variable WorkReady;
  std::condition_variable WorkDone;
  std::vector<std::thread> Threads;
  pid_t Owner = 0; // the process that started the threads
  const std::function<void(std::size_t)>* Task = nullptr;
  std::size_t Count = 0;
  std::size_t Next = 0;
  // Atomic too, so that idle threads and the caller can watch them unlocked.
  std::atomic<std::size_t> Unfinished{0};
  std::atomic<unsigned long long> Generation{0}; // runs started
  unsigned int Sleeping = 0; // threads waiting on WorkReady
  bool CallerSleeping = false;
  std::atomic<bool> Stopping{false}; // watched unlocked by spinning threads too
};

#include "Image/ZELImageBandPool.h"

#include <algorithm>
#include <exception>

#include <unistd.h>

ZELImageBandPool& ZELImageBandPool::Get() {
  static ZELImageBandPool* const pool = new ZELImageBandPool();
  return *pool;
}

ZELImageBandPool::ZELImageBandPool() {
  const unsigned int cores = std::thread::hardware_concurrency();
  ThreadCount = std::min(MaxThreads, cores > 1 ? cores - 1 : 0U);
}

void ZELImageBandPool::Start() {
  Owner = ::getpid();
  try {
    for (unsigned int i = 0; i < ThreadCount; ++i) {
      Threads.emplace_back([this, seen = Generation] { Work(seen); });
    }
  } catch (const std::exception&) {
    // Fewer threads than hoped: the caller's share grows.
  }
}

void ZELImageBandPool::Run(std::size_t count, const std::function<void(std::size_t)>& task) {
  std::unique_lock<std::mutex> runLock(RunMutex, std::try_to_lock);
  if (count <= 1 || ThreadCount == 0 || !runLock.owns_lock() ||
      (Owner != 0 && Owner != ::getpid())) {
    for (std::size_t i = 0; i < count; ++i) {
      task(i);
    }
    return;
  }
  std::unique_lock<std::mutex> lock(Mutex);
  if (Owner == 0) {
    Start();
  }
  Task = &task;
  Count = count;
  Next = 0;
  Unfinished = count;
  ++Generation;
  WorkReady.notify_all();
  TakeTasks(lock);
  WorkDone.wait(lock, [this] { return Unfinished == 0; });
  Task = nullptr;
}

void ZELImageBandPool::TakeTasks(std::unique_lock<std::mutex>& lock) {
  while (Task != nullptr && Next < Count) {
    const std::size_t index = Next++;
    const std::function<void(std::size_t)>& task = *Task;
    lock.unlock();
    task(index);
    lock.lock();
    if (--Unfinished == 0) {
      WorkDone.notify_all();
    }
  }
}

void ZELImageBandPool::Work(unsigned long long seen) {
  std::unique_lock<std::mutex> lock(Mutex);
  for (;;) {
    WorkReady.wait(lock, [&] { return Generation != seen; });
    seen = Generation;
    TakeTasks(lock);
  }
}

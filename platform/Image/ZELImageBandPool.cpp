#include "Image/ZELImageBandPool.h"

#include <algorithm>
#include <cstdlib>
#include <exception>

#include <pthread.h>
#include <unistd.h>

namespace {

// How long an idle thread, or a caller waiting for the last band, keeps
// looking before it sleeps: waking a sleeping thread takes longer than a
// band of a viewer-sized picture, and hits come in bursts (a dialog's pass
// over its keyframes).
constexpr auto SpinTime = std::chrono::microseconds(500);

// Spins, yielding, until `done` or SpinTime has passed; true when done.
template <class Done> bool SpinUntil(Done done) {
  const auto end = std::chrono::steady_clock::now() + SpinTime;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) {
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

} // namespace

ZELImageBandPool& ZELImageBandPool::Get() {
  static ZELImageBandPool* const pool = new ZELImageBandPool();
  return *pool;
}

void ZELImageBandPool::Stop() {
  const std::lock_guard<std::mutex> runLock(RunMutex);
  std::vector<std::thread> threads;
  {
    const std::lock_guard<std::mutex> lock(Mutex);
    if (Stopping.exchange(true) || Owner != ::getpid()) {
      return; // a forked process has none of the threads it was given
    }
    threads.swap(Threads);
  }
  WorkReady.notify_all();
  for (std::thread& thread : threads) {
    thread.join();
  }
}

ZELImageBandPool::ZELImageBandPool() {
  const unsigned int cores = std::thread::hardware_concurrency();
  ThreadCount = std::min(MaxThreads, cores > 1 ? cores - 1 : 0U);
}

void ZELImageBandPool::Start() {
  Owner = ::getpid();
  (void)std::atexit([] { Get().Stop(); });
  try {
    for (unsigned int i = 0; i < ThreadCount; ++i) {
      Threads.emplace_back([this, seen = Generation.load()] { Work(seen); });
    }
  } catch (const std::exception&) {
    // Fewer threads than hoped: the caller's share grows.
  }
}

void ZELImageBandPool::Run(std::size_t count, const std::function<void(std::size_t)>& task) {
  std::unique_lock<std::mutex> runLock(RunMutex, std::try_to_lock);
  if (count <= 1 || ThreadCount == 0 || !runLock.owns_lock() || Stopping.load() ||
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
  Generation.fetch_add(1);
  if (Sleeping > 0) {
    WorkReady.notify_all();
  }
  TakeTasks(lock);
  lock.unlock();
  if (!SpinUntil([this] { return Unfinished.load() == 0; })) {
    lock.lock();
    CallerSleeping = true;
    WorkDone.wait(lock, [this] { return Unfinished.load() == 0; });
    CallerSleeping = false;
    lock.unlock();
  }
  lock.lock();
  Task = nullptr;
}

void ZELImageBandPool::TakeTasks(std::unique_lock<std::mutex>& lock) {
  while (Task != nullptr && Next < Count) {
    const std::size_t index = Next++;
    const std::function<void(std::size_t)>& task = *Task;
    lock.unlock();
    task(index);
    lock.lock();
    if (Unfinished.fetch_sub(1) == 1 && CallerSleeping) {
      WorkDone.notify_all();
    }
  }
}

void ZELImageBandPool::Work(unsigned long long seen) {
  (void)::pthread_setname_np(::pthread_self(), ThreadName);
  const auto due = [&] { return Generation.load() != seen || Stopping.load(); };
  std::unique_lock<std::mutex> lock(Mutex);
  while (!Stopping.load()) {
    lock.unlock();
    const bool woken = SpinUntil(due);
    lock.lock();
    if (!woken) {
      ++Sleeping;
      WorkReady.wait(lock, due);
      --Sleeping;
    }
    seen = Generation.load();
    TakeTasks(lock);
  }
}

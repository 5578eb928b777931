/*
 * Splits a job into numbered parts that the calling thread and a set of kept worker threads take
 * in turn until none is left. RunMutex is held for a whole job or a change of the threads, while
 * StateMutex guards the job's fields and is released while a part runs. Workers start on the first
 * job that needs them and then sleep between jobs.
 */
#include "Vis/ZELVisRenderPool.h"

#include <system_error>

ZELVisRenderPool::~ZELVisRenderPool() { Stop(); }

ZELVisRenderPool& ZELVisRenderPool::GetPool() {
  // Destroyed, and so stopped, when the library is unloaded.
  static ZELVisRenderPool pool;
  return pool;
}

unsigned int ZELVisRenderPool::GetThreadCount() const {
  if (Limit > 0) {
    return Limit;
  }
  const unsigned int cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

void ZELVisRenderPool::SetThreadLimit(unsigned int limit) {
  const std::lock_guard run(RunMutex);
  Limit = limit;
  // The caller counts as one thread: with three workers, a limit of 2 gives 3 + 1 > 2, so all stop
  // and the next shared job starts one.
  if (Threads.size() + 1 > GetThreadCount()) {
    StopThreads();
  }
}

unsigned int ZELVisRenderPool::GetRunningThreadCount() {
  const std::lock_guard run(RunMutex);
  return static_cast<unsigned int>(Threads.size());
}

void ZELVisRenderPool::Stop() {
  const std::lock_guard run(RunMutex);
  StopThreads();
}

void ZELVisRenderPool::RunParts(std::size_t count, PartCall call, const void* context) {
  // A caller that finds the pool busy does not wait but runs its parts itself, in order.
  std::unique_lock run(RunMutex, std::try_to_lock);
  const unsigned int threads = GetThreadCount();
  if (run.owns_lock() && count > 1 && threads > 1 && Threads.size() + 1 < threads) {
    StartThreads(threads - 1);
  }
  if (!run.owns_lock() || count < 2 || Threads.empty()) {
    for (std::size_t index = 0; index < count; ++index) {
      call(context, index);
    }
    return;
  }
  std::unique_lock state(StateMutex);
  Call = call;
  Context = context;
  Count = count;
  Next = 0;
  ++Generation;
  JobPosted.notify_all();
  DoParts(state);
  // Next reaching Count means only that every part is taken; workers may still be running theirs,
  // and `context` must outlive them.
  PartsDone.wait(state, [this] { return Active == 0; });
  Call = nullptr;
  Context = nullptr;
}

void ZELVisRenderPool::DoParts(std::unique_lock<std::mutex>& state) {
  while (Next < Count) {
    const std::size_t index = Next++;
    const PartCall call = Call;
    const void* context = Context;
    state.unlock();
    call(context, index);
    state.lock();
  }
}

void ZELVisRenderPool::StartThreads(unsigned int count) {
  StopThreads();
  std::unique_lock state(StateMutex);
  // Read before the threads start, so a worker that first waits after a job is posted still joins
  // it.
  const unsigned long long seen = Generation;
  state.unlock();
  try {
    Threads.reserve(count);
    while (Threads.size() < count) {
      Threads.emplace_back([this, seen] { WorkerLoop(seen); });
    }
  } catch (const std::system_error&) {
    // Fewer threads than asked: those that started share the work.
  } catch (const std::bad_alloc&) {
  }
}

void ZELVisRenderPool::StopThreads() {
  std::unique_lock state(StateMutex);
  Stopping = true;
  state.unlock();
  JobPosted.notify_all();
  for (std::thread& thread : Threads) {
    thread.join();
  }
  Threads.clear();
  state.lock();
  Stopping = false;
}

void ZELVisRenderPool::WorkerLoop(unsigned long long seen) {
  std::unique_lock state(StateMutex);
  for (;;) {
    // The generation keeps a worker from rejoining a job it has finished.
    JobPosted.wait(state, [&] { return Stopping || (Call != nullptr && Generation != seen); });
    if (Stopping) {
      return;
    }
    seen = Generation;
    ++Active;
    DoParts(state);
    --Active;
    if (Active == 0) {
      PartsDone.notify_one();
    }
  }
}

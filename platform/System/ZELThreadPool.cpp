#include "System/ZELThreadPool.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <new>
#include <system_error>

namespace {

// Sleeps while `word` holds `expected`, and wakes up to `count` sleepers:
// the kernel's futex, without the library's waiting list, whose every
// notification wakes all waiters.
void SleepWhile(const std::atomic<std::uint32_t>& word, std::uint32_t expected) {
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
  ::syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected,
            nullptr, nullptr, 0);
}
void WakeSleepers(std::atomic<std::uint32_t>& word, int count) {
  ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr,
            nullptr, 0);
}

// How long a thread that found no job keeps looking before it sleeps: about
// the set-up of a drawing between its first jobs. Waking a sleeping thread
// costs a few hundred microseconds on a busy or virtual machine.
constexpr std::chrono::microseconds SpinTime{200};

// Set on the pool's threads, and on a caller while its job is shared: a job
// asked there runs on that thread alone.
thread_local bool InsideJob = false;

// Whether the calling thread runs at a lower priority than the process's
// main thread, whose niceness the pool's threads share (Linux gives each
// thread its own, and only a privileged thread can raise its priority back):
// its work stays on it, at its priority, as the cache's writer wants.
bool IsCallerNiced() {
  errno = 0;
  const int caller = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  const int process = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
  return errno == 0 && caller > process;
}

} // namespace

ZELThreadPool& ZELThreadPool::GetPool() {
  static ZELThreadPool* const pool = new ZELThreadPool();
  return *pool;
}

unsigned int ZELThreadPool::GetThreadCount() const {
  if (Limit > 0) {
    return Limit;
  }
  // Asked once: the library reads it from a system file each time.
  static const unsigned int cores = std::max(1U, std::thread::hardware_concurrency());
  return cores;
}

void ZELThreadPool::SetThreadLimit(unsigned int limit) {
  const std::lock_guard run(RunMutex);
  Limit = limit;
  if (Threads.size() + 1 > GetThreadCount()) {
    StopThreads();
  }
}

unsigned int ZELThreadPool::GetRunningThreadCount() {
  const std::lock_guard run(RunMutex);
  return static_cast<unsigned int>(Threads.size());
}

void ZELThreadPool::Stop() {
  const std::lock_guard run(RunMutex);
  StopThreads();
}

void ZELThreadPool::Shutdown() {
  const std::lock_guard run(RunMutex);
  StopThreads();
  Ended = true;
}

void ZELThreadPool::RunParts(std::size_t count, PartCall call, const void* context) {
  std::unique_lock run(RunMutex, std::defer_lock);
  if (count < 2 || InsideJob || !run.try_lock() || !ShareJob(count)) {
    // A job done alone leaves the threads to the next caller at once: a niced
    // writer's long encode must not keep a render's tiles from them.
    if (run.owns_lock()) {
      run.unlock();
    }
    for (std::size_t index = 0; index < count; ++index) {
      call(context, index);
    }
    return;
  }
  // No thread is inside a job now, so none reads what is written here
  // before the job opens.
  Call = call;
  Context = context;
  Count = count;
  Next.store(0);
  // Odd: closed jobs leave it even. One sleeping thread is woken here, and
  // it wakes the others, so that the caller starts on its parts at once.
  const std::uint32_t open = State.load() + 1U;
  State.store(open);
  WakeSleepers(State, 1);
  InsideJob = true;
  DoParts();
  InsideJob = false;
  // Every part is taken. Closed, then no thread joins any more; those
  // inside may still be running a part.
  State.store(open + 1U);
  // The last parts are about done: the caller looks for a moment, as the
  // threads do, before it sleeps.
  const auto until = std::chrono::steady_clock::now() + SpinTime;
  while (Active.load() != 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
  }
  for (std::uint32_t inside = Active.load(); inside != 0; inside = Active.load()) {
    SleepWhile(Active, inside);
  }
}

bool ZELThreadPool::ShareJob(std::size_t count) {
  const unsigned int threads = GetThreadCount();
  if (Ended || threads < 2 || (Owner != 0 && Owner != ::getpid())) {
    return false; // a forked child has none of the threads it was given
  }
  if (IsCallerNiced()) {
    return false;
  }
  if (Threads.size() + 1 < threads) {
    Owner = ::getpid();
    StartThreads(threads - 1);
  }
  return count > 1 && !Threads.empty();
}

void ZELThreadPool::DoParts() {
  for (std::size_t index = Next.fetch_add(1); index < Count; index = Next.fetch_add(1)) {
    Call(Context, index);
  }
}

void ZELThreadPool::StartThreads(unsigned int count) {
  StopThreads();
  if (!ExitHandlerSet) {
    ExitHandlerSet = std::atexit([] { GetPool().Shutdown(); }) == 0;
  }
  try {
    Threads.reserve(count);
    while (Threads.size() < count) {
      Threads.emplace_back([this] { WorkerLoop(); });
      // Named here, so that the name shows from the moment Run returns.
      (void)::pthread_setname_np(Threads.back().native_handle(), ThreadName);
    }
  } catch (const std::system_error&) {
    // Fewer threads than asked: those that started share the work.
  } catch (const std::bad_alloc&) {
  }
}

void ZELThreadPool::StopThreads() {
  if (Threads.empty() || Owner != ::getpid()) {
    return; // a forked child has none of the threads it was given
  }
  Stopping.store(true);
  State.fetch_add(2U); // a change that wakes every waiting thread
  WakeSleepers(State, INT_MAX);
  for (std::thread& thread : Threads) {
    thread.join();
  }
  Threads.clear();
  Stopping.store(false);
}

void ZELThreadPool::WorkerLoop() {
  InsideJob = true;
  std::uint32_t seen = State.load();
  for (;;) {
    if (Stopping.load()) {
      return;
    }
    if ((seen & 1U) != 0) {
      // Counted inside first, then the job checked still open: its caller
      // either waits for this thread or has closed it already.
      Active.fetch_add(1);
      if ((State.load() & 1U) != 0) {
        DoParts();
      }
      if (Active.fetch_sub(1) == 1) {
        WakeSleepers(Active, 1); // the caller
      }
    }
    seen = AwaitChange(seen);
  }
}

std::uint32_t ZELThreadPool::AwaitChange(std::uint32_t seen) {
  const auto until = std::chrono::steady_clock::now() + SpinTime;
  std::uint32_t state = State.load();
  while (state == seen && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
    state = State.load();
  }
  while (state == seen) {
    SleepWhile(State, seen);
    state = State.load();
  }
  // Sleepers woken after the job opened find State changed, and any about
  // to sleep on an older State do not sleep.
  if ((state & 1U) != 0 && WokenFor.exchange(state) != state) {
    WakeSleepers(State, INT_MAX);
  }
  return state;
}

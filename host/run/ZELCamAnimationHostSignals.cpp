#include "ZELCamAnimationHostSignals.h"

#include "Rba/ZELRbaCacheTemporaries.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {

constexpr int Handled[] = {SIGINT, SIGTERM, SIGHUP};

static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");

// Changed only by the thread holding a Guard.
char TemporaryPath[ZELCamAnimationHostSignals::MaxPath + 1];

// Who has the path: nobody, a Guard's thread changing it (half written, or
// its file made but not yet named here), or a handler ending the program.
enum PathState : int { Idle, Changing, Ending };
std::atomic<int> State = Idle;
// A signal delivered to another thread while a Guard was held, raised
// again when the Guard ends.
std::atomic<int> Deferred = 0;

extern "C" void RemoveTemporaryAndEnd(int signal) {
  int expected = Idle;
  if (!State.compare_exchange_strong(expected, Ending)) {
    if (expected == Changing) {
      Deferred.store(signal);
    }
    return; // or another thread is ending the program already
  }
  if (TemporaryPath[0] != '\0') {
    (void)::unlink(TemporaryPath);
  }
  ZELRbaCacheTemporaries::RemoveAll(); // the thumbnail cache's writes in progress
  // The default action ends the process by this very signal.
  struct sigaction usual {};
  usual.sa_handler = SIG_DFL;
  (void)::sigemptyset(&usual.sa_mask);
  (void)::sigaction(signal, &usual, nullptr);
  (void)::raise(signal);
  // Blocked until the handler returns: unblock so that it arrives.
  sigset_t only;
  (void)::sigemptyset(&only);
  (void)::sigaddset(&only, signal);
  (void)::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + signal); // if it was ignored after all
}

sigset_t HandledSet() {
  sigset_t set;
  (void)::sigemptyset(&set);
  for (const int signal : Handled) {
    (void)::sigaddset(&set, signal);
  }
  return set;
}

} // namespace

ZELCamAnimationHostSignals::Guard::Guard() : Saved{} {
  const sigset_t set = HandledSet();
  (void)::pthread_sigmask(SIG_BLOCK, &set, &Saved);
  int expected = Idle;
  while (!State.compare_exchange_weak(expected, Changing)) {
    expected = Idle;
    (void)::sched_yield(); // a handler on another thread is ending the program
  }
}

ZELCamAnimationHostSignals::Guard::~Guard() {
  State.store(Idle);
  (void)::pthread_sigmask(SIG_SETMASK, &Saved, nullptr);
  if (const int signal = Deferred.exchange(0); signal != 0) {
    (void)::raise(signal); // now handled with the path whole
  }
}

void ZELCamAnimationHostSignals::Install() {
  struct sigaction action {};
  action.sa_handler = &RemoveTemporaryAndEnd;
  action.sa_mask = HandledSet(); // one handler at a time
  for (const int signal : Handled) {
    // A signal ignored by whoever started the program stays ignored.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) {
      continue;
    }
    (void)::sigaction(signal, &action, nullptr);
  }
}

void ZELCamAnimationHostSignals::Reset() {
  const Guard guard;
  TemporaryPath[0] = '\0';
  struct sigaction usual {};
  usual.sa_handler = SIG_DFL;
  for (const int signal : Handled) {
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == &RemoveTemporaryAndEnd) {
      (void)::sigaction(signal, &usual, nullptr);
    }
  }
}

void ZELCamAnimationHostSignals::SetTemporary(const std::string& path) {
  if (path.size() > MaxPath) {
    TemporaryPath[0] = '\0';
    return;
  }
  std::memcpy(TemporaryPath, path.c_str(), path.size() + 1);
}

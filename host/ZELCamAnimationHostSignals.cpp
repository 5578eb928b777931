#include "ZELCamAnimationHostSignals.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int Handled[] = {SIGINT, SIGTERM, SIGHUP};

// Written only with the signals blocked; read only by the handler.
char TemporaryPath[ZELCamAnimationHostSignals::MaxPath + 1];

extern "C" void RemoveTemporaryAndEnd(int signal) {
  if (TemporaryPath[0] != '\0') {
    (void)::unlink(TemporaryPath);
  }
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
  (void)::sigprocmask(SIG_UNBLOCK, &only, nullptr);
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
  (void)::sigprocmask(SIG_BLOCK, &set, &Saved);
}

ZELCamAnimationHostSignals::Guard::~Guard() { (void)::sigprocmask(SIG_SETMASK, &Saved, nullptr); }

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

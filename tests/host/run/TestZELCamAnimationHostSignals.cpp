// A signal removes the temporary file named to the handler, the output's or
// a thumbnail cache write's, and ends the program by that signal, whichever
// thread takes it, even while the name is being changed. Each case runs in a
// child process of its own, which the signal ends.

#include "ZELCamAnimationHostSignals.h"

#include "ZELHostTestFolder.h"
#include "ZELHostTestRows.h"

#include "Rba/ZELRbaCacheTemporaries.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <pthread.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Whose temporary the signal finds: the output's, named under a Guard, or
// a cache write's, named by its ZELRbaCacheTemporaries entry.
enum class Writer { Output, Cache };

struct SignalRow {
  const char* Name;
  int Signal;
  bool DuringGuard; // sent while the name is being set
  Writer Of = Writer::Output;
};

// The temporary named as its writer names it; `midway` runs while the
// name is being set, with the signals blocked in this thread.
template <class Midway> void NameTemporary(const std::string& temporary, Writer of, Midway midway) {
  if (of == Writer::Cache) {
    ZELRbaCacheTemporaries::Entry entry;
    midway();
    entry.Name(temporary);
    std::this_thread::sleep_for(std::chrono::seconds(10)); // the write goes on
    return;
  }
  const ZELCamAnimationHostSignals::Guard guard;
  midway();
  ZELCamAnimationHostSignals::SetTemporary(temporary);
}

// In the child: a second thread that takes signals, the temporary named,
// then `signal` sent to the process; the child ends by it.
[[noreturn]] void RunChild(const std::string& temporary, const SignalRow& row) {
  // The usual action to start from, whatever the test runner set up.
  (void)std::signal(row.Signal, SIG_DFL);
  sigset_t none;
  (void)::sigemptyset(&none);
  (void)::pthread_sigmask(SIG_SETMASK, &none, nullptr);
  ZELCamAnimationHostSignals::Install();
  std::atomic<bool> started = false;
  std::thread other([&started] {
    started = true;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  other.detach();
  while (!started) {
    std::this_thread::yield();
  }
  if (!row.DuringGuard && row.Of == Writer::Cache) {
    std::thread signaller([&row] {
      while (ZELRbaCacheTemporaries::GetNamedCount() == 0) {
        std::this_thread::yield();
      }
      (void)::kill(::getpid(), row.Signal);
    });
    signaller.detach();
  }
  NameTemporary(temporary, row.Of, [&row] {
    if (row.DuringGuard) {
      // This thread blocks it: the other thread takes it, mid-change.
      (void)::kill(::getpid(), row.Signal);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  if (!row.DuringGuard) {
    (void)::kill(::getpid(), row.Signal);
  }
  std::this_thread::sleep_for(std::chrono::seconds(10));
  ::_exit(0); // the signal did not end the child
}

class Signals : public testing::TestWithParam<SignalRow> {};

TEST_P(Signals, RemoveTheTemporaryAndEndTheProgramByThatSignal) {
  const SignalRow& row = GetParam();
  ZELHostTestFolder folder;
  const std::string temporary = folder.Write(".strip.png.abcdef", "half a picture");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RunChild(temporary, row);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), row.Signal); // a shell sees 128 plus the signal
  EXPECT_FALSE(fs::exists(temporary));
}

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostSignals, Signals,
    testing::Values(SignalRow{"Term", SIGTERM, false}, SignalRow{"Int", SIGINT, false},
                    SignalRow{"Hup", SIGHUP, false},
                    SignalRow{"TermWhileTheNameIsSet", SIGTERM, true},
                    SignalRow{"HupWhileTheNameIsSet", SIGHUP, true},
                    SignalRow{"TermDuringACacheWrite", SIGTERM, false, Writer::Cache},
                    SignalRow{"IntDuringACacheWrite", SIGINT, false, Writer::Cache},
                    SignalRow{"HupWhileACacheWriteNamesIt", SIGHUP, true, Writer::Cache}),
    ZELHostRowName());

} // namespace

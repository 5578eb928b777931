#include "Rba/ZELRbaCacheTemporaries.h"

#include <array>
#include <atomic>
#include <cstring>
#include <ctime>

#include <pthread.h>
#include <unistd.h>

namespace {

static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");

// A slot's life: Free, then Naming while its temporary is made, Named, and
// Free again; or Removed once RemoveAll took it, for good.
enum SlotState : int { Free, Naming, Named, Removed };

struct TemporarySlot {
  std::atomic<int> State{Free};
  char Path[ZELRbaCacheTemporaries::MaxPath + 1] = {};
};

std::array<TemporarySlot, ZELRbaCacheTemporaries::Slots> Table;

sigset_t EndingSignals() {
  sigset_t set;
  (void)::sigemptyset(&set);
  (void)::sigaddset(&set, SIGINT);
  (void)::sigaddset(&set, SIGTERM);
  (void)::sigaddset(&set, SIGHUP);
  return set;
}

// Waits, a millisecond at a time and a second at most, while a thread names
// the slot's temporary: only an open(2) and a copy stand between.
int WaitWhileNaming(TemporarySlot& slot) noexcept {
  constexpr int Tries = 1000;
  const timespec pause{0, 1000000};
  int state = slot.State.load();
  for (int tries = 0; state == Naming && tries < Tries; ++tries) {
    (void)::nanosleep(&pause, nullptr);
    state = slot.State.load();
  }
  return state;
}

} // namespace

ZELRbaCacheTemporaries::Entry::Entry() noexcept {
  const sigset_t set = EndingSignals();
  Blocked = ::pthread_sigmask(SIG_BLOCK, &set, &Saved) == 0;
  for (std::size_t i = 0; i < Table.size(); ++i) {
    int expected = Free;
    if (Table[i].State.compare_exchange_strong(expected, Naming)) {
      Slot = static_cast<int>(i);
      return;
    }
  }
}

ZELRbaCacheTemporaries::Entry::~Entry() {
  if (Slot >= 0) {
    // A slot that RemoveAll took stays Removed.
    for (int expected : {Naming, Named}) {
      if (Table[static_cast<std::size_t>(Slot)].State.compare_exchange_strong(expected, Free)) {
        break;
      }
    }
  }
  Unblock();
}

void ZELRbaCacheTemporaries::Entry::Name(const std::string& path) noexcept {
  if (Slot >= 0) {
    TemporarySlot& slot = Table[static_cast<std::size_t>(Slot)];
    const bool fits = path.size() <= MaxPath;
    std::memcpy(slot.Path, path.c_str(), fits ? path.size() + 1 : 1);
    slot.Path[fits ? path.size() : 0] = '\0';
    slot.State.store(Named);
  }
  Unblock();
}

void ZELRbaCacheTemporaries::Entry::Unblock() noexcept {
  if (Blocked) {
    (void)::pthread_sigmask(SIG_SETMASK, &Saved, nullptr);
    Blocked = false;
  }
}

void ZELRbaCacheTemporaries::RemoveAll() noexcept {
  for (TemporarySlot& slot : Table) {
    int expected = WaitWhileNaming(slot);
    if (expected == Named && slot.State.compare_exchange_strong(expected, Removed) &&
        slot.Path[0] != '\0') {
      (void)::unlink(slot.Path);
    }
  }
}

std::size_t ZELRbaCacheTemporaries::GetNamedCount() noexcept {
  std::size_t named = 0;
  for (const TemporarySlot& slot : Table) {
    named += slot.State.load() == Named ? 1U : 0U;
  }
  return named;
}

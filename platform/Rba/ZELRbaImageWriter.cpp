#include "Rba/ZELRbaImageWriter.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Files are background work: the writer yields to the user-interface thread.
constexpr int WriterNiceness = 19;
// After its last piece of work the thread looks for more every PollInterval
// for StayAwakeTime, then sleeps until it is woken: the writes of a burst
// (a thumbnail per render) find it looking, and none of them pays the
// caller's system call that wakes a sleeping thread.
constexpr std::chrono::milliseconds PollInterval{2};
constexpr std::chrono::milliseconds StayAwakeTime{100};

bool WriteJobFile(const ZELRbaImageWriter::Job& job) noexcept {
  return job.Into->WriteFile(job.Key, *job.Image, job.Level, job.Sync, job.Record);
}

} // namespace

ZELRbaImageWriter::Ticket ZELRbaImageWriter::TakeTurn() {
  const Lock lock(Mutex);
  return Ticket{NextTurn++, false};
}

bool ZELRbaImageWriter::TryWrite(Job& job, Ticket& ticket) {
  Lock lock(Mutex);
  // Writes queue their files in the order they took their turns, so an
  // older image never follows a newer one of the same entry into the queue.
  if (ServedTurn != ticket.Turn) {
    ticket.Waited = true;
    return false;
  }
  // Without a thread (by choice or because none can be had), the file is
  // written here and now.
  bool inCallerThread = WriteMode == Mode::InCallerThread;
  if (!inCallerThread && !Thread.joinable()) {
    try {
      StartThread();
    } catch (const std::system_error&) {
      inCallerThread = true;
    }
  }
  if (inCallerThread) {
    WriteHere(job, lock);
    return true;
  }
  // A file of the entry still queued takes the newer image; otherwise the
  // file joins the queue once there is room. Finished is emptied before a
  // job joins, so it never holds more than the jobs in flight then: the
  // room reserved for it.
  Finished.clear();
  if (!MergeIntoQueued(job)) {
    if (CountPending() >= MaxPendingWrites) {
      ticket.Waited = true;
      return false;
    }
    Enqueue(std::move(job));
  }
  Count.WaitsForRoom += ticket.Waited ? 1U : 0U;
  PassTurn();
  // A thread at work, or looking for work, takes the job by itself: waking it
  // would cost the caller a system call for nothing. A sleeping one is woken
  // once the lock is let go, so that it does not wake only to wait for it.
  const bool wake = Sleeping && Queued != 0;
  lock.unlock();
  if (wake) {
    WorkReady.notify_one();
  }
  return true;
}

void ZELRbaImageWriter::WriteHere(Job& job, Lock& lock) {
  // The turn is held, so no other write goes meanwhile.
  lock.unlock();
  const bool written = WriteJobFile(job);
  lock.lock();
  Account(job, written);
  PassTurn();
}

void ZELRbaImageWriter::PassTurn() {
  ++ServedTurn;
  NotifyWaiters();
}

void ZELRbaImageWriter::AwaitRoom(const Ticket& ticket) {
  Lock lock(Mutex);
  while (ServedTurn != ticket.Turn ||
         (WriteMode == Mode::Background && CountPending() >= MaxPendingWrites)) {
    AwaitJobDone(lock);
  }
}

void ZELRbaImageWriter::Enqueue(Job job) {
  Ring[(Head + Queued) % Ring.size()] = std::move(job);
  ++Queued;
}

ZELRbaImageWriter::Job ZELRbaImageWriter::Dequeue() {
  Job oldest = std::move(Ring[Head]);
  Ring[Head] = Job{};
  Head = (Head + 1) % Ring.size();
  --Queued;
  return oldest;
}

void ZELRbaImageWriter::AwaitJobDone(Lock& lock) {
  ++Waiting;
  JobDone.wait(lock);
  --Waiting;
}

void ZELRbaImageWriter::NotifyWaiters() {
  // Without waiters a notification would still cost the condition's atomics.
  if (Waiting != 0) {
    JobDone.notify_all();
  }
}

bool ZELRbaImageWriter::MergeIntoQueued(Job& job) {
  for (std::size_t index = 0; index < Queued; ++index) {
    Job& queued = QueuedAt(index);
    if (queued.Key == job.Key && queued.Into == job.Into) {
      queued.Image = std::move(job.Image); // not yet seen by the thread
      queued.Level = job.Level;
      queued.Sync = job.Sync;
      queued.Record = job.Record;
      return true;
    }
  }
  return false;
}

ZELPixelImage* ZELRbaImageWriter::FindPending(std::string_view key, const Folder& folder,
                                              const ZELRbaCacheFolder::Record& record) const {
  const Lock lock(Mutex);
  // The queue holds at most one job per key and folder, newer than the one
  // being written.
  const auto answers = [&](const Job& job) {
    return job.Key == key && job.Into == folder && job.Record == record;
  };
  for (std::size_t index = Queued; index-- > 0;) {
    if (const Job& job = QueuedAt(index); answers(job)) {
      return job.Image.Get();
    }
  }
  return Busy && answers(Current) ? Current.Image.Get() : nullptr;
}

std::size_t ZELRbaImageWriter::GetPendingCount() const {
  const Lock lock(Mutex);
  return CountPending();
}

void ZELRbaImageWriter::RequestUpkeep(const Folder& folder) {
  const Lock lock(Mutex);
  if (!Thread.joinable()) {
    try {
      StartThread();
    } catch (const std::system_error&) {
      return; // no upkeep this time
    }
  }
  UpkeepDue = folder;
  if (Sleeping) {
    WorkReady.notify_one();
  }
}

bool ZELRbaImageWriter::IsIdleLocked() const {
  return ServedTurn == NextTurn && Queued == 0 && !Busy && !(UpkeepDue && Thread.joinable());
}

bool ZELRbaImageWriter::IsIdle() const {
  const Lock lock(Mutex);
  return IsIdleLocked();
}

void ZELRbaImageWriter::WaitIdle() {
  Lock lock(Mutex);
  // A caller that waits does not wait for the thread's next look as well.
  if (Queued != 0 || UpkeepDue) {
    WorkReady.notify_one();
  }
  while (!IsIdleLocked()) {
    AwaitJobDone(lock);
  }
}

void ZELRbaImageWriter::ReleaseFinished() {
  const Lock lock(Mutex);
  Finished.clear();
}

void ZELRbaImageWriter::SetMode(Mode mode) {
  const Lock lock(Mutex);
  WriteMode = mode;
}

ZELRbaImageWriter::Mode ZELRbaImageWriter::GetMode() const {
  const Lock lock(Mutex);
  return WriteMode;
}

ZELRbaImageWriter::Counters ZELRbaImageWriter::GetCounters() const {
  const Lock lock(Mutex);
  return Count;
}

void ZELRbaImageWriter::ResetCounters() {
  const Lock lock(Mutex);
  Count = Counters{};
}

void ZELRbaImageWriter::Account(const Job& job, bool written) {
  if (!written) {
    ++Count.DiskWriteFailures;
    return;
  }
  ++Count.DiskWrites;
  Count.Upkeep.FilesEvicted += job.Into->TakeFilesEvictedForRoom();
  try {
    if (std::find(Written.begin(), Written.end(), job.Into) == Written.end()) {
      Written.push_back(job.Into);
    }
  } catch (const std::exception&) {
    // Short of memory: the bound is kept at the exit for the others.
  }
}

void ZELRbaImageWriter::StartThread() {
  Finished.reserve(MaxPendingWrites);
  Written.reserve(2);
  Thread = std::thread(&ZELRbaImageWriter::Loop, this);
}

void ZELRbaImageWriter::Stop() {
  {
    const Lock lock(Mutex);
    Stopping = true;
  }
  WorkReady.notify_all();
  if (Thread.joinable()) {
    Thread.join();
  }
  const Lock lock(Mutex);
  Stopping = false;
  UpkeepDue.reset();
}

void ZELRbaImageWriter::Loop() {
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), WriterNiceness);
  Lock lock(Mutex);
  for (;;) {
    AwaitWork(lock);
    if (Queued == 0) {
      if (Stopping) {
        return; // nothing left to write; upkeep waits for another store
      }
      UpkeepTurn(lock);
      continue;
    }
    // The oldest file stays visible to readers as Current.
    Current = Dequeue();
    Busy = true;
    // Encoded and written without the lock; only the pixels are read here.
    lock.unlock();
    const bool written = WriteJobFile(Current);
    const bool upkeep = written && Current.Into->IsUpkeepDue();
    lock.lock();
    // The reference goes back to the store's callers, which release it
    // under the store's lock. Finished has room for every job in flight
    // (see TryWrite), so this never allocates.
    Account(Current, written);
    if (upkeep) {
      UpkeepDue = Current.Into;
    }
    Finished.push_back(std::move(Current.Image));
    Current = Job{};
    Busy = false;
    NotifyWaiters();
  }
}

void ZELRbaImageWriter::AwaitWork(Lock& lock) {
  const auto hasWork = [this] { return Stopping || Queued != 0 || UpkeepDue; };
  const auto awakeUntil = std::chrono::steady_clock::now() + StayAwakeTime;
  while (!hasWork() && std::chrono::steady_clock::now() < awakeUntil) {
    (void)WorkReady.wait_for(lock, PollInterval);
  }
  Sleeping = true;
  WorkReady.wait(lock, hasWork);
  Sleeping = false;
}

void ZELRbaImageWriter::UpkeepTurn(Lock& lock) {
  const Folder folder = UpkeepDue;
  ZELRbaCacheFolder::UpkeepCounts counts;
  lock.unlock();
  const bool more = folder->Upkeep(counts);
  lock.lock();
  Count.Upkeep.StaleFilesRemoved += counts.StaleFilesRemoved;
  Count.Upkeep.FilesEvicted += counts.FilesEvicted;
  if (!more && UpkeepDue == folder) {
    UpkeepDue.reset();
  }
  NotifyWaiters();
}

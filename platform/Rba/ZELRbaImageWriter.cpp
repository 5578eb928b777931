#include "Rba/ZELRbaImageWriter.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Files are background work: the writer yields to the user-interface thread.
constexpr int WriterNiceness = 19;

bool WriteJobFile(const ZELRbaImageWriter::Job& job) noexcept {
  return job.Into->WriteFile(job.Key, *job.Image, job.Level, job.Sync, job.Record);
}

} // namespace

void ZELRbaImageWriter::Write(Job job, Lock& lock) {
  // 1. Without a thread (by choice or because none can be had), the file is
  //    written here and now.
  bool inCallerThread = WriteMode == Mode::InCallerThread;
  if (!inCallerThread && !Thread.joinable()) {
    try {
      StartThread();
    } catch (const std::system_error&) {
      inCallerThread = true;
    }
  }
  if (inCallerThread) {
    Account(job, WriteJobFile(job));
    return;
  }
  // 2. Wait for this write's turn: writes that wait for room hand over their
  //    files in the order they were made, so an older image never follows a
  //    newer one of the same entry into the queue. The turn passes on
  //    whatever happens below.
  const std::uint64_t turn = NextTurn++;
  bool waited = ServedTurn != turn;
  while (ServedTurn != turn) {
    AwaitJobDone(lock);
  }
  struct PassTurn {
    ZELRbaImageWriter& Writer;
    ~PassTurn() {
      ++Writer.ServedTurn;
      Writer.NotifyWaiters();
    }
  } passTurn{*this};
  // 3. A file of the entry still queued takes the newer image; otherwise the
  //    file joins the queue once there is room. Both are looked at again
  //    after every wait, since the thread may have taken the queued file
  //    meanwhile. Finished is emptied before a job joins, so it never holds
  //    more than the jobs in flight then: the room reserved for it.
  for (;;) {
    ReleaseFinished();
    if (MergeIntoQueued(job)) {
      break;
    }
    if (GetPendingCount() < MaxPendingWrites) {
      Enqueue(std::move(job));
      break;
    }
    waited = true;
    AwaitJobDone(lock);
  }
  Count.WaitsForRoom += waited ? 1U : 0U;
}

void ZELRbaImageWriter::Enqueue(Job job) {
  Ring[(Head + Queued) % Ring.size()] = std::move(job);
  ++Queued;
  // A thread at work takes the job after its file: waking it would cost the
  // caller a system call for nothing.
  if (Sleeping) {
    WorkReady.notify_one();
  }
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

bool ZELRbaImageWriter::MergeIntoQueued(const Job& job) {
  for (std::size_t index = 0; index < Queued; ++index) {
    Job& queued = QueuedAt(index);
    if (queued.Key == job.Key && queued.Into == job.Into) {
      queued.Image = job.Image; // not yet seen by the thread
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

std::size_t ZELRbaImageWriter::GetPendingCount() const { return Queued + (Busy ? 1U : 0U); }

void ZELRbaImageWriter::RequestUpkeep(const Folder& folder) {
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

void ZELRbaImageWriter::WaitIdle(Lock& lock) {
  while (ServedTurn != NextTurn || Queued != 0 || Busy || (UpkeepDue && Thread.joinable())) {
    AwaitJobDone(lock);
  }
}

void ZELRbaImageWriter::SetMode(Mode mode, Lock& lock) {
  // Queued files go first, so that no older file overtakes a newer one.
  WaitIdle(lock);
  ReleaseFinished();
  WriteMode = mode;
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
  ReleaseFinished();
}

void ZELRbaImageWriter::Loop() {
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), WriterNiceness);
  Lock lock(Mutex);
  for (;;) {
    // 1. Sleep until there is a file, upkeep or the stop request; files first.
    Sleeping = true;
    WorkReady.wait(lock, [this] { return Stopping || Queued != 0 || UpkeepDue; });
    Sleeping = false;
    if (Queued == 0) {
      if (Stopping) {
        return; // nothing left to write; upkeep waits for another store
      }
      UpkeepTurn(lock);
      continue;
    }
    // 2. Take the oldest file; it stays visible to readers as Current.
    Current = Dequeue();
    Busy = true;
    // 3. Encode and write without the lock; only the pixels are read here.
    lock.unlock();
    const bool written = WriteJobFile(Current);
    const bool upkeep = written && Current.Into->IsUpkeepDue();
    lock.lock();
    // 4. Account for it; the reference goes back to a caller's thread, which
    //    releases it under the lock. Finished has room for every job in
    //    flight (see Write), so this never allocates.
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

#pragma once
// The background writer of ZELRbaImageStore: a queue of at most
// MaxPendingWrites files, the turns that keep writes in the order they were
// made, and one low-priority thread that writes the files and, between files
// and while idle, upkeeps the folder (ZELRbaCacheFolder::Upkeep), one bounded
// turn at a time. A write whose entry already has a file queued hands its
// newer image to that job, so an entry's newest image is the last to reach
// the disk; a write that finds the queue full, or an earlier write still
// waiting, waits without the store's lock (TryWrite, then AwaitRoom).
//
// Between pieces of work the thread looks for more for a moment before it
// sleeps, so that a burst of writes does not pay to wake it each time.
//
// The writer has a lock of its own, which its thread takes only to take a
// job and to account for it. Image reference counts are not atomic and the
// store reads them under its lock, so every call but AwaitRoom, WaitIdle and
// Stop is made with the store's lock held, and the thread never touches a
// count: written jobs' images wait in a list that those calls empty.

#include "Image/ZELPixelImage.h"
#include "Rba/ZELRbaCacheFolder.h"
#include "System/ZELPlatformExport.h"
#include "System/ZELRefPtr.h"

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class ZEL_PLATFORM_EXPORT ZELRbaImageWriter {
public:
  static constexpr std::size_t MaxPendingWrites = 8;
  using Folder = std::shared_ptr<ZELRbaCacheFolder>;
  enum class Mode { Background, InCallerThread };

  struct Job {
    std::string Key;
    Folder Into;
    ZELRefPtr<ZELPixelImage> Image;
    int Level = 0;
    ZELRbaCacheFolder::Sync Sync = ZELRbaCacheFolder::Sync::Off;
    ZELRbaCacheFolder::Record Record; // what the file records, if anything
  };
  struct Counters {
    std::uint64_t DiskWrites = 0;
    std::uint64_t DiskWriteFailures = 0;
    std::uint64_t WaitsForRoom = 0;
    ZELRbaCacheFolder::UpkeepCounts Upkeep;
  };

  // A write's place in the order of writes, taken with the store's lock.
  struct Ticket {
    std::uint64_t Turn = 0;
    bool Waited = false;
  };

  ZELRbaImageWriter() = default;
  ZELRbaImageWriter(const ZELRbaImageWriter&) = delete;
  ZELRbaImageWriter& operator=(const ZELRbaImageWriter&) = delete;
  ~ZELRbaImageWriter() { Stop(); }

  [[nodiscard]] Ticket TakeTurn();
  // Writes the job's file (in the thread, or here in InCallerThread mode or
  // when no thread can be had) and returns true; false, the job kept, when
  // it must wait for its turn or for room: AwaitRoom, then try again.
  [[nodiscard]] bool TryWrite(Job& job, Ticket& ticket);
  // Without the store's lock: waits until the ticket's write can go.
  void AwaitRoom(const Ticket& ticket);
  // The newest pending image of the key for `folder` written with `record`,
  // borrowed (released only by the calls made with the store's lock), or null.
  [[nodiscard]] ZELPixelImage* FindPending(std::string_view key, const Folder& folder,
                                           const ZELRbaCacheFolder::Record& record = {}) const;
  // Asks the thread for the folder's upkeep (started when needed; nothing
  // happens when no thread can be had).
  void RequestUpkeep(const Folder& folder);
  // Every pending file written and the upkeep due done.
  [[nodiscard]] bool IsIdle() const;
  // Without the store's lock: waits until idle.
  void WaitIdle();
  // Releases the images of the files written.
  void ReleaseFinished();
  [[nodiscard]] std::size_t GetPendingCount() const;
  // Only when idle, so that no file of one mode overtakes one of the other.
  void SetMode(Mode mode);
  [[nodiscard]] Mode GetMode() const;
  [[nodiscard]] Counters GetCounters() const;
  void ResetCounters();
  // The folders written to since the writer was made; read once stopped.
  [[nodiscard]] const std::vector<Folder>& GetFoldersWritten() const { return Written; }

  // Without the store's lock: stops the thread once the queue is written
  // (upkeep left over stays undone). The images written stay for
  // ReleaseFinished.
  void Stop();

private:
  using Lock = std::unique_lock<std::mutex>;

  void Account(const Job& job, bool written);
  [[nodiscard]] bool MergeIntoQueued(Job& job);
  // Writes the file here, in the ticket's turn.
  void WriteHere(Job& job, Lock& lock);
  void PassTurn();
  // The queued job `index` places after the oldest.
  [[nodiscard]] Job& QueuedAt(std::size_t index) { return Ring[(Head + index) % Ring.size()]; }
  [[nodiscard]] const Job& QueuedAt(std::size_t index) const {
    return Ring[(Head + index) % Ring.size()];
  }
  void Enqueue(Job job);
  // With Mutex held.
  [[nodiscard]] bool IsIdleLocked() const;
  [[nodiscard]] std::size_t CountPending() const { return Queued + (Busy ? 1U : 0U); }
  // Waits for JobDone once; counted, so that NotifyWaiters skips a condition
  // nobody waits for.
  void AwaitJobDone(Lock& lock);
  void NotifyWaiters();
  [[nodiscard]] Job Dequeue();
  void StartThread();
  void Loop();
  // Returns with work to do or the stop request: looks for a moment, then
  // sleeps until woken.
  void AwaitWork(Lock& lock);
  void UpkeepTurn(Lock& lock);

  mutable std::mutex Mutex;
  // What a write looks at, side by side: a write that follows a pause finds
  // all of it in a couple of cache lines.
  Mode WriteMode = Mode::Background;
  bool Sleeping = false;        // the thread sleeps until notified: only then is it notified
  bool Busy = false;            // the thread writes Current
  std::size_t Head = 0;         // the oldest queued job's place in Ring
  std::size_t Queued = 0;       // jobs queued
  std::size_t Waiting = 0;      // callers waiting for JobDone
  std::uint64_t NextTurn = 0;   // handed to the next background write
  std::uint64_t ServedTurn = 0; // the write whose turn it is to queue its file
  std::thread Thread;
  // Written jobs' images, released with the store's lock; never more than
  // MaxPendingWrites with the jobs in flight, since a job joins the queue
  // only once this list is emptied.
  std::vector<ZELRefPtr<ZELPixelImage>> Finished;
  Counters Count;
  std::condition_variable WorkReady; // the thread: a job, upkeep or the stop request
  std::condition_variable JobDone;   // callers: a job finished or a waiting write's turn came
  // The queue, oldest first, in fixed places: a file joins it without
  // allocating. It never holds more than MaxPendingWrites jobs.
  std::array<Job, MaxPendingWrites> Ring;
  Job Current;      // the job being written when Busy
  Folder UpkeepDue; // a folder whose upkeep is due, or null
  std::vector<Folder> Written;
  bool Stopping = false;
};

#pragma once
// The background writer of ZELRbaImageStore: a queue of files to write, the
// turns that keep waiting writes in the order they were made, and one
// low-priority thread that writes the files and then, between files and
// while idle, upkeeps the folder (ZELRbaCacheFolder::Upkeep: its bound and
// the sweep of stale temporaries), one bounded turn at a time, without the
// store's lock.
//
// At most MaxPendingWrites files are queued or being written. A write that
// finds them all taken waits for room; waiting writes queue their files in
// the order they were made, and a write whose entry already has a file
// queued hands its newer image to that job instead, so the newest image of
// an entry is always the last to reach the disk. The thread starts with the
// first file and sleeps when there is neither a file nor upkeep to do. A
// write wakes it only when it sleeps, so only the first file of a burst
// costs its caller the system call, and a file joins the queue without
// allocating.
//
// The writer shares the store's mutex: every call but Stop is made with it
// held (the `lock` arguments), and the thread takes it only to take a job
// and to account for it. The thread only reads pixels: every AddRef and
// Release of an image happens under the lock, in a caller's thread (written
// jobs' images wait in a list that callers empty with ReleaseFinished).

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
  using Lock = std::unique_lock<std::mutex>;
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

  explicit ZELRbaImageWriter(std::mutex& storeMutex) : Mutex(storeMutex) {}
  ZELRbaImageWriter(const ZELRbaImageWriter&) = delete;
  ZELRbaImageWriter& operator=(const ZELRbaImageWriter&) = delete;
  ~ZELRbaImageWriter() { Stop(); }

  // Writes the job's file: in the thread, or here in InCallerThread mode or
  // when no thread can be had.
  void Write(Job job, Lock& lock);
  // The newest pending image of the key for `folder` written with `record`,
  // borrowed, or null.
  [[nodiscard]] ZELPixelImage* FindPending(std::string_view key, const Folder& folder,
                                           const ZELRbaCacheFolder::Record& record = {}) const;
  // Asks the thread for the folder's upkeep (started when needed; nothing
  // happens when no thread can be had).
  void RequestUpkeep(const Folder& folder);
  // Waits until every pending file is written and the upkeep due is done.
  void WaitIdle(Lock& lock);
  void ReleaseFinished() { Finished.clear(); }
  [[nodiscard]] std::size_t GetPendingCount() const;
  // Files wait for room in Background mode; switching waits until idle.
  void SetMode(Mode mode, Lock& lock);
  [[nodiscard]] Mode GetMode() const { return WriteMode; }
  [[nodiscard]] const Counters& GetCounters() const { return Count; }
  void ResetCounters() { Count = Counters{}; }
  // The folders written to since the writer was made.
  [[nodiscard]] const std::vector<Folder>& GetFoldersWritten() const { return Written; }

  // Without the lock: stops the thread once the queue is written (upkeep
  // left over stays undone).
  void Stop();

private:
  void Account(const Job& job, bool written);
  [[nodiscard]] bool MergeIntoQueued(const Job& job);
  // The queued job `index` places after the oldest.
  [[nodiscard]] Job& QueuedAt(std::size_t index) { return Ring[(Head + index) % Ring.size()]; }
  [[nodiscard]] const Job& QueuedAt(std::size_t index) const {
    return Ring[(Head + index) % Ring.size()];
  }
  void Enqueue(Job job);
  // Waits for JobDone once; counted, so that NotifyWaiters skips a condition
  // nobody waits for.
  void AwaitJobDone(Lock& lock);
  void NotifyWaiters();
  [[nodiscard]] Job Dequeue();
  void StartThread();
  void Loop();
  void UpkeepTurn(Lock& lock);

  std::mutex& Mutex;
  // What a write looks at, side by side: a write that follows a pause finds
  // all of it in a couple of cache lines.
  Mode WriteMode = Mode::Background;
  bool Sleeping = false;        // the thread waits for WorkReady: only then is it notified
  bool Busy = false;            // the thread writes Current
  std::size_t Head = 0;         // the oldest queued job's place in Ring
  std::size_t Queued = 0;       // jobs queued
  std::size_t Waiting = 0;      // callers waiting for JobDone
  std::uint64_t NextTurn = 0;   // handed to the next background write
  std::uint64_t ServedTurn = 0; // the write whose turn it is to queue its file
  std::thread Thread;
  std::vector<ZELRefPtr<ZELPixelImage>> Finished; // released by a caller's thread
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

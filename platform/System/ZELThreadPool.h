#pragma once
// The process's one set of worker threads, shared by every parallel pass of
// the platform (a render's tiles, a cache file's bands): Run hands parts 0 to
// count - 1 to the threads and to the caller, which takes its share, and
// returns when every part is done, so each pass stays one synchronous call.
// The threads start with the first job that can use them, one fewer than the
// machine has cores, and wait one way: a short look for work, then sleep.
// A job runs on the caller alone when it has one part, when the threads
// serve another caller's job, when it is asked from inside a part (nested
// work cannot deadlock), from a thread niced below the process's main one
// (the cache's writer: its work keeps its low priority), or in a process
// forked from the one that started them; meanwhile the threads stay free for
// another caller's job. Stop ends the threads and the next job starts them
// again; at exit a handler ends them for good, before any leak checker looks,
// so that what each kept in thread_local storage goes with it. Parts must not
// throw.
//
//   ZELThreadPool::GetPool().Run(tileCount, [&](std::size_t tile) { DrawTile(tile); });

#include "System/ZELPlatformExport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/types.h>

class ZEL_PLATFORM_EXPORT ZELThreadPool {
public:
  // The name of each thread, as a debugger or /proc/PID/task/TID/comm shows it.
  static constexpr const char* ThreadName = "ZELThreadPool";

  // The process's pool; never destroyed, so a job asked during the exit
  // still runs (on its caller).
  static ZELThreadPool& GetPool();

  ZELThreadPool(const ZELThreadPool&) = delete;
  ZELThreadPool& operator=(const ZELThreadPool&) = delete;
  ~ZELThreadPool() = delete;

  // Threads that work on a job, the caller's included: the machine's cores,
  // or fewer when limited. At least 1.
  [[nodiscard]] unsigned int GetThreadCount() const;
  // At most `limit` threads from the next job on, the caller's included; 0
  // puts back the machine's count. Stops the threads beyond the limit.
  void SetThreadLimit(unsigned int limit);
  // Threads running besides the callers' (0 when stopped).
  [[nodiscard]] unsigned int GetRunningThreadCount();

  // Calls part(0) to part(count - 1), each once, and returns when all have
  // returned. `part` must not throw.
  template <typename Part> void Run(std::size_t count, const Part& part) {
    RunParts(
        count,
        [](const void* context, std::size_t index) { (*static_cast<const Part*>(context))(index); },
        &part);
  }

  // Calls work(from, to) for [0, count) cut into consecutive pieces of
  // `pieceSize` elements (the last one shorter), as one job.
  template <typename Work>
  void RunPieces(std::size_t count, std::size_t pieceSize, const Work& work) {
    Run((count + pieceSize - 1) / pieceSize, [&](std::size_t piece) {
      const std::size_t from = piece * pieceSize;
      work(from, count - from < pieceSize ? count : from + pieceSize);
    });
  }

  // Ends the threads, waiting for them; the next job starts them again.
  void Stop();

private:
  using PartCall = void (*)(const void* context, std::size_t index);

  ZELThreadPool() = default;
  void RunParts(std::size_t count, PartCall call, const void* context);
  // True when the job goes to the threads, started if need be; `run` is held.
  [[nodiscard]] bool ShareJob(std::size_t count);
  void StartThreads(unsigned int count);
  void StopThreads();
  // Ends the threads for good: called once, at exit.
  void Shutdown();
  // Waits for jobs and works on those it finds open.
  void WorkerLoop();
  // Waits until State differs from `seen`, looking for a moment first; the
  // first thread to see a job open wakes the others. Returns the new State.
  std::uint32_t AwaitChange(std::uint32_t seen);
  // Takes and does parts of the current job until none are left.
  void DoParts();

  std::mutex RunMutex; // held by the caller whose job the threads share, and to start or stop them
  std::vector<std::thread> Threads;
  unsigned int Limit = 0;
  pid_t Owner = 0;    // the process that started the threads
  bool Ended = false; // past the exit handler: every job runs on its caller
  bool ExitHandlerSet = false;
  // The job: written by its caller while no thread is inside a job, then
  // opened. The threads wait on State, a count of jobs posted times two
  // plus 1 while the current one is open, without a lock, so that all of
  // them wake at once.
  PartCall Call = nullptr;
  const void* Context = nullptr;
  std::size_t Count = 0;
  std::atomic<std::size_t> Next = 0; // the next part to be taken
  std::atomic<std::uint32_t> State = 0;
  std::atomic<std::uint32_t> Active = 0; // threads inside a job, the caller not counted
  std::atomic<bool> Stopping = false;
  std::atomic<std::uint32_t> WokenFor = 0; // the last open State whose sleepers were woken
};

#pragma once
// The threads that share the passes of a render: made at the first render
// that wants them, one fewer than the machine has cores (the calling thread
// works too; one core, no thread at all), and stopped at library unload and
// by ZELFrmProcessState::Reset, after which the next render starts them
// again. The pool owns its threads; a job belongs to the caller of Run,
// which returns only when every part of it is done, so a render stays one
// synchronous call.
//
//   ZELVisRenderPool::GetPool().Run(tileCount, [&](std::size_t tile) { DrawTile(tile); });
//
// A second caller while a job runs does its own job alone, on its thread.

#include "System/ZELPlatformExport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class ZEL_PLATFORM_EXPORT ZELVisRenderPool {
public:
  ZELVisRenderPool() = default;
  ZELVisRenderPool(const ZELVisRenderPool&) = delete;
  ZELVisRenderPool& operator=(const ZELVisRenderPool&) = delete;
  ~ZELVisRenderPool();

  // The process's pool.
  static ZELVisRenderPool& GetPool();

  // Threads that work on a job, the caller's included: the machine's cores,
  // or fewer when limited. At least 1.
  [[nodiscard]] unsigned int GetThreadCount() const;
  // At most `limit` threads from the next job on, the caller's included; 0
  // puts back the machine's count. Stops the threads beyond the limit.
  void SetThreadLimit(unsigned int limit);
  // Threads running besides the callers' (0 when stopped).
  [[nodiscard]] unsigned int GetRunningThreadCount();

  // Calls part(0) to part(count - 1), each once, on the caller's thread and
  // the pool's, and returns when all have returned. `part` must not throw.
  template <typename Part> void Run(std::size_t count, const Part& part) {
    RunParts(
        count,
        [](const void* context, std::size_t index) { (*static_cast<const Part*>(context))(index); },
        &part);
  }

  // Ends the threads, waiting for them; the next job starts them again.
  void Stop();

private:
  using PartCall = void (*)(const void* context, std::size_t index);

  void RunParts(std::size_t count, PartCall call, const void* context);
  void StartThreads(unsigned int count);
  void StopThreads();
  // Waits for jobs and works on those it finds open.
  void WorkerLoop();
  // Waits until State differs from `seen`, looking for a moment (SpinTime)
  // first; the first thread to see a job open wakes the others. Returns the
  // new State.
  std::uint32_t AwaitChange(std::uint32_t seen);
  // Takes and does parts of the current job until none are left.
  void DoParts();

  std::mutex RunMutex; // held by the caller whose job the threads share, and to start or stop them
  std::vector<std::thread> Threads;
  unsigned int Limit = 0;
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

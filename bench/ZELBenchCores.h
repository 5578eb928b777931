#pragma once
// Render benchmarks held to one core or given all of them: the render pool's
// thread limit for the life of one benchmark, the machine's core count as a
// counter of the run, and the target that a ratio of all cores to one core
// is held against on this machine.
//
//   ZELBenchThreads threads(state, ZELBenchThreads::OneCore);
//
// A benchmark of a viewer's picture on all cores and on one, named
// "BM_Name/threads:0/real_time" and "BM_Name/threads:1/real_time":
//
//   BENCHMARK(Render)->Name("BM_Name")->Apply(ZELBenchOnAllCoresAndOne);
//   void Render(benchmark::State& state) { ZELBenchRenderOnThreads(state, MakeViewer(), 1280, 720);
//   }

#include "ZELBenchRender.h"

#include "System/ZELRefPtr.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisRenderPool.h"

#include <benchmark/benchmark.h>

#include <thread>

class ZELBenchThreads {
public:
  static constexpr unsigned int OneCore = 1;
  static constexpr unsigned int AllCores = 0;

  ZELBenchThreads(benchmark::State& state, unsigned int limit) : State(state) {
    ZELVisRenderPool::GetPool().SetThreadLimit(limit);
  }
  ZELBenchThreads(const ZELBenchThreads&) = delete;
  ZELBenchThreads& operator=(const ZELBenchThreads&) = delete;
  ~ZELBenchThreads() {
    State.counters["cores"] = static_cast<double>(GetCoreCount());
    State.counters["threads"] = static_cast<double>(ZELVisRenderPool::GetPool().GetThreadCount());
    ZELVisRenderPool::GetPool().SetThreadLimit(AllCores);
  }

  static unsigned int GetCoreCount() {
    const unsigned int cores = std::thread::hardware_concurrency();
    return cores > 0 ? cores : 1;
  }
  // The target of "all cores / one core": `many` with 8 cores or more,
  // `two` with 2 to 7, and no slower than one core on one core.
  static double Target(double many, double two) {
    const unsigned int cores = GetCoreCount();
    return cores >= 8 ? many : cores >= 2 ? two : 1.1;
  }

private:
  benchmark::State& State;
};

// Runs a benchmark with the thread limit of its argument, all cores then
// one, timed by the clock on the wall.
inline void ZELBenchOnAllCoresAndOne(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("threads")
      ->Arg(ZELBenchThreads::AllCores)
      ->Arg(ZELBenchThreads::OneCore)
      ->UseRealTime();
}

// Pictures of `viewer` with the thread limit of the benchmark's argument.
inline void ZELBenchRenderOnThreads(benchmark::State& state, const ZELRefPtr<ZELViewer>& viewer,
                                    unsigned int width, unsigned int height) {
  ZELBenchThreads threads(state, static_cast<unsigned int>(state.range(0)));
  if (!viewer) {
    state.SkipWithError("no viewer");
    return;
  }
  ZELBenchRenderPictures(state, *viewer, width, height);
}

// A 1280 x 720 picture of a scene of one million triangles (a sphere of
// 500 rings of 1,000 quads filling most of the view) drawn on all cores and
// on one, and the same sphere read as a plain mesh (points and triangles,
// found closed when added to the scene) on all cores.

#include "ZELBenchCores.h"
#include "ZELBenchRatio.h"
#include "ZELBenchScenes.h"

namespace {

void BenchRender(benchmark::State& state) {
  ZELBenchRenderOnThreads(state, ZELBenchMillionSphereViewer(ZELBenchSphere::MadeByThePlatform),
                          1280, 720);
}

void BenchRenderPlain(benchmark::State& state) {
  ZELBenchRenderOnThreads(state, ZELBenchMillionSphereViewer(ZELBenchSphere::PlainMesh), 1280, 720);
}

} // namespace

BENCHMARK(BenchRender)
    ->Name("BM_RenderMillion")
    ->Apply(ZELBenchOnAllCoresAndOne)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BenchRenderPlain)
    ->Name("BM_RenderMillionPlainMesh")
    ->Arg(ZELBenchThreads::AllCores)
    ->ArgName("threads")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

ZEL_BENCHMARK_RATIO_MAIN({"render of 1M triangles, all cores / one core",
                          "BM_RenderMillion/threads:0/real_time",
                          "BM_RenderMillion/threads:1/real_time", ZELBenchThreads::Target(0.5, 0.8),
                          ZELRatioTarget::AtMost},
                         {"1M-triangle sphere read as a plain mesh / made by the platform",
                          "BM_RenderMillionPlainMesh/threads:0/real_time",
                          "BM_RenderMillion/threads:0/real_time", 1.1, ZELRatioTarget::AtMost})

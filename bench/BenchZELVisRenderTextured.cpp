// A 1280 x 720 picture of the default scene textured and smooth-shaded (a
// textured checker ground, textured boxes, a smooth sphere) against the
// default scene in flat colours, on one core.

#include "ZELBenchCores.h"
#include "ZELBenchRatio.h"
#include "ZELBenchScenes.h"

namespace {

void BenchTextured(benchmark::State& state) {
  ZELBenchRenderOnThreads(state, ZELBenchTexturedViewer(), 1280, 720);
}

void BenchFlat(benchmark::State& state) {
  ZELBenchRenderOnThreads(state, ZELRefPtr<ZELViewer>::Adopt(new ZELViewer()), 1280, 720);
}

} // namespace

BENCHMARK(BenchTextured)
    ->Name("BM_RenderTextured1280x720")
    ->Apply(ZELBenchOnAllCoresAndOne)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchFlat)
    ->Name("BM_RenderFlat1280x720")
    ->Apply(ZELBenchOnAllCoresAndOne)
    ->Unit(benchmark::kMicrosecond);

ZEL_BENCHMARK_RATIO_MAIN({"render 1280 x 720, textured and smooth-shaded / flat, one core",
                          "BM_RenderTextured1280x720/threads:1/real_time",
                          "BM_RenderFlat1280x720/threads:1/real_time", 1.5, ZELRatioTarget::AtMost},
                         {"render 1280 x 720, textured and smooth-shaded / flat, all cores",
                          "BM_RenderTextured1280x720/threads:0/real_time",
                          "BM_RenderFlat1280x720/threads:0/real_time", 1.5, ZELRatioTarget::AtMost})

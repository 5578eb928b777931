// A 1280 x 720 picture of the default viewer drawn on all cores and on one.

#include "ZELBenchCores.h"
#include "ZELBenchRatio.h"

namespace {

void BenchRender(benchmark::State& state) {
  ZELBenchRenderOnThreads(state, ZELRefPtr<ZELViewer>::Adopt(new ZELViewer()), 1280, 720);
}

} // namespace

BENCHMARK(BenchRender)
    ->Name("BM_Render1280x720")
    ->Apply(ZELBenchOnAllCoresAndOne)
    ->Unit(benchmark::kMicrosecond);

ZEL_BENCHMARK_RATIO_MAIN({"render 1280 x 720, all cores / one core",
                          "BM_Render1280x720/threads:0/real_time",
                          "BM_Render1280x720/threads:1/real_time",
                          ZELBenchThreads::Target(0.3, 0.65), ZELRatioTarget::AtMost})

// A 1280 x 720 picture of the default viewer, anti-aliased (multisampled
// in the tiles) on all cores and on one, against the plain picture on all
// cores.

#include "ZELBenchCores.h"
#include "ZELBenchRatio.h"

#include "Vis/ZELSupport.h"

namespace {

// A null viewer is returned as it is; ZELBenchRenderOnThreads then skips the run with "no viewer".
ZELRefPtr<ZELViewer> DefaultViewer(unsigned int options) {
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  if (viewer) {
    (void)viewer->GetSupport().SetOption(options, 1);
  }
  return viewer;
}

// The viewer is built before the timed loop starts, so its construction stays out of the measured
// time.
void BenchAntialiased(benchmark::State& state) {
  ZELBenchRenderOnThreads(state, DefaultViewer(ZELSupportOption_Antialias), 1280, 720);
}

void BenchPlain(benchmark::State& state) {
  ZELBenchRenderOnThreads(state, DefaultViewer(0), 1280, 720);
}

} // namespace

// The ratios below look runs up by this name plus "/threads:0/real_time" or
// "/threads:1/real_time"; after a one-sided rename the ratio is silently left out.
BENCHMARK(BenchAntialiased)
    ->Name("BM_RenderAntialiased1280x720")
    ->Apply(ZELBenchOnAllCoresAndOne)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchPlain)
    ->Name("BM_Render1280x720")
    ->Apply(ZELBenchOnAllCoresAndOne)
    ->Unit(benchmark::kMicrosecond);

// A plain picture of 1000 us allows 1500 us anti-aliased, equality included. The second target is
// 0.3 on 8 cores, 0.65 on 4 and 1.1 on one.
ZEL_BENCHMARK_RATIO_MAIN({"anti-aliased render 1280 x 720 / plain, all cores",
                          "BM_RenderAntialiased1280x720/threads:0/real_time",
                          "BM_Render1280x720/threads:0/real_time", 1.5, ZELRatioTarget::AtMost},
                         {"anti-aliased render 1280 x 720, all cores / one core",
                          "BM_RenderAntialiased1280x720/threads:0/real_time",
                          "BM_RenderAntialiased1280x720/threads:1/real_time",
                          ZELBenchThreads::Target(0.3, 0.65), ZELRatioTarget::AtMost})

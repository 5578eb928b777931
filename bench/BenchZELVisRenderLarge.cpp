// The cost per pixel of a picture of the default viewer on one core at
// 3840 x 2160 against 1280 x 720: the tiles keep the pixels being drawn in
// cache, so a large picture costs no more per pixel than a small one.

#include "ZELBenchCores.h"
#include "ZELBenchRatio.h"

namespace {

void BenchRender(benchmark::State& state) {
  const auto width = static_cast<unsigned int>(state.range(1));
  const auto height = static_cast<unsigned int>(state.range(2));
  ZELBenchRenderOnThreads(state, ZELRefPtr<ZELViewer>::Adopt(new ZELViewer()), width, height);
  // Seconds per pixel.
  state.counters["pixel"] = benchmark::Counter(static_cast<double>(width) * height,
                                               benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BenchRender)
    ->Name("BM_Render")
    ->ArgNames({"threads", "width", "height"})
    ->Args({ZELBenchThreads::OneCore, 1280, 720})
    ->Args({ZELBenchThreads::OneCore, 3840, 2160})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

ZEL_BENCHMARK_RATIO_MAIN({"per pixel, 3840 x 2160 / 1280 x 720, one core",
                          "BM_Render/threads:1/width:3840/height:2160/real_time:pixel",
                          "BM_Render/threads:1/width:1280/height:720/real_time:pixel", 1.15,
                          ZELRatioTarget::AtMost})

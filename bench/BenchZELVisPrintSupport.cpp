// Off-screen pictures of the default viewer: the cost of one picture at the
// viewer's size and at thumbnail size, drawing included.

#include "ZELBenchRender.h"

#include "System/ZELRefPtr.h"
#include "Vis/ZELViewer.h"

#include <benchmark/benchmark.h>

namespace {

void BenchGeneratePicture(benchmark::State& state) {
  const auto width = static_cast<unsigned int>(state.range(0));
  const auto height = static_cast<unsigned int>(state.range(1));
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  if (!viewer) {
    state.SkipWithError("no viewer");
    return;
  }
  ZELBenchRenderPictures(state, *viewer, width, height);
  state.SetItemsProcessed(state.iterations() * width * height);
}

} // namespace

BENCHMARK(BenchGeneratePicture)->Args({1280, 720})->Args({160, 90})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

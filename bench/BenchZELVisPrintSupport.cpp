// Off-screen pictures of the default viewer: the cost of one picture at the
// viewer's size and at thumbnail size, drawing included.

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisPrintSupport.h"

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
  for (auto _ : state) {
    ZELVisPrintSupport printSupport;
    printSupport.ShowOnlyMainViewpoint(1);
    ZELPixelImage* picture = printSupport.GeneratePicture(viewer->GetSupport(), width, height);
    if (picture == nullptr) {
      state.SkipWithError("no picture");
      return;
    }
    benchmark::DoNotOptimize(picture->GetPixels());
    picture->Release();
  }
  state.SetItemsProcessed(state.iterations() * width * height);
}

} // namespace

BENCHMARK(BenchGeneratePicture)->Args({1280, 720})->Args({160, 90})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

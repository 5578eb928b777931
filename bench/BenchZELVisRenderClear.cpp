// A 1280 x 720 picture of the default viewer against the physical floor of
// its drawing: one memset of a colour and a depth buffer of that size.

#include "ZELBenchRatio.h"
#include "ZELBenchRender.h"

#include "System/ZELRefPtr.h"
#include "Vis/ZELViewer.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned int Width = 1280;
constexpr unsigned int Height = 720;

void BM_Render1280x720(benchmark::State& state) {
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  if (!viewer) {
    state.SkipWithError("no viewer");
    return;
  }
  ZELBenchRenderPictures(state, *viewer, Width, Height);
}

void BM_ClearBuffers1280x720(benchmark::State& state) {
  std::vector<std::uint32_t> color(std::size_t{Width} * Height, 1);
  std::vector<float> depth(std::size_t{Width} * Height, 1.0F);
  for (auto _ : state) {
    std::memset(color.data(), 0, color.size() * sizeof color[0]);
    std::memset(depth.data(), 0, depth.size() * sizeof depth[0]);
    benchmark::DoNotOptimize(color.data());
    benchmark::DoNotOptimize(depth.data());
    benchmark::ClobberMemory();
  }
}

} // namespace

BENCHMARK(BM_Render1280x720)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearBuffers1280x720)->Unit(benchmark::kMicrosecond);

ZEL_BENCHMARK_RATIO_MAIN({"render 1280 x 720 / clear of its buffers", "BM_Render1280x720",
                          "BM_ClearBuffers1280x720", 12.0, ZELRatioTarget::AtMost})

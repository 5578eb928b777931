// Texture sampling as a span of textured pixels calls it: 4,096 samples a
// run along a slanted line through a 256 x 256 texture, bilinear from one
// mip level and trilinear (two levels blended), against the sRGB encode
// that every drawn pixel costs anyway.

#include "ZELBenchRatio.h"

#include "System/ZELRefPtr.h"
#include "Vis/ZELVisSRGB.h"
#include "Vis/ZELVisTexture.h"

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int SampleCount = 4096;

ZELRefPtr<ZELVisTexture> RandomTexture() {
  std::mt19937 random(11);
  std::vector<std::uint8_t> rgba(std::size_t{256} * 256 * 4);
  for (std::uint8_t& byte : rgba) {
    byte = static_cast<std::uint8_t>(random());
  }
  return ZELRefPtr<ZELVisTexture>::Adopt(ZELVisTexture::Create(256, 256, rgba.data(), 256 * 4));
}

void Sample(benchmark::State& state, ZELVisSampler::MipFilter mipMode, float lod) {
  const ZELRefPtr<ZELVisTexture> texture = RandomTexture();
  if (!texture) {
    state.SkipWithError("no texture");
    return;
  }
  ZELVisSampler sampler;
  sampler.MipMode = mipMode;
  for (auto _ : state) {
    float sum = 0.0F;
    for (int i = 0; i < SampleCount; ++i) {
      const float u = 0.37F + static_cast<float>(i) * 0.0011F;
      const float v = 0.11F + static_cast<float>(i) * 0.0007F;
      const ZELVisLinearColor texel = texture->Sample(sampler, u, v, lod);
      sum += texel.Red + texel.Green + texel.Blue + texel.Alpha;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * SampleCount);
}

void BenchBilinear(benchmark::State& state) {
  Sample(state, ZELVisSampler::MipFilter::Nearest, 1.2F);
}

void BenchTrilinear(benchmark::State& state) {
  Sample(state, ZELVisSampler::MipFilter::Linear, 1.4F);
}

void BenchEncode(benchmark::State& state) {
  const ZELVisSRGB& srgb = ZELVisSRGB::Get();
  std::vector<std::uint8_t> row(std::size_t{SampleCount} * 4);
  for (auto _ : state) {
    for (int i = 0; i < SampleCount; ++i) {
      const float value = static_cast<float>(i) * (1.0F / SampleCount);
      srgb.ToBytes({value, 1.0F - value, 0.5F * value, 1.0F}, &row[std::size_t(i) * 4]);
    }
    benchmark::DoNotOptimize(row.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * SampleCount);
}

} // namespace

BENCHMARK(BenchBilinear)->Name("BM_SampleBilinear");
BENCHMARK(BenchTrilinear)->Name("BM_SampleTrilinear");
BENCHMARK(BenchEncode)->Name("BM_EncodeSRGB");

ZEL_BENCHMARK_RATIO_MAIN({"trilinear sample / bilinear sample", "BM_SampleTrilinear",
                          "BM_SampleBilinear", 2.2, ZELRatioTarget::AtMost},
                         {"bilinear sample / sRGB encode of a pixel", "BM_SampleBilinear",
                          "BM_EncodeSRGB", 5.0, ZELRatioTarget::AtMost})

// Texture sampling as a span of textured pixels calls it: 4,096 samples a
// run along a slanted line through a 256 x 256 texture, bilinear from one
// mip level and trilinear (two levels blended), each point with its own
// level of detail as a perspective span has: a row at once (SampleRow)
// against one at a time, and against the sRGB encode that every drawn pixel
// costs anyway.

#include "ZELBenchRatio.h"

#include "System/ZELRefPtr.h"
#include "Vis/ZELVisSRGB.h"
#include "Vis/ZELVisTexture.h"

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr std::size_t SampleCount = 4096;

// A texture of random texels, a sampler and the points of one run.
struct ZELBenchSampling {
  ZELRefPtr<ZELVisTexture> Texture;
  ZELVisSampler Sampler;
  std::vector<float> U;
  std::vector<float> V;
  std::vector<float> Lod;

  ZELBenchSampling(ZELVisSampler::MipFilter mipMode, float lod)
      : U(SampleCount), V(SampleCount), Lod(SampleCount, lod) {
    std::mt19937 random(11);
    std::vector<std::uint8_t> rgba(std::size_t{256} * 256 * 4);
    for (std::uint8_t& byte : rgba) {
      byte = static_cast<std::uint8_t>(random());
    }
    Texture = ZELRefPtr<ZELVisTexture>::Adopt(ZELVisTexture::Create(256, 256, rgba.data(), 1024));
    Sampler.MipMode = mipMode;
    for (std::size_t i = 0; i < SampleCount; ++i) {
      U[i] = 0.37F + static_cast<float>(i) * 0.0011F;
      V[i] = 0.11F + static_cast<float>(i) * 0.0007F;
    }
  }
};

void Sample(benchmark::State& state, ZELVisSampler::MipFilter mipMode, float lod) {
  const ZELBenchSampling run(mipMode, lod);
  if (!run.Texture) {
    state.SkipWithError("no texture");
    return;
  }
  for (auto _ : state) {
    float sum = 0.0F;
    for (std::size_t i = 0; i < SampleCount; ++i) {
      const ZELVisLinearColor texel =
          run.Texture->Sample(run.Sampler, run.U[i], run.V[i], run.Lod[i]);
      sum += texel.Red + texel.Green + texel.Blue + texel.Alpha;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(SampleCount));
}

// The same points through SampleRow, as a span hands them over.
void SampleRow(benchmark::State& state, ZELVisSampler::MipFilter mipMode, float lod) {
  const ZELBenchSampling run(mipMode, lod);
  if (!run.Texture) {
    state.SkipWithError("no texture");
    return;
  }
  std::vector<float> red(SampleCount), green(SampleCount), blue(SampleCount), alpha(SampleCount);
  for (auto _ : state) {
    run.Texture->SampleRow(run.Sampler, run.U.data(), run.V.data(), run.Lod.data(), SampleCount,
                           {red.data(), green.data(), blue.data(), alpha.data()});
    benchmark::DoNotOptimize(red.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(SampleCount));
}

void BenchRowBilinear(benchmark::State& state) {
  SampleRow(state, ZELVisSampler::MipFilter::Nearest, 1.2F);
}

void BenchRowTrilinear(benchmark::State& state) {
  SampleRow(state, ZELVisSampler::MipFilter::Linear, 1.4F);
}

void BenchBilinear(benchmark::State& state) {
  Sample(state, ZELVisSampler::MipFilter::Nearest, 1.2F);
}

void BenchTrilinear(benchmark::State& state) {
  Sample(state, ZELVisSampler::MipFilter::Linear, 1.4F);
}

void BenchEncode(benchmark::State& state) {
  const ZELVisSRGB& srgb = ZELVisSRGB::Get();
  std::vector<std::uint8_t> row(SampleCount * 4);
  for (auto _ : state) {
    for (std::size_t i = 0; i < SampleCount; ++i) {
      const float value = static_cast<float>(i) * (1.0F / SampleCount);
      srgb.ToBytes({value, 1.0F - value, 0.5F * value, 1.0F}, &row[i * 4]);
    }
    benchmark::DoNotOptimize(row.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(SampleCount));
}

} // namespace

BENCHMARK(BenchBilinear)->Name("BM_SampleBilinear");
BENCHMARK(BenchTrilinear)->Name("BM_SampleTrilinear");
BENCHMARK(BenchEncode)->Name("BM_EncodeSRGB");
BENCHMARK(BenchRowBilinear)->Name("BM_SampleRowBilinear");
BENCHMARK(BenchRowTrilinear)->Name("BM_SampleRowTrilinear");

ZEL_BENCHMARK_RATIO_MAIN({"trilinear sample / bilinear sample", "BM_SampleTrilinear",
                          "BM_SampleBilinear", 2.2, ZELRatioTarget::AtMost},
                         {"bilinear, a row at once / sRGB encode of a pixel",
                          "BM_SampleRowBilinear", "BM_EncodeSRGB", 3.0, ZELRatioTarget::AtMost},
                         {"trilinear, a row at once / a sample at a time", "BM_SampleRowTrilinear",
                          "BM_SampleTrilinear", 0.6, ZELRatioTarget::AtMost},
                         {"bilinear, a row at once / a sample at a time", "BM_SampleRowBilinear",
                          "BM_SampleBilinear", 0.6, ZELRatioTarget::AtMost})

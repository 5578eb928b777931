// "%g" formatting of doubles: ZELUnicodeString::BuildFromNum against
// snprintf into a char buffer, over the same pregenerated, fixed-seed set of
// varied doubles. The two results per value are equal (the unit tests prove
// it); here only their cost is compared.

#include "ZELBenchRatio.h"

#include "System/ZELUnicodeString.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Camera-like values (coordinates, angles, frame numbers), magnitudes from
// 1e-9 to 1e9, and raw bit patterns.
const std::vector<double>& Values() {
  static const std::vector<double> values = [] {
    std::mt19937_64 generator(424242U);
    std::uniform_real_distribution<double> coordinate(-1e4, 1e4);
    std::uniform_real_distribution<double> exponent(-9.0, 9.0);
    std::uniform_int_distribution<int> frame(0, 10000);
    std::vector<double> result;
    result.reserve(4096);
    for (std::size_t i = 0; i < 4096; ++i) {
      switch (i % 4) {
      case 0:
        result.push_back(coordinate(generator));
        break;
      case 1:
        result.push_back(std::pow(10.0, exponent(generator)));
        break;
      case 2:
        result.push_back(static_cast<double>(frame(generator)));
        break;
      default:
        result.push_back(std::bit_cast<double>(generator()));
        break;
      }
    }
    return result;
  }();
  return values;
}

void BM_BuildFromNum(benchmark::State& state) {
  const std::vector<double>& values = Values();
  ZELUnicodeString text;
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const double value : values) {
      benchmark::DoNotOptimize(text.BuildFromNum(value, "%g"));
      bytes += text.GetLengthInBytes();
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_BuildFromNum);

void BM_Snprintf(benchmark::State& state) {
  const std::vector<double>& values = Values();
  char buffer[32];
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const double value : values) {
      const int written = std::snprintf(buffer, sizeof buffer, "%g", value);
      benchmark::DoNotOptimize(buffer);
      bytes += static_cast<std::size_t>(written);
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_Snprintf);

} // namespace

ZEL_BENCHMARK_RATIO_MAIN(ZELBenchRatio{"snprintf / BuildFromNum", "BM_Snprintf", "BM_BuildFromNum",
                                       3.0, ZELRatioTarget::AtLeast})

#include "Vis/ZELVisTileSamples.h"

#include <algorithm>

void ZELVisTileSamples::Allocate() {
  constexpr std::size_t pixels = std::size_t{TileWidth} * TileHeight;
  Sampled.assign(pixels, 0);
  RowCounts.assign(TileHeight, 0);
  SplitPixels.resize(pixels);
  SampleColors.resize(pixels * SampleCount);
  SampleDepths.resize(pixels * SampleCount);
  SplitCount = 0;
}

void ZELVisTileSamples::Begin(unsigned int left, unsigned int top) {
  Left = left;
  Top = top;
}

void ZELVisTileSamples::Split(unsigned int x, unsigned int y, std::uint32_t color, float depth) {
  const unsigned int index = Index(x, y);
  Sampled[index] = 1;
  ++RowCounts[y - Top];
  SplitPixels[SplitCount++] = static_cast<std::uint16_t>(index);
  std::fill_n(&SampleColors[std::size_t{index} * SampleCount], SampleCount, color);
  std::fill_n(&SampleDepths[std::size_t{index} * SampleCount], SampleCount, depth);
}

void ZELVisTileSamples::Resolve(ZELVisBuffer<std::uint32_t>& color, ZELVisBuffer<float>& depth) {
  // Bytes 0 and 2 of each colour summed in the even 16-bit halves of one
  // word, 1 and 3 in the odd ones: at most 4 x 255 + 2, no lane carries over.
  static_assert(SampleCount == 4, "the mean divides by four");
  constexpr std::uint32_t lanes = 0x00FF00FFU;
  constexpr std::uint32_t half = 0x00020002U; // rounds the division to nearest
  for (std::size_t i = 0; i < SplitCount; ++i) {
    const unsigned int index = SplitPixels[i];
    const unsigned int x = Left + index % TileWidth;
    const unsigned int y = Top + index / TileWidth;
    const std::uint32_t* colors = &SampleColors[std::size_t{index} * SampleCount];
    const float* depths = &SampleDepths[std::size_t{index} * SampleCount];
    std::uint32_t even = half;
    std::uint32_t odd = half;
    for (int s = 0; s < SampleCount; ++s) {
      even += colors[s] & lanes;
      odd += (colors[s] >> 8) & lanes;
    }
    color.Row(y)[x] = ((even >> 2) & lanes) | (((odd >> 2) & lanes) << 8);
    depth.Row(y)[x] = *std::max_element(depths, depths + SampleCount);
    Sampled[index] = 0;
  }
  SplitCount = 0;
  std::fill(RowCounts.begin(), RowCounts.end(), std::uint16_t{0});
}

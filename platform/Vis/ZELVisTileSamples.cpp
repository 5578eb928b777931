#include "Vis/ZELVisTileSamples.h"

#include <algorithm>
#include <cstring>

void ZELVisTileSamples::Allocate() {
  constexpr std::size_t pixels = std::size_t{TileWidth} * TileHeight;
  static_assert(pixels <= 0xFFFFU, "a pixel's place fits in 16 bits");
  Slots.assign(pixels, 0);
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

unsigned int ZELVisTileSamples::NextSplit(unsigned int x, unsigned int last, unsigned int y) const {
  // Four places at a time while none of them is split.
  const std::uint16_t* slots = &Slots[std::size_t{y - Top} * TileWidth];
  for (; x + 3 <= last; x += 4) {
    std::uint64_t four = 0;
    std::memcpy(&four, slots + (x - Left), sizeof four);
    if (four != 0) {
      break;
    }
  }
  while (x <= last && slots[x - Left] == 0) {
    ++x;
  }
  return x;
}

void ZELVisTileSamples::Resolve(std::uint32_t* color, float* depth, std::size_t stride) {
  // Bytes 0 and 2 of each colour summed in the even 16-bit halves of one
  // word, 1 and 3 in the odd ones: at most 8 x 255 + 4, no lane carries over.
  static_assert(SampleCount == 8, "the mean divides by eight");
  constexpr std::uint32_t lanes = 0x00FF00FFU;
  constexpr std::uint32_t half = 0x00040004U; // rounds the division to nearest
  for (std::size_t i = 0; i < SplitCount; ++i) {
    const unsigned int index = SplitPixels[i];
    const std::size_t at = index / TileWidth * stride + index % TileWidth;
    const std::uint32_t* colors = &SampleColors[i * SampleCount];
    const float* depths = &SampleDepths[i * SampleCount];
    std::uint32_t even = half;
    std::uint32_t odd = half;
    for (int s = 0; s < SampleCount; ++s) {
      even += colors[s] & lanes;
      odd += (colors[s] >> 8) & lanes;
    }
    color[at] = ((even >> 3) & lanes) | (((odd >> 3) & lanes) << 8);
    depth[at] = *std::max_element(depths, depths + SampleCount);
    Slots[index] = 0;
  }
  SplitCount = 0;
  std::fill(RowCounts.begin(), RowCounts.end(), std::uint16_t{0});
}

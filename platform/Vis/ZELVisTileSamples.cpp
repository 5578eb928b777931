#include "Vis/ZELVisTileSamples.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// The rounded mean of eight RGBA colours, channel by channel.
std::uint32_t MeanOfEight(const std::uint32_t* colors) {
#if defined(__SSE2__)
  // Widened to 16-bit channels, two colours a half: eight sums of at most
  // 8 x 255 + 4, no lane carries over.
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + 4));
  __m128i sum =
      _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(low, zero), _mm_unpackhi_epi8(low, zero)),
                    _mm_add_epi16(_mm_unpacklo_epi8(high, zero), _mm_unpackhi_epi8(high, zero)));
  sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
  sum = _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(4)), 3);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
#else
  // Bytes 0 and 2 of each colour summed in the even 16-bit halves of one
  // word, 1 and 3 in the odd ones: at most 8 x 255 + 4, no lane carries over.
  constexpr std::uint32_t lanes = 0x00FF00FFU;
  constexpr std::uint32_t half = 0x00040004U; // rounds the division to nearest
  std::uint32_t even = half;
  std::uint32_t odd = half;
  for (int s = 0; s < 8; ++s) {
    even += colors[s] & lanes;
    odd += (colors[s] >> 8) & lanes;
  }
  return ((even >> 3) & lanes) | (((odd >> 3) & lanes) << 8);
#endif
}

// The nearest of eight depths (the largest inverse depth).
float NearestOfEight(const float* depths) {
#if defined(__SSE2__)
  __m128 most = _mm_max_ps(_mm_loadu_ps(depths), _mm_loadu_ps(depths + 4));
  most = _mm_max_ps(most, _mm_movehl_ps(most, most));
  most = _mm_max_ss(most, _mm_shuffle_ps(most, most, _MM_SHUFFLE(1, 1, 1, 1)));
  return _mm_cvtss_f32(most);
#else
  return *std::max_element(depths, depths + 8);
#endif
}

} // namespace

void ZELVisTileSamples::Resolve(std::uint32_t* color, float* depth, std::size_t stride) {
  static_assert(SampleCount == 8, "the mean divides by eight");
  for (std::size_t i = 0; i < SplitCount; ++i) {
    const unsigned int index = SplitPixels[i];
    const std::size_t at = index / TileWidth * stride + index % TileWidth;
    color[at] = MeanOfEight(&SampleColors[i * SampleCount]);
    depth[at] = NearestOfEight(&SampleDepths[i * SampleCount]);
    Slots[index] = 0;
  }
  SplitCount = 0;
  std::fill(RowCounts.begin(), RowCounts.end(), std::uint16_t{0});
}

#pragma once
// One mip level of a ZELVisTexture: width x height texels in linear light,
// 16 bits a channel (0-65535) with straight alpha, rows top to bottom, and
// the two filters that read it at a texture coordinate (0 to 1 across the
// level, the first row at v = 0). The level only points at texels that
// its texture owns; it is valid while the texture lives. Reading is
// const and safe from any thread.
//
//   ZELVisLinearColor texel =
//       level.Bilinear(u, v, ZELVisSampler::Wrap::Repeat, ZELVisSampler::Wrap::Repeat);

#include "Vis/ZELVisLinearColor.h"
#include "Vis/ZELVisSampler.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class ZELVisTextureLevel {
public:
  struct Texel {
    std::uint16_t Red = 0;
    std::uint16_t Green = 0;
    std::uint16_t Blue = 0;
    std::uint16_t Alpha = 0;
  };

  ZELVisTextureLevel() = default;
  ZELVisTextureLevel(const Texel* texels, unsigned int width, unsigned int height)
      : Texels(texels), Width(static_cast<int>(width)), Height(static_cast<int>(height)),
        WidthMask(RepeatMask(width)), HeightMask(RepeatMask(height)),
        FloatWidth(static_cast<float>(width)), FloatHeight(static_cast<float>(height)) {}

  [[nodiscard]] unsigned int GetWidth() const { return static_cast<unsigned int>(Width); }
  [[nodiscard]] unsigned int GetHeight() const { return static_cast<unsigned int>(Height); }
  [[nodiscard]] float GetFloatWidth() const { return FloatWidth; }
  [[nodiscard]] float GetFloatHeight() const { return FloatHeight; }
  [[nodiscard]] const Texel& At(unsigned int x, unsigned int y) const {
    return Texels[std::size_t{y} * static_cast<std::size_t>(Width) + x];
  }
  // A texel as a linear colour.
  [[nodiscard]] static ZELVisLinearColor ToColor(const Texel& texel) {
    constexpr float scale = 1.0F / 65535.0F;
    return {texel.Red * scale, texel.Green * scale, texel.Blue * scale, texel.Alpha * scale};
  }

  [[nodiscard, gnu::always_inline]] ZELVisLinearColor Read(ZELVisSampler::Filter filter, float u,
                                                           float v, ZELVisSampler::Wrap wrapS,
                                                           ZELVisSampler::Wrap wrapT) const {
    return filter == ZELVisSampler::Filter::Nearest ? Nearest(u, v, wrapS, wrapT)
                                                    : Bilinear(u, v, wrapS, wrapT);
  }

  // The texel whose square holds (u, v).
  [[nodiscard, gnu::always_inline]] ZELVisLinearColor
  Nearest(float u, float v, ZELVisSampler::Wrap wrapS, ZELVisSampler::Wrap wrapT) const {
    const int x = NearestIndex(u, Width, FloatWidth, wrapS);
    const int y = NearestIndex(v, Height, FloatHeight, wrapT);
    return ToColor(Texels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                          static_cast<std::size_t>(x)]);
  }

  // The four texels whose centres surround (u, v), weighted by nearness.
  [[nodiscard, gnu::always_inline]] ZELVisLinearColor
  Bilinear(float u, float v, ZELVisSampler::Wrap wrapS, ZELVisSampler::Wrap wrapT) const {
    const Taps s = LinearTaps(u, Width, WidthMask, FloatWidth, wrapS);
    const Taps t = LinearTaps(v, Height, HeightMask, FloatHeight, wrapT);
    const Texel* first =
        Texels + static_cast<std::size_t>(t.First) * static_cast<std::size_t>(Width);
    const Texel* second =
        Texels + static_cast<std::size_t>(t.Second) * static_cast<std::size_t>(Width);
    const Texel& a = first[s.First];
    const Texel& b = first[s.Second];
    const Texel& c = second[s.First];
    const Texel& d = second[s.Second];
    // Weights of the four texels; their sum is 1, the scale to 0-1 folded in.
    constexpr float scale = 1.0F / 65535.0F;
    const float top = (1.0F - t.Weight) * scale;
    const float bottom = t.Weight * scale;
    return Weighted(a, (1.0F - s.Weight) * top, b, s.Weight * top, c, (1.0F - s.Weight) * bottom, d,
                    s.Weight * bottom);
  }

private:
  // wa a + wb b + wc c + wd d, channel by channel: with SSE2 each texel is
  // widened to four floats at once.
  [[gnu::always_inline]] static ZELVisLinearColor Weighted(const Texel& a, float wa, const Texel& b,
                                                           float wb, const Texel& c, float wc,
                                                           const Texel& d, float wd) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const auto widen = [zero](const Texel& texel) {
      const __m128i bits = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&texel));
      return _mm_cvtepi32_ps(_mm_unpacklo_epi16(bits, zero));
    };
    __m128 sum = _mm_mul_ps(widen(a), _mm_set1_ps(wa));
    sum = _mm_add_ps(sum, _mm_mul_ps(widen(b), _mm_set1_ps(wb)));
    sum = _mm_add_ps(sum, _mm_mul_ps(widen(c), _mm_set1_ps(wc)));
    sum = _mm_add_ps(sum, _mm_mul_ps(widen(d), _mm_set1_ps(wd)));
    // Taken out lane by lane, which the compiler keeps in registers.
    return {_mm_cvtss_f32(sum), _mm_cvtss_f32(_mm_shuffle_ps(sum, sum, _MM_SHUFFLE(1, 1, 1, 1))),
            _mm_cvtss_f32(_mm_movehl_ps(sum, sum)),
            _mm_cvtss_f32(_mm_shuffle_ps(sum, sum, _MM_SHUFFLE(3, 3, 3, 3)))};
#else
    return {wa * a.Red + wb * b.Red + wc * c.Red + wd * d.Red,
            wa * a.Green + wb * b.Green + wc * c.Green + wd * d.Green,
            wa * a.Blue + wb * b.Blue + wc * c.Blue + wd * d.Blue,
            wa * a.Alpha + wb * b.Alpha + wc * c.Alpha + wd * d.Alpha};
#endif
  }

  // Two neighbouring texel indices along one axis and the weight of the second.
  struct Taps {
    int First;
    int Second;
    float Weight;
  };

  // Clamps to [low, high]; NaN goes to low, so no conversion to int overflows.
  static float Clamp(float value, float low, float high) {
    value = value > low ? value : low;
    return value < high ? value : high;
  }
  // The largest integer not above `value`, for |value| below 2^31; without
  // a call to floorf, which a processor without SSE 4.1 would need.
  static int FloorToInt(float value) {
    const int truncated = static_cast<int>(value);
    return truncated - (value < static_cast<float>(truncated) ? 1 : 0);
  }
  // The fraction of `coord` within its period of `period` (0 to period).
  // Floats beyond 2^30 are whole numbers, so clamping there keeps the
  // fraction (0) and keeps the conversion to int in range; NaN goes to 0.
  static float InPeriod(float coord, float period) {
    const float bounded = Clamp(coord * (1.0F / period), -1073741824.0F, 1073741824.0F);
    const float whole = static_cast<float>(FloorToInt(bounded));
    return Clamp((bounded - whole) * period, 0.0F, period);
  }
  // Index within one mirrored period of 2 x size, folded into 0 to size - 1.
  static int Fold(int index, int size) { return index < size ? index : 2 * size - 1 - index; }

  [[gnu::always_inline]] static int NearestIndex(float coord, int size, float floatSize,
                                                 ZELVisSampler::Wrap wrap) {
    switch (wrap) {
    case ZELVisSampler::Wrap::Repeat:
      return static_cast<int>(Clamp(InPeriod(coord, 1.0F) * floatSize, 0.0F, floatSize - 1.0F));
    case ZELVisSampler::Wrap::ClampToEdge:
      return static_cast<int>(Clamp(coord * floatSize, 0.0F, floatSize - 1.0F));
    case ZELVisSampler::Wrap::MirroredRepeat:
      break;
    }
    const float twice = 2.0F * floatSize;
    return Fold(static_cast<int>(Clamp(InPeriod(coord, 2.0F) * floatSize, 0.0F, twice - 1.0F)),
                size);
  }

  // size - 1 for a power of two, whose repeat is a mask; -1 for other sizes.
  static int RepeatMask(unsigned int size) {
    return (size & (size - 1)) == 0 ? static_cast<int>(size) - 1 : -1;
  }

  [[gnu::always_inline]] static Taps LinearTaps(float coord, int size, int mask, float floatSize,
                                                ZELVisSampler::Wrap wrap) {
    switch (wrap) {
    case ZELVisSampler::Wrap::Repeat: {
      if (mask >= 0) {
        // One floor: the texel index wraps by the mask, negative ones too.
        const float x = Clamp(coord * floatSize - 0.5F, -1073741824.0F, 1073741824.0F);
        const int first = FloorToInt(x);
        return {first & mask, (first + 1) & mask, x - static_cast<float>(first)};
      }
      const float x = InPeriod(coord, 1.0F) * floatSize - 0.5F; // -0.5 to size - 0.5
      const int first = FloorToInt(x);
      return {first < 0 ? size - 1 : first, first + 1 < size ? first + 1 : 0,
              x - static_cast<float>(first)};
    }
    case ZELVisSampler::Wrap::ClampToEdge: {
      const float x = Clamp(coord * floatSize - 0.5F, -1.0F, floatSize);
      const int first = FloorToInt(x);
      const int last = size - 1;
      return {first < 0 ? 0 : (first > last ? last : first),
              first + 1 < 0 ? 0 : (first + 1 > last ? last : first + 1),
              x - static_cast<float>(first)};
    }
    case ZELVisSampler::Wrap::MirroredRepeat:
      break;
    }
    const float x = InPeriod(coord, 2.0F) * floatSize - 0.5F; // -0.5 to 2 size - 0.5
    const int first = FloorToInt(x);
    const int second = first + 1;
    // Index -1 mirrors onto 0; index 2 x size starts the next period at 0.
    return {first < 0 ? 0 : Fold(first, size), second >= 2 * size ? 0 : Fold(second, size),
            x - static_cast<float>(first)};
  }

  const Texel* Texels = nullptr;
  int Width = 0;
  int Height = 0;
  int WidthMask = -1;
  int HeightMask = -1;
  float FloatWidth = 0.0F;
  float FloatHeight = 0.0F;
};

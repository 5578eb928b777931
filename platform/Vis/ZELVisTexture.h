#pragma once
// An image for texturing meshes: RGBA8 in sRGB (alpha straight and linear)
// turned once, when it is made, into a chain of mip levels in linear light,
// each half the size of the one before (rounded down, at least 1) down to
// 1 x 1, each texel the area average of the texels it covers (2 x 2, or
// 3 taps where a side is odd), worked in linear light. Reference counted:
// every material and mesh that uses it holds a ZELRefPtr on the one
// object, and it is counted alive like every object-model object. It never
// changes after it is made, so drawing threads sample it at once; its
// references are taken and dropped on the user-interface thread.
//
// Sampling returns linear light with straight (not premultiplied) alpha, as
// the texture was given: filter first, then multiply (see ZELVisMaterial).
//
//   auto texture = ZELRefPtr<ZELVisTexture>::Adopt(
//       ZELVisTexture::Create(64, 64, rgba, 64 * 4)); // or null
//   ZELVisLinearColor texel = texture->Sample(sampler, u, v, derivatives);

#include "System/ZELBaseUnknown.h"
#include "Vis/ZELVisLinearColor.h"
#include "Vis/ZELVisSampler.h"
#include "Vis/ZELVisTextureLevel.h"

#include "Image/Forward.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

class ZEL_PLATFORM_EXPORT ZELVisTexture : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELVisTexture)

public:
  // The largest side a texture may have, that of the platform's images.
  static constexpr unsigned int MaxSide = 16384;
  static constexpr unsigned int MaxLevelCount = 15; // 16384 down to 1

  // How the texture coordinates change from one pixel to the next on the
  // screen, right (x) and down (y), in texture units (1 across the texture).
  struct Derivatives {
    float DuDx = 0.0F;
    float DvDx = 0.0F;
    float DuDy = 0.0F;
    float DvDy = 0.0F;
  };

  ZELVisTexture(const ZELVisTexture&) = delete;
  ZELVisTexture& operator=(const ZELVisTexture&) = delete;
  ~ZELVisTexture() override;

  // A new texture with one reference from width x height RGBA8 sRGB pixels,
  // rows top to bottom `rowStride` bytes apart; null for a null pointer, a
  // zero side, a side beyond MaxSide, a stride shorter than a row, or when
  // memory runs out. Never throws.
  [[nodiscard]] static ZELVisTexture* Create(unsigned int width, unsigned int height,
                                             const std::uint8_t* rgba, std::size_t rowStride);
  // The same from an image of any format (grey and RGB read as opaque);
  // null for an empty image or as above.
  [[nodiscard]] static ZELVisTexture* CreateFromImage(const ZELPixelImage& image);

  [[nodiscard]] unsigned int GetWidth() const { return Levels[0].GetWidth(); }
  [[nodiscard]] unsigned int GetHeight() const { return Levels[0].GetHeight(); }
  [[nodiscard]] unsigned int GetLevelCount() const { return LevelCount; }
  // Level 0 is the texture as given; an index past the last gives the last.
  [[nodiscard]] const ZELVisTextureLevel& GetLevel(unsigned int index) const {
    return Levels[index < LevelCount ? index : LevelCount - 1];
  }

  // The level of detail for those derivatives: log2 of the larger of the
  // footprint's two sides in texels of level 0 (0: one texel a pixel,
  // 1: two, below 0: magnified). Approximated to within 0.003.
  [[nodiscard]] float LevelOfDetail(const Derivatives& derivatives) const {
    return LevelOfDetail(derivatives, Levels[0].GetFloatWidth(), Levels[0].GetFloatHeight());
  }
  // The same for a texture of width x height texels.
  [[nodiscard]] static float LevelOfDetail(const Derivatives& derivatives, float width,
                                           float height) {
    const float dxu = derivatives.DuDx * width;
    const float dxv = derivatives.DvDx * height;
    const float dyu = derivatives.DuDy * width;
    const float dyv = derivatives.DvDy * height;
    const float alongX = dxu * dxu + dxv * dxv;
    const float alongY = dyu * dyu + dyv * dyv;
    return 0.5F * FastLog2(alongX > alongY ? alongX : alongY);
  }

  // The texel colour at (u, v) in linear light, straight alpha, as the
  // sampler says: its magnification filter on level 0 where `lod` is 0 or
  // less, else its minification filter on the level or levels the mip
  // filter chooses.
  [[nodiscard, gnu::always_inline]] ZELVisLinearColor Sample(const ZELVisSampler& sampler, float u,
                                                             float v, float lod) const {
    if (!(lod > 0.0F)) { // NaN too
      return Levels[0].Read(sampler.MagFilter, u, v, sampler.WrapS, sampler.WrapT);
    }
    const float last = static_cast<float>(LevelCount - 1);
    switch (sampler.MipMode) {
    case ZELVisSampler::MipFilter::None:
      return Levels[0].Read(sampler.MinFilter, u, v, sampler.WrapS, sampler.WrapT);
    case ZELVisSampler::MipFilter::Nearest: {
      // Level d for a lod from d - 0.5 (excluded) to d + 0.5: ceil(lod - 0.5),
      // by truncation since lod - 0.5 is above -1.
      const float above = (lod < last ? lod : last) - 0.5F;
      const int truncated = static_cast<int>(above);
      const auto level =
          static_cast<unsigned int>(truncated + (static_cast<float>(truncated) < above ? 1 : 0));
      return Levels[level].Read(sampler.MinFilter, u, v, sampler.WrapS, sampler.WrapT);
    }
    case ZELVisSampler::MipFilter::Linear:
      break;
    }
    if (!(lod < last)) {
      return Levels[LevelCount - 1].Read(sampler.MinFilter, u, v, sampler.WrapS, sampler.WrapT);
    }
    const auto level = static_cast<unsigned int>(lod); // lod is positive: truncation floors
    const float weight = lod - static_cast<float>(level);
    const ZELVisLinearColor a =
        Levels[level].Read(sampler.MinFilter, u, v, sampler.WrapS, sampler.WrapT);
    const ZELVisLinearColor b =
        Levels[level + 1].Read(sampler.MinFilter, u, v, sampler.WrapS, sampler.WrapT);
    return {a.Red + (b.Red - a.Red) * weight, a.Green + (b.Green - a.Green) * weight,
            a.Blue + (b.Blue - a.Blue) * weight, a.Alpha + (b.Alpha - a.Alpha) * weight};
  }
  [[nodiscard]] ZELVisLinearColor Sample(const ZELVisSampler& sampler, float u, float v,
                                         const Derivatives& derivatives) const {
    return Sample(sampler, u, v, LevelOfDetail(derivatives));
  }

  // Where SampleRow writes: one array of each channel, a value a point.
  struct Channels {
    float* Red;
    float* Green;
    float* Blue;
    float* Alpha;
  };
  // `count` points sampled as Sample(sampler, u[i], v[i], lod[i]) gives each,
  // to the same bits, written to out.Red[i] and the others: for a span of
  // pixels. The usual sampler (linear filters, repeat both ways) on a
  // texture whose sides are powers of two is read eight points at a time
  // where the processor has AVX2.
  void SampleRow(const ZELVisSampler& sampler, const float* u, const float* v, const float* lod,
                 std::size_t count, const Channels& out) const;

  // log2(x) for x > 0 from the float's exponent and a short series for its
  // mantissa, within 0.003; 0 and NaN give about -100.
  [[nodiscard]] static float FastLog2(float x) {
    x = x > 0.0F ? x : 1e-30F;
    const auto bits = std::bit_cast<std::uint32_t>(x);
    const auto exponent = static_cast<int>(bits >> 23U) - 127;
    const float mantissa = std::bit_cast<float>((bits & 0x007FFFFFU) | 0x3F800000U); // 1 to 2
    // ln m = 2 atanh(t), t = (m - 1) / (m + 1) at most 1/3: t + t^3 / 3.
    const float t = (mantissa - 1.0F) / (mantissa + 1.0F);
    constexpr float twoOverLn2 = 2.8853900817779268F;
    return static_cast<float>(exponent) + twoOverLn2 * t * (1.0F + t * t * (1.0F / 3.0F));
  }

private:
  ZELVisTexture() = default;
  // Makes level 0 from the sRGB pixels and every smaller level from the one
  // before; false when memory runs out.
  bool MakeLevels(unsigned int width, unsigned int height, const std::uint8_t* rgba,
                  std::size_t rowStride);

  ZELVisTextureLevel::Texel* Texels = nullptr; // every level, one block
  std::array<ZELVisTextureLevel, MaxLevelCount> Levels{};
  unsigned int LevelCount = 1;
};

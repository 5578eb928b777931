/*
 * Builds a texture's whole mip chain up front, so that later reads need no further work on the
 * pixels. Both factories end in Create, which checks its arguments and then runs MakeLevels on a
 * fresh object. MakeLevels sizes one block for all levels, converts the sRGB bytes into 16-bit
 * linear texels at its start, and derives each smaller level from the one just written, so levels
 * must be made in order. A failure at any step drops the half-made object and returns null.
 */
#include "Vis/ZELVisTexture.h"

#include "Image/ZELPixelImage.h"
#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZELVisSRGB.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

ZEL_DEFINE_CLASS(ZELVisTexture, ZELBaseUnknown, "ZELVis")

namespace {

using Texel = ZELVisTextureLevel::Texel;

// The source texels a texel of the next level covers along one axis: the
// first index and up to three weights that sum to 1. An even side pairs
// texels 2i and 2i + 1; an odd side n = 2m + 1 gives m texels, each n / m
// source texels wide, the outer two taps cut in part; a side of 1 stays.
struct ZELVisMipTaps {
  unsigned int First = 0;
  unsigned int Count = 1;
  float Weights[3] = {1.0F, 0.0F, 0.0F};
};

// `index` must be below Halved(sourceSide); the last tap then falls on or before the last source
// texel.
ZELVisMipTaps MipTaps(unsigned int index, unsigned int sourceSide) {
  ZELVisMipTaps taps;
  if (sourceSide == 1) {
    return taps;
  }
  taps.First = 2 * index;
  if (sourceSide % 2 == 0) {
    taps.Count = 2;
    taps.Weights[0] = taps.Weights[1] = 0.5F;
    return taps;
  }
  // For a side of 5, m = 2: texel 0 takes texels 0 to 2 with weights 2/5, 2/5, 1/5, and texel 1
  // takes texels 2 to 4 with 1/5, 2/5, 2/5. Texel 2 is shared, and each source texel contributes
  // 2/5 in total.
  const float m = static_cast<float>(sourceSide / 2);
  const float n = static_cast<float>(sourceSide);
  taps.Count = 3;
  taps.Weights[0] = (m - static_cast<float>(index)) / n;
  taps.Weights[1] = m / n;
  taps.Weights[2] = (static_cast<float>(index) + 1.0F) / n;
  return taps;
}

unsigned int Halved(unsigned int side) { return side > 1 ? side / 2 : 1; }

// Adding 0.5 before truncation rounds to nearest. The clamp comes first, so the largest sum is
// 65535.5, which still truncates to 65535 and cannot wrap.
std::uint16_t ToStored(float value) {
  return static_cast<std::uint16_t>(std::clamp(value, 0.0F, 65535.0F) + 0.5F);
}

// Writes the next level of `source` (width x height) into `target`: each
// texel the weighted sum of the texels it covers, in linear light.
void Shrink(const Texel* source, unsigned int width, unsigned int height, Texel* target,
            const std::vector<ZELVisMipTaps>& columns) {
  const unsigned int targetWidth = Halved(width);
  const unsigned int targetHeight = Halved(height);
  for (unsigned int y = 0; y < targetHeight; ++y) {
    const ZELVisMipTaps rows = MipTaps(y, height);
    for (unsigned int x = 0; x < targetWidth; ++x) {
      const ZELVisMipTaps& across = columns[x];
      float sum[4] = {0.0F, 0.0F, 0.0F, 0.0F};
      for (unsigned int j = 0; j < rows.Count; ++j) {
        const Texel* row = source + std::size_t{rows.First + j} * width + across.First;
        for (unsigned int i = 0; i < across.Count; ++i) {
          // Both sets of weights sum to 1, so their products do too, and a plain colour keeps its
          // value from level to level.
          const float weight = rows.Weights[j] * across.Weights[i];
          sum[0] += weight * row[i].Red;
          sum[1] += weight * row[i].Green;
          sum[2] += weight * row[i].Blue;
          sum[3] += weight * row[i].Alpha;
        }
      }
      target[std::size_t{y} * targetWidth + x] = {ToStored(sum[0]), ToStored(sum[1]),
                                                  ToStored(sum[2]), ToStored(sum[3])};
    }
  }
}

} // namespace

// One block backs every level, so a single call releases the chain.
ZELVisTexture::~ZELVisTexture() { ZELAllocator::Free(Texels); }

ZELVisTexture* ZELVisTexture::Create(unsigned int width, unsigned int height,
                                     const std::uint8_t* rgba, std::size_t rowStride) {
  // The bound on the sides also keeps the level count within the Levels array: 16384 is 2^14,
  // which gives 15 levels.
  if (rgba == nullptr || width == 0 || height == 0 || width > MaxSide || height > MaxSide ||
      rowStride < std::size_t{width} * 4) {
    return nullptr;
  }
  auto texture = ZELRefPtr<ZELVisTexture>::Adopt(new ZELVisTexture());
  if (!texture || !texture->MakeLevels(width, height, rgba, rowStride)) {
    return nullptr;
  }
  return texture.Detach();
}

ZELVisTexture* ZELVisTexture::CreateFromImage(const ZELPixelImage& image) {
  if (image.IsEmpty()) {
    return nullptr;
  }
  const unsigned int width = image.GetWidth();
  const unsigned int height = image.GetHeight();
  if (image.GetFormat() == ZELPixelImage_RGBA32) {
    const std::uint8_t* pixels = image.GetPixels();
    return pixels != nullptr ? Create(width, height, pixels, image.GetRowStride()) : nullptr;
  }
  try {
    // This temporary copy need only outlive the call to Create, which converts the pixels into the
    // texture's own block.
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    for (unsigned int y = 0; y < height; ++y) {
      for (unsigned int x = 0; x < width; ++x) {
        image.GetPixel(x, y, &rgba[(std::size_t{y} * width + x) * 4]);
      }
    }
    return Create(width, height, rgba.data(), std::size_t{width} * 4);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool ZELVisTexture::MakeLevels(unsigned int width, unsigned int height, const std::uint8_t* rgba,
                               std::size_t rowStride) {
  std::size_t total = 0;
  LevelCount = 0;
  // The shorter side waits at 1 while the longer goes on halving: 8 x 2 gives 8 x 2, 4 x 1, 2 x 1
  // and 1 x 1, so 4 levels and 23 texels.
  for (unsigned int w = width, h = height;; w = Halved(w), h = Halved(h)) {
    total += std::size_t{w} * h;
    ++LevelCount;
    if (w == 1 && h == 1) {
      break;
    }
  }
  Texels = static_cast<Texel*>(ZELAllocator::Allocate(total * sizeof(Texel)));
  if (Texels == nullptr) {
    // GetLevel indexes with LevelCount - 1, so the count must not stay at a value without levels
    // behind it.
    LevelCount = 1;
    return false;
  }
  const ZELVisSRGB& srgb = ZELVisSRGB::Get();
  for (unsigned int y = 0; y < height; ++y) {
    const std::uint8_t* pixel = rgba + y * rowStride;
    Texel* texel = Texels + std::size_t{y} * width;
    for (unsigned int x = 0; x < width; ++x, pixel += 4) {
      // Alpha is already linear and skips the sRGB curve; 257 maps 255 exactly to 65535.
      texel[x] = {srgb.ToLinear16(pixel[0]), srgb.ToLinear16(pixel[1]), srgb.ToLinear16(pixel[2]),
                  static_cast<std::uint16_t>(pixel[3] * 257U)};
    }
  }
  try {
    std::vector<ZELVisMipTaps> columns;
    Texel* level = Texels;
    unsigned int w = width;
    unsigned int h = height;
    Levels[0] = ZELVisTextureLevel(level, w, h);
    for (unsigned int index = 1; index < LevelCount; ++index) {
      Texel* next = level + std::size_t{w} * h;
      // Widths never grow along the chain, so only the first resize can allocate.
      columns.resize(Halved(w));
      for (unsigned int x = 0; x < columns.size(); ++x) {
        columns[x] = MipTaps(x, w);
      }
      Shrink(level, w, h, next, columns);
      level = next;
      w = Halved(w);
      h = Halved(h);
      Levels[index] = ZELVisTextureLevel(level, w, h);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

#include "Vid/ZELVidPaint.h"

#include "Image/ZELPixelImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct PixelSpan {
  unsigned int First = 0;
  unsigned int Last = 0; // one past
};

// The pixels whose centres lie in [start, start + length), clipped to [0, limit).
PixelSpan Cover(float start, float length, unsigned int limit) {
  const float first = std::ceil(start - 0.5F);         // first centre at or after start
  const float last = std::ceil(start + length - 0.5F); // first centre at or after the end
  PixelSpan span;
  span.First = static_cast<unsigned int>(std::clamp(first, 0.0F, static_cast<float>(limit)));
  span.Last = static_cast<unsigned int>(std::clamp(last, 0.0F, static_cast<float>(limit)));
  return span;
}

std::uint8_t Mix(int destination, int source, int alpha) {
  return static_cast<std::uint8_t>((source * alpha + destination * (255 - alpha) + 127) / 255);
}

// `rgba` over one RGBA pixel, by its alpha.
void BlendInto(std::uint8_t pixel[4], const int rgba[4]) {
  const int alpha = rgba[3];
  pixel[0] = Mix(pixel[0], rgba[0], alpha);
  pixel[1] = Mix(pixel[1], rgba[1], alpha);
  pixel[2] = Mix(pixel[2], rgba[2], alpha);
  pixel[3] = static_cast<std::uint8_t>(alpha + pixel[3] * (255 - alpha) / 255); // coverage adds up
}

// An RGBA image that has its pixel buffer, whose bytes are read and painted
// in place. Other formats, and a uniform image (which keeps its one colour
// while nothing changes it), go pixel by pixel.
bool HasRgbaBuffer(const ZELPixelImage& image) {
  return image.GetFormat() == ZELPixelImage_RGBA32 && !image.IsUniform();
}

// Row y of such a target, to be painted byte by byte, or null.
std::uint8_t* DirectRow(ZELPixelImage& target, unsigned int y) {
  return HasRgbaBuffer(target) ? target.GetPixels() + y * target.GetRowStride() : nullptr;
}

void Blend(ZELPixelImage& target, std::uint8_t* row, unsigned int x, unsigned int y,
           const int rgba[4]) {
  if (row != nullptr) {
    BlendInto(row + std::size_t{x} * 4, rgba);
    return;
  }
  std::uint8_t pixel[4];
  target.GetPixel(x, y, pixel);
  BlendInto(pixel, rgba);
  target.SetPixel(x, y, pixel);
}

// Pixel (x, y) of `image`, which holds it, as RGBA: straight from the
// buffer of an RGBA image that has one.
void ReadPixel(const ZELPixelImage& image, const std::uint8_t* rgbaPixels, unsigned int x,
               unsigned int y, std::uint8_t out[4]) {
  if (rgbaPixels != nullptr) {
    std::memcpy(out, rgbaPixels + y * image.GetRowStride() + std::size_t{x} * 4, 4);
    return;
  }
  image.GetPixel(x, y, out);
}

// A texture pixel's alpha times the drawing's, as a drawn pixel takes it.
int AlphaOf(float sample, unsigned char alpha) {
  return static_cast<int>(sample * static_cast<float>(alpha) / 255.0F + 0.5F);
}

// How an image is read where a target pixel's centre falls in it.
struct Sampling {
  Sampling(const ZELVidRectangle& rectangle, const ZELPixelImage& picture)
      : Image(picture), Source(HasRgbaBuffer(picture) ? picture.GetPixels() : nullptr),
        ScaleX(static_cast<float>(picture.GetWidth()) / rectangle.Width),
        ScaleY(static_cast<float>(picture.GetHeight()) / rectangle.Height),
        MaxX(static_cast<float>(picture.GetWidth() - 1)),
        MaxY(static_cast<float>(picture.GetHeight() - 1)) {}

  // Bilinear between the four pixels around (x, y), clamped to the image.
  void Bilinear(float x, float y, float sample[4]) const {
    const float clampedX = std::clamp(x, 0.0F, MaxX);
    const float clampedY = std::clamp(y, 0.0F, MaxY);
    const auto x0 = static_cast<unsigned int>(clampedX);
    const auto y0 = static_cast<unsigned int>(clampedY);
    const unsigned int x1 = std::min(x0 + 1, Image.GetWidth() - 1);
    const unsigned int y1 = std::min(y0 + 1, Image.GetHeight() - 1);
    const float fx = clampedX - static_cast<float>(x0); // weight of the right column
    const float fy = clampedY - static_cast<float>(y0); // weight of the lower row
    std::uint8_t corner[4][4];
    ReadPixel(Image, Source, x0, y0, corner[0]);
    ReadPixel(Image, Source, x1, y0, corner[1]);
    ReadPixel(Image, Source, x0, y1, corner[2]);
    ReadPixel(Image, Source, x1, y1, corner[3]);
    for (int c = 0; c < 4; ++c) {
      const float top =
          static_cast<float>(corner[0][c]) * (1.0F - fx) + static_cast<float>(corner[1][c]) * fx;
      const float bottom =
          static_cast<float>(corner[2][c]) * (1.0F - fx) + static_cast<float>(corner[3][c]) * fx;
      sample[c] = top * (1.0F - fy) + bottom * fy;
    }
  }

  // The pixel nearest (x, y), clamped to the image.
  void Nearest(float x, float y, float sample[4]) const {
    std::uint8_t nearest[4];
    ReadPixel(Image, Source, static_cast<unsigned int>(std::clamp(std::round(x), 0.0F, MaxX)),
              static_cast<unsigned int>(std::clamp(std::round(y), 0.0F, MaxY)), nearest);
    for (int c = 0; c < 4; ++c) {
      sample[c] = static_cast<float>(nearest[c]);
    }
  }

  const ZELPixelImage& Image;
  const std::uint8_t* Source; // an RGBA image's buffer, or null
  float ScaleX;
  float ScaleY;
  float MaxX;
  float MaxY;
};

// An image drawn at its own size on whole pixels: the nearest pixel of each
// target pixel's centre is exactly the one at the same offset.
bool IsOneToOne(const ZELVidRectangle& rectangle, const ZELPixelImage& image) {
  return rectangle.Width == static_cast<float>(image.GetWidth()) &&
         rectangle.Height == static_cast<float>(image.GetHeight()) &&
         rectangle.X == std::floor(rectangle.X) && rectangle.Y == std::floor(rectangle.Y);
}

// DrawImage without the filter for such an image: each pixel read straight
// at its offset and blended as the nearest sampling would blend it.
void DrawOneToOne(ZELPixelImage& target, const ZELVidRectangle& rectangle, const Sampling& sampling,
                  unsigned char alpha, const PixelSpan& columns, const PixelSpan& rows) {
  const auto left = static_cast<long>(rectangle.X);
  const auto top = static_cast<long>(rectangle.Y);
  for (unsigned int y = rows.First; y < rows.Last; ++y) {
    std::uint8_t* row = DirectRow(target, y);
    const auto sourceY = static_cast<unsigned int>(static_cast<long>(y) - top);
    for (unsigned int x = columns.First; x < columns.Last; ++x) {
      std::uint8_t pixel[4];
      ReadPixel(sampling.Image, sampling.Source,
                static_cast<unsigned int>(static_cast<long>(x) - left), sourceY, pixel);
      const int rgba[4] = {pixel[0], pixel[1], pixel[2],
                           AlphaOf(static_cast<float>(pixel[3]), alpha)};
      Blend(target, row, x, y, rgba);
    }
  }
}

} // namespace

namespace ZELVidPaint {

void FillRectangle(ZELPixelImage& target, const ZELVidRectangle& rectangle,
                   const ZELVidColor& color) {
  if (target.IsEmpty()) {
    return;
  }
  const float intensity = std::clamp(color.Intensity, 0.0F, 1.0F);
  const int rgba[4] = {static_cast<int>(static_cast<float>(color.Red) * intensity),
                       static_cast<int>(static_cast<float>(color.Green) * intensity),
                       static_cast<int>(static_cast<float>(color.Blue) * intensity), color.Alpha};
  const PixelSpan columns = Cover(rectangle.X, rectangle.Width, target.GetWidth());
  const PixelSpan rows = Cover(rectangle.Y, rectangle.Height, target.GetHeight());
  for (unsigned int y = rows.First; y < rows.Last; ++y) {
    std::uint8_t* row = DirectRow(target, y);
    for (unsigned int x = columns.First; x < columns.Last; ++x) {
      Blend(target, row, x, y, rgba);
    }
  }
}

void DrawImage(ZELPixelImage& target, const ZELVidRectangle& rectangle, const ZELPixelImage& image,
               unsigned char alpha, bool filter) {
  if (target.IsEmpty() || image.IsEmpty() || rectangle.Width <= 0.0F || rectangle.Height <= 0.0F) {
    return;
  }
  const Sampling sampling(rectangle, image);
  const PixelSpan columns = Cover(rectangle.X, rectangle.Width, target.GetWidth());
  const PixelSpan rows = Cover(rectangle.Y, rectangle.Height, target.GetHeight());
  if (!filter && IsOneToOne(rectangle, image)) {
    DrawOneToOne(target, rectangle, sampling, alpha, columns, rows);
    return;
  }
  for (unsigned int y = rows.First; y < rows.Last; ++y) {
    // Source coordinates of the target pixel's centre, in source pixel units.
    const float sourceY = (static_cast<float>(y) + 0.5F - rectangle.Y) * sampling.ScaleY - 0.5F;
    std::uint8_t* row = DirectRow(target, y);
    for (unsigned int x = columns.First; x < columns.Last; ++x) {
      const float sourceX = (static_cast<float>(x) + 0.5F - rectangle.X) * sampling.ScaleX - 0.5F;
      float sample[4];
      if (filter) {
        sampling.Bilinear(sourceX, sourceY, sample);
      } else {
        sampling.Nearest(sourceX, sourceY, sample);
      }
      const int rgba[4] = {static_cast<int>(sample[0] + 0.5F), static_cast<int>(sample[1] + 0.5F),
                           static_cast<int>(sample[2] + 0.5F), AlphaOf(sample[3], alpha)};
      Blend(target, row, x, y, rgba);
    }
  }
}

} // namespace ZELVidPaint

namespace {

// How the pixels of one axis of a target cover those of its source: target
// pixel i takes Weights[Offsets[i] + k] of source pixel First[i] + k, for k
// below Offsets[i + 1] - Offsets[i]; each target pixel's weights add up to 1.
struct Footprints {
  std::vector<unsigned int> First;
  std::vector<std::size_t> Offsets;
  std::vector<float> Weights;
};

Footprints FootprintsOf(unsigned int source, unsigned int target) {
  Footprints footprints;
  footprints.First.resize(target);
  footprints.Offsets.resize(std::size_t{target} + 1);
  const double scale = static_cast<double>(source) / static_cast<double>(target); // per target
  for (unsigned int i = 0; i < target; ++i) {
    const double start = static_cast<double>(i) * scale;
    const double end = static_cast<double>(i + 1) * scale;
    const auto first = static_cast<unsigned int>(start);
    const auto last = std::min(source, static_cast<unsigned int>(std::ceil(end))); // one past
    footprints.First[i] = first;
    footprints.Offsets[i] = footprints.Weights.size();
    for (unsigned int x = first; x < last; ++x) {
      const double covered = std::min(end, static_cast<double>(x + 1)) -
                             std::max(start, static_cast<double>(x)); // of source pixel x
      footprints.Weights.push_back(static_cast<float>(covered / scale));
    }
  }
  footprints.Offsets[target] = footprints.Weights.size();
  return footprints;
}

// Source row `y` as premultiplied red, green, blue and alpha (0 to 255 each
// times the alpha, alpha itself 0 to 255), four floats a pixel.
void PremultipliedRow(const ZELPixelImage& image, unsigned int y, std::vector<float>& row) {
  const unsigned int width = image.GetWidth();
  row.resize(std::size_t{width} * 4);
  const std::uint8_t* stored = image.GetFormat() == ZELPixelImage_RGBA32
                                   ? image.GetPixels() + std::size_t{y} * image.GetRowStride()
                                   : nullptr;
  for (unsigned int x = 0; x < width; ++x) {
    std::uint8_t rgba[4];
    if (stored != nullptr) {
      std::copy_n(stored + std::size_t{x} * 4, 4, rgba);
    } else {
      image.GetPixel(x, y, rgba);
    }
    const auto alpha = static_cast<float>(rgba[3]);
    float* out = &row[std::size_t{x} * 4];
    out[0] = static_cast<float>(rgba[0]) * alpha;
    out[1] = static_cast<float>(rgba[1]) * alpha;
    out[2] = static_cast<float>(rgba[2]) * alpha;
    out[3] = alpha;
  }
}

// One source row averaged across into the target's columns.
void AverageAcross(const std::vector<float>& source, const Footprints& columns,
                   std::vector<float>& row) {
  const std::size_t width = columns.First.size();
  row.assign(width * 4, 0.0F);
  for (std::size_t i = 0; i < width; ++i) {
    const float* from = &source[std::size_t{columns.First[i]} * 4];
    float* into = &row[i * 4];
    for (std::size_t k = columns.Offsets[i]; k < columns.Offsets[i + 1]; ++k, from += 4) {
      const float weight = columns.Weights[k];
      for (int c = 0; c < 4; ++c) {
        into[c] += from[c] * weight;
      }
    }
  }
}

// A premultiplied sum back to a straight RGBA pixel.
void Unpremultiply(const float sum[4], std::uint8_t rgba[4]) {
  const float alpha = sum[3];
  if (alpha <= 0.0F) {
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    return;
  }
  for (int c = 0; c < 3; ++c) {
    rgba[c] = static_cast<std::uint8_t>(std::clamp(sum[c] / alpha + 0.5F, 0.0F, 255.0F));
  }
  rgba[3] = static_cast<std::uint8_t>(std::clamp(alpha + 0.5F, 0.0F, 255.0F));
}

} // namespace

namespace ZELVidPaint {

PixelBox Covered(const ZELVidRectangle& rectangle) {
  constexpr float limit = 1 << 30; // far beyond any image, yet an int
  const auto firstCentre = [&](float edge) {
    return static_cast<int>(std::clamp(std::ceil(edge - 0.5F), -limit, limit));
  };
  PixelBox box;
  box.X = firstCentre(rectangle.X);
  box.Y = firstCentre(rectangle.Y);
  box.Width = std::max(0, firstCentre(rectangle.X + rectangle.Width) - box.X);
  box.Height = std::max(0, firstCentre(rectangle.Y + rectangle.Height) - box.Y);
  return box;
}

ZELPixelImage* AreaAverage(const ZELPixelImage& image, unsigned int width, unsigned int height) {
  if (image.IsEmpty() || width == 0 || height == 0 || width > ZELPixelImage::MaxSide ||
      height > ZELPixelImage::MaxSide) {
    return nullptr;
  }
  if (image.IsUniform()) {
    // One colour stays one colour, and needs no buffer.
    auto* uniform = new ZELPixelImage(width, height, ZELPixelImage_RGBA32);
    if (uniform != nullptr) {
      std::uint8_t rgba[4];
      image.GetPixel(0, 0, rgba);
      uniform->Fill(rgba);
    }
    return uniform;
  }
  ZELPixelImage* picture = ZELPixelImage::Create(width, height, ZELPixelImage_RGBA32);
  if (picture == nullptr || image.GetPixels() == nullptr) {
    if (picture != nullptr) {
      picture->Release();
    }
    return nullptr;
  }
  const Footprints columns = FootprintsOf(image.GetWidth(), width);
  const Footprints rows = FootprintsOf(image.GetHeight(), height);
  std::vector<float> source;
  std::vector<float> across;    // the last source row averaged across
  unsigned int acrossRow = ~0U; // which one it is
  std::vector<float> sum(std::size_t{width} * 4);
  std::uint8_t* out = picture->GetPixels();
  for (unsigned int j = 0; j < height; ++j) {
    std::fill(sum.begin(), sum.end(), 0.0F);
    // Down: each source row it covers, averaged across, by its share.
    for (std::size_t k = rows.Offsets[j]; k < rows.Offsets[j + 1]; ++k) {
      const unsigned int y = rows.First[j] + static_cast<unsigned int>(k - rows.Offsets[j]);
      if (y != acrossRow) { // a row cut by two target rows is averaged across once
        PremultipliedRow(image, y, source);
        AverageAcross(source, columns, across);
        acrossRow = y;
      }
      const float weight = rows.Weights[k];
      for (std::size_t i = 0; i < sum.size(); ++i) {
        sum[i] += across[i] * weight;
      }
    }
    for (unsigned int i = 0; i < width; ++i, out += 4) {
      Unpremultiply(&sum[std::size_t{i} * 4], out);
    }
  }
  return picture;
}

} // namespace ZELVidPaint

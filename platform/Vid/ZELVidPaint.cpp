#include "Vid/ZELVidPaint.h"

#include "Image/ZELPixelImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

void Blend(ZELPixelImage& target, unsigned int x, unsigned int y, const int rgba[4]) {
  std::uint8_t pixel[4];
  target.GetPixel(x, y, pixel);
  const int alpha = rgba[3];
  pixel[0] = Mix(pixel[0], rgba[0], alpha);
  pixel[1] = Mix(pixel[1], rgba[1], alpha);
  pixel[2] = Mix(pixel[2], rgba[2], alpha);
  pixel[3] = static_cast<std::uint8_t>(alpha + pixel[3] * (255 - alpha) / 255); // coverage adds up
  target.SetPixel(x, y, pixel);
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
    for (unsigned int x = columns.First; x < columns.Last; ++x) {
      Blend(target, x, y, rgba);
    }
  }
}

void DrawImage(ZELPixelImage& target, const ZELVidRectangle& rectangle, const ZELPixelImage& image,
               unsigned char alpha, bool filter) {
  if (target.IsEmpty() || image.IsEmpty() || rectangle.Width <= 0.0F || rectangle.Height <= 0.0F) {
    return;
  }
  const float scaleX = static_cast<float>(image.GetWidth()) / rectangle.Width;
  const float scaleY = static_cast<float>(image.GetHeight()) / rectangle.Height;
  const float maxX = static_cast<float>(image.GetWidth() - 1);
  const float maxY = static_cast<float>(image.GetHeight() - 1);
  const PixelSpan columns = Cover(rectangle.X, rectangle.Width, target.GetWidth());
  const PixelSpan rows = Cover(rectangle.Y, rectangle.Height, target.GetHeight());
  for (unsigned int y = rows.First; y < rows.Last; ++y) {
    // Source coordinates of the target pixel's centre, in source pixel units.
    const float sourceY = (static_cast<float>(y) + 0.5F - rectangle.Y) * scaleY - 0.5F;
    for (unsigned int x = columns.First; x < columns.Last; ++x) {
      const float sourceX = (static_cast<float>(x) + 0.5F - rectangle.X) * scaleX - 0.5F;
      float sample[4] = {0.0F, 0.0F, 0.0F, 0.0F};
      if (filter) {
        const float clampedX = std::clamp(sourceX, 0.0F, maxX);
        const float clampedY = std::clamp(sourceY, 0.0F, maxY);
        const auto x0 = static_cast<unsigned int>(clampedX);
        const auto y0 = static_cast<unsigned int>(clampedY);
        const unsigned int x1 = std::min(x0 + 1, image.GetWidth() - 1);
        const unsigned int y1 = std::min(y0 + 1, image.GetHeight() - 1);
        const float fx = clampedX - static_cast<float>(x0); // weight of the right column
        const float fy = clampedY - static_cast<float>(y0); // weight of the lower row
        std::uint8_t corner[4][4];
        image.GetPixel(x0, y0, corner[0]);
        image.GetPixel(x1, y0, corner[1]);
        image.GetPixel(x0, y1, corner[2]);
        image.GetPixel(x1, y1, corner[3]);
        for (int c = 0; c < 4; ++c) {
          const float top = static_cast<float>(corner[0][c]) * (1.0F - fx) +
                            static_cast<float>(corner[1][c]) * fx;
          const float bottom = static_cast<float>(corner[2][c]) * (1.0F - fx) +
                               static_cast<float>(corner[3][c]) * fx;
          sample[c] = top * (1.0F - fy) + bottom * fy;
        }
      } else {
        std::uint8_t nearest[4];
        image.GetPixel(static_cast<unsigned int>(std::clamp(std::round(sourceX), 0.0F, maxX)),
                       static_cast<unsigned int>(std::clamp(std::round(sourceY), 0.0F, maxY)),
                       nearest);
        for (int c = 0; c < 4; ++c) {
          sample[c] = static_cast<float>(nearest[c]);
        }
      }
      const int rgba[4] = {static_cast<int>(sample[0] + 0.5F), static_cast<int>(sample[1] + 0.5F),
                           static_cast<int>(sample[2] + 0.5F),
                           static_cast<int>(sample[3] * static_cast<float>(alpha) / 255.0F + 0.5F)};
      Blend(target, x, y, rgba);
    }
  }
}

} // namespace ZELVidPaint

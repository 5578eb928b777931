/*
 * Turns a line's coverage bytes into pixels in two stages. The constructor settles the dimmed text
 * colour and derives the halo colour from it; Paint then asks CoverageAt and HaloAt about each
 * pixel and composes the answers. They share box coordinates, which start HaloWidth pixels left of
 * and above the ink.
 */
#include "Vid/ZELVidLabelInk.h"

#include "Image/ZELPixelImage.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint8_t Scaled(unsigned char channel, float intensity) {
  return static_cast<std::uint8_t>(static_cast<float>(channel) * std::clamp(intensity, 0.0F, 1.0F));
}

} // namespace

ZELVidLabelInk::ZELVidLabelInk(const ZELVidFontSet::Line& line, const ZELVidColor& textColor)
    : Line(line), Text{Scaled(textColor.Red, textColor.Intensity),
                       Scaled(textColor.Green, textColor.Intensity),
                       Scaled(textColor.Blue, textColor.Intensity)},
      Alpha(textColor.Alpha) {
  // Judged after dimming, so intensity can change the halo. Pure red at full intensity has
  // luminance 0.2126, a contrast of 4.0 with white and 5.25 with black, and gets a black halo; a
  // tie gives black too.
  const double luminance = RelativeLuminance(Text);
  const bool white = ContrastRatio(luminance, 1.0) > ContrastRatio(luminance, 0.0);
  std::fill(Halo, Halo + 3, white ? 255 : 0);
}

double ZELVidLabelInk::RelativeLuminance(const std::uint8_t rgb[3]) {
  const auto linear = [](std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); // sRGB decoded
  };
  return 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2]);
}

double ZELVidLabelInk::ContrastRatio(double luminance, double otherLuminance) {
  const double lighter = std::max(luminance, otherLuminance);
  const double darker = std::min(luminance, otherLuminance);
  return (lighter + 0.05) / (darker + 0.05);
}

int ZELVidLabelInk::CoverageAt(int x, int y) const {
  const int inkX = x - HaloWidth;
  const int inkY = y - HaloWidth;
  // Lets HaloAt probe past the edges without bounds tests of its own.
  if (inkX < 0 || inkY < 0 || inkX >= Line.InkWidth || inkY >= Line.InkHeight) {
    return 0;
  }
  return Line.Coverage[static_cast<std::size_t>(inkY * Line.InkWidth + inkX)];
}

int ZELVidLabelInk::HaloAt(int x, int y) const {
  for (int dy = -HaloWidth; dy <= HaloWidth; ++dy) {
    for (int dx = -HaloWidth; dx <= HaloWidth; ++dx) {
      // Corners count, and so does the pixel itself: the halo also lies beneath the ink and backs
      // its soft edges. A coverage of 1 is enough.
      if (CoverageAt(x + dx, y + dy) != 0) {
        return 255;
      }
    }
  }
  return 0;
}

ZELPixelImage* ZELVidLabelInk::Paint(int x, int y, unsigned int width, unsigned int height) const {
  ZELPixelImage* image = ZELPixelImage::Create(width, height, ZELPixelImage_RGBA32);
  if (image == nullptr) {
    return nullptr;
  }
  std::uint8_t* out = image->GetPixels();
  for (unsigned int row = 0; row < height; ++row) {
    for (unsigned int column = 0; column < width; ++column, out += 4) {
      const int boxX = x + static_cast<int>(column);
      const int boxY = y + static_cast<int>(row);
      // The text over its halo, both scaled by the text colour's alpha.
      const float text = static_cast<float>(CoverageAt(boxX, boxY) * Alpha) / (255.0F * 255.0F);
      const float halo = static_cast<float>(HaloAt(boxX, boxY) * Alpha) / (255.0F * 255.0F);
      // The halo shows through what the text leaves open. Coverage 128 with Alpha 128 gives text
      // 0.252, halo 0.502 and alpha 0.627, stored as 160.
      const float alpha = text + halo * (1.0F - text);
      // Also keeps the division below from meeting zero; the loop header still advances out.
      if (alpha <= 0.0F) {
        continue; // left transparent, as made
      }
      for (int c = 0; c < 3; ++c) {
        const float mixed = (static_cast<float>(Text[c]) * text +
                             static_cast<float>(Halo[c]) * halo * (1.0F - text)) /
                            alpha; // straight again
        out[c] = static_cast<std::uint8_t>(std::clamp(mixed + 0.5F, 0.0F, 255.0F));
      }
      out[3] = static_cast<std::uint8_t>(std::clamp(alpha * 255.0F + 0.5F, 0.0F, 255.0F));
    }
  }
  return image;
}

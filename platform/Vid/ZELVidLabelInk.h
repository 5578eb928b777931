#pragma once
// The pixels of a label, private to the Vid framework: a rendered line in its
// text colour over a halo, a ring HaloWidth pixels wide around every inked
// pixel in black or white, whichever contrasts more with the text colour.
// Any colour has a contrast ratio of at least 4.58:1 (the square root of 21)
// with black or with white, so the halo keeps a label readable on any
// picture while its own colour stays the one it was given.
//
// It borrows the line, which must outlive it; Paint makes the image the
// painter lays over the target.
//
//   const ZELVidLabelInk ink(line, button.GetTextColor(ZELVidState_Normal));
//   auto image = ZELRefPtr<ZELPixelImage>::Adopt(ink.Paint(0, 0, width, height));

#include "Vid/ZELVidColor.h"
#include "Vid/ZELVidFontSet.h"

#include <cstdint>

class ZELPixelImage;

class ZELVidLabelInk {
public:
  static constexpr int HaloWidth = 1;

  ZELVidLabelInk(const ZELVidFontSet::Line& line, const ZELVidColor& textColor);

  // The box of ink and halo, from the pen's start on the baseline as the
  // line's ink is placed; empty for a line without ink.
  [[nodiscard]] int GetX() const { return Line.InkX - HaloWidth; }
  [[nodiscard]] int GetY() const { return Line.InkY - HaloWidth; }
  [[nodiscard]] int GetWidth() const {
    return Line.InkWidth > 0 ? Line.InkWidth + 2 * HaloWidth : 0;
  }
  [[nodiscard]] int GetHeight() const {
    return Line.InkHeight > 0 ? Line.InkHeight + 2 * HaloWidth : 0;
  }
  [[nodiscard]] const std::uint8_t* GetHaloColor() const { return Halo; }

  // The RGBA32 pixels of the part of the box starting (x, y) pixels from its
  // corner, width x height of them, straight alpha: a new image with one
  // reference, or null when it cannot be had.
  [[nodiscard]] ZELPixelImage* Paint(int x, int y, unsigned int width, unsigned int height) const;

  // WCAG's relative luminance of an sRGB colour, 0 black to 1 white, and the
  // contrast ratio of two luminances, 1 to 21.
  [[nodiscard]] static double RelativeLuminance(const std::uint8_t rgb[3]);
  [[nodiscard]] static double ContrastRatio(double luminance, double otherLuminance);

private:
  // The line's coverage at (x, y) of the box, 0 outside the ink.
  [[nodiscard]] int CoverageAt(int x, int y) const;
  // The halo's cover at (x, y) of the box: full next to any ink.
  [[nodiscard]] int HaloAt(int x, int y) const;

  const ZELVidFontSet::Line& Line;
  std::uint8_t Text[3] = {0, 0, 0}; // the text colour times its intensity
  std::uint8_t Halo[3] = {0, 0, 0};
  int Alpha = 255; // of the text colour, the halo's too
};

#pragma once
// Whole pixels of a picture, and the two things the window does with them
// by hand: find those a toolkit rectangle covers (as the toolkit's painter
// counts: a pixel belongs when its centre lies inside), and fill them with
// one opaque colour.
//
//   const auto area = ZELCamAnimationHostPixelArea::Of(rectangle, width, height);
//   ZELCamAnimationHostPixelArea::Fill(picture, area, {40, 42, 46, 255});

#include "Image/ZELPixelImage.h"
#include "Vid/ZELVidRectangle.h"

#include <array>
#include <cstdint>

struct ZELCamAnimationHostPixelArea {
  using Colour = std::array<std::uint8_t, 4>; // RGBA

  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  friend bool operator==(const ZELCamAnimationHostPixelArea&,
                         const ZELCamAnimationHostPixelArea&) = default;

  // The pixels of `r` inside a picture of `width` x `height`.
  [[nodiscard]] static ZELCamAnimationHostPixelArea Of(const ZELVidRectangle& r, unsigned int width,
                                                       unsigned int height);
  // `area` within the picture takes `colour`.
  static void Fill(ZELPixelImage& picture, ZELCamAnimationHostPixelArea area, const Colour& colour);
};

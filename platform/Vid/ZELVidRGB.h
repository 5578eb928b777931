#pragma once
// A colour built from its three colour bytes: opaque, intensity 1, palette
// index and style 0, each of which can be set afterwards.
//
//   ZELVidRGB blue(0, 0, 255);
//   blue.SetAlpha(255);

#include "Vid/ZELVidColor.h"

class ZEL_PLATFORM_EXPORT ZELVidRGB : public ZELVidColor {
public:
  ZELVidRGB(unsigned char r, unsigned char g, unsigned char b)
      : ZELVidColor(r, g, b, 255, 1.0F, 0, 0) {}

  void SetAlpha(unsigned char alpha) { Alpha = alpha; }
  void SetIntensity(float intensity) { Intensity = intensity; }
  void SetPaletteIndex(std::int32_t paletteIndex) { PaletteIndex = paletteIndex; }
  void SetStyle(std::int32_t style) { Style = style; }
};

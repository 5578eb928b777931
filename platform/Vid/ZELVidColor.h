#pragma once
// A colour of the widget toolkit: red, green, blue and alpha bytes (alpha 255
// is opaque), an intensity factor and, for palette-based displays, a palette
// index and a style code. A plain value type.
//
//   ZELVidColor transparentGrey(99, 99, 99, 0, 1.0F, 0, 0);

#include "System/ZELPlatformExport.h"

#include <cstdint>

struct ZEL_PLATFORM_EXPORT ZELVidColor {
  constexpr ZELVidColor() = default; // opaque black, intensity 1
  constexpr ZELVidColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a,
                        float intensity, std::int32_t paletteIndex, std::int32_t style)
      : Red(r), Green(g), Blue(b), Alpha(a), Intensity(intensity), PaletteIndex(paletteIndex),
        Style(style) {}

  friend bool operator==(const ZELVidColor&, const ZELVidColor&) = default;

  unsigned char Red = 0;
  unsigned char Green = 0;
  unsigned char Blue = 0;
  unsigned char Alpha = 255;
  float Intensity = 1.0F;
  std::int32_t PaletteIndex = 0;
  std::int32_t Style = 0;
};

#pragma once
// Textures for the Vis tests, made from a function of the texel that gives
// its sRGB bytes.
//
//   auto texture = ZELVisTestTexture(4, 1, [](unsigned x, unsigned) {
//     return ZELVisVertexColor{static_cast<std::uint8_t>(85 * x), 0, 0, 255};
//   });

#include "System/ZELRefPtr.h"
#include "Vis/ZELVisTexture.h"
#include "Vis/ZELVisVertexColor.h"

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename Shade>
ZELRefPtr<ZELVisTexture> ZELVisTestTexture(unsigned int width, unsigned int height, Shade shade) {
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (unsigned int y = 0; y < height; ++y) {
    for (unsigned int x = 0; x < width; ++x) {
      const ZELVisVertexColor color = shade(x, y);
      std::uint8_t* texel = &rgba[(std::size_t{y} * width + x) * 4];
      texel[0] = color.Red;
      texel[1] = color.Green;
      texel[2] = color.Blue;
      texel[3] = color.Alpha;
    }
  }
  return ZELRefPtr<ZELVisTexture>::Adopt(
      ZELVisTexture::Create(width, height, rgba.data(), std::size_t{width} * 4));
}

// Black and white squares of `cell` texels, black at the first.
inline ZELRefPtr<ZELVisTexture> ZELVisTestChecker(unsigned int side, unsigned int cell) {
  return ZELVisTestTexture(side, side, [cell](unsigned int x, unsigned int y) {
    const bool white = ((x / cell + y / cell) & 1U) != 0;
    const std::uint8_t value = white ? 255 : 0;
    return ZELVisVertexColor{value, value, value, 255};
  });
}

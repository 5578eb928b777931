#pragma once
// The colour of one vertex of a mesh: red, green and blue in sRGB, 8 bits
// each, and a linear alpha (255 opaque). Opaque white changes nothing in the
// colour rule of ZELVisMaterial. ZELVisSRGB turns it into linear light.

#include <cstdint>

struct ZELVisVertexColor {
  std::uint8_t Red = 255;
  std::uint8_t Green = 255;
  std::uint8_t Blue = 255;
  std::uint8_t Alpha = 255;

  friend bool operator==(const ZELVisVertexColor&, const ZELVisVertexColor&) = default;
};

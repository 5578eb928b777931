#pragma once
// An opaque 8-bit RGB colour of the visualisation: mesh colours, background.

#include <cstdint>

struct ZELVisColor {
  std::uint8_t Red = 0;
  std::uint8_t Green = 0;
  std::uint8_t Blue = 0;

  friend bool operator==(const ZELVisColor&, const ZELVisColor&) = default;
};

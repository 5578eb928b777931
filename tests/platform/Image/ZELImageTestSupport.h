#pragma once
// What the Image tests share: the byte-level helpers, a name for each row of
// a parameterised table, and pixels read back as RGBA arrays.

#include "Image/ZELPixelImage.h"
#include "ZELImageTestBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Names parameterised cases after their table row.
struct RowName {
  template <class Row> std::string operator()(const testing::TestParamInfo<Row>& row) const {
    return row.param.Name;
  }
};

using Rgba = std::array<std::uint8_t, 4>;
using Bytes = std::vector<std::uint8_t>;

inline Rgba PixelAt(const ZELPixelImage& image, unsigned int x, unsigned int y) {
  Rgba rgba{};
  image.GetPixel(x, y, rgba.data());
  return rgba;
}

// Every pixel of `decoded` reads as the same RGBA as in `original`.
inline void ExpectSamePixels(const ZELPixelImage& original, const ZELPixelImage& decoded) {
  ASSERT_EQ(decoded.GetWidth(), original.GetWidth());
  ASSERT_EQ(decoded.GetHeight(), original.GetHeight());
  for (unsigned int y = 0; y < original.GetHeight(); ++y) {
    for (unsigned int x = 0; x < original.GetWidth(); ++x) {
      ASSERT_EQ(PixelAt(decoded, x, y), PixelAt(original, x, y)) << "at " << x << "," << y;
    }
  }
}

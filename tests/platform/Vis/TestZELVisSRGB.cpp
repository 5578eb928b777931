// sRGB by table: every byte comes back from linear light unchanged, the
// encode table is within a tenth of a level of the exact curve, and values
// outside 0 to 1 (NaN among them) are clamped.

#include "Vis/ZELVisSRGB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

TEST(ZELVisSRGB, EveryByteDecodedAndEncodedAgainIsUnchanged) {
  const ZELVisSRGB& srgb = ZELVisSRGB::Get();
  for (unsigned int byte = 0; byte < 256; ++byte) {
    const auto encoded = static_cast<std::uint8_t>(byte);
    EXPECT_EQ(srgb.ToByte(srgb.ToLinear(encoded)), encoded) << byte;
    // The 16-bit form textures keep comes back too.
    EXPECT_EQ(srgb.ToByte(static_cast<float>(srgb.ToLinear16(encoded)) / 65535.0F), encoded)
        << byte;
  }
}

TEST(ZELVisSRGB, DecodeFollowsTheCurveNotAStraightLine) {
  const ZELVisSRGB& srgb = ZELVisSRGB::Get();
  EXPECT_EQ(srgb.ToLinear(0), 0.0F);
  EXPECT_EQ(srgb.ToLinear(255), 1.0F);
  EXPECT_NEAR(srgb.ToLinear(188), 0.5029F, 1e-4F); // middle grey in light is sRGB 188, not 128
  EXPECT_NEAR(srgb.ToLinear(128), 0.2158F, 1e-4F);
  EXPECT_NEAR(srgb.ToLinear(10), 10.0 / 255.0 / 12.92, 1e-7); // the straight part near black
  EXPECT_EQ(srgb.ToLinear16(255), 65535);
  EXPECT_EQ(srgb.ToLinear16(0), 0);
}

TEST(ZELVisSRGB, EncodeIsWithinATenthOfALevelOfTheExactCurve) {
  const ZELVisSRGB& srgb = ZELVisSRGB::Get();
  // Dense over 0 to 1, and denser near black where the curve is steepest.
  double worst = 0.0;
  for (int i = 0; i <= 200000; ++i) {
    const double linear = i < 100000 ? i / 100000.0 : (i - 100000) / 100000.0 * 0.01;
    const double exact = ZELVisSRGB::EncodeExactly(linear) * 255.0;
    const double byte = srgb.ToByte(static_cast<float>(linear));
    worst = std::fmax(worst, std::fabs(byte - exact));
  }
  EXPECT_LE(worst, 0.6); // half a level of rounding and a tenth of table steps
}

TEST(ZELVisSRGB, ValuesOutsideZeroToOneAreClamped) {
  const ZELVisSRGB& srgb = ZELVisSRGB::Get();
  struct Row {
    const char* Name;
    float Linear;
    std::uint8_t Byte;
  };
  const Row rows[] = {
      {"Negative", -0.5F, 0},  {"NaN", std::numeric_limits<float>::quiet_NaN(), 0},
      {"Tiny", 1e-20F, 0},     {"One", 1.0F, 255},
      {"AboveOne", 7.0F, 255}, {"Infinity", std::numeric_limits<float>::infinity(), 255},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(srgb.ToByte(row.Linear), row.Byte);
    EXPECT_EQ(ZELVisSRGB::AlphaToByte(row.Linear), row.Byte);
  }
}

TEST(ZELVisSRGB, ColoursConvertChannelByChannelWithLinearAlpha) {
  const ZELVisSRGB& srgb = ZELVisSRGB::Get();
  const ZELVisVertexColor color{188, 0, 255, 51};
  const ZELVisLinearColor linear = srgb.ToLinear(color);
  EXPECT_NEAR(linear.Red, 0.5029F, 1e-4F);
  EXPECT_EQ(linear.Green, 0.0F);
  EXPECT_EQ(linear.Blue, 1.0F);
  EXPECT_NEAR(linear.Alpha, 0.2F, 1e-6F);
  EXPECT_EQ(srgb.ToVertexColor(linear), color);
  std::uint8_t bytes[4] = {};
  srgb.ToBytes(linear, bytes);
  EXPECT_EQ(bytes[0], 188);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], 255);
  EXPECT_EQ(bytes[3], 51);
}

} // namespace

// The unit rule of directions: a squared length of exactly 1.0 keeps the
// components, exactly 0.0 gives (1, 0, 0), anything else is scaled by
// 1 / sqrt(squared length), the squared length summed as (x*x + y*y) + z*z.

#include "Math/ZELMathDirection.h"
#include "Math/ZELMathDirectionf.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct DirectionRow {
  const char* Label;
  double X, Y, Z;
  double ExpectedX, ExpectedY, ExpectedZ; // compared bit for bit
};

// Expected values of scaled rows are the correctly rounded products
// (1 / sqrt(s)) * component, worked out once in double precision.
const DirectionRow directionRows[] = {
    {"axis kept", 0.0, 1.0, 0.0, 0.0, 1.0, 0.0},
    {"negative axis kept", 0.0, 0.0, -1.0, 0.0, 0.0, -1.0},
    {"negative zero kept", -0.0, 1.0, -0.0, -0.0, 1.0, -0.0},
    // 0.6 * 0.6 + 0.8 * 0.8 rounds to exactly 1.0, so the inexact pair stays.
    {"squared length rounds to one", 0.6, 0.8, 0.0, 0.6, 0.8, 0.0},
    {"zero becomes first axis", 0.0, 0.0, 0.0, 1.0, 0.0, 0.0},
    {"negative zero becomes first axis", -0.0, -0.0, -0.0, 1.0, 0.0, 0.0},
    // 1e-200 squared underflows to 0.0, which counts as zero length.
    {"underflowing length becomes first axis", 1e-200, 0.0, -1e-200, 1.0, 0.0, 0.0},
    {"power of two scale is exact", 0.0, 0.0, -2.0, 0.0, 0.0, -1.0},
    {"scaled 3 4 0", 3.0, 4.0, 0.0, 0x1.3333333333334p-1, 0x1.999999999999ap-1, 0.0},
    {"scaled 2 2 1", 2.0, 2.0, 1.0, 0x1.5555555555555p-1, 0x1.5555555555555p-1,
     0x1.5555555555555p-2},
    {"scaled 1 2 3", 1.0, 2.0, 3.0, 0x1.11acee560242ap-2, 0x1.11acee560242ap-1,
     0x1.9a8365810363fp-1},
    // (1 + 2^-52)^2 is not 1.0; scaling by 1 / sqrt of it lands on exactly 1.0.
    {"just above unit is scaled", 0x1.0000000000001p+0, 0.0, 0.0, 1.0, 0.0, 0.0},
    {"negative components keep their sign", -3.0, 0.0, -4.0, -0x1.3333333333334p-1, 0.0,
     -0x1.999999999999ap-1},
};

std::string Bits(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", value);
  return buffer;
}

class ZELMathDirectionRule : public testing::TestWithParam<DirectionRow> {};

TEST_P(ZELMathDirectionRule, ComponentsFollowTheUnitRuleBitForBit) {
  const DirectionRow& row = GetParam();
  const ZELMathDirection direction(row.X, row.Y, row.Z);
  const double got[3] = {direction.GetX(), direction.GetY(), direction.GetZ()};
  const double expected[3] = {row.ExpectedX, row.ExpectedY, row.ExpectedZ};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got[i]), std::bit_cast<std::uint64_t>(expected[i]))
        << "component " << i << ": " << Bits(got[i]) << " instead of " << Bits(expected[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ZELMathDirectionRule, testing::ValuesIn(directionRows),
                         [](const testing::TestParamInfo<DirectionRow>& rowInfo) {
                           std::string name;
                           for (const char* p = rowInfo.param.Label; *p != '\0'; ++p) {
                             name += *p == ' ' ? '_' : *p;
                           }
                           return name;
                         });

TEST(ZELMathDirection, DefaultIsTheFirstAxis) {
  EXPECT_EQ(ZELMathDirection(), ZELMathDirection(1.0, 0.0, 0.0));
  EXPECT_EQ(ZELMathDirectionf(), ZELMathDirectionf(ZELMathDirection()));
}

TEST(ZELMathDirectionf, ConvertsEachComponentToTheNearestFloat) {
  const ZELMathDirection direction(3.0, 4.0, 0.0); // 0.6000000000000001, 0.8, 0
  const ZELMathDirectionf single(direction);
  EXPECT_EQ(single.GetX(), 0.6F);
  EXPECT_EQ(single.GetY(), 0.8F);
  EXPECT_EQ(single.GetZ(), 0.0F);
  const ZELMathDirectionf other(ZELMathDirection(0.0, -1.0, 0.0));
  EXPECT_EQ(other.GetX(), 0.0F);
  EXPECT_EQ(other.GetY(), -1.0F);
  EXPECT_FALSE(single == other);
}

} // namespace

// The free-length vector of the geometry code: normalising divides by the
// length or refuses a vector without a usable direction, the cross product
// is right-handed, and the constructions from points and directions.

#include "Math/ZELMathDirection.h"
#include "Math/ZELMathPoint.h"
#include "Math/ZELMathVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct NormalizeRow {
  const char* Name;
  ZELMathVector Input;
  bool Normalized;
  ZELMathVector Expected; // the input itself when refused
};

constexpr double Infinity = std::numeric_limits<double>::infinity();

// TinyRefused has a length of 1e-13, which is not zero, so refusal has to rest on a smallest
// usable length and not on a comparison with zero. InfiniteRefused guards against dividing
// infinity by infinity, which would turn the first component into NaN.
const NormalizeRow normalizeRows[] = {
    {"UnitAxisKept", {0.0, 0.0, -1.0}, true, {0.0, 0.0, -1.0}},
    {"ThreeFourFiveDividedByFive", {3.0, 0.0, -4.0}, true, {0.6, 0.0, -0.8}},
    {"LongAxisShortened", {0.0, 1e6, 0.0}, true, {0.0, 1.0, 0.0}},
    {"ZeroRefused", {0.0, 0.0, 0.0}, false, {0.0, 0.0, 0.0}},
    {"TinyRefused", {1e-13, 0.0, 0.0}, false, {1e-13, 0.0, 0.0}},
    {"InfiniteRefused", {Infinity, 1.0, 0.0}, false, {Infinity, 1.0, 0.0}},
};

class ZELMathVectorNormalize : public testing::TestWithParam<NormalizeRow> {};

TEST_P(ZELMathVectorNormalize, DividesByTheLengthOrLeavesItUnchanged) {
  const NormalizeRow& row = GetParam();
  ZELMathVector vector = row.Input;
  EXPECT_EQ(vector.Normalize(), row.Normalized);
  EXPECT_EQ(vector, row.Expected);
  if (row.Normalized) {
    // The squares of 0.6 and 0.8 are rounded, so the length may miss 1.0 by a few units in the
    // last place, which this comparison tolerates.
    EXPECT_DOUBLE_EQ(vector.GetLength(), 1.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ZELMathVectorNormalize, testing::ValuesIn(normalizeRows),
                         [](const testing::TestParamInfo<NormalizeRow>& row) {
                           return std::string(row.param.Name);
                         });

// This case stands outside the table because NaN compares unequal to itself, so a check against
// the input could not pass. X and Z are examined one by one instead.
TEST(ZELMathVector, NotANumberHasNoDirection) {
  ZELMathVector vector(std::nan(""), 0.0, 1.0);
  EXPECT_FALSE(vector.Normalize());
  EXPECT_TRUE(std::isnan(vector.GetX()));
  EXPECT_EQ(vector.GetZ(), 1.0);
}

TEST(ZELMathVector, CrossIsRightHandedAndOrthogonalToBoth) {
  const ZELMathVector x(1.0, 0.0, 0.0);
  const ZELMathVector y(0.0, 1.0, 0.0);
  EXPECT_EQ(Cross(x, y), ZELMathVector(0.0, 0.0, 1.0));
  EXPECT_EQ(Cross(y, x), ZELMathVector(0.0, 0.0, -1.0));
  const ZELMathVector a(1.0, 2.0, 3.0);
  const ZELMathVector b(-4.0, 0.5, 2.0);
  const ZELMathVector c = Cross(a, b);
  // By components: 2*2 - 3*0.5 = 2.5, 3*(-4) - 1*2 = -14 and 1*0.5 - 2*(-4) = 8.5. These values
  // are exact in binary, so the dot products below can be compared with zero without a tolerance.
  EXPECT_EQ(c, ZELMathVector(2.5, -14.0, 8.5));
  EXPECT_EQ(Dot(c, a), 0.0);
  EXPECT_EQ(Dot(c, b), 0.0);
  EXPECT_EQ(Dot(a, b), -4.0 + 1.0 + 6.0);
  EXPECT_EQ(-a, ZELMathVector(-1.0, -2.0, -3.0));
}

TEST(ZELMathVector, BetweenLeadsFromTheFirstPointToTheSecond) {
  const ZELMathPoint from(1.0, -2.0, 0.5);
  const ZELMathPoint to(4.0, 2.0, 0.5);
  EXPECT_EQ(ZELMathVector::Between(from, to), ZELMathVector(3.0, 4.0, 0.0));
  EXPECT_EQ(ZELMathVector::Between(from, to).GetLength(), 5.0);
  EXPECT_EQ(ZELMathVector(to), ZELMathVector(4.0, 2.0, 0.5));
  // The direction is given with length 2 and arrives as a unit vector, so the scale of its
  // arguments is lost.
  EXPECT_EQ(ZELMathVector(ZELMathDirection(0.0, 0.0, 2.0)), ZELMathVector(0.0, 0.0, 1.0));
  EXPECT_EQ(ZELMathVector(), ZELMathVector(0.0, 0.0, 0.0));
}

} // namespace

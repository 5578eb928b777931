// Affine transformations held as twelve coefficients (three axis images,
// then the translation): construction and read-back, point mapping and the
// inverse, including the cases that cannot be inverted.

#include "Math/ZELMathTransformation.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using Coefs = std::array<double, ZELMathTransformation::CoefCount>;

// Axis images (1,0,0), (0,1,0), (0,0,1), then a zero translation. It also serves as the expected
// filler where a constructor is given fewer than twelve coefficients.
constexpr Coefs identity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

Coefs Read(const ZELMathTransformation& transformation) {
  Coefs coefs{};
  transformation.GetCoef(coefs.data(), ZELMathTransformation::CoefCount);
  return coefs;
}

ZELMathTransformation Make(const Coefs& coefs) {
  return {coefs.data(), ZELMathTransformation::CoefCount};
}

// Comparing bit patterns tells -0.0 from 0.0 and lets a NaN match itself, which == would not do.
void ExpectSameBits(const Coefs& got, const Coefs& expected) {
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got[i]), std::bit_cast<std::uint64_t>(expected[i]))
        << "coefficient " << i << ": " << got[i] << " instead of " << expected[i];
  }
}

// Rotation z(c) * y(b) * x(a) with translation t, as axis images.
Coefs RigidMotion(double a, double b, double c, double tx, double ty, double tz) {
  const double ca = std::cos(a), sa = std::sin(a);
  const double cb = std::cos(b), sb = std::sin(b);
  const double cc = std::cos(c), sc = std::sin(c);
  // Row r, column k of R = Rz * Ry * Rx.
  const double r[3][3] = {
      {cc * cb, cc * sb * sa - sc * ca, cc * sb * ca + sc * sa},
      {sc * cb, sc * sb * sa + cc * ca, sc * sb * ca - cc * sa},
      {-sb, cb * sa, cb * ca},
  };
  // The matrix is written out column by column, because the image of axis k is column k of R. With
  // a and b zero, the first three values are (cos c, sin c, 0).
  return {r[0][0], r[1][0], r[2][0], r[0][1], r[1][1], r[2][1],
          r[0][2], r[1][2], r[2][2], tx,      ty,      tz};
}

// ---------------------------------------------------------------------------
// Coefficients

TEST(ZELMathTransformationCoefs, DefaultIsTheIdentity) {
  ExpectSameBits(Read(ZELMathTransformation()), identity);
}

TEST(ZELMathTransformationCoefs, TwelveCoefficientsComeBackUnchanged) {
  // The mix of negative zero, extreme magnitudes, NaN and infinities would expose any arithmetic
  // or normalising between construction and read-back.
  const Coefs coefs = {0.5, -0.0, 3e-300, 1e300, -7.25, 0.1, nan, inf, -inf, 9.0, -10.5, 11.0};
  ExpectSameBits(Read(Make(coefs)), coefs);
}

TEST(ZELMathTransformationCoefs, CountDecidesHowManyAreTakenAndGiven) {
  const Coefs coefs = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  struct Row {
    int Count;
    int Taken;
  };
  // Taken is Count limited to the range 0 to 12: -3 takes nothing, and 40 must not reach past the
  // twelve values of the array.
  const Row rows[] = {{0, 0}, {-3, 0}, {1, 1}, {5, 5}, {12, 12}, {40, 12}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Count);
    // Coefficients beyond the count keep their identity values. A count of 5 gives 2, 3, 4, 5, 6,
    // 0, 0, 0, 1, 0, 0, 0.
    Coefs expected = identity;
    for (int i = 0; i < row.Taken; ++i) {
      expected[static_cast<std::size_t>(i)] = coefs[static_cast<std::size_t>(i)];
    }
    ExpectSameBits(Read(ZELMathTransformation(coefs.data(), row.Count)), expected);

    Coefs written;
    // No source coefficient is -1, so a slot that still holds it was not written by GetCoef.
    written.fill(-1.0);
    Make(coefs).GetCoef(written.data(), row.Count);
    for (std::size_t i = 0; i < written.size(); ++i) {
      EXPECT_EQ(written[i], static_cast<int>(i) < row.Taken ? coefs[i] : -1.0) << i;
    }
  }
  // A null source must give the identity even though the count claims twelve values.
  ExpectSameBits(Read(ZELMathTransformation(nullptr, 12)), identity);
  Make(coefs).GetCoef(nullptr, 12); // nothing to write into: no effect
}

TEST(ZELMathTransformationApply, AxisImagesThenTranslation) {
  // Axis images (1,2,3), (4,5,6), (7,8,9); translation (10,20,30).
  const ZELMathTransformation transformation = Make({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30});
  struct Row {
    ZELMathPoint Point;
    ZELMathPoint Expected;
  };
  // The unit points each add one axis image to the translation, so a swapped row and column shows
  // up at once. The last row mixes all three: x is 10 + 1*1 - 1*4 + 2*7 = 21. These small integers
  // are exact in double, so equality is safe to ask for.
  const Row rows[] = {
      {{0, 0, 0}, {10, 20, 30}},
      {{1, 0, 0}, {11, 22, 33}},
      {{0, 1, 0}, {14, 25, 36}},
      {{0, 0, 1}, {17, 28, 39}},
      {{1, -1, 2}, {10 + 1 - 4 + 14, 20 + 2 - 5 + 16, 30 + 3 - 6 + 18}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(transformation.Apply(row.Point), row.Expected)
        << row.Point.GetX() << ", " << row.Point.GetY() << ", " << row.Point.GetZ();
  }
}

// ---------------------------------------------------------------------------
// Inverse

const ZELMathPoint probePoints[] = {
    {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-3.5, 2.25, 7}, {100, -200, 300}, {1e-3, 5, -9},
};

// The tolerance is absolute and applies to each coordinate separately, not to the distance between
// the points.
void ExpectNear(const ZELMathPoint& got, const ZELMathPoint& expected, double tolerance) {
  EXPECT_NEAR(got.GetX(), expected.GetX(), tolerance);
  EXPECT_NEAR(got.GetY(), expected.GetY(), tolerance);
  EXPECT_NEAR(got.GetZ(), expected.GetZ(), tolerance);
}

TEST(ZELMathTransformationInverse, RigidMotionUndoesItselfBothWays) {
  // Large and small angles are combined with translations from 0.001 to 1000 in size, so errors in
  // either part of the inverse show.
  const Coefs motions[] = {
      RigidMotion(0.3, -1.1, 2.5, 10.0, -20.0, 5.5),
      RigidMotion(3.1, 0.0, -0.7, 0.0, 0.0, -1e3),
      RigidMotion(-2.0, 1.5, 0.25, 123.456, 0.001, -42.0),
  };
  for (const Coefs& coefs : motions) {
    const ZELMathTransformation motion = Make(coefs);
    ZELMathTransformation inverse;
    // Inverse reports success as nonzero. The assertion stops the test here, since the probes
    // below mean nothing without a computed inverse.
    ASSERT_NE(motion.Inverse(inverse), 0);
    // Both orders are checked because each composition puts the translation through the linear
    // part at a different stage.
    for (const ZELMathPoint& point : probePoints) {
      ExpectNear(inverse.Apply(motion.Apply(point)), point, 1e-12);
      ExpectNear(motion.Apply(inverse.Apply(point)), point, 1e-12);
    }
  }
}

TEST(ZELMathTransformationInverse, PureRotationInvertsToItsTranspose) {
  // The inverse of a rotation is its transpose, so the expected values come straight from the
  // input with the two indices swapped.
  const Coefs rotation = RigidMotion(0.9, -0.4, 1.7, 0.0, 0.0, 0.0);
  ZELMathTransformation inverse;
  ASSERT_NE(Make(rotation).Inverse(inverse), 0);
  const Coefs got = Read(inverse);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Coefficient 3 * column + row is row `row` of axis `column`.
      EXPECT_NEAR(got[static_cast<std::size_t>(3 * column + row)],
                  rotation[static_cast<std::size_t>(3 * row + column)], 1e-15)
          << "row " << row << ", column " << column;
    }
  }
  // The comparison is by value, so a translation of -0.0, as negating a zero gives, passes too.
  for (std::size_t i = 9; i < 12; ++i) {
    EXPECT_EQ(got[i], 0.0) << "translation " << i - 9;
  }
}

TEST(ZELMathTransformationInverse, ScaleAndShiftByPowersOfTwoIsExact) {
  // diag(2, 4, 8), translation (6, -12, 24): the inverse is diag(1/2, 1/4,
  // 1/8) with translation (-3, 3, -3), every step exact in binary.
  ZELMathTransformation inverse;
  ASSERT_NE(Make({2, 0, 0, 0, 4, 0, 0, 0, 8, 6, -12, 24}).Inverse(inverse), 0);
  const Coefs expected = {0.5, 0, 0, 0, 0.25, 0, 0, 0, 0.125, -3, 3, -3};
  const Coefs got = Read(inverse);
  // Compared with == rather than by bits: the numbers must be exact, but the sign of a zero is
  // left open.
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i], expected[i]) << i;
  }
}

TEST(ZELMathTransformationInverse, TinyButRegularScaleInverts) {
  // diag(1e-103, 1e-103, 4e-103): the determinant 4e-309 is a denormal whose
  // reciprocal overflows, yet the inverse diag(1e103, 1e103, 2.5e102) is an
  // ordinary matrix.
  ZELMathTransformation inverse;
  ASSERT_NE(Make({1e-103, 0, 0, 0, 1e-103, 0, 0, 0, 4e-103, 0, 0, 0}).Inverse(inverse), 0);
  const Coefs got = Read(inverse);
  // Dividing by the expected size makes the tolerance relative; an absolute 1e-12 would be far
  // below the spacing of doubles near 1e103.
  EXPECT_NEAR(got[0] / 1e103, 1.0, 1e-12);
  EXPECT_NEAR(got[4] / 1e103, 1.0, 1e-12);
  EXPECT_NEAR(got[8] / 2.5e102, 1.0, 1e-12);
}

TEST(ZELMathTransformationInverse, IntoItselfGivesTheSameAsIntoAnother) {
  const Coefs coefs = RigidMotion(0.5, 0.6, 0.7, 3.0, -4.0, 5.0);
  ZELMathTransformation separate;
  ASSERT_NE(Make(coefs).Inverse(separate), 0);
  ZELMathTransformation inPlace = Make(coefs);
  // Source and result are the same object here, so a coefficient stored before the last input is
  // read would spoil the rest. The bitwise comparison with the separate result catches that.
  ASSERT_NE(inPlace.Inverse(inPlace), 0);
  ExpectSameBits(Read(inPlace), Read(separate));
}

struct NotInvertibleRow {
  const char* Label;
  Coefs Values;
};

// The rows fail for different reasons: dependent axes, such as (1,2,3) + (4,5,6) = (5,7,9), values
// that are not finite, and overflow. The translation rows have an invertible linear part, so
// checking the determinant alone would let them through. In the last row 1 / 1e-310 is about
// 1e310, above the largest double of about 1.8e308.
const NotInvertibleRow notInvertibleRows[] = {
    {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}},
    {"one axis zero", {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
    {"two equal axes", {1, 2, 3, 1, 2, 3, 0, 0, 1, 5, 5, 5}},
    {"third axis is the sum of the others", {1, 2, 3, 4, 5, 6, 5, 7, 9, 0, 0, 0}},
    {"flattened onto a plane", {1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0}},
    {"not a number in the linear part", {1, 0, 0, 0, nan, 0, 0, 0, 1, 0, 0, 0}},
    {"infinity in the linear part", {inf, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
    {"not a number in the translation", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, nan, 0}},
    {"infinity in the translation", {1, 0, 0, 0, 1, 0, 0, 0, 1, -inf, 0, 0}},
    {"inverse too large to represent", {1e-310, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
};

class ZELMathTransformationNotInvertible : public testing::TestWithParam<NotInvertibleRow> {};

TEST_P(ZELMathTransformationNotInvertible, ReturnsZeroAndLeavesTheResultAlone) {
  // Twelve distinct values that no row contains make even a partly written result visible.
  const Coefs sentinel = {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12};
  ZELMathTransformation result = Make(sentinel);
  EXPECT_EQ(Make(GetParam().Values).Inverse(result), 0);
  ExpectSameBits(Read(result), sentinel);

  // A failed in-place inversion must leave the input as it was, so nothing may be stored before
  // success is certain. The bitwise check also holds for the rows with NaN.
  ZELMathTransformation self = Make(GetParam().Values);
  EXPECT_EQ(self.Inverse(self), 0);
  ExpectSameBits(Read(self), GetParam().Values);
}

INSTANTIATE_TEST_SUITE_P(Rows, ZELMathTransformationNotInvertible,
                         testing::ValuesIn(notInvertibleRows),
                         [](const testing::TestParamInfo<NotInvertibleRow>& rowInfo) {
                           // GoogleTest accepts letters, digits and underscores in these names, so
                           // "two equal axes" becomes two_equal_axes. New labels must be unique
                           // and use no other punctuation.
                           std::string name;
                           for (const char* p = rowInfo.param.Label; *p != '\0'; ++p) {
                             name += *p == ' ' ? '_' : *p;
                           }
                           return name;
                         });

} // namespace

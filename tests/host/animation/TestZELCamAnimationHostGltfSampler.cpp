// glTF samplers evaluated between and beyond their keys: linear, step,
// cubic spline and the rotations' spherical interpolation, each against its
// rule, and the keys a sampler refuses.

#include "ZELCamAnimationHostGltfSampler.h"

#include "ZELHostTestRows.h"

#include <cmath>
#include <numbers>

namespace {

using Sampler = ZELCamAnimationHostGltfSampler;
using Interpolation = Sampler::Interpolation;

Sampler Make(std::vector<float> times, std::vector<float> values, int components,
             Interpolation interpolation) {
  auto sampler = Sampler::Make(std::move(times), std::move(values), components, interpolation);
  EXPECT_TRUE(sampler.IsOk()) << sampler.GetProblem().Reason;
  return std::move(sampler.GetValue());
}

struct ValueRow {
  const char* Name;
  Interpolation Kind;
  double Time;
  double Expected; // of the first component
};

class TranslationSamplers : public testing::TestWithParam<ValueRow> {};

// Keys at 1 s (value 2, out-tangent 6) and 3 s (value 10, in-tangent -2).
TEST_P(TranslationSamplers, FollowTheirInterpolation) {
  const ValueRow& row = GetParam();
  const Sampler sampler =
      row.Kind == Interpolation::CubicSpline
          ? Make({1, 3}, {0, 0, 0, 2, 0, 0, 6, 0, 0, -2, 0, 0, 10, 0, 0, 0, 0, 0}, 3, row.Kind)
          : Make({1, 3}, {2, 0, 0, 10, 0, 0}, 3, row.Kind);
  EXPECT_NEAR(sampler.Evaluate(row.Time)[0], row.Expected, 1e-9) << row.Name;
}

// The Hermite spline at s of the span: p0 = 2, m0 = 6, p1 = 10, m1 = -2,
// tangents scaled by the span of 2 s.
double Hermite(double s) {
  return (2 * s * s * s - 3 * s * s + 1) * 2 + (s * s * s - 2 * s * s + s) * 2 * 6 +
         (-2 * s * s * s + 3 * s * s) * 10 + (s * s * s - s * s) * 2 * -2;
}

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostGltfSampler, TranslationSamplers,
    testing::Values(
        ValueRow{"LinearBeforeTheFirstKeyHoldsIt", Interpolation::Linear, 0.0, 2.0},
        ValueRow{"LinearAtAQuarter", Interpolation::Linear, 1.5, 4.0},
        ValueRow{"LinearAfterTheLastKeyHoldsIt", Interpolation::Linear, 7.0, 10.0},
        ValueRow{"StepHoldsTheEarlierKey", Interpolation::Step, 2.99, 2.0},
        ValueRow{"StepTakesTheLaterKeyOnIt", Interpolation::Step, 3.0, 10.0},
        ValueRow{"CubicSplineAtAQuarter", Interpolation::CubicSpline, 1.5, Hermite(0.25)},
        ValueRow{"CubicSplineAtThreeQuarters", Interpolation::CubicSpline, 2.5, Hermite(0.75)},
        ValueRow{"CubicSplineOnItsKeyIsTheValue", Interpolation::CubicSpline, 1.0, 2.0}),
    ZELHostRowName());

// Half way from no turn to a quarter turn about y is an eighth turn, and
// the quaternion written negated (the same rotation) takes the short arc too.
TEST(ZELCamAnimationHostGltfSampler, RotationsTurnAlongTheShorterArc) {
  const double q = std::sin(std::numbers::pi / 4);
  for (const float sign : {1.0F, -1.0F}) {
    const Sampler sampler =
        Make({0, 1}, {0, 0, 0, 1, 0, sign * static_cast<float>(q), 0, sign * static_cast<float>(q)},
             4, Interpolation::Linear);
    const auto half = sampler.Evaluate(0.5);
    const double angle = 2 * std::atan2(std::abs(half[1]), std::abs(half[3]));
    EXPECT_NEAR(angle, std::numbers::pi / 4, 1e-6) << sign;
    EXPECT_NEAR(half[0] * half[0] + half[1] * half[1] + half[2] * half[2] + half[3] * half[3], 1.0,
                1e-12);
  }
}

struct BadRow {
  const char* Name;
  std::vector<float> Times;
  std::vector<float> Values;
  Interpolation Kind;
  const char* Reason;
};

class BadKeys : public testing::TestWithParam<BadRow> {};

TEST_P(BadKeys, AreRefused) {
  const BadRow& row = GetParam();
  const auto sampler = Sampler::Make(row.Times, row.Values, 3, row.Kind);
  ASSERT_FALSE(sampler.IsOk());
  EXPECT_TRUE(Holds(sampler.GetProblem().Reason, row.Reason)) << sampler.GetProblem().Reason;
}

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostGltfSampler, BadKeys,
    testing::Values(BadRow{"NoKey", {}, {}, Interpolation::Linear, "no key"},
                    BadRow{"TimesThatFall",
                           {1, 0},
                           {0, 0, 0, 1, 1, 1},
                           Interpolation::Linear,
                           "do not rise (key 1)"},
                    BadRow{"SplineWithoutTangents",
                           {0, 1},
                           {0, 0, 0, 1, 1, 1},
                           Interpolation::CubicSpline,
                           "6 output values for 2 keys of 9"},
                    BadRow{
                        "InfiniteValue", {0}, {0, INFINITY, 0}, Interpolation::Step, "not finite"}),
    ZELHostRowName());

} // namespace

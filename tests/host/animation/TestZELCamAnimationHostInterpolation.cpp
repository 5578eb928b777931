// The camera between keyframes: exactly the keyframe's at its frame, on a
// smooth curve through the keyframes between them, turning at an even rate,
// with a focal length that follows its own curve.

#include "ZELCamAnimationHostInterpolation.h"

#include "support/ZELLiveObjectGuard.h"

#include "Cam/ZELCamViewpointPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Path = ZELCamAnimationHostInterpolation;
using Keyframes = std::vector<ZELCamAnimationHostKeyframe>;

constexpr double Radians = std::numbers::pi / 180.0;

ZELCamAnimationHostKeyframe Keyframe(int frame, const ZELMathPoint& from, const ZELMathPoint& at,
                                     double viewAngle) {
  auto snapshot = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  const auto matrix = ZELCamViewpointPlacement::LookAt(from, at, ZELMathDirection(0, 0, 1));
  (void)snapshot->SetMatrix(matrix.data());
  if (viewAngle > 0.0) {
    (void)snapshot->SetViewAngle(viewAngle);
  }
  return {frame, std::move(snapshot)};
}

// Keyframes on a circle of radius 10 round the origin, at uneven frames,
// each looking at the centre.
Keyframes Circle() {
  Keyframes keyframes;
  const int frames[] = {0, 20, 30, 60, 72, 100};
  for (int i = 0; i < 6; ++i) {
    const double a = 60.0 * i * Radians;
    keyframes.push_back(Keyframe(frames[i], ZELMathPoint(10 * std::cos(a), 10 * std::sin(a), 2),
                                 ZELMathPoint(0, 0, 2), 30.0 + 5.0 * i));
  }
  return keyframes;
}

// Where the camera of a view matrix stands: -R^T t.
std::array<double, 3> PositionOf(const Path::Matrix& m) {
  std::array<double, 3> p{};
  for (int i = 0; i < 3; ++i) {
    p[static_cast<std::size_t>(i)] = -(m[static_cast<std::size_t>(3 * i)] * m[9] +
                                       m[static_cast<std::size_t>(3 * i + 1)] * m[10] +
                                       m[static_cast<std::size_t>(3 * i + 2)] * m[11]);
  }
  return p;
}

// The camera's sight (its -z axis) in the world: minus the third row of R.
std::array<double, 3> SightOf(const Path::Matrix& m) { return {-m[2], -m[5], -m[8]}; }

double Dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

TEST(ZELCamAnimationHostInterpolation, AtEachKeyframesFrameTheCameraIsTheKeyframesExactly) {
  ZELLiveObjectGuard guard;
  const Keyframes keyframes = Circle();
  const Path path(keyframes);
  for (const ZELCamAnimationHostKeyframe& keyframe : keyframes) {
    Path::Matrix expected{};
    (void)keyframe.Snapshot->GetMatrix(expected.data());
    const Path::Camera camera = path.At(keyframe.Frame);
    EXPECT_EQ(camera.View, expected) << "frame " << keyframe.Frame;
    EXPECT_EQ(camera.ViewAngle, keyframe.Snapshot->GetViewAngle()) << "frame " << keyframe.Frame;
  }
}

TEST(ZELCamAnimationHostInterpolation, BetweenKeyframesTheCameraFollowsASmoothRigidPath) {
  ZELLiveObjectGuard guard;
  const Path path(Circle());
  std::array<double, 3> before = PositionOf(path.At(0.0).View);
  double longestStep = 0.0;
  for (double frame = 0.25; frame <= 100.0; frame += 0.25) {
    const Path::Camera camera = path.At(frame);
    EXPECT_TRUE(ZELCamViewpointPlacement::IsRigid(camera.View)) << "frame " << frame;
    const std::array<double, 3> p = PositionOf(camera.View);
    // Near the circle through the keyframes, at their height, and always
    // looking about at its centre.
    EXPECT_NEAR(std::hypot(p[0], p[1]), 10.0, 1.5) << "frame " << frame;
    EXPECT_NEAR(p[2], 2.0, 1e-9) << "frame " << frame;
    const double length = std::hypot(p[0], p[1]);
    EXPECT_GT(Dot(SightOf(camera.View), {-p[0] / length, -p[1] / length, 0.0}), 0.95)
        << "frame " << frame;
    longestStep = std::max(longestStep, std::hypot(p[0] - before[0], p[1] - before[1]));
    before = p;
  }
  // No jump anywhere: a quarter frame moves the camera a small part of the way.
  EXPECT_LT(longestStep, 0.5);
}

TEST(ZELCamAnimationHostInterpolation, OrientationTurnsAtAnEvenRateBetweenTwoKeyframes) {
  ZELLiveObjectGuard guard;
  // One place, looking along +x and then along +y: a quarter turn.
  const Path path({Keyframe(0, ZELMathPoint(0, 0, 0), ZELMathPoint(1, 0, 0), 40.0),
                   Keyframe(90, ZELMathPoint(0, 0, 0), ZELMathPoint(0, 1, 0), 40.0)});
  for (int frame = 0; frame <= 90; frame += 9) {
    const std::array<double, 3> sight = SightOf(path.At(frame).View);
    const double degrees = std::atan2(sight[1], sight[0]) / Radians;
    EXPECT_NEAR(degrees, frame, 1e-9) << "frame " << frame;
    EXPECT_NEAR(sight[2], 0.0, 1e-12);
  }
}

TEST(ZELCamAnimationHostInterpolation, FocalLengthFollowsItsCurveAndGivesTheViewAngle) {
  ZELLiveObjectGuard guard;
  const Path path(Circle());
  for (double frame = 0.0; frame <= 100.0; frame += 0.5) {
    const Path::Camera camera = path.At(frame);
    EXPECT_NEAR(Path::FocalOf(camera.ViewAngle), camera.Focal, 1e-9) << "frame " << frame;
  }
  // Halfway between two keyframes of the same focal length it is that length.
  const Path flat({Keyframe(0, ZELMathPoint(5, 0, 0), ZELMathPoint(0, 0, 0), 46.397),
                   Keyframe(10, ZELMathPoint(0, 5, 0), ZELMathPoint(0, 0, 0), 46.397)});
  EXPECT_NEAR(flat.At(5.0).Focal, 28.0, 1e-2); // 46.4 degrees on a 24 mm film is 28 mm
  EXPECT_NEAR(flat.At(5.0).ViewAngle, 46.397, 1e-9);
}

struct EndRow {
  const char* Name;
  double Frame;
  int Keyframe; // whose camera it is
};

class BeyondTheEnds : public testing::TestWithParam<EndRow> {};

TEST_P(BeyondTheEnds, TheCameraStaysAtTheNearestEnd) {
  ZELLiveObjectGuard guard;
  const Keyframes keyframes = Circle();
  const Path path(keyframes);
  Path::Matrix expected{};
  (void)keyframes[static_cast<std::size_t>(GetParam().Keyframe)].Snapshot->GetMatrix(
      expected.data());
  EXPECT_EQ(path.At(GetParam().Frame).View, expected);
}

INSTANTIATE_TEST_SUITE_P(Ends, BeyondTheEnds,
                         testing::Values(EndRow{"BeforeTheFirst", -12.0, 0},
                                         EndRow{"AfterTheLast", 250.0, 5},
                                         EndRow{"AtTheLast", 100.0, 5}),
                         [](const testing::TestParamInfo<EndRow>& row) {
                           return std::string(row.param.Name);
                         });

TEST(ZELCamAnimationHostInterpolation, OneKeyframeHoldsItsCameraAndNoneGivesTheDefault) {
  ZELLiveObjectGuard guard;
  const Keyframes one = {Keyframe(12, ZELMathPoint(3, -4, 1), ZELMathPoint(0, 0, 0), 0.0)};
  const Path path(one);
  EXPECT_EQ(path.GetFirstFrame(), 12);
  EXPECT_EQ(path.GetLastFrame(), 12);
  EXPECT_NEAR(path.At(40.0).ViewAngle, 45.0, 1e-9); // no angle given: the viewer's default
  const Path none({});
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_TRUE(ZELCamViewpointPlacement::IsRigid(none.At(3.0).View));
}

// Turns about z, as (w, x, y, z): the slerp's cases side by side.
struct SlerpRow {
  const char* Name;
  double From; // degrees about z
  double To;
  double S;
  double Expected; // degrees about z
  bool NegatedTo;  // `To` given as -q, the same turn
};

class SlerpCases : public testing::TestWithParam<SlerpRow> {};

Path::Quaternion AboutZ(double degrees, double sign = 1.0) {
  const double h = 0.5 * degrees * Radians;
  return {sign * std::cos(h), 0.0, 0.0, sign * std::sin(h)};
}

TEST_P(SlerpCases, TurnsAtAnEvenRateTheShortWayRound) {
  const SlerpRow& row = GetParam();
  const auto q = Path::Slerp(AboutZ(row.From), AboutZ(row.To, row.NegatedTo ? -1.0 : 1.0), row.S);
  const auto expected = AboutZ(row.Expected);
  const double sign = q[0] * expected[0] + q[3] * expected[3] < 0.0 ? -1.0 : 1.0;
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(sign * q[k], expected[k], 1e-12) << "component " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Slerp, SlerpCases,
    testing::Values(SlerpRow{"AtTheStart", 10.0, 100.0, 0.0, 10.0, false},
                    SlerpRow{"AtTheEnd", 10.0, 100.0, 1.0, 100.0, false},
                    SlerpRow{"AQuarterOfTheWay", 0.0, 120.0, 0.25, 30.0, false},
                    SlerpRow{"ThroughTheNegatedQuaternion", 0.0, 90.0, 0.5, 45.0, true},
                    SlerpRow{"TheShortWayPastAHalfTurn", 170.0, -170.0, 0.5, 180.0, false},
                    SlerpRow{"TurnsAlmostTheSame", 20.0, 20.0 + 1e-6, 0.5, 20.0 + 5e-7, false}),
    [](const testing::TestParamInfo<SlerpRow>& row) { return std::string(row.param.Name); });

} // namespace

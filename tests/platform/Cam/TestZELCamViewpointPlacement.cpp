/*
 * Turns an eye, a target and an up direction into a matrix of twelve numbers, stores it in a
 * keyframe and places a viewer's main 3D viewpoint there, then compares what the viewpoint
 * reports. KeyframeWith joins the two halves: the matrix from LookAt goes into it, and the
 * keyframe it returns goes to Place. Capture runs the path backwards, from viewer to keyframe.
 * Degenerate input has fixed outcomes: LookAt falls back to the identity, and Place answers
 * E_INVALIDARG and leaves the viewpoint where it was.
 */
#include "Cam/ZELCamViewpointPlacement.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELViewer.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Matrix = ZELCamViewpointPlacement::Matrix;

// Absolute bound for the coordinates of points and directions. The capture round trip has wider
// bounds of its own, 1e-6 and 1e-5.
constexpr double Tolerance = 1e-9;

void ExpectNear(const ZELMathPoint& actual, double x, double y, double z, const char* what) {
  EXPECT_NEAR(actual.GetX(), x, Tolerance) << what;
  EXPECT_NEAR(actual.GetY(), y, Tolerance) << what;
  EXPECT_NEAR(actual.GetZ(), z, Tolerance) << what;
}

void ExpectNear(const ZELMathDirection& actual, double x, double y, double z, const char* what) {
  EXPECT_NEAR(actual.GetX(), x, Tolerance) << what;
  EXPECT_NEAR(actual.GetY(), y, Tolerance) << what;
  EXPECT_NEAR(actual.GetZ(), z, Tolerance) << what;
}

// The returned pointer owns the creator's reference. It is null when the object could not be made,
// so callers assert it before use. No view angle is set here, and the view angle test depends on
// that.
ZELRefPtr<ZELCamAnimationSnapShot> KeyframeWith(const Matrix& matrix) {
  auto keyframe = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  if (keyframe) {
    (void)keyframe->SetMatrix(matrix.data());
  }
  return keyframe;
}

} // namespace

// Each row: a camera given by eye, target and up, and where its picture's
// axes must point once the viewer is placed at its keyframe.
struct LookAtRow {
  // Becomes the last part of the test's name, so it must be unique and hold just letters, digits
  // and underscores.
  const char* Name;
  ZELMathPoint Eye;
  ZELMathPoint Target;
  ZELMathDirection Up;
  ZELMathDirection Sight; // unit direction from the eye to the target
  // Up without its part along Sight, scaled to length one. For Up (0, 1, 1) and Sight (0, 1, 0)
  // that part is (0, 1, 0), which leaves (0, 0, 1).
  ZELMathDirection TrueUp;
};

class ZELCamViewpointPlacementLookAt : public testing::TestWithParam<LookAtRow> {};

TEST_P(ZELCamViewpointPlacementLookAt, PlacedViewerLooksFromTheEyeAtTheTarget) {
  // Declared first, so it is destroyed last, after the smart pointers below have released their
  // objects.
  ZELLiveObjectGuard guard;
  const LookAtRow& row = GetParam();
  const Matrix matrix = ZELCamViewpointPlacement::LookAt(row.Eye, row.Target, row.Up);
  EXPECT_TRUE(ZELCamViewpointPlacement::IsRigid(matrix));
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto keyframe = KeyframeWith(matrix);
  // An assertion that stops the test, because the next lines dereference both pointers.
  ASSERT_TRUE(viewer && keyframe);
  EXPECT_EQ(ZELCamViewpointPlacement::Place(*viewer, *keyframe), S_OK);
  const ZEL3DViewpoint& viewpoint = viewer->GetMain3DViewpoint();
  ExpectNear(viewpoint.GetOrigin(), row.Eye.GetX(), row.Eye.GetY(), row.Eye.GetZ(), "origin");
  ExpectNear(viewpoint.GetSightDirection(), row.Sight.GetX(), row.Sight.GetY(), row.Sight.GetZ(),
             "sight");
  ExpectNear(viewpoint.GetUpDirection(), row.TrueUp.GetX(), row.TrueUp.GetY(), row.TrueUp.GetZ(),
             "up");
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, ZELCamViewpointPlacementLookAt,
    testing::Values(
        LookAtRow{"DownTheNegativeZAxis", {0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}},
        LookAtRow{"AlongXWithZUp", {-5, 0, 0}, {5, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 1}},
        // An up that leans towards the sight is straightened to be square to it.
        LookAtRow{"SlantedUpIsStraightened",
                  {0, -4, 0},
                  {0, 0, 0},
                  {0, 1, 1},
                  {0, 1, 0},
                  {0, 0, 1}},
        LookAtRow{"OffCentreEye",
                  {3, 4, 0},
                  {3, 4, -2},
                  {1, 0, 0},
                  {0, 0, -1},
                  {1, 0, 0}}),
    [](const testing::TestParamInfo<LookAtRow>& row) { return std::string(row.param.Name); });

// Neither row fixes an orientation: the first has a sight of length zero, the second a sight of
// (0, 0, -1) parallel to its up. The eye's position is dropped as well, since the expected origin
// is (0, 0, 0) and not (1, 2, 3).
TEST(ZELCamViewpointPlacement, LookAtWithoutOrientationGivesIdentity) {
  // Three axes of three numbers each, followed by the origin.
  const Matrix identity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  struct Row {
    const char* What;
    ZELMathPoint Eye;
    ZELMathPoint Target;
    ZELMathDirection Up;
  };
  const Row rows[] = {
      {"eye on the target", {1, 2, 3}, {1, 2, 3}, {0, 0, 1}},
      {"looking along up", {0, 0, 5}, {0, 0, 0}, {0, 0, 1}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ZELCamViewpointPlacement::LookAt(row.Eye, row.Target, row.Up), identity) << row.What;
  }
}

TEST(ZELCamViewpointPlacement, CaptureGivesBackThePlacedKeyframe) {
  ZELLiveObjectGuard guard;
  // The sight is (-7, 4, -1.5), with no zero component, so a swapped or negated axis would show in
  // the result.
  const Matrix matrix =
      ZELCamViewpointPlacement::LookAt({7, -3, 2}, {0, 1, 0.5}, ZELMathDirection(0, 0, 1));
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto placed = KeyframeWith(matrix);
  auto captured = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  ASSERT_TRUE(viewer && placed && captured);
  (void)placed->SetViewAngle(30.0);
  ASSERT_EQ(ZELCamViewpointPlacement::Place(*viewer, *placed), S_OK);
  ASSERT_EQ(ZELCamViewpointPlacement::Capture(*viewer, *captured), S_OK);
  Matrix back{};
  // Accepts success codes other than S_OK too, since failing HRESULT values are negative.
  ASSERT_GE(captured->GetMatrix(back.data()), 0);
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_NEAR(back[i], matrix[i], 1e-6) << "coefficient " << i;
  }
  EXPECT_NEAR(captured->GetViewAngle(), 30.0, 1e-5);
}

TEST(ZELCamViewpointPlacement, PlaceMarksTheViewpointAndTakesTheViewAngleOnlyWhenDefined) {
  ZELLiveObjectGuard guard;
  const Matrix matrix =
      ZELCamViewpointPlacement::LookAt({0, 0, 10}, {0, 0, 0}, ZELMathDirection(0, 1, 0));
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto keyframe = KeyframeWith(matrix);
  ASSERT_TRUE(viewer && keyframe);
  viewer->GetMain3DViewpoint().SetViewAngle(20.0F);
  ASSERT_EQ(ZELCamViewpointPlacement::Place(*viewer, *keyframe), S_OK);
  // The keyframe has no view angle yet, so the 20 set on the viewpoint must survive the placement.
  EXPECT_FLOAT_EQ(viewer->GetMain3DViewpoint().GetViewAngle(), 20.0F);
  (void)keyframe->SetViewAngle(50.0);
  ASSERT_EQ(ZELCamViewpointPlacement::Place(*viewer, *keyframe), S_OK);
  EXPECT_FLOAT_EQ(viewer->GetMain3DViewpoint().GetViewAngle(), 50.0F);
}

TEST(ZELCamViewpointPlacement, SingularMatrixLeavesTheViewpointWhereItIs) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  // The second axis is twice the first, so the determinant is zero and the matrix cannot be
  // inverted.
  auto keyframe = KeyframeWith({1, 0, 0, 2, 0, 0, 0, 0, 1, 4, 5, 6}); // two axes along x
  ASSERT_TRUE(viewer && keyframe);
  // Held by value, so the comparisons after Place are against the state from before it.
  const ZELMathPoint origin = viewer->GetMain3DViewpoint().GetOrigin();
  const ZELMathDirection sight = viewer->GetMain3DViewpoint().GetSightDirection();
  EXPECT_EQ(ZELCamViewpointPlacement::Place(*viewer, *keyframe), E_INVALIDARG);
  EXPECT_EQ(viewer->GetMain3DViewpoint().GetOrigin(), origin);
  EXPECT_EQ(viewer->GetMain3DViewpoint().GetSightDirection(), sight);
}

TEST(ZELCamViewpointPlacement, RigidOnlyForPerpendicularUnitAxes) {
  struct Row {
    const char* What;
    Matrix Value;
    bool Rigid;
  };
  // Moving or turning keeps a matrix rigid. The scaled axis is still perpendicular but has length
  // 2; the sheared pair has a dot product of 0.1. The NAN row matters because ordered comparisons
  // with it are false, so a test of the form "deviation > limit" would let it through.
  const Row rows[] = {
      {"identity moved", {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7}, true},
      {"turned about z", {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0}, true},
      {"scaled axis", {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, false},
      {"sheared axes", {1, 0, 0, 0.1, 1, 0, 0, 0, 1, 0, 0, 0}, false},
      {"not a number", {NAN, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ZELCamViewpointPlacement::IsRigid(row.Value), row.Rigid) << row.What;
  }
}

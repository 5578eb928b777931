// The 3-D viewpoint: its defaults, its placements in single and double
// precision, LookAt and the view angle it keeps as given.

#include "System/ZELRefPtr.h"
#include "Vis/ZEL3DViewpoint.h"

#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ZEL3DViewpoint, NewViewpointLooksAlongMinusZWithYUpAt45Degrees) {
  ZELLiveObjectGuard guard;
  auto viewpoint = ZELRefPtr<ZEL3DViewpoint>::Adopt(new ZEL3DViewpoint());
  ASSERT_TRUE(viewpoint);
  EXPECT_EQ(viewpoint->GetOrigin(), ZELMathPoint(0.0, 0.0, 0.0));
  EXPECT_EQ(viewpoint->GetSightDirection(), ZELMathDirection(0.0, 0.0, -1.0));
  EXPECT_EQ(viewpoint->GetUpDirection(), ZELMathDirection(0.0, 1.0, 0.0));
  EXPECT_EQ(viewpoint->GetViewAngle(), 45.0F);
  EXPECT_EQ(viewpoint->Modified, 0);
}

TEST(ZEL3DViewpoint, SinglePrecisionPlacementKeepsUnitAxesExactly) {
  ZELLiveObjectGuard guard;
  auto viewpoint = ZELRefPtr<ZEL3DViewpoint>::Adopt(new ZEL3DViewpoint());
  ASSERT_TRUE(viewpoint);
  struct Row {
    ZELMathDirection Sight;
    ZELMathDirection Up;
  };
  // These components are 0, 1 or -1, which float holds exactly, so the trip through single
  // precision loses nothing and the checks can ask for equality. One viewpoint serves all rows, so
  // each placement must also replace the one before.
  const Row rows[] = {
      {ZELMathDirection(0.0, 0.0, -1.0), ZELMathDirection(0.0, 1.0, 0.0)},
      {ZELMathDirection(1.0, 0.0, 0.0), ZELMathDirection(0.0, 0.0, 1.0)},
      {ZELMathDirection(0.0, -1.0, 0.0), ZELMathDirection(-1.0, 0.0, 0.0)},
  };
  for (const Row& row : rows) {
    viewpoint->SetPositionAndOrientation({1.5, -2.0, 3.25}, ZELMathDirectionf(row.Sight),
                                         ZELMathDirectionf(row.Up));
    EXPECT_EQ(viewpoint->GetOrigin(), ZELMathPoint(1.5, -2.0, 3.25));
    EXPECT_EQ(viewpoint->GetSightDirection(), row.Sight);
    EXPECT_EQ(viewpoint->GetUpDirection(), row.Up);
  }
}

TEST(ZEL3DViewpoint, SinglePrecisionPlacementOfAnObliqueAxisStaysWithinFloatPrecision) {
  ZELLiveObjectGuard guard;
  auto viewpoint = ZELRefPtr<ZEL3DViewpoint>::Adopt(new ZEL3DViewpoint());
  ASSERT_TRUE(viewpoint);
  // Its length is the square root of 14, so the unit components, about 0.267, 0.535 and -0.802,
  // have no exact float form.
  const ZELMathDirection sight(1.0, 2.0, -3.0);
  const ZELMathDirectionf sightf(sight);
  viewpoint->SetPositionAndOrientation({}, sightf, ZELMathDirectionf(ZELMathDirection(0, 0, 1)));
  const ZELMathDirection& kept = viewpoint->GetSightDirection();
  // Made unit again in double precision: within float rounding of what was given.
  EXPECT_NEAR(kept.GetX(), sightf.GetX(), 1e-7);
  EXPECT_NEAR(kept.GetY(), sightf.GetY(), 1e-7);
  EXPECT_NEAR(kept.GetZ(), sightf.GetZ(), 1e-7);
  // The tight bound tells the two precisions apart: a direction made unit only in float would
  // usually miss a squared length of 1 by far more than 1e-15.
  EXPECT_NEAR(kept.GetX() * kept.GetX() + kept.GetY() * kept.GetY() + kept.GetZ() * kept.GetZ(),
              1.0, 1e-15);
}

TEST(ZEL3DViewpoint, LookAtAimsAtTheTargetAndKeepsTheSightForTheSameSpot) {
  ZELLiveObjectGuard guard;
  auto viewpoint = ZELRefPtr<ZEL3DViewpoint>::Adopt(new ZEL3DViewpoint());
  ASSERT_TRUE(viewpoint);
  // Target minus origin is (0, 4, -3) with length 5, hence the unit sight (0, 0.8, -0.6) checked
  // below.
  viewpoint->LookAt({0.0, 0.0, 5.0}, {0.0, 4.0, 2.0}, ZELMathDirection(0.0, 0.0, 1.0));
  EXPECT_EQ(viewpoint->GetSightDirection(), ZELMathDirection(0.0, 4.0, -3.0));
  EXPECT_DOUBLE_EQ(viewpoint->GetSightDirection().GetY(), 0.8);
  EXPECT_DOUBLE_EQ(viewpoint->GetSightDirection().GetZ(), -0.6);
  // Origin and target coincide, so their difference has no direction. The sight of the previous
  // call must stay, while the origin and the up direction still take the new values.
  viewpoint->LookAt({1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}, ZELMathDirection(0.0, 1.0, 0.0));
  EXPECT_EQ(viewpoint->GetOrigin(), ZELMathPoint(1.0, 1.0, 1.0));
  EXPECT_EQ(viewpoint->GetSightDirection(), ZELMathDirection(0.0, 4.0, -3.0));
  EXPECT_EQ(viewpoint->GetUpDirection(), ZELMathDirection(0.0, 1.0, 0.0));
}

TEST(ZEL3DViewpoint, ViewAngleIsKeptAsGiven) {
  ZELLiveObjectGuard guard;
  auto viewpoint = ZELRefPtr<ZEL3DViewpoint>::Adopt(new ZEL3DViewpoint());
  ASSERT_TRUE(viewpoint);
  // Zero, negative and very wide angles are included to show that the setter neither clamps nor
  // rejects. The cast rounds the third of a hundred to float first, so the comparison is between
  // equal floats.
  const float angles[] = {30.0F, static_cast<float>(33.3333333333), 0.0F, 200.0F, -10.0F};
  for (const float angle : angles) {
    viewpoint->SetViewAngle(angle);
    EXPECT_EQ(viewpoint->GetViewAngle(), angle);
  }
}

} // namespace

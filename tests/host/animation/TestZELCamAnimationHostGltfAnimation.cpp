// Camera animations from glTF files written by tests/host/gltf/make_gltf.py:
// a camera under a parent turned by a linear sampler and lifted by a step
// one, the camera itself moved by a cubic spline. Each keyframe is checked
// against the camera placed by hand where those rules put it.

#include "ZELCamAnimationHostGltfAnimation.h"

#include "ZELCamAnimationHostAnimationFile.h"
#include "ZELHostTestRows.h"
#include "support/ZELLiveObjectGuard.h"

#include "Cam/ZELCamViewpointPlacement.h"

#include <cmath>
#include <numbers>

namespace {

using Animation = ZELCamAnimationHostGltfAnimation;

const std::string Folder = ZEL_GLTF_DIR;

// The spline of the camera's distance from the rig: 10 at 0 s (out-tangent
// 3), 16 at 1.5 s (in-tangent 3).
double Distance(double time) {
  if (time >= 1.5) {
    return 16.0;
  }
  const double s = time / 1.5;
  return (2 * s * s * s - 3 * s * s + 1) * 10 + (s * s * s - 2 * s * s + s) * 1.5 * 3 +
         (-2 * s * s * s + 3 * s * s) * 16 + (s * s * s - s * s) * 1.5 * 3;
}

// The rig turns about the file's y (the scene's z) by a quarter turn a
// second and steps 2 up at 0.5 s; the camera looks at the rig's axis.
ZELCamViewpointPlacement::Matrix Expected(double time) {
  const double angle = std::numbers::pi / 2 * time;
  const double lift = time >= 0.5 ? 2.0 : 0.0;
  const double distance = Distance(time);
  // (x, y, z) of the file is (x, -z, y) of the scene.
  const ZELMathPoint eye(distance * std::sin(angle), -distance * std::cos(angle), lift);
  return ZELCamViewpointPlacement::LookAt(eye, {0, 0, lift}, ZELMathDirection(0, 0, 1));
}

void ExpectMatrix(const ZELCamAnimationSnapShot& snapshot,
                  const ZELCamViewpointPlacement::Matrix& expected, int frame) {
  ZELCamViewpointPlacement::Matrix matrix{};
  ASSERT_GE(snapshot.GetMatrix(matrix.data()), 0);
  for (std::size_t i = 0; i < matrix.size(); ++i) {
    EXPECT_NEAR(matrix[i], expected[i], 1e-5) << "frame " << frame << ", value " << i;
  }
}

TEST(ZELCamAnimationHostGltfAnimation, KeyTimesOfTheCameraAndItsParentAreTheKeyframes) {
  ZELLiveObjectGuard guard;
  for (const char* name : {"shot.glb", "shot.gltf"}) {
    const auto animation = Animation::Read(Folder + "/" + name, {});
    ASSERT_TRUE(animation.IsOk()) << animation.GetProblem().Describe(name);
    EXPECT_EQ(animation.GetValue().Camera, "Shot");
    EXPECT_TRUE(animation.GetValue().Moving);
    const auto& keyframes = animation.GetValue().Keyframes;
    // The union of the linear (0, 1, 2 s), step (0, 0.5 s) and spline (0, 1.5 s) keys.
    const double times[] = {0.0, 0.5, 1.0, 1.5, 2.0};
    ASSERT_EQ(keyframes.size(), std::size(times)) << name;
    for (std::size_t i = 0; i < keyframes.size(); ++i) {
      EXPECT_EQ(keyframes[i].Frame, static_cast<int>(std::lround(times[i] * 24)));
      ExpectMatrix(*keyframes[i].Snapshot, Expected(times[i]), keyframes[i].Frame);
      const double angle = keyframes[i].Snapshot->GetViewAngle();
      const double focal = keyframes[i].Snapshot->GetFocal();
      EXPECT_NEAR(angle, 0.6 * 180.0 / std::numbers::pi, 1e-9);
      // The focal length that gives that angle on the keyframes file's film.
      EXPECT_NEAR(2 * std::atan(ZELCamAnimationHostAnimationFile::FilmHeight / 2 / focal), 0.6,
                  1e-12);
    }
  }
}

TEST(ZELCamAnimationHostGltfAnimation, FramesFollowTheFramesPerSecond) {
  ZELLiveObjectGuard guard;
  const auto animation = Animation::Read(Folder + "/shot.glb", {"Shot", 30});
  ASSERT_TRUE(animation.IsOk()) << animation.GetProblem().Describe("shot.glb");
  std::vector<int> frames;
  for (const auto& keyframe : animation.GetValue().Keyframes) {
    frames.push_back(keyframe.Frame);
  }
  EXPECT_EQ(frames, (std::vector<int>{0, 15, 30, 45, 60}));
}

// A camera nothing moves gives one keyframe at frame 0, where it stands:
// 5 back along the file's z and 1 up, looking along its -z.
TEST(ZELCamAnimationHostGltfAnimation, StillCameraGivesOneKeyframe) {
  ZELLiveObjectGuard guard;
  const auto animation = Animation::Read(Folder + "/shot.glb", {"Still", 24});
  ASSERT_TRUE(animation.IsOk()) << animation.GetProblem().Describe("shot.glb");
  EXPECT_FALSE(animation.GetValue().Moving);
  ASSERT_EQ(animation.GetValue().Keyframes.size(), 1U);
  EXPECT_EQ(animation.GetValue().Keyframes.front().Frame, 0);
  ExpectMatrix(*animation.GetValue().Keyframes.front().Snapshot,
               ZELCamViewpointPlacement::LookAt({0, -5, 1}, {0, 0, 1}, ZELMathDirection(0, 0, 1)),
               0);
}

struct RefusedRow {
  const char* Name;
  const char* Camera;
  const char* Reason;
};

class RefusedCameras : public testing::TestWithParam<RefusedRow> {};

TEST_P(RefusedCameras, AreTold) {
  ZELLiveObjectGuard guard;
  ExpectProblem(Animation::Read(Folder + "/shot.glb", {GetParam().Camera, 24}), 0,
                GetParam().Reason);
}

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostGltfAnimation, RefusedCameras,
    testing::Values(RefusedRow{"Orthographic", "Plan",
                               "/cameras/2: the camera 'Plan' is orthographic; only perspective "
                               "cameras can be shown"},
                    RefusedRow{"NoSuchCamera", "Ground", "no camera node is named 'Ground'"}),
    ZELHostRowName());

} // namespace

#include "ZELCamAnimationHostCameraPlacement.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Math/ZELMathVector.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisMesh.h"
#include "Vis/ZELVisScene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

std::array<ZELMathVector, 3> AxesOf(const ZELCamAnimationHostCameraPlacement::Matrix& matrix) {
  return {ZELMathVector(matrix[0], matrix[1], matrix[2]),
          ZELMathVector(matrix[3], matrix[4], matrix[5]),
          ZELMathVector(matrix[6], matrix[7], matrix[8])};
}

// The sphere around every point of the scene's meshes; nothing for a scene
// without points or with points too far out to measure.
std::optional<std::pair<ZELMathPoint, double>> BoundsOf(const ZELVisScene* scene) {
  if (scene == nullptr) {
    return std::nullopt;
  }
  std::array<double, 3> low = {std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::max()};
  std::array<double, 3> high = {std::numeric_limits<double>::lowest(),
                                std::numeric_limits<double>::lowest(),
                                std::numeric_limits<double>::lowest()};
  for (std::size_t i = 0; i < scene->GetMeshCount(); ++i) {
    for (const ZELMathPoint& point : scene->GetMesh(i)->GetVertices()) {
      const std::array<double, 3> p = {point.GetX(), point.GetY(), point.GetZ()};
      for (std::size_t axis = 0; axis < 3; ++axis) {
        low[axis] = std::min(low[axis], p[axis]);
        high[axis] = std::max(high[axis], p[axis]);
      }
    }
  }
  const double radius = std::hypot(high[0] - low[0], high[1] - low[1], high[2] - low[2]) / 2;
  if (!std::isfinite(radius)) {
    return std::nullopt;
  }
  return std::pair{
      ZELMathPoint((low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2), radius};
}

} // namespace

ZELCamAnimationHostCameraPlacement::Rigidity
ZELCamAnimationHostCameraPlacement::MeasureRigidity(const Matrix& matrix) {
  const std::array<ZELMathVector, 3> axes = AxesOf(matrix);
  Rigidity rigidity;
  for (std::size_t i = 0; i < 3; ++i) {
    rigidity.Error = std::max(rigidity.Error, std::abs(Dot(axes[i], axes[i]) - 1.0));
    for (std::size_t j = i + 1; j < 3; ++j) {
      rigidity.Error = std::max(rigidity.Error, std::abs(Dot(axes[i], axes[j])));
    }
  }
  // A value that is not a number makes the error one too.
  if (std::isnan(Dot(axes[0], axes[0]) + Dot(axes[1], axes[1]) + Dot(axes[2], axes[2]))) {
    rigidity.Error = std::numeric_limits<double>::infinity();
  }
  rigidity.Mirror = Dot(Cross(axes[0], axes[1]), axes[2]) < 0.0;
  return rigidity;
}

bool ZELCamAnimationHostCameraPlacement::IsRigid(const Matrix& matrix) {
  const Rigidity rigidity = MeasureRigidity(matrix);
  return rigidity.Error <= RigidTolerance && !rigidity.Mirror;
}

ZELCamAnimationHostCameraPlacement::Matrix
ZELCamAnimationHostCameraPlacement::MakeRigid(const Matrix& matrix) {
  std::array<ZELMathVector, 3> axes = AxesOf(matrix);
  // Each axis loses its parts along the ones before it, then is made unit.
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const double along = Dot(axes[i], axes[j]);
      axes[i] = ZELMathVector(axes[i].GetX() - along * axes[j].GetX(),
                              axes[i].GetY() - along * axes[j].GetY(),
                              axes[i].GetZ() - along * axes[j].GetZ());
    }
    (void)axes[i].Normalize();
  }
  Matrix rigid = matrix;
  for (std::size_t i = 0; i < 3; ++i) {
    rigid[3 * i] = axes[i].GetX();
    rigid[3 * i + 1] = axes[i].GetY();
    rigid[3 * i + 2] = axes[i].GetZ();
  }
  return rigid;
}

double ZELCamAnimationHostCameraPlacement::NearDistanceFor(const ZELMathPoint& origin,
                                                           const ZELMathPoint& centre,
                                                           double radius) {
  // The share of the radius that the view may lose in front of a camera
  // inside the scene, and the share of the gap kept free in front of the
  // sphere from outside.
  constexpr double InsideShare = 1e-4;
  constexpr double GapShare = 0.5;
  const double distance = std::hypot(origin.GetX() - centre.GetX(), origin.GetY() - centre.GetY(),
                                     origin.GetZ() - centre.GetZ());
  const double inside = radius * InsideShare;
  const double near = std::max(inside, (distance - radius) * GapShare);
  return std::isfinite(near) && near > 0.0 ? near : ZEL3DViewpoint::DefaultNearDistance;
}

void ZELCamAnimationHostCameraPlacement::Apply(const ZELCamAnimationSnapShot& keyframe,
                                               ZELViewer& viewer) {
  if (ZELFailed(ZELCamViewpointPlacement::Place(viewer, keyframe))) {
    return;
  }
  // The near plane follows the scene, so that neither a tiny model nor a
  // huge one is cut away.
  if (const auto bounds = BoundsOf(viewer.GetScene())) {
    ZEL3DViewpoint& viewpoint = viewer.GetMain3DViewpoint();
    viewpoint.SetNearDistance(
        NearDistanceFor(viewpoint.GetOrigin(), bounds->first, bounds->second));
    viewpoint.Modified = 1;
    viewer.RefreshViewpoint(&viewpoint);
  }
}

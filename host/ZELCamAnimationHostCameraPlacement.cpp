#include "ZELCamAnimationHostCameraPlacement.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Math/ZELMathTransformation.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisMesh.h"
#include "Vis/ZELVisScene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Vector = std::array<double, 3>;

Vector Cross(const Vector& a, const Vector& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double Dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// False for a vector too short to give a direction.
bool Normalise(Vector& v) {
  const double length = std::sqrt(Dot(v, v));
  if (!(length > 1e-12)) {
    return false;
  }
  for (double& c : v) {
    c /= length;
  }
  return true;
}

// The keyframe matrix of the placement with axes x, y, z at `origin`.
ZELCamAnimationHostCameraPlacement::Matrix ViewOf(const Vector& x, const Vector& y, const Vector& z,
                                                  const ZELMathPoint& origin) {
  const double placement[12] = {x[0], x[1], x[2], y[0],          y[1],          y[2],
                                z[0], z[1], z[2], origin.GetX(), origin.GetY(), origin.GetZ()};
  ZELCamAnimationHostCameraPlacement::Matrix view = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  ZELMathTransformation inverse;
  if (ZELMathTransformation(placement, 12).Inverse(inverse) != 0) {
    inverse.GetCoef(view.data(), 12);
  }
  return view;
}

std::array<Vector, 3> AxesOf(const ZELCamAnimationHostCameraPlacement::Matrix& matrix) {
  return {{{matrix[0], matrix[1], matrix[2]},
           {matrix[3], matrix[4], matrix[5]},
           {matrix[6], matrix[7], matrix[8]}}};
}

// The sphere around every point of the scene's meshes; nothing for a scene
// without points or with points too far out to measure.
std::optional<std::pair<ZELMathPoint, double>> BoundsOf(const ZELVisScene* scene) {
  if (scene == nullptr) {
    return std::nullopt;
  }
  Vector low = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                std::numeric_limits<double>::max()};
  Vector high = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
                 std::numeric_limits<double>::lowest()};
  for (std::size_t i = 0; i < scene->GetMeshCount(); ++i) {
    for (const ZELMathPoint& point : scene->GetMesh(i)->GetVertices()) {
      const Vector p = {point.GetX(), point.GetY(), point.GetZ()};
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
  return std::pair{ZELMathPoint((low[0] + high[0]) / 2, (low[1] + high[1]) / 2,
                                (low[2] + high[2]) / 2),
                   radius};
}

} // namespace

std::optional<ZELCamAnimationHostCameraPlacement::Matrix>
ZELCamAnimationHostCameraPlacement::TryLookAt(const ZELMathPoint& origin,
                                              const ZELMathPoint& target,
                                              const ZELMathDirection& up) {
  // back = origin - target; right = up x back; the true up = back x right.
  Vector back = {origin.GetX() - target.GetX(), origin.GetY() - target.GetY(),
                 origin.GetZ() - target.GetZ()};
  Vector right = Cross({up.GetX(), up.GetY(), up.GetZ()}, back);
  if (!Normalise(back) || !Normalise(right)) {
    return std::nullopt;
  }
  return ViewOf(right, Cross(back, right), back, origin);
}

ZELCamAnimationHostCameraPlacement::Matrix
ZELCamAnimationHostCameraPlacement::LookAt(const ZELMathPoint& origin, const ZELMathPoint& target,
                                           const ZELMathDirection& up) {
  return TryLookAt(origin, target, up).value_or(Matrix{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
}

ZELCamAnimationHostCameraPlacement::Rigidity
ZELCamAnimationHostCameraPlacement::MeasureRigidity(const Matrix& matrix) {
  const std::array<Vector, 3> axes = AxesOf(matrix);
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
  std::array<Vector, 3> axes = AxesOf(matrix);
  // Each axis loses its parts along the ones before it, then is made unit.
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const double along = Dot(axes[i], axes[j]);
      for (std::size_t k = 0; k < 3; ++k) {
        axes[i][k] -= along * axes[j][k];
      }
    }
    (void)Normalise(axes[i]);
  }
  Matrix rigid = matrix;
  for (std::size_t i = 0; i < 9; ++i) {
    rigid[i] = axes[i / 3][i % 3];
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
  const double distance =
      std::hypot(origin.GetX() - centre.GetX(), origin.GetY() - centre.GetY(),
                 origin.GetZ() - centre.GetZ());
  const double inside = radius * InsideShare;
  const double near = std::max(inside, (distance - radius) * GapShare);
  return std::isfinite(near) && near > 0.0 ? near : ZEL3DViewpoint::DefaultNearDistance;
}

void ZELCamAnimationHostCameraPlacement::Apply(const ZELCamAnimationSnapShot& keyframe,
                                               ZELViewer& viewer) {
  Matrix view = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  (void)keyframe.GetMatrix(view.data());
  ZELMathTransformation camera;
  if (ZELMathTransformation(view.data(), 12).Inverse(camera) == 0) {
    return;
  }
  Matrix c{};
  camera.GetCoef(c.data(), 12);
  ZEL3DViewpoint& viewpoint = viewer.GetMain3DViewpoint();
  // The camera looks along its third axis reversed; its second axis is up.
  const ZELMathPoint origin(c[9], c[10], c[11]);
  viewpoint.Place(origin, ZELMathDirection(-c[6], -c[7], -c[8]), ZELMathDirection(c[3], c[4], c[5]));
  if (const auto bounds = BoundsOf(viewer.GetScene())) {
    viewpoint.SetNearDistance(NearDistanceFor(origin, bounds->first, bounds->second));
  }
  if (keyframe.hasDefined(ZELCamAnimation_ViewAngle) != 0) {
    viewpoint.SetViewAngle(static_cast<float>(keyframe.GetViewAngle()));
  }
  viewpoint.Modified = 1;
  viewer.RefreshViewpoint(&viewpoint);
}

void ZELCamAnimationHostCameraPlacement::Capture(const ZELViewer& viewer,
                                                 ZELCamAnimationSnapShot& keyframe) {
  const ZEL3DViewpoint& viewpoint = viewer.GetMain3DViewpoint();
  const ZELMathDirection& sight = viewpoint.GetSightDirection();
  const ZELMathDirection& up = viewpoint.GetUpDirection();
  // back = -sight; right = up x back; the true up = back x right.
  Vector back = {-sight.GetX(), -sight.GetY(), -sight.GetZ()};
  Vector right = Cross({up.GetX(), up.GetY(), up.GetZ()}, back);
  if (!Normalise(back) || !Normalise(right)) {
    return;
  }
  const Matrix view = ViewOf(right, Cross(back, right), back, viewpoint.GetOrigin());
  (void)keyframe.SetMatrix(view.data());
  (void)keyframe.SetViewAngle(static_cast<double>(viewpoint.GetViewAngle()));
}

#include "ZELCamAnimationHostCameraPlacement.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Math/ZELMathTransformation.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELViewer.h"

#include <cmath>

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

} // namespace

ZELCamAnimationHostCameraPlacement::Matrix
ZELCamAnimationHostCameraPlacement::LookAt(const ZELMathPoint& origin, const ZELMathPoint& target,
                                           const ZELMathDirection& up) {
  // back = origin - target; right = up x back; the true up = back x right.
  Vector back = {origin.GetX() - target.GetX(), origin.GetY() - target.GetY(),
                 origin.GetZ() - target.GetZ()};
  Vector right = Cross({up.GetX(), up.GetY(), up.GetZ()}, back);
  if (!Normalise(back) || !Normalise(right)) {
    return {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  }
  return ViewOf(right, Cross(back, right), back, origin);
}

bool ZELCamAnimationHostCameraPlacement::IsRigid(const Matrix& matrix) {
  const Vector axes[3] = {{matrix[0], matrix[1], matrix[2]},
                          {matrix[3], matrix[4], matrix[5]},
                          {matrix[6], matrix[7], matrix[8]}};
  for (int i = 0; i < 3; ++i) {
    if (!(std::abs(Dot(axes[i], axes[i]) - 1.0) <= RigidTolerance)) {
      return false;
    }
    for (int j = i + 1; j < 3; ++j) {
      if (!(std::abs(Dot(axes[i], axes[j])) <= RigidTolerance)) {
        return false;
      }
    }
  }
  return true;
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
  viewpoint.Place(ZELMathPoint(c[9], c[10], c[11]), ZELMathDirection(-c[6], -c[7], -c[8]),
                  ZELMathDirection(c[3], c[4], c[5]));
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

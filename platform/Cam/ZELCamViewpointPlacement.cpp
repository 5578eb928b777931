/*
 * Converts between a keyframe's matrix and a viewpoint's position, sight and up directions. Place
 * inverts the matrix and reads the viewpoint from the resulting axes. Capture and the two look-at
 * functions go the other way through ViewOf, which builds a placement from two directions and a
 * position, then inverts it.
 */
#include "Cam/ZELCamViewpointPlacement.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Math/ZELMathTransformation.h"
#include "Math/ZELMathVector.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELViewer.h"

#include <cmath>

namespace {

constexpr ZELCamViewpointPlacement::Matrix Identity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// The keyframe matrix of the camera whose axes are right = up x back and
// back x right, and `back`, at `origin`. False when `back` and `up` give no
// orientation (either zero, or both along one line).
bool ViewOf(ZELMathVector back, const ZELMathVector& up, const ZELMathPoint& origin,
            ZELCamViewpointPlacement::Matrix& view) {
  // Taken before `back` is normalized, which affects only the length of `right`, itself normalized
  // next. With back (0, 0, 1) and up (0, 1, 0), right is (1, 0, 0) and trueUp is (0, 1, 0).
  ZELMathVector right = Cross(up, back);
  if (!back.Normalize() || !right.Normalize()) {
    return false;
  }
  // Both factors are perpendicular unit vectors, so this needs no normalizing. It replaces `up`,
  // which may lean towards `back`.
  const ZELMathVector trueUp = Cross(back, right);
  const double placement[12] = {right.GetX(),  right.GetY(),  right.GetZ(),  trueUp.GetX(),
                                trueUp.GetY(), trueUp.GetZ(), back.GetX(),   back.GetY(),
                                back.GetZ(),   origin.GetX(), origin.GetY(), origin.GetZ()};
  view = Identity;
  ZELMathTransformation inverse;
  if (ZELMathTransformation(placement, 12).Inverse(inverse) != 0) {
    inverse.GetCoef(view.data(), 12);
  }
  return true;
}

} // namespace

HRESULT ZELCamViewpointPlacement::Place(ZELViewer& viewer, const ZELCamAnimationSnapShot& keyframe) {
  // For a keyframe without a matrix, GetMatrix still copies the identity, so the camera lands at
  // the origin looking along -z with y up.
  Matrix view = Identity;
  (void)keyframe.GetMatrix(view.data());
  ZELMathTransformation camera;
  if (ZELMathTransformation(view.data(), 12).Inverse(camera) == 0) {
    return E_INVALIDARG;
  }
  Matrix c{};
  camera.GetCoef(c.data(), 12);
  ZEL3DViewpoint& viewpoint = viewer.GetMain3DViewpoint();
  // The camera looks along its third axis reversed; its second axis is up.
  viewpoint.Place(ZELMathPoint(c[9], c[10], c[11]), ZELMathDirection(-c[6], -c[7], -c[8]),
                  ZELMathDirection(c[3], c[4], c[5]));
  // An undefined angle reads as zero, so the viewpoint keeps its current angle instead.
  if (keyframe.hasDefined(ZELCamAnimation_ViewAngle) != 0) {
    viewpoint.SetViewAngle(static_cast<float>(keyframe.GetViewAngle()));
  }
  viewpoint.Modified = 1;
  viewer.RefreshViewpoint(&viewpoint);
  return S_OK;
}

HRESULT ZELCamViewpointPlacement::Capture(const ZELViewer& viewer,
                                          ZELCamAnimationSnapShot& keyframe) {
  const ZEL3DViewpoint& viewpoint = viewer.GetMain3DViewpoint();
  Matrix view{};
  // The sight direction is negated because ViewOf expects the axis pointing backwards.
  if (!ViewOf(-ZELMathVector(viewpoint.GetSightDirection()),
              ZELMathVector(viewpoint.GetUpDirection()), viewpoint.GetOrigin(), view)) {
    return E_INVALIDARG;
  }
  (void)keyframe.SetMatrix(view.data());
  (void)keyframe.SetViewAngle(static_cast<double>(viewpoint.GetViewAngle()));
  return S_OK;
}

ZELCamViewpointPlacement::Matrix ZELCamViewpointPlacement::LookAt(const ZELMathPoint& origin,
                                                                  const ZELMathPoint& target,
                                                                  const ZELMathDirection& up) {
  return TryLookAt(origin, target, up).value_or(Identity);
}

std::optional<ZELCamViewpointPlacement::Matrix>
ZELCamViewpointPlacement::TryLookAt(const ZELMathPoint& origin, const ZELMathPoint& target,
                                    const ZELMathDirection& up) {
  Matrix view = Identity;
  // The target comes first because ViewOf expects the axis pointing back from the target to the
  // origin.
  if (!ViewOf(ZELMathVector::Between(target, origin), ZELMathVector(up), origin, view)) {
    return std::nullopt;
  }
  return view;
}

bool ZELCamViewpointPlacement::IsRigid(const Matrix& matrix) {
  const ZELMathVector axes[3] = {{matrix[0], matrix[1], matrix[2]},
                                 {matrix[3], matrix[4], matrix[5]},
                                 {matrix[6], matrix[7], matrix[8]}};
  for (int i = 0; i < 3; ++i) {
    // The negated comparison also rejects NaN, which fails every `<=`. The squared length is
    // tested: an axis of length 1.0001 gives an error of about 0.0002 and is refused.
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

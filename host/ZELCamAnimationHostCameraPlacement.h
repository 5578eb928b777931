#pragma once
// The camera of a keyframe and the viewer's main viewpoint, one into the
// other. A keyframe's matrix maps the world into the camera: its inverse is
// the camera's placement, whose axes are right, up and backwards (the camera
// looks along its third axis reversed) and whose translation is the camera's
// position.
//
//   ZELCamAnimationHostCameraPlacement::Apply(*keyframe, viewer); // the viewer shows the keyframe
//   ZELCamAnimationHostCameraPlacement::Capture(viewer, *keyframe); // the keyframe takes the view

#include "Cam/ZELCamViewpointPlacement.h"
#include "Math/ZELMathDirection.h"
#include "Math/ZELMathPoint.h"

#include <array>

class ZELCamAnimationSnapShot;
class ZELViewer;

class ZELCamAnimationHostCameraPlacement {
public:
  using Matrix = ZELCamViewpointPlacement::Matrix;

  // Largest error allowed in the axes of a camera placement.
  static constexpr double RigidTolerance = ZELCamViewpointPlacement::RigidTolerance;

  ZELCamAnimationHostCameraPlacement() = delete;

  // The keyframe matrix of a camera at `origin` looking at `target`, with
  // `up` towards the top of the picture. Identity when the camera looks
  // straight along `up` or at itself.
  [[nodiscard]] static Matrix LookAt(const ZELMathPoint& origin, const ZELMathPoint& target,
                                     const ZELMathDirection& up);
  // True when the matrix only turns and moves: three perpendicular unit axes.
  [[nodiscard]] static bool IsRigid(const Matrix& matrix);

  // Moves the viewer's main viewpoint to the keyframe's camera (position,
  // orientation and, when the keyframe has one, view angle), marks it moved
  // and has the viewer take it in. A matrix that cannot be inverted leaves
  // the viewpoint where it is.
  static void Apply(const ZELCamAnimationSnapShot& keyframe, ZELViewer& viewer);
  // The keyframe takes the camera of the viewer's main viewpoint: its matrix
  // and its view angle.
  static void Capture(const ZELViewer& viewer, ZELCamAnimationSnapShot& keyframe);
};

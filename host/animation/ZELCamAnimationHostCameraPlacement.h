#pragma once
// The camera of a keyframe and the viewer's main viewpoint, one into the
// other. A keyframe's matrix maps the world into the camera: its inverse is
// the camera's placement, whose axes are right, up and backwards (the camera
// looks along its third axis reversed) and whose translation is the camera's
// position.
//
//   ZELCamAnimationHostCameraPlacement::Apply(*keyframe, viewer); // the viewer shows the keyframe
//   (void)ZELCamViewpointPlacement::Capture(viewer, *keyframe);    // the keyframe takes the view

#include "Cam/ZELCamViewpointPlacement.h"
#include "Math/ZELMathDirection.h"
#include "Math/ZELMathPoint.h"

#include <array>
#include <optional>

class ZELCamAnimationSnapShot;
class ZELViewer;

class ZELCamAnimationHostCameraPlacement {
public:
  using Matrix = ZELCamViewpointPlacement::Matrix;

  // Largest error allowed in the axes of a camera matrix: a matrix written
  // with three decimals is still taken, and made exactly rigid.
  static constexpr double RigidTolerance = 1e-3;
  // A matrix off a rigid motion by no more than this is rigid as written:
  // the rounding of doubles, never a rounding of the figures by a person.
  // Such a matrix is kept bit for bit, so that a saved camera reads back
  // exactly.
  static constexpr double ExactTolerance = 1e-9;

  // How far the first nine values of a matrix are from three perpendicular
  // unit axes: the largest error of a length or a right angle (as a dot
  // product), and whether the axes are left-handed (a mirror).
  struct Rigidity {
    double Error = 0.0;
    bool Mirror = false;
  };

  ZELCamAnimationHostCameraPlacement() = delete;

  [[nodiscard]] static Rigidity MeasureRigidity(const Matrix& matrix);
  // True when the matrix only turns and moves: three perpendicular unit axes
  // within RigidTolerance, right-handed.
  [[nodiscard]] static bool IsRigid(const Matrix& matrix);
  // The nearest rigid matrix to one within RigidTolerance: its axes made
  // perpendicular and of length 1 (Gram-Schmidt), its translation kept.
  [[nodiscard]] static Matrix MakeRigid(const Matrix& matrix);
  // The distance in front of the camera at `origin` at which the view may be
  // cut without losing anything of a scene inside `bounds` (a sphere): just
  // short of the sphere, or a small share of its radius when the camera is
  // inside it, so that a model of a millimetre and one of a hundred
  // kilometres both fill their pictures.
  [[nodiscard]] static double NearDistanceFor(const ZELMathPoint& origin,
                                              const ZELMathPoint& centre, double radius);

  // Moves the viewer's main viewpoint to the keyframe's camera as
  // ZELCamViewpointPlacement::Place does, with a near plane that follows the
  // scene. A matrix that cannot be inverted leaves the viewpoint where it is.
  static void Apply(const ZELCamAnimationSnapShot& keyframe, ZELViewer& viewer);
};

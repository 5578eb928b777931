#pragma once
// A keyframe's camera and a viewer's main viewpoint, one into the other, for
// every user of the thumbnail generator: the generator draws what the
// current viewer shows, so the caller first places the viewer at the
// keyframe's camera.
//
// A keyframe's matrix maps the world into the camera: its inverse is the
// camera's placement, whose axes are right, up and backwards (the camera
// looks along its third axis reversed) and whose translation is the camera's
// position. The functions own nothing and keep nothing.
//
//   ZELCamViewpointPlacement::Place(viewer, *keyframe);   // the viewer shows the keyframe
//   ZELCamViewpointPlacement::Capture(viewer, *keyframe); // the keyframe takes the view
//   keyframe->SetMatrix(ZELCamViewpointPlacement::LookAt(eye, centre, up).data());

#include "Math/ZELMathDirection.h"
#include "Math/ZELMathPoint.h"
#include "System/ZELPlatformExport.h"
#include "System/ZELTypes.h"

#include <array>
#include <optional>

class ZELCamAnimationSnapShot;
class ZELViewer;

class ZEL_PLATFORM_EXPORT ZELCamViewpointPlacement {
public:
  // A keyframe matrix: the images of the x, y and z axes, then the translation.
  using Matrix = std::array<double, 12>;

  // Largest error allowed in the axes of a camera placement.
  static constexpr double RigidTolerance = 1e-4;

  ZELCamViewpointPlacement() = delete;

  // Moves the viewer's main viewpoint to the keyframe's camera (position,
  // orientation and, when the keyframe has one, view angle), marks it moved
  // and has the viewer take it in: S_OK. A matrix that cannot be inverted
  // leaves the viewpoint where it is: E_INVALIDARG.
  static HRESULT Place(ZELViewer& viewer, const ZELCamAnimationSnapShot& keyframe);
  // The keyframe takes the camera of the viewer's main viewpoint, its matrix
  // and its view angle: S_OK. A viewpoint whose sight and up directions give
  // no orientation changes nothing: E_INVALIDARG.
  static HRESULT Capture(const ZELViewer& viewer, ZELCamAnimationSnapShot& keyframe);

  // The keyframe matrix of a camera at `origin` looking at `target`, with
  // `up` towards the top of the picture. Identity when the camera looks
  // straight along `up` or at itself.
  [[nodiscard]] static Matrix LookAt(const ZELMathPoint& origin, const ZELMathPoint& target,
                                     const ZELMathDirection& up);
  // The same, or nothing when the camera looks straight along `up` or at
  // itself: for a caller that must refuse such a camera.
  [[nodiscard]] static std::optional<Matrix> TryLookAt(const ZELMathPoint& origin,
                                                       const ZELMathPoint& target,
                                                       const ZELMathDirection& up);
  // True when the matrix only turns and moves: three perpendicular unit axes.
  [[nodiscard]] static bool IsRigid(const Matrix& matrix);
};

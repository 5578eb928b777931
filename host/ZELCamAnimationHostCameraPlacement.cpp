/*
 * Passes the host's camera calls straight on to ZELCamViewpointPlacement and keeps no state, so
 * host and platform share one rule for what a rigid matrix is. Apply and Capture drop the result
 * they get back, so their callers are not told whether the camera was taken over.
 */
#include "ZELCamAnimationHostCameraPlacement.h"

#include "Cam/ZELCamViewpointPlacement.h"

// The platform places viewpoints and makes look-at matrices; the host keeps
// its names for them.

ZELCamAnimationHostCameraPlacement::Matrix
ZELCamAnimationHostCameraPlacement::LookAt(const ZELMathPoint& origin, const ZELMathPoint& target,
                                           const ZELMathDirection& up) {
  return ZELCamViewpointPlacement::LookAt(origin, target, up);
}

bool ZELCamAnimationHostCameraPlacement::IsRigid(const Matrix& matrix) {
  return ZELCamViewpointPlacement::IsRigid(matrix);
}

void ZELCamAnimationHostCameraPlacement::Apply(const ZELCamAnimationSnapShot& keyframe,
                                               ZELViewer& viewer) {
  (void)ZELCamViewpointPlacement::Place(viewer, keyframe);
}

void ZELCamAnimationHostCameraPlacement::Capture(const ZELViewer& viewer,
                                                 ZELCamAnimationSnapShot& keyframe) {
  (void)ZELCamViewpointPlacement::Capture(viewer, keyframe);
}

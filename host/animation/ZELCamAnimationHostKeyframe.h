#pragma once
// One keyframe of the camera animation the dialog shows: its frame number and
// its camera properties. The keyframe holds one reference on its snapshot.

#include "Cam/ZELCamAnimationSnapShot.h"
#include "System/ZELRefPtr.h"

struct ZELCamAnimationHostKeyframe {
  int Frame = 0;
  ZELRefPtr<ZELCamAnimationSnapShot> Snapshot;
};

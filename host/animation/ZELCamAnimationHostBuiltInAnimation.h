#pragma once
// The camera animation the host program shows when it is given none: eight
// keyframes, 24 frames apart, circling the scene's subject once while rising,
// each looking at the subject's centre. The focal length grows from 28 to 70
// (millimetres of a 24 mm high film) and the view angle narrows with it; each
// camera stands back far enough for the subject to fill the picture's height.
//
//   auto keyframes = ZELCamAnimationHostBuiltInAnimation::Make(subject);

#include "ZELCamAnimationHostKeyframe.h"
#include "ZELCamAnimationHostSubject.h"

#include <vector>

class ZELCamAnimationHostBuiltInAnimation {
public:
  static constexpr int KeyframeCount = 8;
  static constexpr int FrameStep = 24;

  ZELCamAnimationHostBuiltInAnimation() = delete;

  // The eight keyframes, or fewer when memory runs out.
  [[nodiscard]] static std::vector<ZELCamAnimationHostKeyframe>
  Make(const ZELCamAnimationHostSubject& subject);
};

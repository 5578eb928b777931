#pragma once
// Keyframes made from fuzz input, for the targets that feed the generator and
// the widget's preview.
//
// Layout of one keyframe: three bytes whose low 17 bits say which properties
// it defines (bit i: property i), then, in index order, the values of each
// defined property as raw doubles: twelve for the matrix, four for the white
// point, one for each scalar. Any bit pattern is a value. An input that ends
// early leaves the remaining properties undefined.

#include "Cam/ZELCamAnimationSnapShot.h"
#include "System/ZELRefPtr.h"

class ZELFuzzBytes;

// The next keyframe of `bytes` (null only when it cannot be allocated).
[[nodiscard]] ZELRefPtr<ZELCamAnimationSnapShot> ZELFuzzTakeKeyframe(ZELFuzzBytes& bytes);

#pragma once
// The cache key of a thumbnail: the key descriptor (product label, dome image
// name, camera text, then every defined keyframe property as its label and its
// "%g" values, with nothing between them) hashed to a decimal number.
// Internal to the library.

#include "Cam/Forward.h"
#include "System/ZELUnicodeString.h"

ZELUnicodeString BuildKey(ZELUnicodeString productLabel, ZELUnicodeString domeImageName,
                          ZELICamera* camera, ZELCamAnimationSnapShot* snapshot);

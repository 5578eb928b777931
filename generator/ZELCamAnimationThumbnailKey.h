#pragma once
// The cache key of a thumbnail: the key descriptor (product label, dome image
// name, camera text, then every defined keyframe property as its label and its
// "%g" values, with nothing between them) hashed to a decimal number.
// Internal to the library.

#include "Cam/Forward.h"
#include "System/ZELUnicodeString.h"

// The key comes in two steps, so that the cache can record the descriptor
// beside the picture: the descriptor, then its hash in decimal, the key.
ZELUnicodeString BuildKeyDescriptor(const ZELUnicodeString& productLabel,
                                    const ZELUnicodeString& domeImageName, ZELICamera* camera,
                                    ZELCamAnimationSnapShot* snapshot);
ZELUnicodeString HashKeyDescriptor(const ZELUnicodeString& descriptor);

#pragma once
// Makes the thumbnail image of one camera-animation keyframe.
//
// Every keyframe handed to GetThumbnail is folded into AccumulatedSnapshot,
// the latest value of each property winning; the cache key is built from that
// accumulation, the camera and the scene (root product alias, dome image). The
// image comes from the rendering image cache or, on a miss and when asked, from
// an off-screen picture of the current viewer, which is then stored under the
// same key.
//
// Ownership: the generator holds one reference on AccumulatedSnapshot. Copies
// share the accumulation, each generator holding its own reference, so keyframes
// given to either one build up in the same snapshot. The image GetThumbnail
// returns carries one reference for the caller.
//
// Identity: the class answers the object model's identity queries; it
// registers with the object model at the first of them (module/), never at load.
//
// Threads: the user-interface thread only, like the layout, viewer and
// widgets it reads; a generator and its copies take no lock. The image cache
// behind it writes new cache files on its own low-priority thread, which only
// reads the pixels of images handed to it and never touches their reference
// counts: a returned image may be used and released at once. GetThumbnail
// waits for that thread only when its queue of pending files is full; a file
// still pending is read from memory.
// When GetThumbnail returns null, ZELFailureReason::GetThumbnailReason says why.
//
//   ZELCamAnimationThumbnailGenerator generator;
//   ZELPixelImage* image = generator.GetThumbnail(camera, keyframe, 0, 0, 1);
//   widget->SetThumbnailImage(image);
//   if (image != nullptr) image->Release();

#include "export/ZELCamAnimationThumbnailExport.h"

#include "Cam/Forward.h"
#include "Image/Forward.h"
#include "System/ZELBaseUnknown.h"
#include "System/ZELUnicodeString.h"

class ZEL_THUMBNAIL_EXPORT ZELCamAnimationThumbnailGenerator : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELCamAnimationThumbnailGenerator)

public:
  ZELCamAnimationThumbnailGenerator();
  ZELCamAnimationThumbnailGenerator(const ZELCamAnimationThumbnailGenerator& other);
  ZELCamAnimationThumbnailGenerator& operator=(const ZELCamAnimationThumbnailGenerator& other);
  ~ZELCamAnimationThumbnailGenerator() override;

  // The thumbnail of `snapshot` seen by `camera` (either may be null), with one
  // reference for the caller, or null. On a cache miss the current viewer is
  // rendered and stored only when `generate` is non-zero. The two integers are
  // handed on and change nothing.
  ZELPixelImage* GetThumbnail(ZELICamera* camera, ZELCamAnimationSnapShot* snapshot,
                              int firstInteger, int secondInteger, unsigned char generate);

private:
  // The cache key: accumulates `snapshot`, then hashes the key descriptor.
  ZELUnicodeString GetKey(ZELICamera* camera, ZELCamAnimationSnapShot* snapshot);
  // Folds the properties that `snapshot` defines into AccumulatedSnapshot.
  void StackSnapshot(ZELCamAnimationSnapShot* snapshot);
  // An off-screen picture of the current viewer at its own size, or null.
  ZELPixelImage* GenerateThumbnail(ZELCamAnimationSnapShot* snapshot, int firstInteger,
                                   int secondInteger);

  ZELCamAnimationSnapShot* AccumulatedSnapshot = nullptr; // one reference held
};

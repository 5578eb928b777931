#pragma once
// Makes the thumbnail image of one camera-animation keyframe. Every keyframe
// handed to GetThumbnail is folded into AccumulatedSnapshot, the latest value
// of each property winning; the cache key is built from that accumulation,
// the camera and the scene (root product alias, dome image). The image comes
// from the rendering image cache or, on a miss and when asked, from an
// off-screen picture of the current viewer, which is then stored under the
// same key. When GetThumbnail returns null, ZELFailureReason says why.
//
// Ownership: the generator holds one reference on AccumulatedSnapshot, which
// its copies share, so keyframes given to either build up in one snapshot.
// The image GetThumbnail returns carries one reference for the caller, who
// may use and release it at once: the image cache writes its files on a
// thread of its own that never touches reference counts. User-interface
// thread only; the class registers with the object model at its first
// identity query (module/), never at load.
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

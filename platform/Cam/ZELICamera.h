#pragma once
// The camera interface: what a camera of the scene tells its users. The
// camera's name is its text, the part of a thumbnail's cache key that tells
// one camera from another.
//
// The order of the virtual operations is part of the platform's binary
// interface: GetCameraName is the first one after those of ZELBaseUnknown.

#include "System/ZELBaseUnknown.h"
#include "System/ZELUnicodeString.h"

extern ZEL_PLATFORM_EXPORT const IID IID_ZELICamera;

class ZEL_PLATFORM_EXPORT ZELICamera : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELICamera)

public:
  // The camera's name; valid as long as the camera lives and is not renamed.
  virtual const ZELUnicodeString& GetCameraName() const = 0;

protected:
  ZELICamera() = default;
  ZELICamera(const ZELICamera&) = default;
  ZELICamera& operator=(const ZELICamera&) = default;
};

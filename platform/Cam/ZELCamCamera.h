#pragma once
// A camera of the scene: a named ZELICamera. Reference counted; whoever makes
// it holds the first reference.
//
//   auto camera = ZELRefPtr<ZELCamCamera>::Adopt(new ZELCamCamera("Camera.1")); // may be null
//   camera->SetCameraName(ZELUnicodeString("Camera.2")); // released when `camera` goes

#include "Cam/ZELICamera.h"

class ZEL_PLATFORM_EXPORT ZELCamCamera : public ZELICamera {
  ZEL_DECLARE_CLASS(ZELCamCamera)

public:
  ZELCamCamera(); // an unnamed camera: empty name
  explicit ZELCamCamera(const ZELUnicodeString& name);
  explicit ZELCamCamera(const char* name); // null gives an empty name
  ZELCamCamera(const ZELCamCamera&) = delete;
  ZELCamCamera& operator=(const ZELCamCamera&) = delete;
  ~ZELCamCamera() override;

  const ZELUnicodeString& GetCameraName() const override;
  void SetCameraName(const ZELUnicodeString& name);

private:
  ZELUnicodeString Name;
};

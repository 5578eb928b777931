/*
 * Keeps its own Name and returns a reference to it, so SetCameraName changes the text behind
 * references already handed out.
 */
#include "Cam/ZELCamCamera.h"

ZEL_DEFINE_CLASS(ZELCamCamera, ZELICamera, "ZELCameraAnimation")

ZELCamCamera::ZELCamCamera() = default;

ZELCamCamera::ZELCamCamera(const ZELUnicodeString& name) : Name(name) {}

ZELCamCamera::ZELCamCamera(const char* name) : Name(name) {}

ZELCamCamera::~ZELCamCamera() = default;

const ZELUnicodeString& ZELCamCamera::GetCameraName() const { return Name; }

void ZELCamCamera::SetCameraName(const ZELUnicodeString& name) { Name = name; }

/*
 * Defines the interface's identifier; constinit makes it ready before any dynamic initializer
 * runs.
 */
#include "Cam/ZELICamera.h"

constinit const IID IID_ZELICamera = GUID::FromName("ZELICamera");

ZEL_DEFINE_CLASS(ZELICamera, ZELBaseUnknown, "ZELCameraAnimation")

// The library's two classes in the object model. Each registers with the
// object model at its first identity query, with the record: its own name,
// an implementation class, its base's meta-object, "ZELNull", the
// camera-animation component and its own size. Nothing registers at load:
// both meta_object pointers start null by constant initialisation.

#include "generator/ZELCamAnimationThumbnailGenerator.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

ZEL_DEFINE_CLASS(ZELCamAnimationThumbnailGenerator, ZELBaseUnknown, "ZELCameraAnimation")
ZEL_DEFINE_CLASS(ZELCamAnimationThumbnailSnapshot, ZELVidLayGrid, "ZELCameraAnimation")

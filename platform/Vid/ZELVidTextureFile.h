#pragma once
// Loading of texture files by resource name, private to the Vid framework.
// Names go through ZELResourceLocator, which refuses anything but a plain
// file name.

#include "System/ZELString.h"
#include "System/ZELTypes.h"

class ZELPixelImage;
class ZELPixelAnimation;

namespace ZELVidTextureFile {

[[nodiscard]] bool IsAcceptedName(const ZELString& name);
// True when the name ends in ".mng" (any case).
[[nodiscard]] bool IsAnimationName(const ZELString& name);
// Each gives a new object with one reference, or null and a negative status.
[[nodiscard]] HRESULT LoadImage(const ZELString& name, ZELPixelImage** image);
[[nodiscard]] HRESULT LoadAnimation(const ZELString& name, ZELPixelAnimation** animation);

} // namespace ZELVidTextureFile

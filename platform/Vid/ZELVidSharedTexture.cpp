#include "Vid/ZELVidSharedTexture.h"

#include "Image/ZELPixelAnimation.h"
#include "Image/ZELPixelImage.h"

#include <utility>

ZELVidSharedTexture::ZELVidSharedTexture(ZELPixelImage* image, ZELPixelAnimation* animation,
                                         ZELString name, std::string key,
                                         ForgetFunction forget) noexcept
    : Image(ZELRefPtr<ZELPixelImage>::Adopt(image)),
      Animation(ZELRefPtr<ZELPixelAnimation>::Adopt(animation)), Name(std::move(name)),
      Key(std::move(key)), Forget(forget) {}

ZELVidSharedTexture::~ZELVidSharedTexture() {
  // No load may find this holder once it is going; the texture goes after,
  // with the members, unless somebody keeps a reference of their own.
  if (!Key.empty() && Forget != nullptr) {
    Forget(*this);
  }
}

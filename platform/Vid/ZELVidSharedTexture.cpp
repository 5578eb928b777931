#include "Vid/ZELVidSharedTexture.h"

#include "Image/ZELPixelAnimation.h"
#include "Image/ZELPixelImage.h"
#include "Vid/ZELVidTextureCache.h"

#include <utility>

ZELVidSharedTexture::ZELVidSharedTexture(ZELPixelImage* image, ZELPixelAnimation* animation,
                                         ZELString name, std::string key) noexcept
    : Image(ZELRefPtr<ZELPixelImage>::Adopt(image)),
      Animation(ZELRefPtr<ZELPixelAnimation>::Adopt(animation)), Name(std::move(name)),
      Key(std::move(key)) {}

ZELVidSharedTexture::~ZELVidSharedTexture() {
  // No load may find this holder once it is going; the texture goes after,
  // with the members, unless somebody keeps a reference of their own.
  if (!Key.empty()) {
    ZELVidTextureCache::Instance().Forget(*this);
  }
}

HRESULT ZELVidSharedTexture::LoadImage(const ZELString& name, ZELVidSharedTexturePtr& texture) {
  return ZELVidTextureCache::Instance().LoadSharedImage(name.View(), texture);
}

HRESULT ZELVidSharedTexture::LoadAnimation(const ZELString& name, ZELVidSharedTexturePtr& texture) {
  return ZELVidTextureCache::Instance().LoadSharedAnimation(name.View(), texture);
}

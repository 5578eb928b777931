#include "Vid/ZELVidSharedTexture.h"

#include "Image/ZELPixelAnimation.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELResourceLocator.h"
#include "Vid/ZELVidTextureCache.h"

#include <utility>

ZELVidSharedTexture::ZELVidSharedTexture(ZELPixelImage* image, ZELPixelAnimation* animation,
                                         std::string key) noexcept
    : Image(image), Animation(animation), Key(std::move(key)) {}

ZELVidSharedTexture::~ZELVidSharedTexture() {
  // 1. No load may find this holder once it is going.
  if (!Key.empty()) {
    ZELVidTextureCache::Instance().Forget(*this);
  }
  // 2. Then the texture goes, unless somebody keeps a reference of their own.
  if (Image != nullptr) {
    Image->Release();
  }
  if (Animation != nullptr) {
    Animation->Release();
  }
}

HRESULT ZELVidSharedTexture::LoadImage(const ZELString& name, ZELVidSharedTexturePtr& texture) {
  texture.reset();
  std::string path;
  const HRESULT resolved = ZELResourceLocator::Resolve(name.CastToCharPtr(), path);
  if (ZELFailed(resolved)) {
    return resolved;
  }
  return ZELVidTextureCache::Instance().LoadSharedImage(path, texture);
}

HRESULT ZELVidSharedTexture::LoadAnimation(const ZELString& name, ZELVidSharedTexturePtr& texture) {
  texture.reset();
  std::string path;
  const HRESULT resolved = ZELResourceLocator::Resolve(name.CastToCharPtr(), path);
  if (ZELFailed(resolved)) {
    return resolved;
  }
  return ZELVidTextureCache::Instance().LoadSharedAnimation(path, texture);
}

/*
 * Turns resource names into texture objects by resolving each name to a path and passing that path
 * to the process-wide cache, which decodes the file or copies kept pixels. Nothing is stored here,
 * so the statistics, clearing and limit calls act on the same cache that the loads use.
 */
#include "Vid/ZELVidTextureFile.h"

#include "System/ZELResourceLocator.h"
#include "Vid/ZELVidTextureCache.h"

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace ZELVidTextureFile {

bool IsAcceptedName(const ZELString& name) {
  return ZELResourceLocator::IsPlainName(name.CastToCharPtr());
}

bool IsAnimationName(const ZELString& name) {
  const std::string_view text = name.View();
  // Keeps the unsigned subtraction below from wrapping on a short name; ".mng" alone is long
  // enough and counts.
  if (text.size() < 4) {
    return false;
  }
  // ".mng" in any case, compared in place.
  constexpr std::string_view suffix = ".mng";
  const std::string_view end = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    // The cast is needed because tolower is undefined for negative char values other than EOF.
    // "A.MNG" matches; "a.png" stops at i = 1.
    if (std::tolower(static_cast<unsigned char>(end[i])) != suffix[i]) {
      return false;
    }
  }
  return true;
}

HRESULT LoadImage(const ZELString& name, ZELPixelImage** image) {
  if (image == nullptr) {
    return E_POINTER;
  }
  *image = nullptr;
  std::string path;
  const HRESULT resolved = ZELResourceLocator::Resolve(name.CastToCharPtr(), path);
  // Returning before the cache is reached leaves its counters untouched and the caller's pointer
  // null.
  if (ZELFailed(resolved)) {
    return resolved;
  }
  return ZELVidTextureCache::Instance().LoadImage(path, image);
}

HRESULT LoadAnimation(const ZELString& name, ZELPixelAnimation** animation) {
  if (animation == nullptr) {
    return E_POINTER;
  }
  *animation = nullptr;
  std::string path;
  const HRESULT resolved = ZELResourceLocator::Resolve(name.CastToCharPtr(), path);
  if (ZELFailed(resolved)) {
    return resolved;
  }
  return ZELVidTextureCache::Instance().LoadAnimation(path, animation);
}

CacheStatistics GetCacheStatistics() { return ZELVidTextureCache::Instance().GetStatistics(); }

void ClearCache() { ZELVidTextureCache::Instance().Clear(); }

void SetCacheByteLimit(std::size_t bytes) { ZELVidTextureCache::Instance().SetByteLimit(bytes); }

std::size_t GetCacheByteLimit() { return ZELVidTextureCache::Instance().GetByteLimit(); }

} // namespace ZELVidTextureFile

#pragma once
// One loaded texture file shared by every control that names it, private to
// the Vid framework. It is no object-model object: it holds ONE reference on
// the image or the animation it was made with and releases it when the last
// std::shared_ptr to it goes, so that a texture lives exactly as long as some
// control uses it and then leaves the live object count.
//
// The texture cache hands these out (LoadSharedImage, LoadSharedAnimation)
// and keeps only a std::weak_ptr to each, by file; while one is held, loading
// the same unchanged file again gives the same holder, hence the very same
// image object: no decode, no copy. The holder knows nothing of the cache:
// the cache gives it the function that takes its entry out as it goes.
//
// What it holds is shared read-only: nobody may change the pixels of its
// image or of its animation's frames (controls only draw them, and lend them
// out borrowed for inspection).

#include "System/ZELRefPtr.h"
#include "System/ZELString.h"
#include "System/ZELTypes.h"

#include <memory>
#include <string>

class ZELPixelAnimation;
class ZELPixelImage;
class ZELVidSharedTexture;

using ZELVidSharedTexturePtr = std::shared_ptr<const ZELVidSharedTexture>;

class ZELVidSharedTexture : public std::enable_shared_from_this<ZELVidSharedTexture> {
public:
  // Called as a holder with a key goes, to take the cache entry out.
  using ForgetFunction = void (*)(const ZELVidSharedTexture& texture) noexcept;

  // Takes over the caller's reference on `image` or on `animation` (one of
  // them non-null). `name` is the plain resource name it was loaded by; `key`
  // names the cache entry that points here, empty for a holder the cache
  // does not know; `forget` is called for a non-empty key.
  ZELVidSharedTexture(ZELPixelImage* image, ZELPixelAnimation* animation, ZELString name,
                      std::string key, ForgetFunction forget) noexcept;
  ZELVidSharedTexture(const ZELVidSharedTexture&) = delete;
  ZELVidSharedTexture& operator=(const ZELVidSharedTexture&) = delete;
  // Tells the cache to forget this holder, then releases the reference.
  ~ZELVidSharedTexture();

  // Borrowed; null for the kind not held.
  [[nodiscard]] ZELPixelImage* GetImage() const { return Image.Get(); }
  [[nodiscard]] ZELPixelAnimation* GetAnimation() const { return Animation.Get(); }
  // The resource name, kept here once for every control that shows it.
  [[nodiscard]] const ZELString& GetName() const { return Name; }
  [[nodiscard]] const std::string& GetKey() const { return Key; }

private:
  ZELRefPtr<ZELPixelImage> Image;         // or null
  ZELRefPtr<ZELPixelAnimation> Animation; // or null
  ZELString Name;
  std::string Key;
  ForgetFunction Forget;
};

#pragma once
// One loaded texture file shared by every control that names it, private to
// the Vid framework. It is no object-model object: it holds ONE reference on
// the image or the animation it was made with and releases it when the last
// std::shared_ptr to it goes, so that a texture lives exactly as long as some
// control uses it and then leaves the live object count.
//
// ZELVidTextureCache hands these out and keeps only a std::weak_ptr to each,
// by file; while one is held, loading the same unchanged file again gives the
// same holder, hence the very same image object: no decode, no copy.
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
  // Takes over the caller's reference on `image` or on `animation` (one of
  // them non-null). `name` is the plain resource name it was loaded by; `key`
  // names the cache entry that points here, empty for a holder the cache
  // does not know.
  ZELVidSharedTexture(ZELPixelImage* image, ZELPixelAnimation* animation, ZELString name,
                      std::string key) noexcept;
  ZELVidSharedTexture(const ZELVidSharedTexture&) = delete;
  ZELVidSharedTexture& operator=(const ZELVidSharedTexture&) = delete;
  // Tells the cache to forget this holder, then releases the reference.
  ~ZELVidSharedTexture();

  // The holder of the PNG image (or MNG animation) that the plain resource
  // name stands for, as ZELVidTextureFile::LoadImage (LoadAnimation) would
  // read it: S_OK and a holder, or null and their negative status
  // (E_OUTOFMEMORY also when the holder cannot be had).
  [[nodiscard]] static HRESULT LoadImage(const ZELString& name, ZELVidSharedTexturePtr& texture);
  [[nodiscard]] static HRESULT LoadAnimation(const ZELString& name,
                                             ZELVidSharedTexturePtr& texture);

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
};

#pragma once
// The rendering image cache as its users see it: images stored under a key
// and a text (e.g. a thumbnail key and ".animation"). An administrator is made
// for one or a few calls and released; the images live in a ZELRbaImageStore,
// by default the process store. Making an administrator changes nothing in
// its store: the process store's folder follows the "ThumbnailCacheFolder"
// setting of ZELRbaSettingManager, applied when the store is made and when
// the setting changes.
//
//   auto cache = ZELRefPtr<ZELRbaCacheAdministrator>::Adopt(new ZELRbaCacheAdministrator());
//   if (!cache) { return; } // no memory
//   auto image = ZELRefPtr<ZELPixelImage>::Adopt(cache->ReadImageFromCache(key, ".animation"));
//   if (!image) { image = Render(); cache->WriteImageToCache(image.Get(), key, ".animation"); }
//
// A key that is a hash of a longer description can collide; the overloads
// with a ZELRbaCacheRecord make sure that a hit answers that description.

#include "System/ZELBaseUnknown.h"
#include "System/ZELUnicodeString.h"

class ZELPixelImage;
class ZELRbaCacheRecord;
class ZELRbaImageStore;

class ZEL_PLATFORM_EXPORT ZELRbaCacheAdministrator : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELRbaCacheAdministrator)

public:
  // Uses the process store.
  ZELRbaCacheAdministrator();
  // Uses `store`, which must outlive the administrator.
  explicit ZELRbaCacheAdministrator(ZELRbaImageStore& store);
  ZELRbaCacheAdministrator(const ZELRbaCacheAdministrator&) = delete;
  ZELRbaCacheAdministrator& operator=(const ZELRbaCacheAdministrator&) = delete;
  ~ZELRbaCacheAdministrator() override;

  // The image stored under (key, text) with a reference for the caller, or
  // null when there is none.
  [[nodiscard]] ZELPixelImage* ReadImageFromCache(const ZELUnicodeString& key,
                                                  const ZELUnicodeString& text);
  // Stores `image` under (key, text) with a reference of the cache's own; the
  // caller keeps and releases its own. A null image is accepted: it is
  // counted and changes nothing (an existing entry stays). S_OK.
  HRESULT WriteImageToCache(ZELPixelImage* image, const ZELUnicodeString& key,
                            const ZELUnicodeString& text);
  // As the two above, for an entry that records what its key was made from
  // and its picture's size: the read finds only what a write stored with the
  // same record, in memory or in a file, and so never an image of another
  // size (see ZELRbaCacheRecord).
  [[nodiscard]] ZELPixelImage* ReadImageFromCache(const ZELUnicodeString& key,
                                                  const ZELUnicodeString& text,
                                                  const ZELRbaCacheRecord& record);
  HRESULT WriteImageToCache(ZELPixelImage* image, const ZELUnicodeString& key,
                            const ZELUnicodeString& text, const ZELRbaCacheRecord& record);

  [[nodiscard]] ZELRbaImageStore& GetStore() const { return Store; }

private:
  ZELRbaImageStore& Store;
};

/*
 * Forwards each read and write to the image store bound at construction and holds no image itself,
 * so administrators on the same store share its entries. Reads pass the store's pointer through a
 * null check with a reason text; writes return the store's status unchanged.
 */
#include "Rba/ZELRbaCacheAdministrator.h"

#include "Rba/ZELRbaImageStore.h"
#include "System/ZELFailureReason.h"

ZEL_DEFINE_CLASS(ZELRbaCacheAdministrator, ZELBaseUnknown, "ZELRenderingServices")

ZELRbaCacheAdministrator::ZELRbaCacheAdministrator() : Store(ZELRbaImageStore::GetProcessStore()) {}

ZELRbaCacheAdministrator::ZELRbaCacheAdministrator(ZELRbaImageStore& store) : Store(store) {}

// Store is a reference, so the store and its images stay when an administrator goes.
ZELRbaCacheAdministrator::~ZELRbaCacheAdministrator() = default;

ZELPixelImage* ZELRbaCacheAdministrator::ReadImageFromCache(const ZELUnicodeString& key,
                                                            const ZELUnicodeString& text) {
  // One text serves for any null, whatever made the store return it.
  return ZELFailureReason::NoteIfNull(Store.Read(key, text), "no image in the cache under its key");
}

HRESULT ZELRbaCacheAdministrator::WriteImageToCache(ZELPixelImage* image,
                                                    const ZELUnicodeString& key,
                                                    const ZELUnicodeString& text) {
  // Null is passed on too; handling it is left to the store.
  return Store.Write(image, key, text);
}

ZELPixelImage* ZELRbaCacheAdministrator::ReadImageFromCache(const ZELUnicodeString& key,
                                                            const ZELUnicodeString& text,
                                                            const ZELRbaCacheRecord& record) {
  return ZELFailureReason::NoteIfNull(Store.Read(key, text, record),
                                      "no image in the cache under its key");
}

HRESULT ZELRbaCacheAdministrator::WriteImageToCache(ZELPixelImage* image,
                                                    const ZELUnicodeString& key,
                                                    const ZELUnicodeString& text,
                                                    const ZELRbaCacheRecord& record) {
  // The sizes are not compared here: ZELRbaCacheFolder writes no file when, say, a 64 x 64 record
  // comes with a 128 x 128 image.
  return Store.Write(image, key, text, record);
}

#include "Rba/ZELRbaCacheAdministrator.h"

#include "Rba/ZELRbaImageStore.h"

ZEL_DEFINE_CLASS(ZELRbaCacheAdministrator, ZELBaseUnknown, "ZELRenderingServices")

ZELRbaCacheAdministrator::ZELRbaCacheAdministrator() : Store(ZELRbaImageStore::GetProcessStore()) {}

ZELRbaCacheAdministrator::ZELRbaCacheAdministrator(ZELRbaImageStore& store) : Store(store) {}

ZELRbaCacheAdministrator::~ZELRbaCacheAdministrator() = default;

ZELPixelImage* ZELRbaCacheAdministrator::ReadImageFromCache(const ZELUnicodeString& key,
                                                            const ZELUnicodeString& text) {
  return Store.Read(key, text);
}

HRESULT ZELRbaCacheAdministrator::WriteImageToCache(ZELPixelImage* image,
                                                    const ZELUnicodeString& key,
                                                    const ZELUnicodeString& text) {
  return Store.Write(image, key, text);
}

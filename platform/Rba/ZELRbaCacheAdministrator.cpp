#include "Rba/ZELRbaCacheAdministrator.h"

#include "Rba/ZELRbaImageStore.h"
#include "Rba/ZELRbaSettingManager.h"

#include <cstdlib>

ZEL_DEFINE_CLASS(ZELRbaCacheAdministrator, ZELBaseUnknown, "ZELRenderingServices")

namespace {

// The process store follows the folder setting, read anew for every
// administrator. Without a settings manager there is no setting: only the
// environment can name a folder, otherwise the cache stays in memory.
ZELRbaImageStore& ConfiguredProcessStore() {
  ZELRbaImageStore& store = ZELRbaImageStore::GetProcessStore();
  ZELString folder;
  ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
  if (manager == nullptr || ZELFailed(manager->GetSettingValue(
                                ZELRbaSettingManager::ThumbnailCacheFolderSetting, folder))) {
    const char* named = std::getenv(ZELRbaImageStore::FolderEnvironmentVariable);
    folder = ZELString(named != nullptr ? named : "");
  }
  store.SetCacheFolder(std::string(folder.View()));
  return store;
}

} // namespace

ZELRbaCacheAdministrator::ZELRbaCacheAdministrator() : Store(ConfiguredProcessStore()) {}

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

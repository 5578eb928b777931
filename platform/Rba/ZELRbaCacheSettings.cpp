/*
 * Answers each notice by reading the current value from the manager and handing it to the store,
 * so a notice needs to carry only a name.
 */
#include "Rba/ZELRbaCacheSettings.h"

#include "Rba/ZELRbaImageStore.h"
#include "Rba/ZELRbaSettingManager.h"

ZELRbaCacheSettings::ZELRbaCacheSettings(ZELRbaImageStore& store) : Store(store) {
  ApplyFolder();
  ApplyBytes();
  ZELRbaSettingManager::GetManager()->AddObserver(this);
}

ZELRbaCacheSettings::~ZELRbaCacheSettings() {
  ZELRbaSettingManager::GetManager()->RemoveObserver(this);
}

void ZELRbaCacheSettings::SettingChanged(std::string_view name) {
  // An empty name matches both tests, so both values are applied again; the name of an unrelated
  // setting matches neither.
  if (name.empty() || name == ZELRbaSettingManager::ThumbnailCacheFolder.Name) {
    ApplyFolder();
  }
  if (name.empty() || name == ZELRbaSettingManager::ThumbnailCacheBytes.Name) {
    ApplyBytes();
  }
}

void ZELRbaCacheSettings::ApplyFolder() {
  Store.SetCacheFolder(
      ZELRbaSettingManager::GetManager()->Get(ZELRbaSettingManager::ThumbnailCacheFolder));
}

void ZELRbaCacheSettings::ApplyBytes() {
  Store.SetCacheBytes(
      ZELRbaSettingManager::GetManager()->Get(ZELRbaSettingManager::ThumbnailCacheBytes));
}

/*
 * Reads two settings as text and pushes them into the image store, first from the constructor and
 * later from SettingChanged. Both paths go through ApplyFolder and ApplyBytes, which fetch the
 * current value afresh, so a notification needs to carry only a name.
 */
#include "Rba/ZELRbaCacheSettings.h"

#include "Rba/ZELRbaImageStore.h"
#include "Rba/ZELRbaSettingManager.h"

#include <charconv>
#include <string>

namespace {

std::string ValueOf(const char* name) {
  ZELString value;
  (void)ZELRbaSettingManager::GetManager()->GetSettingValue(ZELString(name), value);
  return std::string(value.View());
}

} // namespace

ZELRbaCacheSettings::ZELRbaCacheSettings(ZELRbaImageStore& store) : Store(store) {
  ApplyFolder();
  ApplyBytes();
  ZELRbaSettingManager::GetManager()->AddObserver(this);
}

ZELRbaCacheSettings::~ZELRbaCacheSettings() {
  ZELRbaSettingManager::GetManager()->RemoveObserver(this);
}

void ZELRbaCacheSettings::SettingChanged(std::string_view name) {
  // An empty name passes both tests, so both settings are applied again.
  if (name.empty() || name == ZELRbaSettingManager::ThumbnailCacheFolderSetting) {
    ApplyFolder();
  }
  if (name.empty() || name == ZELRbaSettingManager::ThumbnailCacheBytesSetting) {
    ApplyBytes();
  }
}

std::uint64_t ZELRbaCacheSettings::ParseByteCount(std::string_view value) {
  std::uint64_t bytes = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, bytes);
  // The whole text must be consumed: "512MB" parses as 512 but stops at the M, so the default is
  // returned, while "0" passes through as 0.
  if (value.empty() || error != std::errc() || stop != end || value.front() == '+') {
    return ZELRbaImageStore::DefaultCacheBytes;
  }
  return bytes;
}

void ZELRbaCacheSettings::ApplyFolder() {
  Store.SetCacheFolder(ValueOf(ZELRbaSettingManager::ThumbnailCacheFolderSetting));
}

void ZELRbaCacheSettings::ApplyBytes() {
  Store.SetCacheBytes(ParseByteCount(ValueOf(ZELRbaSettingManager::ThumbnailCacheBytesSetting)));
}

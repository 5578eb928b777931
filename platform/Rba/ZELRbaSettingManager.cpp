/*
 * Stores just the values set explicitly and works out built-in defaults when asked. A read tries
 * Values first and then GetBuiltInDefault, so a reset only has to erase the entry. Sets and resets
 * change Values before they call Notify, so an observer that reads the setting back gets the new
 * value.
 */
#include "Rba/ZELRbaSettingManager.h"

#include "Rba/ZELRbaCacheFolder.h"
#include "Rba/ZELRbaSettingObserver.h"

#include <algorithm>

#include <string_view>

ZEL_DEFINE_CLASS(ZELRbaSettingManager, ZELBaseUnknown, "ZELRenderingServices")

// Made at load, so that it is never counted as made by whoever asks first.
ZELRbaSettingManager ZELRbaSettingManager::ProcessManager;

namespace {

// The built-in default of `name`, or false when it is not a built-in setting.
bool GetBuiltInDefault(std::string_view name, std::string& value) {
  if (name == ZELRbaSettingManager::DomeImageSetting) {
    value = ZELRbaSettingManager::DefaultDomeImage;
    return true;
  }
  if (name == ZELRbaSettingManager::ThumbnailCacheFolderSetting) {
    value = ZELRbaCacheFolder::GetDefaultPath();
    return true;
  }
  if (name == ZELRbaSettingManager::ThumbnailCacheBytesSetting) {
    value = ZELRbaSettingManager::DefaultThumbnailCacheBytes;
    return true;
  }
  return false;
}

} // namespace

ZELRbaSettingManager::ZELRbaSettingManager() = default;

ZELRbaSettingManager::~ZELRbaSettingManager() = default;

ZELRbaSettingManager* ZELRbaSettingManager::GetManager() { return &ProcessManager; }

HRESULT ZELRbaSettingManager::GetSettingValue(const ZELString& name, ZELString& value) {
  // A stored value wins even when it is empty: an empty "ThumbnailCacheFolder" is returned as
  // such, not replaced by the default.
  if (const auto found = Values.find(name.View()); found != Values.end()) {
    value = ZELString(found->second.c_str(), found->second.size());
    return S_OK;
  }
  std::string builtIn;
  if (!GetBuiltInDefault(name.View(), builtIn)) {
    return E_INVALIDARG;
  }
  value = ZELString(builtIn.c_str(), builtIn.size());
  return S_OK;
}

HRESULT ZELRbaSettingManager::SetSettingValue(const ZELString& name, const ZELString& value) {
  if (name.IsEmpty()) {
    return E_INVALIDARG;
  }
  Values.insert_or_assign(std::string(name.View()), std::string(value.View()));
  Notify(name.View());
  return S_OK;
}

HRESULT ZELRbaSettingManager::ResetSettingValue(const ZELString& name) {
  std::string builtIn;
  // Only the answer matters here; the default's text goes unused. A built-in name with nothing
  // stored still succeeds and notifies.
  const bool isBuiltIn = GetBuiltInDefault(name.View(), builtIn);
  const auto found = Values.find(name.View());
  if (found == Values.end() && !isBuiltIn) {
    return E_INVALIDARG;
  }
  if (found != Values.end()) {
    Values.erase(found);
  }
  Notify(name.View()); // the default may name another folder by now
  return S_OK;
}

void ZELRbaSettingManager::ResetAllSettings() {
  Values.clear();
  // The empty name cannot be mistaken for a setting, since SetSettingValue refuses it.
  Notify({});
}

void ZELRbaSettingManager::AddObserver(ZELRbaSettingObserver* observer) {
  // An observer added twice is kept once, so it is told once per change.
  if (observer != nullptr && std::find(Observers.begin(), Observers.end(), observer) == Observers.end()) {
    Observers.push_back(observer);
  }
}

void ZELRbaSettingManager::RemoveObserver(ZELRbaSettingObserver* observer) {
  std::erase(Observers, observer);
}

void ZELRbaSettingManager::Notify(std::string_view name) {
  // A copy: an observer may remove itself while it is told.
  const std::vector<ZELRbaSettingObserver*> observers = Observers;
  // The round follows the list as it stood at the start: an observer added meanwhile waits for the
  // next change, and one removed meanwhile is still told, so it must outlive the round.
  for (ZELRbaSettingObserver* observer : observers) {
    observer->SettingChanged(name);
  }
}

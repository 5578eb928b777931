#include "Rba/ZELRbaSettingManager.h"

#include "Rba/ZELRbaImageStore.h"

#include <cstring>

ZEL_DEFINE_CLASS(ZELRbaSettingManager, ZELBaseUnknown, "ZELRenderingServices")

namespace {

// The default manager lives as long as the library and keeps a reference of
// its own, so installing and removing it never deletes it; the slot holds
// one reference on whichever manager is installed.
struct ManagerSlot {
  ZELRbaSettingManager Default;
  ZELRbaSettingManager* Installed = nullptr;

  ManagerSlot() : Installed(&Default) { Default.AddRef(); }
  ManagerSlot(const ManagerSlot&) = delete;
  ManagerSlot& operator=(const ManagerSlot&) = delete;
  ~ManagerSlot() {
    if (Installed != nullptr) {
      Installed->Release();
    }
  }
};

ManagerSlot managerSlot;

// The built-in default of `name`, or false when it is not a built-in setting.
bool GetBuiltInDefault(std::string_view name, std::string& value) {
  if (name == ZELRbaSettingManager::DomeImageSetting) {
    value = ZELRbaSettingManager::DefaultDomeImage;
    return true;
  }
  if (name == ZELRbaSettingManager::ThumbnailCacheFolderSetting) {
    value = ZELRbaImageStore::GetDefaultCacheFolder();
    return true;
  }
  return false;
}

} // namespace

ZELRbaSettingManager::ZELRbaSettingManager() = default;

ZELRbaSettingManager::~ZELRbaSettingManager() = default;

ZELRbaSettingManager* ZELRbaSettingManager::GetManager() { return managerSlot.Installed; }

void ZELRbaSettingManager::SetManager(ZELRbaSettingManager* manager) {
  if (manager != nullptr) {
    manager->AddRef(); // first, in case it is the one installed
  }
  ZELRbaSettingManager* previous = managerSlot.Installed;
  managerSlot.Installed = manager;
  if (previous != nullptr) {
    previous->Release();
  }
}

void ZELRbaSettingManager::InstallDefault() { SetManager(&managerSlot.Default); }

ZELRbaSettingManager* ZELRbaSettingManager::GetDefaultManager() { return &managerSlot.Default; }

HRESULT ZELRbaSettingManager::GetSettingValue(const ZELString& name, ZELString& value) {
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
  return S_OK;
}

HRESULT ZELRbaSettingManager::ResetSettingValue(const ZELString& name) {
  std::string builtIn;
  const bool isBuiltIn = GetBuiltInDefault(name.View(), builtIn);
  const auto found = Values.find(name.View());
  if (found == Values.end()) {
    return isBuiltIn ? S_OK : E_INVALIDARG;
  }
  Values.erase(found);
  return S_OK;
}

void ZELRbaSettingManager::ResetAllSettings() { Values.clear(); }

#pragma once
// Carries the cache settings of ZELRbaSettingManager to an image store:
// ThumbnailCacheFolder to SetCacheFolder and ThumbnailCacheBytes (a count)
// to SetCacheBytes, once when made and whenever either may have changed. It
// observes the manager from construction to destruction and borrows the
// store, which must outlive it. The process store is joined to the settings
// by one of these; neither the store nor the manager knows the other.

#include "System/ZELPlatformExport.h"
#include "Rba/ZELRbaSettingObserver.h"

#include <string_view>

class ZELRbaImageStore;

class ZEL_PLATFORM_EXPORT ZELRbaCacheSettings : public ZELRbaSettingObserver {
public:
  explicit ZELRbaCacheSettings(ZELRbaImageStore& store);
  ~ZELRbaCacheSettings() override;

  void SettingChanged(std::string_view name) override;

private:
  void ApplyFolder();
  void ApplyBytes();

  ZELRbaImageStore& Store;
};

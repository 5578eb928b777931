#pragma once
// Carries the cache settings of ZELRbaSettingManager to an image store:
// "ThumbnailCacheFolder" to SetCacheFolder and "ThumbnailCacheBytes" (a
// decimal byte count, 0: no bound; anything else reads as the default) to
// SetCacheBytes, once when made and whenever either may have changed. It
// observes the manager from construction to destruction and borrows the
// store, which must outlive it. The process store is joined to the settings
// by one of these; neither the store nor the manager knows the other.

#include "System/ZELPlatformExport.h"
#include "Rba/ZELRbaSettingObserver.h"

#include <cstdint>
#include <string_view>

class ZELRbaImageStore;

class ZEL_PLATFORM_EXPORT ZELRbaCacheSettings : public ZELRbaSettingObserver {
public:
  explicit ZELRbaCacheSettings(ZELRbaImageStore& store);
  ~ZELRbaCacheSettings() override;

  void SettingChanged(std::string_view name) override;

  // The byte count that `value` names, or the default for anything but
  // decimal digits of a 64-bit count.
  [[nodiscard]] static std::uint64_t ParseByteCount(std::string_view value);

private:
  void ApplyFolder();
  void ApplyBytes();

  ZELRbaImageStore& Store;
};

#pragma once
// The rendering settings: named 8-bit text values. Every setting that is not
// set explicitly reads as its built-in default; a name that is neither built
// in nor set is unknown.
//
// Built-in settings:
//   "DomeImage"            the dome image of the environment when none comes
//                          with it; default "ZELDefaultDome.hdr".
//   "ThumbnailCacheFolder" the folder of the persistent thumbnail cache; an
//                          empty value keeps thumbnails in memory only. The
//                          default follows ZELRbaImageStore::GetDefaultCacheFolder()
//                          (environment ZEL_THUMBNAIL_CACHE_DIR, then
//                          $XDG_CACHE_HOME/ZELCamAnimationThumbnail, then
//                          ~/.cache/ZELCamAnimationThumbnail), read at each query.
//   "ThumbnailCacheBytes"  the bound of the cache folder's files in bytes,
//                          decimal; "0" means no bound; default 1073741824
//                          (1 GiB).
// The process's image store follows both through an observer
// (ZELRbaCacheSettings): observers are told of every set and reset.
//
// The process has exactly one manager, made at load and kept until unload;
// GetManager lends it and is never null. A test or an embedding host puts
// every setting back with ResetAllSettings (ZELFrmProcessState::Reset does,
// among the rest of the process state). User-interface thread only.

#include "System/ZELBaseUnknown.h"
#include "System/ZELString.h"

#include <map>
#include <string>
#include <vector>

class ZELRbaSettingObserver;

class ZEL_PLATFORM_EXPORT ZELRbaSettingManager : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELRbaSettingManager)

public:
  static constexpr const char* DomeImageSetting = "DomeImage";
  static constexpr const char* DefaultDomeImage = "ZELDefaultDome.hdr";
  static constexpr const char* ThumbnailCacheFolderSetting = "ThumbnailCacheFolder";
  static constexpr const char* ThumbnailCacheBytesSetting = "ThumbnailCacheBytes";
  static constexpr const char* DefaultThumbnailCacheBytes = "1073741824";

  ZELRbaSettingManager(const ZELRbaSettingManager&) = delete;
  ZELRbaSettingManager& operator=(const ZELRbaSettingManager&) = delete;
  ~ZELRbaSettingManager() override;

  // The process's manager, borrowed (no reference for the caller).
  [[nodiscard]] static ZELRbaSettingManager* GetManager();

  // Leaves the setting's value in `value` and returns S_OK; for an unknown
  // name returns E_INVALIDARG and leaves `value` alone.
  virtual HRESULT GetSettingValue(const ZELString& name, ZELString& value);
  // Sets a value, built-in or new; E_INVALIDARG for an empty name.
  virtual HRESULT SetSettingValue(const ZELString& name, const ZELString& value);
  // Puts a built-in setting back to its default and forgets a setting that is
  // not built in. E_INVALIDARG when there is nothing to reset.
  virtual HRESULT ResetSettingValue(const ZELString& name);
  // Every setting back to its default.
  void ResetAllSettings();

  // Observers, borrowed, told of every change from now on; removing one
  // that was not added does nothing.
  void AddObserver(ZELRbaSettingObserver* observer);
  void RemoveObserver(ZELRbaSettingObserver* observer);

private:
  ZELRbaSettingManager(); // every setting at its default

  void Notify(std::string_view name);

  static ZELRbaSettingManager ProcessManager;
  std::map<std::string, std::string, std::less<>> Values; // set explicitly
  std::vector<ZELRbaSettingObserver*> Observers;
};

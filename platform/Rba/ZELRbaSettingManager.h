#pragma once
// The rendering settings: named values, each built-in one of the type its
// ZELRbaSetting gives (below), any other a text that a host sets. A setting
// that is not set explicitly reads as its built-in default; a name that is
// neither built in nor set is unknown. The text interface (GetSettingValue
// and the rest) reaches every setting, a count as decimal digits; Get and Set
// reach the built-in ones by their type. Observers are told of every set and
// reset; the process's image store follows the cache settings through one
// (ZELRbaCacheSettings).
//
// The process has exactly one manager, made at load and kept until unload;
// GetManager lends it and is never null. A test or an embedding host puts
// every setting back with ResetAllSettings (ZELFrmProcessState::Reset does,
// among the rest of the process state). User-interface thread only.

#include "Rba/ZELRbaSetting.h"
#include "System/ZELBaseUnknown.h"
#include "System/ZELString.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

class ZELRbaSettingObserver;

class ZEL_PLATFORM_EXPORT ZELRbaSettingManager : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELRbaSettingManager)

public:
  // The dome image of the environment when none comes with it; default
  // "ZELDefaultDome.hdr".
  static const ZELRbaSetting<std::string> DomeImage;
  // The folder of the persistent thumbnail cache, empty for memory only;
  // default ZELRbaCacheFolder::GetDefaultPath(), which follows the environment.
  static const ZELRbaSetting<std::string> ThumbnailCacheFolder;
  // The bound of the cache folder's files in bytes, 0 for none; default
  // ZELRbaImageStore::DefaultCacheBytes.
  static const ZELRbaSetting<std::uint64_t> ThumbnailCacheBytes;

  ZELRbaSettingManager(const ZELRbaSettingManager&) = delete;
  ZELRbaSettingManager& operator=(const ZELRbaSettingManager&) = delete;
  ~ZELRbaSettingManager() override;

  // The process's manager, borrowed (no reference for the caller).
  [[nodiscard]] static ZELRbaSettingManager* GetManager();

  // Leaves the setting's value in `value` and returns S_OK; for an unknown
  // name returns E_INVALIDARG and leaves `value` alone.
  virtual HRESULT GetSettingValue(const ZELString& name, ZELString& value);
  // Sets a value, built-in or new; E_INVALIDARG, and nothing set, for an
  // empty name or a count setting's value that is not the decimal digits of
  // a 64-bit count.
  virtual HRESULT SetSettingValue(const ZELString& name, const ZELString& value);
  // Puts a built-in setting back to its default and forgets a setting that is
  // not built in. E_INVALIDARG when there is nothing to reset.
  virtual HRESULT ResetSettingValue(const ZELString& name);
  // Every setting back to its default.
  void ResetAllSettings();

  // A built-in setting's value: the one set, else its default.
  [[nodiscard]] std::string Get(const ZELRbaSetting<std::string>& setting) const;
  [[nodiscard]] std::uint64_t Get(const ZELRbaSetting<std::uint64_t>& setting) const;
  // Sets a built-in setting, as SetSettingValue does.
  void Set(const ZELRbaSetting<std::string>& setting, std::string value);
  void Set(const ZELRbaSetting<std::uint64_t>& setting, std::uint64_t value);

  // Observers, borrowed, told of every change from now on; removing one
  // that was not added does nothing.
  void AddObserver(ZELRbaSettingObserver* observer);
  void RemoveObserver(ZELRbaSettingObserver* observer);

private:
  ZELRbaSettingManager(); // every setting at its default

  using Value = std::variant<std::string, std::uint64_t>;

  void Store(std::string_view name, Value value);
  void Notify(std::string_view name);

  static ZELRbaSettingManager ProcessManager;
  std::map<std::string, Value, std::less<>> Values; // set explicitly, each of its setting's type
  std::vector<ZELRbaSettingObserver*> Observers;
};

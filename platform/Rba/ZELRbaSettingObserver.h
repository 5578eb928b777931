#pragma once
// Told by ZELRbaSettingManager when a setting may have changed: set, reset,
// or every setting put back at once. The manager keeps observers borrowed;
// an observer removes itself before it goes.

#include <string_view>

class ZELRbaSettingObserver {
public:
  ZELRbaSettingObserver() = default;
  ZELRbaSettingObserver(const ZELRbaSettingObserver&) = delete;
  ZELRbaSettingObserver& operator=(const ZELRbaSettingObserver&) = delete;
  virtual ~ZELRbaSettingObserver() = default;

  // `name` is the setting's name; empty when every setting was reset.
  virtual void SettingChanged(std::string_view name) = 0;
};

#pragma once
// A built-in setting of ZELRbaSettingManager: its name, the type of its value
// and its default, in one place. `Value` is std::string (8-bit text) or
// std::uint64_t (a count, which the text interface reads and writes as
// decimal digits). The default is asked for at each query, so that one may
// follow the environment.
//
//   const std::uint64_t bound = manager->Get(ZELRbaSettingManager::ThumbnailCacheBytes);

template <typename Value> struct ZELRbaSetting {
  const char* Name;
  Value (*Default)();
};

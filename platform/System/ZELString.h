#pragma once
// The platform's 8-bit identifier string: names of settings, environments,
// commands. A value type; its length is counted in bytes.

#include "System/ZELBasicString.h"

class ZEL_PLATFORM_EXPORT ZELString : public ZELBasicString<ZELString> {
public:
  ZELString() = default;
  ZELString(const char* text) : ZELBasicString(text) {} // NOLINT: implicit, as text literals are
  ZELString(const char* text, std::size_t length) : ZELBasicString(text, length) {}

  using ZELBasicString::operator==;

  // Characters in the string: its bytes.
  [[nodiscard]] int GetLengthInChar() const { return static_cast<int>(Text.size()); }
};

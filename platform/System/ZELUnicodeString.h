#pragma once
// The platform's text string, held as UTF-8. Construction from 8-bit text
// takes that text as UTF-8; its length is counted in characters (code points).

#include "System/ZELBasicString.h"
#include "System/ZELString.h"

class ZEL_PLATFORM_EXPORT ZELUnicodeString : public ZELBasicString<ZELUnicodeString> {
public:
  ZELUnicodeString() = default;
  ZELUnicodeString(const char* text) : ZELBasicString(text) {} // NOLINT: implicit, as literals are
  ZELUnicodeString(const char* text, std::size_t length) : ZELBasicString(text, length) {}
  explicit ZELUnicodeString(const ZELString& text)
      : ZELBasicString(text.CastToCharPtr(), text.GetLengthInBytes()) {}

  using ZELBasicString::operator==;

  // Characters in the string: UTF-8 lead bytes, continuation bytes skipped.
  [[nodiscard]] int GetLengthInChar() const;
};

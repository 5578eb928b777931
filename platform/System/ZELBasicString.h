#pragma once
// What the platform's two string classes share: UTF-8 storage, appending,
// comparison with 8-bit text, number formatting and the persistent hash.
// ZELString and ZELUnicodeString derive from it; `Derived` is the string class,
// so chained operations keep their type.

#include "System/ZELNumberFormat.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

template <class Derived> class ZELBasicString {
public:
  ZELBasicString() = default;
  explicit ZELBasicString(const char* text) {
    if (text != nullptr) {
      Text.assign(text);
    }
  }
  ZELBasicString(const char* text, std::size_t length) : Text(text, length) {}

  Derived& Append(const Derived& other) {
    Text.append(other.Text);
    return Self();
  }
  Derived& Append(const char* text) {
    if (text != nullptr) {
      Text.append(text);
    }
    return Self();
  }
  Derived& operator+=(const Derived& other) { return Append(other); }
  Derived& operator+=(const char* text) { return Append(text); }

  [[nodiscard]] bool operator==(const char* text) const {
    return text != nullptr ? Text == text : Text.empty();
  }
  [[nodiscard]] bool operator==(const Derived& other) const { return Text == other.Text; }

  // The text as NUL-terminated UTF-8; valid until the string changes.
  [[nodiscard]] const char* CastToCharPtr() const { return Text.c_str(); }
  [[nodiscard]] std::size_t GetLengthInBytes() const { return Text.size(); }
  [[nodiscard]] bool IsEmpty() const { return Text.empty(); }
  [[nodiscard]] std::string_view View() const { return Text; }

  // Replace the text with `value` formatted as printf would: "%g" for a
  // double, "%u" for an unsigned, "%d" for an int. Other formats give -1.
  int BuildFromNum(double value, const char* format) {
    return ZELFormatNumber(Text, value, format);
  }
  int BuildFromNum(unsigned int value, const char* format) {
    return ZELFormatNumber(Text, value, format);
  }
  int BuildFromNum(int value, const char* format) { return ZELFormatNumber(Text, value, format); }

  // 32-bit FNV-1a of the UTF-8 bytes; stable across runs and builds.
  [[nodiscard]] unsigned int ComputeHashKey() const {
    return ZELHashBytes(Text.data(), Text.size());
  }

  void Reserve(std::size_t bytes) { Text.reserve(bytes); }
  void Clear() { Text.clear(); }

protected:
  std::string Text;

private:
  Derived& Self() { return static_cast<Derived&>(*this); }
};

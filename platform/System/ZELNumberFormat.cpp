#include "System/ZELNumberFormat.h"

#include <charconv>
#include <cstring>

namespace {

bool IsFormat(const char* format, const char* expected) {
  return format != nullptr && std::strcmp(format, expected) == 0;
}

// Writes [first, result.ptr) into text; to_chars cannot fail with the buffer
// sizes used here, but a failure leaves text untouched and reports it.
int Assign(std::string& text, const char* first, std::to_chars_result result) {
  if (result.ec != std::errc{}) {
    return -1;
  }
  text.assign(first, static_cast<std::size_t>(result.ptr - first));
  return 0;
}

} // namespace

int ZELFormatNumber(std::string& text, double value, const char* format) {
  if (!IsFormat(format, "%g")) {
    return -1;
  }
  // The general format with precision 6 is specified to give exactly what
  // printf's "%g" gives: 6 significant digits, trailing zeros dropped,
  // exponent form below 1e-4 and from 1e6 on. "-1.79769e+308" is the longest.
  char buffer[32];
  return Assign(
      text, buffer,
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6));
}

int ZELFormatNumber(std::string& text, unsigned int value, const char* format) {
  if (!IsFormat(format, "%u")) {
    return -1;
  }
  char buffer[16];
  return Assign(text, buffer, std::to_chars(buffer, buffer + sizeof buffer, value));
}

int ZELFormatNumber(std::string& text, int value, const char* format) {
  if (!IsFormat(format, "%d")) {
    return -1;
  }
  char buffer[16];
  return Assign(text, buffer, std::to_chars(buffer, buffer + sizeof buffer, value));
}

unsigned int ZELHashBytes(const char* bytes, std::size_t length) {
  std::uint32_t hash = 2166136261U; // FNV offset basis
  for (std::size_t i = 0; i < length; ++i) {
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= 16777619U; // FNV prime
  }
  return hash;
}

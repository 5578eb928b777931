#pragma once
// printf-compatible formatting of one number, without printf. Only the
// conversions the platform strings support are accepted: "%g" for doubles,
// "%u" for unsigned integers, "%d" for signed integers. Any other format is
// refused with a negative status and is never interpreted.

#include "System/ZELPlatformExport.h"

#include <string>

// Each replaces `text` with the formatted value and returns 0, or leaves it
// unchanged and returns -1 for a format it does not support.
ZEL_PLATFORM_EXPORT int ZELFormatNumber(std::string& text, double value, const char* format);
ZEL_PLATFORM_EXPORT int ZELFormatNumber(std::string& text, unsigned int value, const char* format);
ZEL_PLATFORM_EXPORT int ZELFormatNumber(std::string& text, int value, const char* format);

// 32-bit FNV-1a of the bytes. Persistent cache keys are made from it, so it
// must never change.
ZEL_PLATFORM_EXPORT unsigned int ZELHashBytes(const char* bytes, std::size_t length);

#pragma once
// Globally unique identifiers of classes and interfaces.
//
// Identifiers of the platform's own classes are derived from the class name,
// so they are stable from one run, build and machine to the next.

#include "System/ZELPlatformExport.h"

#include <cstdint>

struct ZEL_PLATFORM_EXPORT GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {};

  friend bool operator==(const GUID& a, const GUID& b) = default;

  // A name-based identifier: the same name always gives the same GUID.
  [[nodiscard]] static GUID FromName(const char* name);
};

using IID = GUID;
using CLSID = GUID;

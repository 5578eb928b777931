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
  // Computed at compile time for a constant name, so that the interface
  // identifiers are set before any code runs, also in a static build where
  // a program's own globals may be made before the platform's.
  [[nodiscard]] static constexpr GUID FromName(const char* name);

private:
  // 64-bit FNV-1a; two differently seeded passes give the 128 bits.
  [[nodiscard]] static constexpr std::uint64_t Fnv1a64(const char* text, std::uint64_t seed) {
    std::uint64_t hash = seed;
    for (const char* p = text; *p != '\0'; ++p) {
      hash ^= static_cast<unsigned char>(*p);
      hash *= 0x100000001b3ULL;
    }
    return hash;
  }
};

constexpr GUID GUID::FromName(const char* name) {
  const char* text = name != nullptr ? name : "";
  const std::uint64_t high = Fnv1a64(text, 0xcbf29ce484222325ULL);
  const std::uint64_t low = Fnv1a64(text, 0x84222325cbf29ce4ULL);
  GUID guid;
  guid.Data1 = static_cast<std::uint32_t>(high >> 32);
  guid.Data2 = static_cast<std::uint16_t>(high >> 16);
  guid.Data3 = static_cast<std::uint16_t>((high & 0x0fffU) | 0x5000U); // version 5: name-based
  for (int i = 0; i < 8; ++i) {
    guid.Data4[i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
  }
  guid.Data4[0] = static_cast<std::uint8_t>((guid.Data4[0] & 0x3fU) | 0x80U); // RFC 4122 variant
  return guid;
}

using IID = GUID;
using CLSID = GUID;

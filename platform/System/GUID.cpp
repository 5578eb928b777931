/*
 * Turns a name into a 128-bit identifier by hashing it with two seeds and cutting the hashes into
 * the GUID's fields.
 */
#include "System/GUID.h"

#include <cstring>

namespace {

// 64-bit FNV-1a; two differently seeded passes give the 128 bits.
std::uint64_t Fnv1a64(const char* text, std::uint64_t seed) {
  std::uint64_t hash = seed;
  for (const char* p = text; *p != '\0'; ++p) {
    hash ^= static_cast<unsigned char>(*p);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

} // namespace

GUID GUID::FromName(const char* name) {
  // A null name gives the same GUID as an empty one.
  const char* text = name != nullptr ? name : "";
  const std::uint64_t high = Fnv1a64(text, 0xcbf29ce484222325ULL);
  const std::uint64_t low = Fnv1a64(text, 0x84222325cbf29ce4ULL);
  GUID guid;
  guid.Data1 = static_cast<std::uint32_t>(high >> 32);
  guid.Data2 = static_cast<std::uint16_t>(high >> 16);
  guid.Data3 = static_cast<std::uint16_t>((high & 0x0fffU) | 0x5000U); // version 5: name-based
  for (int i = 0; i < 8; ++i) {
    // Most significant byte first: i = 0 shifts by 56, i = 7 by 0.
    guid.Data4[i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
  }
  guid.Data4[0] = static_cast<std::uint8_t>((guid.Data4[0] & 0x3fU) | 0x80U); // RFC 4122 variant
  return guid;
}

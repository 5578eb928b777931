#pragma once
// SHA-256 (FIPS 180-4) of a text, for the cache files' record of what their
// key was made from: a 32-bit key names a file, the digest tells whether
// the file answers the question asked. Not a security boundary (the folder
// is the user's own); a digest two descriptors do not share by chance.
//
//   const ZELRbaSha256::Digest digest = ZELRbaSha256::Of(descriptor);

#include "System/ZELPlatformExport.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

class ZEL_PLATFORM_EXPORT ZELRbaSha256 {
public:
  static constexpr std::size_t DigestBytes = 32;
  using Digest = std::array<std::uint8_t, DigestBytes>;

  ZELRbaSha256() = delete;

  [[nodiscard]] static Digest Of(std::string_view bytes);
};

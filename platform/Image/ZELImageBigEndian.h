#pragma once
// The one reader and writer of the big-endian 32-bit integers of PNG and MNG
// streams (lengths, CRCs, sizes, the zlib checksum) for the whole Image
// framework and the cache files read by others; not exported.

#include <cstdint>
#include <vector>

struct ZELImageBigEndian {
  [[nodiscard]] static std::uint32_t Read32(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 24U) | (std::uint32_t{bytes[1]} << 16U) |
           (std::uint32_t{bytes[2]} << 8U) | std::uint32_t{bytes[3]};
  }
  static void Put32(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24U);
    out[1] = static_cast<std::uint8_t>(value >> 16U);
    out[2] = static_cast<std::uint8_t>(value >> 8U);
    out[3] = static_cast<std::uint8_t>(value);
  }
  static void Append32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    std::uint8_t out[4];
    Put32(out, value);
    bytes.insert(bytes.end(), out, out + 4);
  }
};

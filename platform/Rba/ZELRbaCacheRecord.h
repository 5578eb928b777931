#pragma once
// What a thumbnail cache file answers: the SHA-256 of the key descriptor
// that its key was hashed from, and the size of its picture. A 32-bit key
// names the file; the record tells whether the file holds the picture of
// this very descriptor at this very size, so that a file made for another
// question (a colliding key, another viewer size) is a miss.
//
// In the file. The record is a private ancillary chunk, "reCD" (not safe to
// copy: it speaks of the pixels), of DataBytes bytes (the digest, then the
// width and the height, big-endian), placed last before IEND. The file stays
// a standard PNG that any viewer reads, and a reader finds the record at a
// fixed distance from the end, with the header at the start, before it
// reads or decodes anything else.
//
//   const ZELRbaCacheRecord record(descriptor.View(), width, height);
//   if (!record.AddTo(png)) ...                             // writing
//   if (ZELRbaCacheRecord::ReadFromTail(tail) != record) ... // reading: a miss

#include "Rba/ZELRbaSha256.h"
#include "System/ZELPlatformExport.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class ZEL_PLATFORM_EXPORT ZELRbaCacheRecord {
public:
  static constexpr const char* ChunkType = "reCD";
  static constexpr std::size_t DataBytes = ZELRbaSha256::DigestBytes + 8;
  // A chunk's length, type and CRC around its data.
  static constexpr std::size_t ChunkBytes = 4 + 4 + DataBytes + 4;
  // What a reader takes from a file's end: the record chunk and IEND.
  static constexpr std::size_t TailBytes = ChunkBytes + 12;

  ZELRbaCacheRecord(std::string_view descriptor, std::uint32_t width, std::uint32_t height);

  [[nodiscard]] const ZELRbaSha256::Digest& GetDigest() const { return Digest; }
  [[nodiscard]] std::uint32_t GetWidth() const { return Width; }
  [[nodiscard]] std::uint32_t GetHeight() const { return Height; }
  [[nodiscard]] bool operator==(const ZELRbaCacheRecord& other) const = default;

  // The chunk's data: the digest, the width, the height.
  [[nodiscard]] std::array<std::uint8_t, DataBytes> Encode() const;
  // Puts the record chunk before the IEND that ends `png`; false, and `png`
  // unchanged, when it does not end with IEND.
  [[nodiscard]] bool AddTo(std::vector<std::uint8_t>& png) const;
  // The record of a file from its last TailBytes bytes: none unless they are
  // a record chunk whose CRC matches, then IEND.
  [[nodiscard]] static std::optional<ZELRbaCacheRecord>
  ReadFromTail(std::span<const std::uint8_t, TailBytes> tail);

private:
  ZELRbaCacheRecord(const ZELRbaSha256::Digest& digest, std::uint32_t width, std::uint32_t height)
      : Digest(digest), Width(width), Height(height) {}

  ZELRbaSha256::Digest Digest;
  std::uint32_t Width;
  std::uint32_t Height;
};

#pragma once
// What a thumbnail cache entry answers: the key descriptor that its key was
// hashed from, and the size of its picture. A 32-bit key names the entry;
// the record tells whether the entry holds the picture of this very
// descriptor at this very size, so that one made for another question (a
// colliding key, another viewer size) is a miss. Memory entries compare the
// descriptor itself; files hold its SHA-256, computed only when a file is
// written or read, so that a memory hit costs no digest.
//
// In the file. The record is a private ancillary chunk, "reCD" (not safe to
// copy: it speaks of the pixels), of DataBytes bytes (the digest, then the
// width and the height, big-endian), placed last before IEND. The file stays
// a standard PNG that any viewer reads, and a reader finds the record at a
// fixed distance from the end, with the header at the start, before it
// reads or decodes anything else.
//
//   const ZELRbaCacheRecord record(descriptor.View(), width, height);
//   if (!record.AddTo(png)) ...          // writing
//   if (!record.MatchesTail(tail)) ...   // reading: a miss

#include "Rba/ZELRbaSha256.h"
#include "System/ZELPlatformExport.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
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

  ZELRbaCacheRecord(std::string_view descriptor, std::uint32_t width, std::uint32_t height)
      : Descriptor(descriptor), Width(width), Height(height) {}

  [[nodiscard]] const std::string& GetDescriptor() const { return Descriptor; }
  [[nodiscard]] std::uint32_t GetWidth() const { return Width; }
  [[nodiscard]] std::uint32_t GetHeight() const { return Height; }
  [[nodiscard]] bool operator==(const ZELRbaCacheRecord& other) const = default;

  // The chunk's data: the descriptor's digest, the width, the height.
  [[nodiscard]] std::array<std::uint8_t, DataBytes> Encode() const;
  // Puts the record chunk before the IEND that ends `png`; false, and `png`
  // unchanged, when it does not end with IEND.
  [[nodiscard]] bool AddTo(std::vector<std::uint8_t>& png) const;
  // True when a file's last TailBytes bytes are this record's chunk, its CRC
  // matching, then IEND.
  [[nodiscard]] bool MatchesTail(std::span<const std::uint8_t, TailBytes> tail) const;
  // True when they are the chunk of some record.
  [[nodiscard]] static bool IsRecordTail(std::span<const std::uint8_t, TailBytes> tail);

private:
  std::string Descriptor;
  std::uint32_t Width;
  std::uint32_t Height;
};

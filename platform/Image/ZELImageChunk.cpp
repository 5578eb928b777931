/*
 * Checks the bounds and CRC of single chunks in a byte buffer, and appends new ones. ReadUnchecked
 * proves that a chunk lies inside the input before filling the result; Read then adds the CRC
 * test. A filled chunk points into the caller's buffer, which must outlive it and not move.
 */
#include "Image/ZELImageChunk.h"

#include "Image/ZELImageBigEndian.h"

#include <zlib.h>

namespace {

constexpr std::size_t ChunkOverhead = 12; // length, type, CRC

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t length) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt; chunks are far below that limit, but stay exact.
  while (length > 0) {
    // Each piece fits a 32-bit uInt, so the cast loses nothing: 0x40000005 bytes go as 0x40000000,
    // then 5.
    const std::size_t piece = length < 0x40000000U ? length : 0x40000000U;
    crc = crc32(crc, bytes, static_cast<uInt>(piece));
    bytes += piece;
    length -= piece;
  }
  return static_cast<std::uint32_t>(crc);
}

bool IsChunkLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

bool ZELImageChunk::Read(const std::uint8_t* bytes, std::size_t length, std::size_t offset,
                         ZELImageChunk& chunk) {
  return ReadUnchecked(bytes, length, offset, chunk) && chunk.HasMatchingCrc();
}

bool ZELImageChunk::ReadUnchecked(const std::uint8_t* bytes, std::size_t length,
                                  std::size_t offset, ZELImageChunk& chunk) {
  // The offset is tested first, since length - offset would wrap if it were larger.
  if (offset > length || length - offset < ChunkOverhead) {
    return false;
  }
  const std::uint32_t dataLength = ZELImageBigEndian::Read32(bytes + offset);
  // With 20 bytes left, at most 8 can be data.
  if (dataLength > MaxLength || dataLength > length - offset - ChunkOverhead) {
    return false;
  }
  const std::uint8_t* type = bytes + offset + 4;
  for (int i = 0; i < 4; ++i) {
    if (!IsChunkLetter(type[i])) {
      return false;
    }
  }
  // Set only after all the checks, so a false return leaves `chunk` untouched; Read can still fail
  // on the CRC with it filled.
  chunk.Start = offset;
  chunk.End = offset + ChunkOverhead + dataLength;
  std::memcpy(chunk.Type, type, 4);
  chunk.Data = type + 4;
  chunk.Length = dataLength;
  return true;
}

bool ZELImageChunk::HasMatchingCrc() const {
  const std::uint8_t* type = Data - 4;
  return Crc32(type, std::size_t{Length} + 4) == ZELImageBigEndian::Read32(Data + Length);
}

void ZELImageChunk::Append(std::vector<std::uint8_t>& bytes, const char* type,
                           const std::uint8_t* data, std::size_t length) {
  ZELImageBigEndian::Append32(bytes, static_cast<std::uint32_t>(length));
  // Kept as an index because the inserts may reallocate the buffer.
  const std::size_t typeStart = bytes.size();
  bytes.insert(bytes.end(), type, type + 4);
  if (length > 0) {
    bytes.insert(bytes.end(), data, data + length);
  }
  ZELImageBigEndian::Append32(bytes, Crc32(bytes.data() + typeStart, length + 4));
}

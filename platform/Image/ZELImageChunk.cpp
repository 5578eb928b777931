#include "Image/ZELImageChunk.h"

#include <zlib.h>

namespace {

constexpr std::size_t ChunkOverhead = 12; // length, type, CRC

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t length) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt; chunks are far below that limit, but stay exact.
  while (length > 0) {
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
  if (offset > length || length - offset < ChunkOverhead) {
    return false;
  }
  const std::uint32_t dataLength = ReadBigEndian32(bytes + offset);
  if (dataLength > MaxLength || dataLength > length - offset - ChunkOverhead) {
    return false;
  }
  const std::uint8_t* type = bytes + offset + 4;
  for (int i = 0; i < 4; ++i) {
    if (!IsChunkLetter(type[i])) {
      return false;
    }
  }
  const std::uint8_t* data = type + 4;
  if (Crc32(type, std::size_t{dataLength} + 4) != ReadBigEndian32(data + dataLength)) {
    return false;
  }
  chunk.Start = offset;
  chunk.End = offset + ChunkOverhead + dataLength;
  std::memcpy(chunk.Type, type, 4);
  chunk.Data = data;
  chunk.Length = dataLength;
  return true;
}

void ZELImageChunk::Append(std::vector<std::uint8_t>& bytes, const char* type,
                           const std::uint8_t* data, std::size_t length) {
  AppendBigEndian32(bytes, static_cast<std::uint32_t>(length));
  const std::size_t typeStart = bytes.size();
  bytes.insert(bytes.end(), type, type + 4);
  if (length > 0) {
    bytes.insert(bytes.end(), data, data + length);
  }
  AppendBigEndian32(bytes, Crc32(bytes.data() + typeStart, length + 4));
}

std::uint32_t ZELImageChunk::ReadBigEndian32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24U) | (std::uint32_t{bytes[1]} << 16U) |
         (std::uint32_t{bytes[2]} << 8U) | std::uint32_t{bytes[3]};
}

void ZELImageChunk::AppendBigEndian32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value >> 24U));
  bytes.push_back(static_cast<std::uint8_t>(value >> 16U));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8U));
  bytes.push_back(static_cast<std::uint8_t>(value));
}

/*
 * Turns a record into PNG chunk data and recognises it again in the last bytes of a file. Writing
 * and matching both go through Encode, so a match is a plain comparison of bytes, and both first
 * make sure that a sound IEND ends the data.
 */
#include "Rba/ZELRbaCacheRecord.h"

#include "Image/ZELImageBigEndian.h"
#include "Image/ZELImageChunk.h"

#include <algorithm>

namespace {

constexpr std::size_t EndBytes = 12; // IEND: length 0, type, CRC

// True when `bytes` end with an IEND chunk whose CRC matches.
bool EndsWithIend(std::span<const std::uint8_t> bytes) {
  ZELImageChunk end;
  // The size test must come first: with fewer than 12 bytes the subtraction would wrap round to a
  // huge offset.
  return bytes.size() >= EndBytes &&
         ZELImageChunk::Read(bytes.data(), bytes.size(), bytes.size() - EndBytes, end) &&
         end.Is("IEND") && end.Length == 0;
}

} // namespace

std::array<std::uint8_t, ZELRbaCacheRecord::DataBytes> ZELRbaCacheRecord::Encode() const {
  const ZELRbaSha256::Digest digest = ZELRbaSha256::Of(Descriptor);
  std::array<std::uint8_t, DataBytes> data{};
  std::copy(digest.begin(), digest.end(), data.begin());
  ZELImageBigEndian::Put32(data.data() + digest.size(), Width);
  ZELImageBigEndian::Put32(data.data() + digest.size() + 4, Height);
  return data;
}

bool ZELRbaCacheRecord::AddTo(std::vector<std::uint8_t>& png) const {
  if (!EndsWithIend(png)) {
    return false;
  }
  const std::array<std::uint8_t, DataBytes> data = Encode();
  // IEND is copied out before the resize drops it, then goes back unchanged behind the record.
  std::vector<std::uint8_t> end(png.end() - EndBytes, png.end());
  png.resize(png.size() - EndBytes);
  ZELImageChunk::Append(png, ChunkType, data.data(), data.size());
  png.insert(png.end(), end.begin(), end.end());
  return true;
}

bool ZELRbaCacheRecord::IsRecordTail(std::span<const std::uint8_t, TailBytes> tail) {
  ZELImageChunk chunk;
  return EndsWithIend(tail) && ZELImageChunk::Read(tail.data(), tail.size(), 0, chunk) &&
         chunk.Is(ChunkType) && chunk.Length == DataBytes;
}

bool ZELRbaCacheRecord::MatchesTail(std::span<const std::uint8_t, TailBytes> tail) const {
  const std::array<std::uint8_t, DataBytes> data = Encode();
  // The data begins 8 bytes into the tail, after the chunk's length and type.
  return IsRecordTail(tail) && std::equal(data.begin(), data.end(), tail.begin() + 8);
}

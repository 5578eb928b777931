#include "Rba/ZELRbaCacheRecord.h"

#include "Image/ZELImageBigEndian.h"
#include "Image/ZELImageChunk.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t EndBytes = 12; // IEND: length 0, type, CRC

// True when `bytes` end with an IEND chunk whose CRC matches.
bool EndsWithIend(std::span<const std::uint8_t> bytes) {
  ZELImageChunk end;
  return bytes.size() >= EndBytes &&
         ZELImageChunk::Read(bytes.data(), bytes.size(), bytes.size() - EndBytes, end) &&
         end.Is("IEND") && end.Length == 0;
}

} // namespace

ZELRbaCacheRecord::ZELRbaCacheRecord(std::string_view descriptor, std::uint32_t width,
                                     std::uint32_t height)
    : Digest(ZELRbaSha256::Of(descriptor)), Width(width), Height(height) {}

std::array<std::uint8_t, ZELRbaCacheRecord::DataBytes> ZELRbaCacheRecord::Encode() const {
  std::array<std::uint8_t, DataBytes> data{};
  std::copy(Digest.begin(), Digest.end(), data.begin());
  ZELImageBigEndian::Put32(data.data() + Digest.size(), Width);
  ZELImageBigEndian::Put32(data.data() + Digest.size() + 4, Height);
  return data;
}

bool ZELRbaCacheRecord::AddTo(std::vector<std::uint8_t>& png) const {
  if (!EndsWithIend(png)) {
    return false;
  }
  const std::array<std::uint8_t, DataBytes> data = Encode();
  std::vector<std::uint8_t> end(png.end() - EndBytes, png.end());
  png.resize(png.size() - EndBytes);
  ZELImageChunk::Append(png, ChunkType, data.data(), data.size());
  png.insert(png.end(), end.begin(), end.end());
  return true;
}

std::optional<ZELRbaCacheRecord>
ZELRbaCacheRecord::ReadFromTail(std::span<const std::uint8_t, TailBytes> tail) {
  ZELImageChunk chunk;
  if (!EndsWithIend(tail) || !ZELImageChunk::Read(tail.data(), tail.size(), 0, chunk) ||
      !chunk.Is(ChunkType) || chunk.Length != DataBytes) {
    return std::nullopt;
  }
  ZELRbaSha256::Digest digest{};
  std::memcpy(digest.data(), chunk.Data, digest.size());
  return ZELRbaCacheRecord(digest, ZELImageBigEndian::Read32(chunk.Data + digest.size()),
                           ZELImageBigEndian::Read32(chunk.Data + digest.size() + 4));
}

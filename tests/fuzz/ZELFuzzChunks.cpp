/*
 * Rebuilds a byte string made of a signature and a run of chunks so that its checksums, and on
 * request its compressed data, hold again after a mutation. The first input byte, modulo 3, picks
 * the repair, and the rest goes through one loop that reads a chunk, may deflate its data, and
 * appends it with a fresh length and CRC. Bytes that do not fit this layout are copied through
 * unchanged.
 */
#include "ZELFuzzChunks.h"

#include "ZELFuzzBytes.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr std::size_t SignatureLength = 8;
constexpr std::size_t ChunkOverhead = 12; // length, type, CRC

std::uint32_t ReadBigEndian32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return (std::uint32_t{b[0]} << 24U) | (std::uint32_t{b[1]} << 16U) | (std::uint32_t{b[2]} << 8U) |
         std::uint32_t{b[3]};
}

void AppendBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (const unsigned int shift : {24U, 16U, 8U, 0U}) {
    out.push_back(static_cast<std::uint8_t>(value >> shift));
  }
}

void Append(std::vector<std::uint8_t>& out, std::string_view bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// `data` deflated at zlib's default level; the input itself if zlib refuses.
std::vector<std::uint8_t> Deflate(std::string_view data) {
  // compressBound gives room for the worst case. compress takes `length` as the capacity and sets
  // it to the size used, hence the resize below.
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> out(length);
  if (compress(out.data(), &length, reinterpret_cast<const Bytef*>(data.data()),
               static_cast<uLong>(data.size())) != Z_OK) {
    return {data.begin(), data.end()};
  }
  out.resize(length);
  return out;
}

} // namespace

std::vector<std::uint8_t> ZELFuzzTakeRepairedChunks(ZELFuzzBytes& bytes) {
  const auto repair = static_cast<ZELFuzzChunkRepair>(bytes.TakeByte() % 3U);
  return ZELFuzzRepairChunks(bytes.TakeRest(), repair);
}

std::vector<std::uint8_t> ZELFuzzRepairChunks(std::string_view bytes, ZELFuzzChunkRepair repair) {
  std::vector<std::uint8_t> out;
  if (repair == ZELFuzzChunkRepair::None || bytes.size() < SignatureLength) {
    Append(out, bytes);
    return out;
  }
  // The signature as it is.
  Append(out, bytes.substr(0, SignatureLength));
  std::string_view rest = bytes.substr(SignatureLength);
  // Chunk after chunk, while the declared length fits in what is left.
  while (rest.size() >= ChunkOverhead) {
    const std::uint32_t length = ReadBigEndian32(rest.data());
    // Subtracting cannot wrap, since the loop condition keeps at least 12 bytes left. With 20
    // left, a length of 8 passes and 9 ends the loop.
    if (length > rest.size() - ChunkOverhead) {
      break;
    }
    const std::string_view type = rest.substr(4, 4);
    std::string_view data = rest.substr(8, length);
    std::vector<std::uint8_t> deflated;
    if (repair == ZELFuzzChunkRepair::CrcsAndDeflate && type == "IDAT") {
      deflated = Deflate(data);
      data = std::string_view(reinterpret_cast<const char*>(deflated.data()), deflated.size());
    }
    AppendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeStart = out.size();
    Append(out, type);
    Append(out, data);
    // The CRC covers type and data but not the length field, so it starts at typeStart.
    AppendBigEndian32(out,
                      static_cast<std::uint32_t>(crc32(0L, out.data() + typeStart,
                                                       static_cast<uInt>(out.size() - typeStart))));
    // Advances by the declared length, which is the size in the input, not the deflated size.
    rest.remove_prefix(ChunkOverhead + length);
  }
  // Whatever does not make a chunk, as it is.
  Append(out, rest);
  return out;
}

/*
 * Reads and writes the start of a PNG stream: the signature and the IHDR chunk. Both ways of
 * reading share one parse, which checks signature, CRC, type and length but not the field values.
 * Callers judge those, as ZELImageBandedPNG::Decode does before creating an image.
 */
#include "Image/ZELImagePNGHeader.h"

#include "Image/ZELImageBigEndian.h"
#include "Image/ZELImageChunk.h"
#include "System/ZELFileIO.h"

#include <cstring>

std::optional<ZELImagePNGHeader> ZELImagePNGHeader::Read(const std::uint8_t* bytes,
                                                         std::size_t length) {
  ZELImageChunk chunk;
  // The signature test comes first as it also rejects null and short input; the length test guards
  // the fixed offsets read below.
  if (!HasSignature(bytes, length) || !ZELImageChunk::Read(bytes, length, SignatureBytes, chunk) ||
      !chunk.Is("IHDR") || chunk.Length != FieldBytes) {
    return std::nullopt;
  }
  ZELImagePNGHeader header;
  header.Width = ZELImageBigEndian::Read32(chunk.Data);
  header.Height = ZELImageBigEndian::Read32(chunk.Data + 4);
  header.BitDepth = chunk.Data[8];
  header.ColorType = chunk.Data[9];
  header.Compression = chunk.Data[10];
  header.Filter = chunk.Data[11];
  header.Interlace = chunk.Data[12];
  return header;
}

std::optional<ZELImagePNGHeader> ZELImagePNGHeader::ReadFromDescriptor(int fileDescriptor) {
  std::uint8_t bytes[Bytes];
  // A true result counts as failure, leaving nothing to parse.
  if (ZELReadAt(fileDescriptor, 0, bytes)) {
    return std::nullopt;
  }
  return Read(bytes, sizeof bytes);
}

bool ZELImagePNGHeader::HasSignature(const std::uint8_t* bytes, std::size_t length) {
  return bytes != nullptr && length >= SignatureBytes &&
         std::memcmp(bytes, Signature, SignatureBytes) == 0;
}

bool ZELImagePNGHeader::Exceeds(std::uint32_t maxSide, std::uint64_t maxArea) const {
  // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits and pass the area limit.
  return Width > maxSide || Height > maxSide || std::uint64_t{Width} * Height > maxArea;
}

void ZELImagePNGHeader::Append(std::vector<std::uint8_t>& bytes, std::uint32_t width,
                               std::uint32_t height, std::uint8_t colorType) {
  // Added after whatever `bytes` holds, so a new file needs it empty.
  bytes.insert(bytes.end(), Signature, Signature + SignatureBytes);
  std::uint8_t fields[FieldBytes] = {};
  ZELImageBigEndian::Put32(fields, width);
  ZELImageBigEndian::Put32(fields + 4, height);
  fields[8] = 8; // bits per sample; compression, filter and interlace methods stay 0
  fields[9] = colorType;
  ZELImageChunk::Append(bytes, "IHDR", fields, FieldBytes);
}

#pragma once
// One chunk of a PNG or MNG stream held whole in memory (length, four-letter
// type, data, CRC), for the codecs of this framework; not exported. Read
// checks a chunk against the input before anyone trusts its length.
//
//   ZELImageChunk chunk;
//   for (std::size_t at = 8; ZELImageChunk::Read(bytes, length, at, chunk); at = chunk.End) {
//     if (chunk.Is("IEND")) break;
//   }

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct ZELImageChunk {
  // PNG and MNG lengths are 31-bit.
  static constexpr std::uint32_t MaxLength = 0x7FFFFFFFU;

  std::size_t Start = 0;
  std::size_t End = 0; // one past its CRC
  char Type[5] = {};
  const std::uint8_t* Data = nullptr;
  std::uint32_t Length = 0;

  [[nodiscard]] bool Is(const char* type) const { return std::memcmp(Type, type, 4) == 0; }

  // Reads the chunk at `offset`: false when it runs past the input, its type
  // is not four letters, or its CRC does not match.
  [[nodiscard]] static bool Read(const std::uint8_t* bytes, std::size_t length, std::size_t offset,
                                 ZELImageChunk& chunk);
  // As Read, without taking the CRC: for readers that check the CRCs of
  // large chunks later, several at once.
  [[nodiscard]] static bool ReadUnchecked(const std::uint8_t* bytes, std::size_t length,
                                          std::size_t offset, ZELImageChunk& chunk);
  // True when the CRC stored after the data matches the type and the data.
  [[nodiscard]] bool HasMatchingCrc() const;
  // Appends a chunk of `type` holding `data`, with its CRC.
  static void Append(std::vector<std::uint8_t>& bytes, const char* type, const std::uint8_t* data,
                     std::size_t length);
};

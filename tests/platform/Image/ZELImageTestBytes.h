#pragma once
// Byte-level helpers of the Image tests: a libpng writer for PNG kinds the
// platform's encoder never produces (palette, 1-16 bits, interlaced,
// transparency chunks), and chunk tools to craft or damage PNG and MNG
// streams with correct or deliberately wrong CRCs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ZELRawPNG {
  unsigned int Width = 0;
  unsigned int Height = 0;
  int BitDepth = 8;
  int ColorType = 0; // PNG_COLOR_TYPE_*
  bool Interlaced = false;
  std::vector<std::uint8_t> Rows;    // every row packed as PNG stores it, one after the other
  std::vector<std::uint8_t> Palette; // r, g, b per entry
  std::vector<std::uint8_t> PaletteAlpha;
  bool HasTransparentColour = false;
  std::uint16_t TransparentGrey = 0;
  std::uint16_t TransparentRed = 0;
  std::uint16_t TransparentGreen = 0;
  std::uint16_t TransparentBlue = 0;
};

// The PNG file of `raw`; empty when libpng refuses the description.
std::vector<std::uint8_t> ZELWriteRawPNG(const ZELRawPNG& raw);

std::uint32_t ZELReadBigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t offset);
void ZELWriteBigEndian32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);
// Length, type, data and CRC of one chunk.
std::vector<std::uint8_t> ZELMakeChunk(const std::string& type,
                                       const std::vector<std::uint8_t>& data);
// Offset of the first chunk of `type` at or after `from` (a chunk start),
// walking the chunks by their lengths; npos when there is none.
std::size_t ZELFindChunk(const std::vector<std::uint8_t>& bytes, const std::string& type,
                         std::size_t from = 8);
// Recomputes the CRC of the chunk that starts at `offset`.
void ZELFixChunkCrc(std::vector<std::uint8_t>& bytes, std::size_t offset);

#pragma once
// The band table of the image store's cache files (ZELImageBandedPNG): the
// private ancillary chunk "baND" (ancillary and private by its lower-case
// first and second letters; unsafe to copy by its upper-case last letter,
// since it describes the image data and an editor that rewrites the data
// must drop it). Viewers skip it. Its data is the band count, then for each
// band, top to bottom, its first row, its row count, the offset of its
// deflate data in the zlib stream that the IDAT chunks hold together, and
// that data's length: all big-endian 32-bit. Not exported.
//
//   const std::vector<ZELImageBand> bands = ZELImageBandTable::Plan(720); // 8 bands of 90 rows

#include "Image/ZELImageBand.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class ZELImageBandTable {
public:
  static constexpr const char* ChunkType = "baND";
  // A picture of at least this many rows has this many bands.
  static constexpr std::uint32_t BandsPerPicture = 8;
  static constexpr std::size_t BandBytes = 16;

  // The bands of a picture `height` rows high: eight of about height / 8
  // rows each, or one a row for fewer rows; offsets and lengths zero.
  [[nodiscard]] static std::vector<ZELImageBand> Plan(std::uint32_t height);
  // The chunk data of `bands`.
  [[nodiscard]] static std::vector<std::uint8_t> Encode(const std::vector<ZELImageBand>& bands);
  // The bands of chunk data, or none unless they cover the rows 0 to
  // height - 1 in order, each at least one row, and their deflate data
  // follows the 2-byte zlib header without gap or overlap, none empty.
  [[nodiscard]] static std::optional<std::vector<ZELImageBand>>
  Decode(const std::uint8_t* data, std::size_t length, std::uint32_t height);
};

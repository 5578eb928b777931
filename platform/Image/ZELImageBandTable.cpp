/*
 * Splits a picture's rows into bands and converts the band list to and from its stored bytes. Plan
 * knows only the rows, so offsets and lengths must be filled in before Encode. Decode checks each
 * band against the running end of the ones before it.
 */
#include "Image/ZELImageBandTable.h"

#include "Image/ZELImageBigEndian.h"

#include <algorithm>

namespace {

constexpr std::uint32_t ZlibHeaderBytes = 2;

} // namespace

std::vector<ZELImageBand> ZELImageBandTable::Plan(std::uint32_t height) {
  const std::uint32_t count = std::min(BandsPerPicture, height);
  std::vector<ZELImageBand> bands;
  bands.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Band i ends where i + 1 eighths of the rows do: the sizes differ by a row at most.
    const auto first = static_cast<std::uint32_t>(std::uint64_t{height} * i / count);
    // For 10 rows the ends are 1, 2, 3, 5, 6, 7, 8 and 10; the last is always `height`. The 64-bit
    // product can't overflow.
    const auto end = static_cast<std::uint32_t>(std::uint64_t{height} * (i + 1) / count);
    bands.push_back({first, end - first, 0, 0});
  }
  return bands;
}

std::vector<std::uint8_t> ZELImageBandTable::Encode(const std::vector<ZELImageBand>& bands) {
  std::vector<std::uint8_t> data;
  data.reserve(4 + bands.size() * BandBytes);
  ZELImageBigEndian::Append32(data, static_cast<std::uint32_t>(bands.size()));
  for (const ZELImageBand& band : bands) {
    ZELImageBigEndian::Append32(data, band.FirstRow);
    ZELImageBigEndian::Append32(data, band.RowCount);
    ZELImageBigEndian::Append32(data, band.Offset);
    ZELImageBigEndian::Append32(data, band.Length);
  }
  return data;
}

std::optional<std::vector<ZELImageBand>>
ZELImageBandTable::Decode(const std::uint8_t* data, std::size_t length, std::uint32_t height) {
  if (length < 4) {
    return std::nullopt;
  }
  const std::uint32_t count = ZELImageBigEndian::Read32(data);
  // Eight bands need exactly 4 + 8 * 16 = 132 bytes. Passing this check keeps every read below
  // inside the data and bounds the allocation by the height.
  if (count == 0 || count > height || length != 4 + std::size_t{count} * BandBytes) {
    return std::nullopt;
  }
  std::vector<ZELImageBand> bands(count);
  std::uint64_t nextRow = 0;
  // Summed in 64 bits, so that large lengths can't wrap round to an offset that seems to match.
  std::uint64_t nextOffset = ZlibHeaderBytes;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* at = data + 4 + std::size_t{i} * BandBytes;
    ZELImageBand& band = bands[i];
    band = {ZELImageBigEndian::Read32(at), ZELImageBigEndian::Read32(at + 4),
            ZELImageBigEndian::Read32(at + 8), ZELImageBigEndian::Read32(at + 12)};
    if (band.FirstRow != nextRow || band.RowCount == 0 || band.Offset != nextOffset ||
        band.Length == 0) {
      return std::nullopt;
    }
    nextRow += band.RowCount;
    nextOffset += band.Length;
  }
  if (nextRow != height) {
    return std::nullopt;
  }
  return bands;
}

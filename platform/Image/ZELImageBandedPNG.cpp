// The layout of the image store's cache files (ZELImageBandedPNG.h).
//
// The signature and IHDR (8 bits, grey, RGB or RGBA, not interlaced); the
// band table (ZELImageBandTable) right after IHDR; one IDAT chunk per band,
// the first opening with the zlib header and the last closing with the zlib
// checksum (adler32 of all rows); any ancillary chunks (the cache record's);
// IEND, which ends the file. A band's rows
// are filtered Up, but for its first row, filtered Sub, so that no band
// needs another's pixels; its deflate data is compressed on its own and, but
// for the last band's, ends with an empty stored block (a full flush): a
// copy of it with an empty final block appended is a whole deflate stream.
//
// Reading: the bands' checksums are combined, not taken again over the
// whole. A file whose band table is present but that breaks any of this (a
// CRC, the checksum, a band that inflates to more or fewer bytes than its
// rows, a block that runs past its band, a band whose first row needs the
// band above, chunks out of place, bytes after IEND) is corrupt.
#include "Image/ZELImageBandedPNG.h"

#include "Image/ZELImageBand.h"
#include "Image/ZELImageBandTable.h"
#include "Image/ZELImageBigEndian.h"
#include "Image/ZELImageChunk.h"
#include "Image/ZELImagePNGHeader.h"
#include "System/ZELThreadPool.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>

namespace {

constexpr std::uint8_t ColorTypeGrey = 0;
constexpr std::uint8_t ColorTypeRgb = 2;
constexpr std::uint8_t ColorTypeRgba = 6;
constexpr std::size_t ZlibHeaderBytes = 2;
constexpr std::size_t AdlerBytes = 4;
// The end of a full flush: an empty stored block's length and its complement.
constexpr std::uint8_t FlushMarker[4] = {0x00, 0x00, 0xFF, 0xFF};
// An empty stored block that is not the last: its header byte, then the end
// of a full flush.
constexpr std::uint8_t EmptyStoredBlock[5] = {0x00, 0x00, 0x00, 0xFF, 0xFF};
// An empty final block with fixed codes: BFINAL, BTYPE 01, end-of-block.
constexpr std::uint8_t EmptyFinalBlock[2] = {0x03, 0x00};
// Deflate shrinks data at best 1032 to 1 (a 258-byte match in two bits).
constexpr std::uint64_t MaxDeflateRatio = 1032;
// Below this many pixel bytes a picture is deflated or inflated in the
// caller's thread:
// handing out its bands would cost more than it saves.
constexpr std::size_t ParallelBytes = 64 * 1024;
// A thread keeps buffers up to this size for the next picture.
constexpr std::size_t KeptScratchBytes = std::size_t{16} << 20U;

enum Filter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

std::uint8_t ColorTypeOf(ZELPixelImageFormat format) {
  switch (format) {
  case ZELPixelImage_L8:
    return ColorTypeGrey;
  case ZELPixelImage_RGB24:
    return ColorTypeRgb;
  case ZELPixelImage_RGBA32:
    return ColorTypeRgba;
  }
  return ColorTypeRgba;
}

// The zlib header's second byte for a level, so that (first * 256 + second)
// is a multiple of 31; the first is 0x78 (deflate, a 32 KiB window).
std::uint8_t ZlibLevelByte(int level) {
  if (level == 1) {
    return 0x01;
  }
  if (level >= 2 && level <= 5) {
    return 0x5E;
  }
  return level >= 7 ? 0xDA : 0x9C;
}

// out = combine(a, b) byte by byte, sixteen bytes at a time: the Up filter
// and its undoing, the one step that touches every byte of most rows.
template <typename Combine>
void CombineRows(const std::uint8_t* a, const std::uint8_t* b, std::size_t count, std::uint8_t* out,
                 Combine combine) {
  using Lanes = std::uint8_t __attribute__((vector_size(16)));
  std::size_t i = 0;
  for (; i + sizeof(Lanes) <= count; i += sizeof(Lanes)) {
    Lanes x;
    Lanes y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    x = combine(x, y);
    std::memcpy(out + i, &x, sizeof x);
  }
  for (; i < count; ++i) {
    out[i] = combine(a[i], b[i]);
  }
}

constexpr auto Minus = [](auto x, auto y) { return static_cast<decltype(x)>(x - y); };
constexpr auto Plus = [](auto x, auto y) { return static_cast<decltype(x)>(x + y); };

// Whether deflate data ends with a full flush.
bool EndsWithFlushMarker(const std::uint8_t* data, std::size_t length) {
  return length >= sizeof FlushMarker &&
         std::memcmp(data + length - sizeof FlushMarker, FlushMarker, sizeof FlushMarker) == 0;
}

// ---- encoding -------------------------------------------------------------

// `row` filtered into `out` (filter byte first): Sub against the pixel to
// its left, or Up against `above`.
void FilterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t rowBytes,
               std::size_t bytesPerPixel, std::uint8_t* out) {
  if (above == nullptr) {
    out[0] = Sub;
    std::memcpy(out + 1, row, bytesPerPixel);
    for (std::size_t i = bytesPerPixel; i < rowBytes; ++i) {
      out[1 + i] = static_cast<std::uint8_t>(row[i] - row[i - bytesPerPixel]);
    }
    return;
  }
  out[0] = Up;
  CombineRows(row, above, rowBytes, out + 1, Minus);
}

// Deflates `in` into `out` (grown as needed) with `flush`.
bool Deflate(z_stream& stream, const std::uint8_t* in, std::size_t length, int flush,
             std::vector<std::uint8_t>& out) {
  stream.next_in = const_cast<Bytef*>(in);
  stream.avail_in = static_cast<uInt>(length);
  for (;;) {
    if (out.size() - stream.total_out < 64) {
      out.resize(out.size() * 2 + 1024);
    }
    stream.next_out = out.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
    const int status = deflate(&stream, flush);
    if (status == Z_STREAM_ERROR) {
      return false;
    }
    const bool flushed = flush == Z_FINISH ? status == Z_STREAM_END : stream.avail_out > 0;
    if (stream.avail_in == 0 && flushed) {
      return true;
    }
  }
}

// Ends the deflate stream on destruction.
struct DeflateStream {
  z_stream Stream{};
  bool Ready = false;
  explicit DeflateStream(int level) {
    Ready = deflateInit2(&Stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;
  ~DeflateStream() {
    if (Ready) {
      deflateEnd(&Stream);
    }
  }
};

// One band's deflate data and the zlib checksum of its filtered rows alone
// (from 1), to be combined with the others'.
struct BandData {
  std::vector<std::uint8_t> Data;
  std::uint32_t Adler = 1;
  bool Made = false;
};

// What one thread keeps between the bands it deflates: their filtered
// rows, igzip's output and its level buffer.
struct EncodeScratch {
  std::vector<std::uint8_t> Filtered;
  std::vector<std::uint8_t> Deflated;
  std::vector<std::uint8_t> LevelBuffer = std::vector<std::uint8_t>(ISAL_DEF_LVL1_DEFAULT);
  void Trim() {
    if (Filtered.capacity() > KeptScratchBytes) {
      std::vector<std::uint8_t>().swap(Filtered);
      std::vector<std::uint8_t>().swap(Deflated);
    }
  }
};

// The band's rows, filtered, one after the other into `out`.
void FilterBand(const ZELPixelImage& image, const ZELImageBand& band, std::uint8_t* out) {
  const std::size_t rowBytes = image.GetRowStride();
  const std::uint8_t* pixels = image.GetPixels();
  for (std::uint32_t i = 0; i < band.RowCount; ++i) {
    const std::uint8_t* row = pixels + (band.FirstRow + i) * rowBytes;
    FilterRow(row, i == 0 ? nullptr : row - rowBytes, rowBytes, image.GetBytesPerPixel(),
              out + i * (rowBytes + 1));
  }
}

// `in` deflated by igzip at level 1 in one call into `out`, ending on a full
// flush or, for the last band, on the final block; false when igzip could
// not (its output is bounded above).
bool IgzipDeflate(const std::uint8_t* in, std::size_t length, bool last, EncodeScratch& scratch,
                  std::vector<std::uint8_t>& out) {
  // At worst the data as stored blocks: five bytes a block of 65535, the flush.
  const std::size_t bound = length + (length / 65535 + 2) * 5 + 64;
  scratch.Deflated.resize(std::max(scratch.Deflated.size(), bound)); // grown only, not refilled
  isal_zstream stream{};
  isal_deflate_stateless_init(&stream);
  stream.level = 1;
  stream.level_buf = scratch.LevelBuffer.data();
  stream.level_buf_size = static_cast<std::uint32_t>(scratch.LevelBuffer.size());
  stream.next_in = const_cast<std::uint8_t*>(in);
  stream.avail_in = static_cast<std::uint32_t>(length);
  stream.next_out = scratch.Deflated.data();
  stream.avail_out = static_cast<std::uint32_t>(bound);
  stream.end_of_stream = last ? 1 : 0;
  stream.flush = last ? NO_FLUSH : FULL_FLUSH;
  if (isal_deflate_stateless(&stream) != COMP_OK) {
    return false;
  }
  out.assign(scratch.Deflated.data(), scratch.Deflated.data() + stream.total_out);
  // Data that did not shrink ends in a stored block, aligned already, and
  // igzip then leaves out the empty stored block that a reader looks for.
  if (!last && !EndsWithFlushMarker(out.data(), out.size())) {
    out.insert(out.end(), std::begin(EmptyStoredBlock), std::end(EmptyStoredBlock));
  }
  return true;
}

// `in` deflated by zlib at `level` into `out`, ending as IgzipDeflate does.
bool ZlibDeflate(const std::uint8_t* in, std::size_t length, int level, bool last,
                 std::vector<std::uint8_t>& out) {
  DeflateStream deflater(level);
  if (!deflater.Ready) {
    return false;
  }
  out.resize(deflateBound(&deflater.Stream, length) + 16);
  if (!Deflate(deflater.Stream, in, length, last ? Z_FINISH : Z_FULL_FLUSH, out)) {
    return false;
  }
  out.resize(deflater.Stream.total_out);
  return true;
}

// Deflates one band on its own stream, so that the bands of a picture can
// be deflated on several threads at once. Level 1, the store's own, goes
// through igzip, several times faster than zlib at a like size; the other
// levels, and a band igzip could not take, through zlib.
bool DeflateBand(const ZELPixelImage& image, const ZELImageBand& band, int level, bool last,
                 BandData& out) {
  thread_local EncodeScratch scratch;
  const std::size_t filteredBytes = band.RowCount * (image.GetRowStride() + 1);
  scratch.Filtered.resize(std::max(scratch.Filtered.size(), filteredBytes)); // grown only
  FilterBand(image, band, scratch.Filtered.data());
  out.Adler = libdeflate_adler32(1, scratch.Filtered.data(), filteredBytes);
  const bool made = (level == 1 && IgzipDeflate(scratch.Filtered.data(), filteredBytes, last,
                                                scratch, out.Data)) ||
                    ZlibDeflate(scratch.Filtered.data(), filteredBytes, level, last, out.Data);
  scratch.Trim();
  return made;
}

void RunDeflateBand(const ZELPixelImage& image, const ZELImageBand& band, int level, bool last,
                    BandData& out) {
  try {
    out.Made = DeflateBand(image, band, level, last, out);
  } catch (const std::bad_alloc&) {
    out.Made = false;
  }
}

// part(0) to part(count - 1): on the process's thread pool for a picture large enough,
// else in turn on this thread.
template <typename Part>
void InBands(const ZELPixelImage& image, std::size_t count, const Part& part) {
  if (image.GetByteSize() < ParallelBytes) {
    for (std::size_t k = 0; k < count; ++k) {
      part(k);
    }
  } else {
    ZELThreadPool::GetPool().Run(count, part);
  }
}

HRESULT EncodeBands(const ZELPixelImage& image, int level, std::vector<std::uint8_t>& bytes) {
  std::vector<ZELImageBand> bands = ZELImageBandTable::Plan(image.GetHeight());
  std::vector<BandData> data(bands.size());
  // Each band's deflate data, its place in the zlib stream, the checksum.
  InBands(image, bands.size(), [&](std::size_t k) {
    RunDeflateBand(image, bands[k], level, k + 1 == bands.size(), data[k]);
  });
  uLong adler = 1;
  std::uint64_t offset = ZlibHeaderBytes;
  const std::size_t rowBytes = image.GetRowStride();
  for (std::size_t k = 0; k < bands.size(); ++k) {
    if (!data[k].Made) {
      return E_OUTOFMEMORY;
    }
    bands[k].Offset = static_cast<std::uint32_t>(offset);
    bands[k].Length = static_cast<std::uint32_t>(data[k].Data.size());
    offset += data[k].Data.size();
    const auto filteredBytes =
        static_cast<z_off_t>(std::uint64_t{bands[k].RowCount} * (rowBytes + 1));
    adler = adler32_combine(adler, data[k].Adler, filteredBytes);
  }
  data.front().Data.insert(data.front().Data.begin(), {0x78, ZlibLevelByte(level)});
  ZELImageBigEndian::Append32(data.back().Data, static_cast<std::uint32_t>(adler));
  // The file: header, band table, a data chunk per band, end.
  ZELImagePNGHeader::Append(bytes, image.GetWidth(), image.GetHeight(),
                            ColorTypeOf(image.GetFormat()));
  const std::vector<std::uint8_t> table = ZELImageBandTable::Encode(bands);
  ZELImageChunk::Append(bytes, ZELImageBandTable::ChunkType, table.data(), table.size());
  for (const BandData& chunk : data) {
    ZELImageChunk::Append(bytes, "IDAT", chunk.Data.data(), chunk.Data.size());
  }
  ZELImageChunk::Append(bytes, "IEND", nullptr, 0);
  return S_OK;
}

// ---- decoding -------------------------------------------------------------

// What one thread keeps between bands: a decompressor, the band with an
// empty final block appended, and its inflated rows.
struct Scratch {
  libdeflate_decompressor* Decompressor = libdeflate_alloc_decompressor();
  std::vector<std::uint8_t> In;
  std::vector<std::uint8_t> Out;
  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    if (Decompressor != nullptr) {
      libdeflate_free_decompressor(Decompressor);
    }
  }
  void Trim() {
    if (Out.capacity() > KeptScratchBytes) {
      std::vector<std::uint8_t>().swap(Out);
    }
    if (In.capacity() > KeptScratchBytes) {
      std::vector<std::uint8_t>().swap(In);
    }
  }
};

enum class BandResult { Good, Corrupt, OutOfMemory };

struct BandWork {
  ZELImageChunk Chunk; // its IDAT chunk
  const std::uint8_t* Deflate = nullptr;
  ZELImageBand Band;
  bool Last = false;
  std::uint32_t Adler = 0; // of its inflated rows
  BandResult Result = BandResult::Corrupt;
};

int PaethOf(int left, int above, int aboveLeft) {
  const int estimate = left + above - aboveLeft;
  const int toLeft = estimate > left ? estimate - left : left - estimate;
  const int toAbove = estimate > above ? estimate - above : above - estimate;
  const int toAboveLeft = estimate > aboveLeft ? estimate - aboveLeft : aboveLeft - estimate;
  if (toLeft <= toAbove && toLeft <= toAboveLeft) {
    return left;
  }
  return toAbove <= toAboveLeft ? above : aboveLeft;
}

// Undoes one RGBA row's filter into `out`; `above` is the row above, or null
// for a row 0 of zeros. False for a filter that does not exist.
bool UnfilterRow(std::uint8_t filter, const std::uint8_t* in, const std::uint8_t* above,
                 std::size_t rowBytes, std::uint8_t* out) {
  constexpr std::size_t bpp = 4;
  switch (filter) {
  case None:
    std::memcpy(out, in, rowBytes);
    return true;
  case Sub:
    std::memcpy(out, in, bpp);
    for (std::size_t i = bpp; i < rowBytes; ++i) {
      out[i] = static_cast<std::uint8_t>(in[i] + out[i - bpp]);
    }
    return true;
  case Up:
    if (above == nullptr) {
      std::memcpy(out, in, rowBytes);
    } else {
      CombineRows(in, above, rowBytes, out, Plus);
    }
    return true;
  case Average:
    for (std::size_t i = 0; i < rowBytes; ++i) {
      const unsigned int left = i >= bpp ? out[i - bpp] : 0U;
      const unsigned int up = above != nullptr ? above[i] : 0U;
      out[i] = static_cast<std::uint8_t>(in[i] + ((left + up) >> 1U));
    }
    return true;
  case Paeth:
    for (std::size_t i = 0; i < rowBytes; ++i) {
      const int left = i >= bpp ? out[i - bpp] : 0;
      const int up = above != nullptr ? above[i] : 0;
      const int upLeft = i >= bpp && above != nullptr ? above[i - bpp] : 0;
      out[i] = static_cast<std::uint8_t>(in[i] + PaethOf(left, up, upLeft));
    }
    return true;
  default:
    return false;
  }
}

// Inflates one band into `scratch.Out`: exactly its rows' bytes, every byte
// of its data used, and the stream ending where the band does.
bool InflateBand(const BandWork& work, std::size_t inflatedBytes, Scratch& scratch) {
  const std::uint8_t* in = work.Deflate;
  std::size_t inLength = work.Band.Length;
  if (!work.Last) {
    if (!EndsWithFlushMarker(in, inLength)) {
      return false;
    }
    scratch.In.resize(inLength + sizeof EmptyFinalBlock);
    std::memcpy(scratch.In.data(), in, inLength);
    std::memcpy(scratch.In.data() + inLength, EmptyFinalBlock, sizeof EmptyFinalBlock);
    in = scratch.In.data();
    inLength = scratch.In.size();
  }
  scratch.Out.resize(inflatedBytes);
  std::size_t usedIn = 0;
  std::size_t madeOut = 0;
  return libdeflate_deflate_decompress_ex(scratch.Decompressor, in, inLength, scratch.Out.data(),
                                          inflatedBytes, &usedIn, &madeOut) == LIBDEFLATE_SUCCESS &&
         usedIn == inLength && madeOut == inflatedBytes;
}

BandResult DecodeBand(BandWork& work, ZELPixelImage& image) {
  thread_local Scratch scratch;
  if (scratch.Decompressor == nullptr) {
    return BandResult::OutOfMemory;
  }
  if (!work.Chunk.HasMatchingCrc()) {
    return BandResult::Corrupt;
  }
  const std::size_t rowBytes = image.GetRowStride();
  const std::size_t inflatedBytes = std::size_t{work.Band.RowCount} * (rowBytes + 1);
  if (!InflateBand(work, inflatedBytes, scratch)) {
    return BandResult::Corrupt;
  }
  work.Adler = libdeflate_adler32(1, scratch.Out.data(), inflatedBytes);
  // Rows into place. A band's first row may use the row above only in row 0,
  // where it is zeros: elsewhere that row belongs to another band.
  std::uint8_t* pixels = image.GetPixels();
  for (std::uint32_t i = 0; i < work.Band.RowCount; ++i) {
    const std::size_t y = work.Band.FirstRow + i;
    const std::uint8_t* in = scratch.Out.data() + i * (rowBytes + 1);
    std::uint8_t* out = pixels + y * rowBytes;
    const std::uint8_t* above = i == 0 ? nullptr : out - rowBytes;
    if (i == 0 && y != 0 && in[0] != None && in[0] != Sub) {
      return BandResult::Corrupt;
    }
    if (!UnfilterRow(in[0], in + 1, above, rowBytes, out)) {
      return BandResult::Corrupt;
    }
  }
  scratch.Trim();
  return BandResult::Good;
}

void RunBand(BandWork& work, ZELPixelImage& image) {
  try {
    work.Result = DecodeBand(work, image);
  } catch (const std::bad_alloc&) {
    work.Result = BandResult::OutOfMemory;
  }
}

bool IsZlibHeader(const std::uint8_t* header) {
  const bool deflate = (header[0] & 0x0FU) == 8 && (header[0] >> 4U) <= 7;
  const bool noDictionary = (header[1] & 0x20U) == 0;
  return deflate && noDictionary && (header[0] * 256U + header[1]) % 31U == 0;
}

// Ancillary by the case of its type's first letter: a reader may skip it.
bool IsAncillary(const ZELImageChunk& chunk) {
  return chunk.Type[0] >= 'a' && chunk.Type[0] <= 'z';
}

// The bands' IDAT chunks, one a band in order, then any ancillary chunks
// and IEND at the very end; none when the chunks are not where the table
// puts them.

std::optional<std::vector<BandWork>> LocateBands(const std::uint8_t* bytes, std::size_t length,
                                                 std::size_t at,
                                                 const std::vector<ZELImageBand>& bands,
                                                 std::size_t rowBytes) {
  std::vector<BandWork> works(bands.size());
  for (std::size_t k = 0; k < bands.size(); ++k) {
    BandWork& work = works[k];
    work.Band = bands[k];
    work.Last = k + 1 == bands.size();
    const std::size_t expected = std::size_t{work.Band.Length} + (k == 0 ? ZlibHeaderBytes : 0) +
                                 (work.Last ? AdlerBytes : 0);
    const std::uint64_t inflated = std::uint64_t{work.Band.RowCount} * (rowBytes + 1);
    if (!ZELImageChunk::ReadUnchecked(bytes, length, at, work.Chunk) || !work.Chunk.Is("IDAT") ||
        work.Chunk.Length != expected ||
        inflated > std::uint64_t{work.Band.Length} * MaxDeflateRatio) {
      return std::nullopt;
    }
    work.Deflate = work.Chunk.Data + (k == 0 ? ZlibHeaderBytes : 0);
    at = work.Chunk.End;
  }
  // Ancillary chunks may follow the bands (the image store's record of what
  // the file answers), each whole with its CRC; IEND ends the file.
  ZELImageChunk end;
  while (ZELImageChunk::Read(bytes, length, at, end) && IsAncillary(end)) {
    at = end.End;
  }
  if (!ZELImageChunk::Read(bytes, length, at, end) || !end.Is("IEND") || end.Length != 0 ||
      end.End != length || !IsZlibHeader(works.front().Chunk.Data)) {
    return std::nullopt;
  }
  return works;
}

// The zlib checksum of all rows from the bands' own: adler32_combine.
std::uint32_t CombinedAdler(const std::vector<BandWork>& works, std::size_t rowBytes) {
  uLong adler = 1;
  for (const BandWork& work : works) {
    const auto inflated = static_cast<z_off_t>(std::uint64_t{work.Band.RowCount} * (rowBytes + 1));
    adler = adler32_combine(adler, work.Adler, inflated);
  }
  return static_cast<std::uint32_t>(adler);
}

using Outcome = ZELImageBandedPNG::Outcome;

Outcome InflateAll(std::vector<BandWork>& works, ZELPixelImage& image) {
  InBands(image, works.size(), [&](std::size_t k) { RunBand(works[k], image); });
  Outcome outcome = Outcome::Decoded;
  for (const BandWork& work : works) {
    if (work.Result == BandResult::OutOfMemory) {
      return Outcome::OutOfMemory;
    }
    if (work.Result == BandResult::Corrupt) {
      outcome = Outcome::Corrupt;
    }
  }
  if (outcome != Outcome::Decoded) {
    return outcome;
  }
  const ZELImageChunk& last = works.back().Chunk;
  const std::uint32_t stored = ZELImageBigEndian::Read32(last.Data + last.Length - AdlerBytes);
  return CombinedAdler(works, image.GetRowStride()) == stored ? Outcome::Decoded : Outcome::Corrupt;
}

} // namespace

HRESULT ZELImageBandedPNG::Encode(const ZELPixelImage& image, int compressionLevel,
                                  std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (image.IsEmpty() || compressionLevel == 0 || compressionLevel < -1 || compressionLevel > 9) {
    return E_INVALIDARG;
  }
  if (image.GetPixels() == nullptr) {
    return E_OUTOFMEMORY;
  }
  try {
    const HRESULT status = EncodeBands(image, compressionLevel, bytes);
    if (ZELFailed(status)) {
      bytes.clear();
    }
    return status;
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return E_OUTOFMEMORY;
  }
}

ZELImageBandedPNG::Outcome ZELImageBandedPNG::Decode(const std::uint8_t* bytes, std::size_t length,
                                                     ZELRefPtr<ZELPixelImage>& image) {
  image.Reset();
  // An RGBA header, then the band table: otherwise another layout.
  const auto header = ZELImagePNGHeader::Read(bytes, length);
  if (!header || header->GetBitDepth() != 8 || header->GetColorType() != ColorTypeRgba ||
      header->GetInterlace() != 0 || !header->HasStandardMethods() || header->GetWidth() == 0 ||
      header->GetHeight() == 0 ||
      header->Exceeds(ZELPixelImage::MaxSide,
                      std::uint64_t{ZELPixelImage::MaxSide} * ZELPixelImage::MaxSide)) {
    return Outcome::OtherLayout;
  }
  ZELImageChunk table;
  if (!ZELImageChunk::ReadUnchecked(bytes, length, ZELImagePNGHeader::Bytes, table) ||
      !table.Is(ZELImageBandTable::ChunkType)) {
    return Outcome::OtherLayout;
  }
  // From here on the file claims the layout and must keep to it.
  if (!table.HasMatchingCrc()) {
    return Outcome::Corrupt;
  }
  const auto bands = ZELImageBandTable::Decode(table.Data, table.Length, header->GetHeight());
  const std::size_t rowBytes = std::size_t{header->GetWidth()} * 4;
  if (!bands) {
    return Outcome::Corrupt;
  }
  auto works = LocateBands(bytes, length, table.End, *bands, rowBytes);
  if (!works) {
    return Outcome::Corrupt;
  }
  // The pixels, band by band on several threads, then the checksum.
  ZELRefPtr<ZELPixelImage> decoded = ZELRefPtr<ZELPixelImage>::Adopt(
      ZELPixelImage::CreateUnfilled(header->GetWidth(), header->GetHeight(), ZELPixelImage_RGBA32));
  if (!decoded) {
    return Outcome::OutOfMemory;
  }
  const Outcome outcome = InflateAll(*works, *decoded);
  if (outcome == Outcome::Decoded) {
    image = std::move(decoded);
  }
  return outcome;
}

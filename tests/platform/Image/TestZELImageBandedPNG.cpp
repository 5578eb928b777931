// The image store's cache files (ZELPixelImage::EncodeCachePNG): standard
// PNG that libpng and a plain zlib inflate read alike, bands that the
// readers inflate on their own, and every forgery or damage that a CRC or
// the zlib checksum alone would miss refused.

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "System/ZELThreadPool.h"
#include "ZELImageTestSupport.h"
#include "support/ZELLiveObjectGuard.h"
#include "support/ZELThreadCount.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// ---- pictures ---------------------------------------------------------------

// Smooth gradients with a little noise and varied alpha: something like a
// render, that every filter and both deflate paths see.
ZELRefPtr<ZELPixelImage> MakePicture(unsigned int width, unsigned int height,
                                     ZELPixelImageFormat format = ZELPixelImage_RGBA32,
                                     std::uint32_t seed = 1) {
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(width, height, format));
  if (!image) {
    return image;
  }
  std::uint32_t noise = seed;
  for (unsigned int y = 0; y < height; ++y) {
    for (unsigned int x = 0; x < width; ++x) {
      noise = noise * 1664525U + 1013904223U;
      const Rgba rgba = {static_cast<std::uint8_t>(x * 3 + (noise >> 29U)),
                         static_cast<std::uint8_t>(y * 5 + x / 4),
                         static_cast<std::uint8_t>(128 + ((x * y) >> 6U)),
                         static_cast<std::uint8_t>(255 - (y & 31U))};
      image->SetPixel(x, y, rgba.data());
    }
  }
  return image;
}

// Every byte random: nothing for deflate to shrink, so bands are stored.
ZELRefPtr<ZELPixelImage> MakeNoise(unsigned int width, unsigned int height) {
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(width, height, ZELPixelImage_RGBA32));
  std::mt19937 random(7);
  for (unsigned int y = 0; image && y < height; ++y) {
    for (unsigned int x = 0; x < width; ++x) {
      Rgba rgba{};
      for (std::uint8_t& channel : rgba) {
        channel = static_cast<std::uint8_t>(random() >> 24U);
      }
      image->SetPixel(x, y, rgba.data());
    }
  }
  return image;
}

Bytes EncodeCache(const ZELPixelImage& image, int level = 1) {
  Bytes bytes;
  EXPECT_EQ(image.EncodeCachePNG(bytes, level), S_OK);
  return bytes;
}

// libpng alone, whatever the layout: every pixel as 8-bit RGBA, or empty.
Bytes DecodeWithLibpng(const Bytes& file, unsigned int& width, unsigned int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
    return {};
  }
  image.format = PNG_FORMAT_RGBA;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return {};
  }
  width = image.width;
  height = image.height;
  return pixels;
}

Bytes RgbaOf(const ZELPixelImage& image) {
  Bytes rgba;
  for (unsigned int y = 0; y < image.GetHeight(); ++y) {
    for (unsigned int x = 0; x < image.GetWidth(); ++x) {
      const Rgba pixel = PixelAt(image, x, y);
      rgba.insert(rgba.end(), pixel.begin(), pixel.end());
    }
  }
  return rgba;
}

// ---- the file, taken apart by these tests' own reading ----------------------

struct Band {
  std::uint32_t FirstRow = 0;
  std::uint32_t RowCount = 0;
  std::uint32_t Offset = 0;
  std::uint32_t Length = 0;
};

struct Chunk {
  std::string Type;
  Bytes Data;
  std::uint32_t Crc = 0;
};

std::uint32_t CrcOf(const Chunk& chunk) {
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(chunk.Type.data()), 4);
  if (!chunk.Data.empty()) { // a null buffer would restart the CRC
    crc = crc32(crc, chunk.Data.data(), static_cast<uInt>(chunk.Data.size()));
  }
  return static_cast<std::uint32_t>(crc);
}

std::vector<Chunk> ChunksOf(const Bytes& file) {
  std::vector<Chunk> chunks;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t length = ZELReadBigEndian32(file, at);
    Chunk chunk;
    chunk.Type.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 8));
    chunk.Data.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    chunk.Crc = ZELReadBigEndian32(file, at + 8 + length);
    chunks.push_back(chunk);
    at += 12 + length;
  }
  return chunks;
}

// `chunks` as a file; with `reseal`, each chunk's CRC made to match.
Bytes FileOf(const std::vector<Chunk>& chunks, bool reseal) {
  Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Chunk& chunk : chunks) {
    Bytes bytes(12 + chunk.Data.size());
    ZELWriteBigEndian32(bytes, 0, static_cast<std::uint32_t>(chunk.Data.size()));
    std::copy(chunk.Type.begin(), chunk.Type.end(), bytes.begin() + 4);
    std::copy(chunk.Data.begin(), chunk.Data.end(), bytes.begin() + 8);
    ZELWriteBigEndian32(bytes, 8 + chunk.Data.size(), reseal ? CrcOf(chunk) : chunk.Crc);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  return file;
}

std::vector<Band> TableOf(const Chunk& table) {
  std::vector<Band> bands(ZELReadBigEndian32(table.Data, 0));
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const std::size_t at = 4 + 16 * i;
    bands[i] = {ZELReadBigEndian32(table.Data, at), ZELReadBigEndian32(table.Data, at + 4),
                ZELReadBigEndian32(table.Data, at + 8), ZELReadBigEndian32(table.Data, at + 12)};
  }
  return bands;
}

Bytes TableData(const std::vector<Band>& bands) {
  Bytes data(4 + 16 * bands.size());
  ZELWriteBigEndian32(data, 0, static_cast<std::uint32_t>(bands.size()));
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const std::size_t at = 4 + 16 * i;
    ZELWriteBigEndian32(data, at, bands[i].FirstRow);
    ZELWriteBigEndian32(data, at + 4, bands[i].RowCount);
    ZELWriteBigEndian32(data, at + 8, bands[i].Offset);
    ZELWriteBigEndian32(data, at + 12, bands[i].Length);
  }
  return data;
}

// A cache file as its parts: the chunks before the data, each band's
// inflated rows (filter bytes and all) and the checksum; Assemble compresses
// the bands again as the writer does and lays the file out anew.
struct BandedFile {
  std::vector<Chunk> Chunks; // as read
  std::vector<Band> Table;
  std::vector<Bytes> Rows; // each band's inflated bytes
  std::uint32_t Adler = 0;

  static BandedFile Parse(const Bytes& file) {
    BandedFile parsed;
    parsed.Chunks = ChunksOf(file);
    parsed.Table = TableOf(parsed.Chunks.at(1));
    Bytes stream;
    for (std::size_t k = 0; k < parsed.Table.size(); ++k) {
      const Bytes& data = parsed.Chunks.at(2 + k).Data;
      stream.insert(stream.end(), data.begin(), data.end());
    }
    for (const Band& band : parsed.Table) {
      Bytes deflate(stream.begin() + band.Offset, stream.begin() + band.Offset + band.Length);
      parsed.Rows.push_back(Inflate(deflate));
    }
    parsed.Adler = ZELReadBigEndian32(stream, stream.size() - 4);
    return parsed;
  }

  [[nodiscard]] std::uint32_t AdlerOfRows() const {
    uLong adler = adler32(0L, Z_NULL, 0);
    for (const Bytes& rows : Rows) {
      adler = adler32(adler, rows.data(), static_cast<uInt>(rows.size()));
    }
    return static_cast<std::uint32_t>(adler);
  }

  // The file with every band deflated again (`lastFlush` for the last one,
  // Z_FULL_FLUSH for the others) and the table, chunk lengths and
  // CRCs made to fit; a stale CRC where `keepCrc` says so.
  [[nodiscard]] Bytes Assemble(const std::function<bool(std::size_t chunk)>& keepCrc = nullptr,
                               int lastFlush = Z_FINISH) const {
    std::vector<Chunk> chunks(Chunks.begin(), Chunks.begin() + 2);
    std::vector<Band> table = Table;
    std::uint32_t offset = 2;
    for (std::size_t k = 0; k < Rows.size(); ++k) {
      Chunk data{"IDAT", k == 0 ? Bytes{0x78, 0x01} : Bytes{}, Chunks.at(2 + k).Crc};
      const Bytes deflate = Deflate(Rows[k], k + 1 == Rows.size() ? lastFlush : Z_FULL_FLUSH);
      data.Data.insert(data.Data.end(), deflate.begin(), deflate.end());
      if (k + 1 == Rows.size()) {
        data.Data.resize(data.Data.size() + 4);
        ZELWriteBigEndian32(data.Data, data.Data.size() - 4, Adler);
      }
      table[k].Offset = offset;
      table[k].Length = static_cast<std::uint32_t>(deflate.size());
      offset += table[k].Length;
      chunks.push_back(data);
    }
    chunks[1].Data = TableData(table);
    chunks.push_back(Chunks.back()); // IEND
    std::vector<Chunk> sealed = chunks;
    for (std::size_t i = 0; i < sealed.size(); ++i) {
      if (!keepCrc || !keepCrc(i)) {
        sealed[i].Crc = CrcOf(sealed[i]);
      }
    }
    return FileOf(sealed, false);
  }

  static Bytes Inflate(const Bytes& deflate) {
    Bytes in = deflate;
    in.push_back(0x03); // an empty final block, for bands that end with a full flush
    in.push_back(0x00);
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    Bytes out(1 << 20);
    Bytes all;
    stream.next_in = in.data();
    stream.avail_in = static_cast<uInt>(in.size());
    int status = Z_OK;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      status = inflate(&stream, Z_NO_FLUSH);
      all.insert(all.end(), out.data(), out.data() + (out.size() - stream.avail_out));
    } while (status == Z_OK);
    EXPECT_EQ(status, Z_STREAM_END);
    inflateEnd(&stream);
    return all;
  }

  static Bytes Deflate(const Bytes& rows, int flush) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&stream, rows.size()) + 64);
    stream.next_in = const_cast<Bytef*>(rows.data());
    stream.avail_in = static_cast<uInt>(rows.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_NE(deflate(&stream, flush), Z_STREAM_ERROR);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
  }
};

// The zlib stream that the IDAT chunks hold together.
Bytes ZlibStreamOf(const Bytes& file) {
  Bytes stream;
  for (const Chunk& chunk : ChunksOf(file)) {
    if (chunk.Type == "IDAT") {
      stream.insert(stream.end(), chunk.Data.begin(), chunk.Data.end());
    }
  }
  return stream;
}

// What zlib's own uncompress makes of the stream, checksum checked; empty
// when it refuses it.
Bytes Uncompress(const Bytes& stream, std::size_t expected) {
  Bytes out(expected + 1);
  uLongf length = out.size();
  if (uncompress(out.data(), &length, stream.data(), stream.size()) != Z_OK) {
    return {};
  }
  out.resize(length);
  return out;
}

HRESULT Decode(const Bytes& file, ZELRefPtr<ZELPixelImage>& image) {
  return ZELPixelImage::DecodePNG(file.data(), file.size(), image.Out());
}

// ---- standard PNG, any size -------------------------------------------------

struct SizeCase {
  const char* Name;
  unsigned int Width;
  unsigned int Height;
  ZELPixelImageFormat Format;
  int Level;
  std::size_t Bands;
};

class ZELImageBandedPNGSize : public testing::TestWithParam<SizeCase> {};

// The cache file of every size reads back pixel for pixel, through the
// banded reader (RGBA) or the general one (grey, RGB), and libpng alone
// reads the same pixels; the rows are split into the bands the table lists.
TEST_P(ZELImageBandedPNGSize, ReadsBackAsLibpngReadsIt) {
  ZELLiveObjectGuard guard;
  const SizeCase& row = GetParam();
  auto original = MakePicture(row.Width, row.Height, row.Format);
  ASSERT_TRUE(original);
  const Bytes file = EncodeCache(*original, row.Level);
  ZELRefPtr<ZELPixelImage> decoded;
  ASSERT_EQ(Decode(file, decoded), S_OK);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->GetRefCount(), 1U);
  ExpectSamePixels(*original, *decoded);

  unsigned int width = 0;
  unsigned int height = 0;
  const Bytes viewed = DecodeWithLibpng(file, width, height);
  ASSERT_FALSE(viewed.empty()) << "libpng refuses the file";
  EXPECT_EQ(width, row.Width);
  EXPECT_EQ(height, row.Height);
  EXPECT_EQ(viewed, RgbaOf(*decoded));

  const BandedFile parts = BandedFile::Parse(file);
  ASSERT_EQ(parts.Table.size(), row.Bands);
  std::uint32_t nextRow = 0;
  for (std::size_t k = 0; k < parts.Table.size(); ++k) {
    const Band& band = parts.Table[k];
    EXPECT_EQ(band.FirstRow, nextRow) << "band " << k;
    EXPECT_GE(band.RowCount, std::max(1U, row.Height / 8)) << "band " << k;
    EXPECT_LE(band.RowCount, row.Height / 8 + 1) << "band " << k;
    nextRow += band.RowCount;
    // Its first row filtered Sub, the others Up.
    const std::size_t rowBytes = original->GetRowStride() + 1;
    ASSERT_EQ(parts.Rows[k].size(), band.RowCount * rowBytes);
    for (std::uint32_t i = 0; i < band.RowCount; ++i) {
      EXPECT_EQ(parts.Rows[k][i * rowBytes], i == 0 ? 1 : 2) << "band " << k << ", row " << i;
    }
  }
  EXPECT_EQ(nextRow, row.Height);
  EXPECT_EQ(parts.AdlerOfRows(), parts.Adler);
}

const SizeCase SizeCases[] = {
    {"OnePixel", 1, 1, ZELPixelImage_RGBA32, 1, 1},
    {"OneColumn", 1, 40, ZELPixelImage_RGBA32, 1, 8},
    {"FewerRowsThanBands", 9, 5, ZELPixelImage_RGBA32, 1, 5},
    {"OneRow", 37, 1, ZELPixelImage_RGBA32, 1, 1},
    {"RowsNotInEighths", 33, 19, ZELPixelImage_RGBA32, 1, 8},
    {"EightRows", 5, 8, ZELPixelImage_RGBA32, 1, 8},
    {"Thumbnail", 160, 90, ZELPixelImage_RGBA32, 1, 8},
    {"ViewerSized", 1280, 720, ZELPixelImage_RGBA32, 1, 8},
    {"BestCompression", 161, 91, ZELPixelImage_RGBA32, 9, 8},
    {"ZlibDefault", 161, 91, ZELPixelImage_RGBA32, -1, 8},
    {"Grey", 33, 17, ZELPixelImage_L8, 1, 8},
    {"Rgb", 33, 17, ZELPixelImage_RGB24, 1, 8},
};
INSTANTIATE_TEST_SUITE_P(Sizes, ZELImageBandedPNGSize, testing::ValuesIn(SizeCases), RowName{});

// Each band but the last ends with a full flush, so that with an empty
// final block appended it is a deflate stream of its own; the bands
// together are one zlib stream that zlib's uncompress reads, checksum and
// all, to the rows the bands hold.
// A picture like a render, and noise whose bands (over 64 KiB each) are
// stored blocks, which end aligned without a flush of their own.
class ZELImageBandedPNGStream : public testing::TestWithParam<bool> {};

TEST_P(ZELImageBandedPNGStream, BandsAreOneZlibStreamAndEachEndsWithAFullFlush) {
  ZELLiveObjectGuard guard;
  auto original = GetParam() ? MakeNoise(640, 240) : MakePicture(160, 90);
  ASSERT_TRUE(original);
  const Bytes file = EncodeCache(*original);
  const BandedFile parts = BandedFile::Parse(file);
  const Bytes stream = ZlibStreamOf(file);
  Bytes rows;
  for (std::size_t k = 0; k < parts.Table.size(); ++k) {
    const Band& band = parts.Table[k];
    if (k + 1 < parts.Table.size()) {
      const Bytes end(stream.begin() + band.Offset + band.Length - 4,
                      stream.begin() + band.Offset + band.Length);
      EXPECT_EQ(end, (Bytes{0x00, 0x00, 0xFF, 0xFF})) << "band " << k;
    }
    rows.insert(rows.end(), parts.Rows[k].begin(), parts.Rows[k].end());
  }
  EXPECT_EQ(Uncompress(stream, rows.size()), rows);
  ZELRefPtr<ZELPixelImage> decoded;
  ASSERT_EQ(Decode(file, decoded), S_OK);
  ExpectSamePixels(*original, *decoded);
}
INSTANTIATE_TEST_SUITE_P(Pictures, ZELImageBandedPNGStream, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& noise) {
                           return std::string(noise.param ? "Noise" : "RenderLike");
                         });

// Python's zlib, where there is one, reads the stream too.
TEST(ZELImageBandedPNG, PythonsZlibReadsTheStream) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "no python3";
  }
  auto original = MakePicture(97, 45);
  ASSERT_TRUE(original);
  const Bytes stream = ZlibStreamOf(EncodeCache(*original));
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("ZELBandedStream." + std::to_string(::getpid()));
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(stream.data()),
              static_cast<std::streamsize>(stream.size()));
  }
  const std::string command =
      "python3 -c \"import sys, zlib; "
      "sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1], 'rb').read()))\" " +
      path.string();
  Bytes inflated;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::uint8_t block[4096];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;) {
      inflated.insert(inflated.end(), block, block + got);
    }
    EXPECT_EQ(::pclose(pipe), 0);
  }
  std::filesystem::remove(path);
  const std::size_t expected = std::size_t{45} * (97 * 4 + 1);
  ASSERT_EQ(inflated.size(), expected);
  EXPECT_EQ(inflated, Uncompress(stream, expected));
}

TEST(ZELImageBandedPNG, EncodeCachePNGRefusesEmptyImagesAndUnknownLevels) {
  ZELLiveObjectGuard guard;
  auto image = MakePicture(4, 4);
  auto empty = ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(0, 2, ZELPixelImage_RGBA32));
  ASSERT_TRUE(image && empty);
  Bytes bytes = {1, 2, 3};
  EXPECT_EQ(empty->EncodeCachePNG(bytes), E_INVALIDARG);
  EXPECT_TRUE(bytes.empty());
  for (int level : {-2, 10, 99}) {
    EXPECT_EQ(image->EncodeCachePNG(bytes, level), E_INVALIDARG) << "level " << level;
  }
}

// Level 0 writes the stored rows of EncodePNG's level 0, which the general
// reader takes.
TEST(ZELImageBandedPNG, Level0WritesStoredRows) {
  auto image = MakePicture(20, 10);
  ASSERT_TRUE(image);
  Bytes stored;
  ASSERT_EQ(image->EncodePNG(stored, 0), S_OK);
  EXPECT_EQ(EncodeCache(*image, 0), stored);
}

// Pictures decoded at once from several threads, each of whose bands go to
// the same few threads, come back whole.
TEST(ZELImageBandedPNG, ConcurrentReadsEachGetTheirOwnPixels) {
  std::vector<ZELRefPtr<ZELPixelImage>> originals;
  std::vector<Bytes> files;
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    originals.push_back(MakePicture(320, 180, ZELPixelImage_RGBA32, seed));
    ASSERT_TRUE(originals.back());
    files.push_back(EncodeCache(*originals.back()));
  }
  std::vector<Bytes> results(files.size());
  std::vector<HRESULT> statuses(files.size(), E_FAIL);
  {
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < files.size(); ++i) {
      readers.emplace_back([&, i] {
        for (int round = 0; round < 20; ++round) {
          ZELPixelImage* image = nullptr;
          statuses[i] = ZELPixelImage::DecodePNG(files[i].data(), files[i].size(), &image);
          if (image == nullptr) {
            return;
          }
          results[i].assign(image->GetPixels(), image->GetPixels() + image->GetByteSize());
          image->Release();
        }
      });
    }
    for (std::thread& reader : readers) {
      reader.join();
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(statuses[i], S_OK);
    const ZELPixelImage& original = *originals[i];
    EXPECT_EQ(results[i],
              Bytes(original.GetPixels(), original.GetPixels() + original.GetByteSize()))
        << "picture " << i;
  }
}

// ---- damage and forgeries ---------------------------------------------------

constexpr unsigned int forgedWidth = 64;
constexpr unsigned int forgedHeight = 40; // 8 bands of 5 rows
constexpr std::size_t forgedRowBytes = forgedWidth * 4 + 1;

struct ForgeryCase {
  const char* Name;
  std::function<Bytes(const Bytes& file)> Forge;
  // What zlib's uncompress makes of the forged stream: true when it takes
  // it (the checksum alone would let the forgery through).
  bool ZlibTakesIt;
};

// +k, -2k, +k on three bytes in a row keeps adler32: the first sum gains
// nothing, and the second sum's weights n, n-1, n-2 cancel. The three are
// the first at or after `from` where no byte wraps around.
void KeepingTheChecksum(Bytes& rows, std::size_t from) {
  constexpr int k = 3;
  for (std::size_t at = from; at + 2 < rows.size(); ++at) {
    if (rows[at] + k <= 255 && rows[at + 1] >= 2 * k && rows[at + 2] + k <= 255) {
      rows[at] = static_cast<std::uint8_t>(rows[at] + k);
      rows[at + 1] = static_cast<std::uint8_t>(rows[at + 1] - 2 * k);
      rows[at + 2] = static_cast<std::uint8_t>(rows[at + 2] + k);
      return;
    }
  }
  ADD_FAILURE() << "no three bytes to change";
}

std::vector<ForgeryCase> ForgeryCases() {
  return {
      {"ChecksumKeptButTheBandsCrcStale",
       [](const Bytes& file) {
         BandedFile parts = BandedFile::Parse(file);
         KeepingTheChecksum(parts.Rows[3], 2 * forgedRowBytes + 17);
         EXPECT_EQ(parts.AdlerOfRows(), parts.Adler) << "the forgery should keep adler32";
         // Band 3's data chunk comes after IHDR, the table and three bands.
         return parts.Assemble([](std::size_t chunk) { return chunk == 5; });
       },
       true},
      {"CrcsResealedButTheChecksumStale",
       [](const Bytes& file) {
         BandedFile parts = BandedFile::Parse(file);
         parts.Rows[6][forgedRowBytes + 30] ^= 0x10;
         return parts.Assemble();
       },
       false},
      {"FilterByteOutOfRangeResealed",
       [](const Bytes& file) {
         BandedFile parts = BandedFile::Parse(file);
         parts.Rows[2][forgedRowBytes] = 5;
         parts.Adler = parts.AdlerOfRows();
         return parts.Assemble();
       },
       true},
      {"BandsFirstRowFilteredUpAgainstTheBandAbove",
       [](const Bytes& file) {
         BandedFile parts = BandedFile::Parse(file);
         parts.Rows[4][0] = 2; // a valid PNG, but band 4 needs band 3 to be read
         parts.Adler = parts.AdlerOfRows();
         return parts.Assemble();
       },
       true},
      {"FinalBlockBeforeTheLastBand",
       [](const Bytes& file) {
         BandedFile parts = BandedFile::Parse(file);
         parts.Rows.pop_back();
         parts.Table.pop_back();
         parts.Table.back().RowCount += 5;
         parts.Rows.back().resize(parts.Rows.back().size() + 5 * forgedRowBytes, 0);
         parts.Adler = parts.AdlerOfRows();
         // Bands then end with a full flush but for the last, which the
         // writer would close; here it ends with a full flush too, and no
         // final block ever comes.
         return parts.Assemble(nullptr, Z_FULL_FLUSH);
       },
       false},
      {"BandsSwapped",
       [](const Bytes& file) {
         std::vector<Chunk> chunks = ChunksOf(file);
         std::swap(chunks[3], chunks[4]);
         return FileOf(chunks, true);
       },
       false},
      {"TableRowsShifted",
       [](const Bytes& file) {
         std::vector<Chunk> chunks = ChunksOf(file);
         std::vector<Band> table = TableOf(chunks[1]);
         table[0].RowCount += 1;
         table[1].FirstRow += 1;
         table[1].RowCount -= 1;
         chunks[1].Data = TableData(table);
         return FileOf(chunks, true);
       },
       true},
      {"TableLengthsShifted",
       [](const Bytes& file) {
         std::vector<Chunk> chunks = ChunksOf(file);
         std::vector<Band> table = TableOf(chunks[1]);
         table[2].Length += 1;
         table[3].Offset += 1;
         table[3].Length -= 1;
         chunks[1].Data = TableData(table);
         return FileOf(chunks, true);
       },
       true},
      {"TableCountsOneBandMore",
       [](const Bytes& file) {
         std::vector<Chunk> chunks = ChunksOf(file);
         ZELWriteBigEndian32(chunks[1].Data, 0, 9);
         return FileOf(chunks, true);
       },
       true},
      {"TableCrcDamaged",
       [](const Bytes& file) {
         std::vector<Chunk> chunks = ChunksOf(file);
         chunks[1].Crc ^= 1;
         return FileOf(chunks, false);
       },
       true},
      {"IendCrcDamaged",
       [](const Bytes& file) {
         std::vector<Chunk> chunks = ChunksOf(file);
         chunks.back().Crc ^= 1;
         return FileOf(chunks, false);
       },
       true},
      {"HeaderCrcDamaged",
       [](const Bytes& file) {
         std::vector<Chunk> chunks = ChunksOf(file);
         chunks[0].Crc ^= 1;
         return FileOf(chunks, false);
       },
       true},
      {"BandMissing",
       [](const Bytes& file) {
         std::vector<Chunk> chunks = ChunksOf(file);
         chunks.erase(chunks.begin() + 5);
         return FileOf(chunks, true);
       },
       false},
      {"BytesAfterIend",
       [](const Bytes& file) {
         Bytes forged = file;
         forged.push_back(0);
         return forged;
       },
       true},
      {"ChunkBetweenBands",
       [](const Bytes& file) {
         std::vector<Chunk> chunks = ChunksOf(file);
         chunks.insert(chunks.begin() + 4, Chunk{"tEXt", {'a', 0, 'b'}, 0});
         return FileOf(chunks, true);
       },
       true},
  };
}

class ZELImageBandedPNGForgery : public testing::TestWithParam<ForgeryCase> {};

// Each forgery is refused, with no image and nothing left alive; where
// zlib's own check of the stream takes it, only the chunk CRCs or the
// layout's own checks can tell. (Some are valid PNG that libpng would show,
// a band table that lies or a band that needs the one above: the banded
// reader, not libpng, refuses them.)
TEST_P(ZELImageBandedPNGForgery, IsRefused) {
  ZELLiveObjectGuard guard;
  const ForgeryCase& row = GetParam();
  auto original = MakePicture(forgedWidth, forgedHeight);
  ASSERT_TRUE(original);
  const Bytes file = EncodeCache(*original);
  ASSERT_EQ(BandedFile::Parse(file).Table.size(), 8U);
  const Bytes forged = row.Forge(file);
  ASSERT_NE(forged, file);
  const std::size_t inflated = forgedHeight * forgedRowBytes;
  EXPECT_EQ(!Uncompress(ZlibStreamOf(forged), inflated).empty(), row.ZlibTakesIt);
  ZELRefPtr<ZELPixelImage> image;
  EXPECT_EQ(Decode(forged, image), E_FAIL);
  EXPECT_FALSE(image);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZELImageBandedPNGForgery, testing::ValuesIn(ForgeryCases()),
                         RowName{});

// The forgery machinery itself makes files that read: with every CRC and
// the checksum resealed, a changed byte is read as changed pixels. Row 0's
// first red, filtered Sub, carries its change along the row, and the rows
// below, filtered Up, down to the band's end and no further.
TEST(ZELImageBandedPNG, ResealedChangeIsReadAndStaysInItsBand) {
  auto original = MakePicture(forgedWidth, forgedHeight);
  ASSERT_TRUE(original);
  BandedFile parts = BandedFile::Parse(EncodeCache(*original));
  ZELRefPtr<ZELPixelImage> image;
  ASSERT_EQ(Decode(parts.Assemble(), image), S_OK) << "unchanged";
  constexpr std::uint8_t delta = 0x40;
  parts.Rows[0][1] = static_cast<std::uint8_t>(parts.Rows[0][1] + delta);
  parts.Adler = parts.AdlerOfRows();
  ASSERT_EQ(Decode(parts.Assemble(), image), S_OK);
  const std::uint32_t bandRows = parts.Table[0].RowCount;
  for (unsigned int y = 0; y < forgedHeight; ++y) {
    for (unsigned int x = 0; x < forgedWidth; ++x) {
      Rgba expected = PixelAt(*original, x, y);
      if (y < bandRows) {
        expected[0] = static_cast<std::uint8_t>(expected[0] + delta);
      }
      ASSERT_EQ(PixelAt(*image, x, y), expected) << "at " << x << "," << y;
    }
  }
}

// Every truncation is refused: at each chunk's end and in the middle of
// every chunk.
TEST(ZELImageBandedPNG, EveryTruncationIsRefused) {
  ZELLiveObjectGuard guard;
  auto original = MakePicture(forgedWidth, forgedHeight);
  ASSERT_TRUE(original);
  const Bytes file = EncodeCache(*original);
  std::vector<std::size_t> cuts;
  std::size_t at = 8;
  for (const Chunk& chunk : ChunksOf(file)) {
    cuts.push_back(at + 6 + chunk.Data.size() / 2);
    at += 12 + chunk.Data.size();
    cuts.push_back(at);
  }
  cuts.pop_back(); // the whole file
  for (std::size_t cut : cuts) {
    ZELRefPtr<ZELPixelImage> image;
    EXPECT_EQ(Decode(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)), image),
              E_FAIL)
        << "cut at " << cut << " of " << file.size();
    EXPECT_FALSE(image);
  }
}

// The readers of an open file take the same path.
TEST(ZELImageBandedPNG, ReadPNGFromDescriptorReadsTheBandsToo) {
  ZELLiveObjectGuard guard;
  auto original = MakePicture(300, 77);
  ASSERT_TRUE(original);
  const Bytes file = EncodeCache(*original);
  FILE* temporary = std::tmpfile();
  ASSERT_NE(temporary, nullptr);
  ASSERT_EQ(std::fwrite(file.data(), 1, file.size(), temporary), file.size());
  std::fflush(temporary);
  ZELRefPtr<ZELPixelImage> image;
  EXPECT_EQ(ZELPixelImage::ReadPNGFromDescriptor(::fileno(temporary), file.size(), image.Out()),
            S_OK);
  std::fclose(temporary);
  ASSERT_TRUE(image);
  ExpectSamePixels(*original, *image);
}

// The threads that inflate bands end with a normal exit, before anything a
// leak checker would run: each frees its own scratch as it ends, so none is
// left reachable only from a live thread's storage. In a child that decodes
// on several threads and counts its threads from its last exit handler
// (registered first, so run last).
TEST(ZELImageBandedPNG, BandThreadsEndAtExitAndTakeTheirScratchWithThem) {
  // The picture is made in the child too: threads started here would not
  // serve it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)std::atexit(
        [] { std::_Exit(ZELCountThreadsNamed(ZELThreadPool::ThreadName) == 0 ? 0 : 1); });
    const auto picture = MakePicture(512, 512);
    std::vector<std::uint8_t> png;
    if (!picture || picture->EncodeCachePNG(png) != S_OK) {
      std::_Exit(2);
    }
    for (int round = 0; round < 4; ++round) {
      ZELRefPtr<ZELPixelImage> decoded;
      if (ZELPixelImage::DecodePNG(png.data(), png.size(), decoded.Out()) < 0) {
        std::_Exit(2);
      }
    }
    if (std::thread::hardware_concurrency() > 1 &&
        ZELCountThreadsNamed(ZELThreadPool::ThreadName) == 0) {
      std::_Exit(3); // the case would show nothing
    }
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: threads outlived the exit handlers, 2: no picture, 3: no band threads";
}

} // namespace

// The icon, texture and animation files that the keyframe thumbnail widget
// names: each is a plain resource name, exists, and is a well-formed 8-bit
// RGBA PNG (or an MNG of such frames) of the size the widget lays out, with
// every chunk's CRC right and its pixel data inflating to exactly its rows.

#include "System/ZELResourceLocator.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t PngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint8_t MngSignature[] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::uint32_t ReadBigEndian(const Bytes& bytes, std::size_t at) {
  return (std::uint32_t{bytes[at]} << 24U) | (std::uint32_t{bytes[at + 1]} << 16U) |
         (std::uint32_t{bytes[at + 2]} << 8U) | std::uint32_t{bytes[at + 3]};
}

struct Chunk {
  std::string Type;
  Bytes Data;
};

// The chunks from `at` to the end of the file; a chunk that runs past the end
// or has a wrong CRC fails the test.
std::vector<Chunk> ReadChunks(const Bytes& file, std::size_t at) {
  std::vector<Chunk> chunks;
  while (at < file.size()) {
    if (file.size() - at < 12) {
      ADD_FAILURE() << "truncated chunk header at byte " << at;
      return chunks;
    }
    const std::uint32_t length = ReadBigEndian(file, at);
    if (length > file.size() - at - 12) {
      ADD_FAILURE() << "chunk at byte " << at << " runs past the end";
      return chunks;
    }
    Chunk chunk;
    chunk.Type.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 8));
    chunk.Data.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
    const uLong crc = crc32(0L, file.data() + at + 4, static_cast<uInt>(length + 4));
    EXPECT_EQ(crc, ReadBigEndian(file, at + 8 + length)) << "CRC of " << chunk.Type;
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  return chunks;
}

struct Image {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  Bytes Rgba; // rows without their filter bytes

  [[nodiscard]] std::uint8_t Alpha(std::uint32_t x, std::uint32_t y) const {
    return Rgba[(std::size_t{y} * Width + x) * 4 + 3];
  }
};

// One PNG datastream (IHDR, IDAT..., IEND) from chunks[at]; moves `at` past its IEND.
Image ReadDatastream(const std::vector<Chunk>& chunks, std::size_t& at) {
  Image image;
  if (at >= chunks.size() || chunks[at].Type != "IHDR" || chunks[at].Data.size() != 13) {
    ADD_FAILURE() << "datastream does not start with a 13-byte IHDR";
    return image;
  }
  const Bytes& header = chunks[at].Data;
  image.Width = ReadBigEndian(header, 0);
  image.Height = ReadBigEndian(header, 4);
  EXPECT_EQ(header[8], 8) << "bit depth";
  EXPECT_EQ(header[9], 6) << "colour type RGBA";
  EXPECT_EQ(header[10] + header[11] + header[12], 0) << "compression, filter, interlace";

  Bytes compressed;
  for (++at; at < chunks.size() && chunks[at].Type == "IDAT"; ++at) {
    compressed.insert(compressed.end(), chunks[at].Data.begin(), chunks[at].Data.end());
  }
  if (at >= chunks.size() || chunks[at].Type != "IEND") {
    ADD_FAILURE() << "datastream without IEND after its IDAT";
    return image;
  }
  ++at;
  if (image.Width == 0 || image.Height == 0 || image.Width > 4096 || image.Height > 4096) {
    ADD_FAILURE() << "insane size " << image.Width << "x" << image.Height;
    return image;
  }

  // Inflate into one byte more than the rows need, so that extra data shows.
  const std::size_t stride = 1 + std::size_t{image.Width} * 4;
  Bytes raw(stride * image.Height + 1);
  uLongf rawLength = static_cast<uLongf>(raw.size());
  EXPECT_EQ(
      uncompress(raw.data(), &rawLength, compressed.data(), static_cast<uLong>(compressed.size())),
      Z_OK);
  EXPECT_EQ(rawLength, stride * image.Height);
  for (std::uint32_t y = 0; y < image.Height; ++y) {
    EXPECT_EQ(raw[y * stride], 0) << "filter byte of row " << y;
    const auto row = raw.begin() + static_cast<std::ptrdiff_t>(y * stride + 1);
    image.Rgba.insert(image.Rgba.end(), row, row + static_cast<std::ptrdiff_t>(stride - 1));
  }
  return image;
}

Bytes ReadResource(const char* name) {
  std::string path;
  EXPECT_TRUE(ZELResourceLocator::IsPlainName(name));
  EXPECT_EQ(ZELResourceLocator::Resolve(name, path), S_OK);
  EXPECT_EQ(path, ZELResourceLocator::GetResourceDirectory() + "/" + name);
  std::ifstream stream(path, std::ios::binary);
  EXPECT_TRUE(stream.good()) << path << " cannot be opened";
  return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

bool StartsWith(const Bytes& file, const std::uint8_t (&signature)[8]) {
  return file.size() >= 8 && std::equal(std::begin(signature), std::end(signature), file.begin());
}

Image ReadPng(const char* name) {
  const Bytes file = ReadResource(name);
  if (!StartsWith(file, PngSignature)) {
    ADD_FAILURE() << name << " does not start with the PNG signature";
    return {};
  }
  const std::vector<Chunk> chunks = ReadChunks(file, 8);
  std::size_t at = 0;
  Image image = ReadDatastream(chunks, at);
  EXPECT_EQ(at, chunks.size()) << "chunks after IEND";
  return image;
}

// Something is drawn (a pixel at least a quarter opaque) and something is left
// transparent: the pictures are drawn over a clear background or frame.
void ExpectDrawnOverTransparency(const Image& image) {
  std::size_t opaque = 0;
  std::size_t clear = 0;
  for (std::size_t i = 3; i < image.Rgba.size(); i += 4) {
    opaque += image.Rgba[i] >= 64 ? 1U : 0U;
    clear += image.Rgba[i] == 0 ? 1U : 0U;
  }
  EXPECT_GT(opaque, 0U);
  EXPECT_GT(clear, 0U);
}

struct PngResource {
  const char* Name;
  std::uint32_t Width;
  std::uint32_t Height;
};

void PrintTo(const PngResource& row, std::ostream* stream) { *stream << row.Name; }

class ZELResourceFilesPng : public testing::TestWithParam<PngResource> {};

TEST_P(ZELResourceFilesPng, IsAnRgbaPngOfItsSize) {
  ZELLiveObjectGuard guard;
  const Image image = ReadPng(GetParam().Name);
  EXPECT_EQ(image.Width, GetParam().Width);
  EXPECT_EQ(image.Height, GetParam().Height);
  EXPECT_EQ(image.Rgba.size(), std::size_t{GetParam().Width} * GetParam().Height * 4);
  ExpectDrawnOverTransparency(image);
}

// The widget's icons (20 x 20 action buttons), selection frames (the 160 x 90
// thumbnail cell) and waiting-state camera pictures (80 x 80 squares).
const PngResource PngResources[] = {
    {"I_CamAnimationUpdate_20x20.png", 20, 20},
    {"ZELRbaDelete_20x20.png", 20, 20},
    {"I_CamAnimationSwapRight_20x20.png", 20, 20},
    {"I_CamAnimationSwapLeft_20x20.png", 20, 20},
    {"I_CamAnimationAddRight_20x20.png", 20, 20},
    {"I_CamAnimationAddLeft_20x20.png", 20, 20},
    {"ZELRdgLiveSelectHighlight.png", 160, 90},
    {"ZELRdgLiveSelectLowlight.png", 160, 90},
    {"I_CameraCreate.png", 80, 80},
    {"I_CameraUpdate.png", 80, 80},
};

INSTANTIATE_TEST_SUITE_P(Widget, ZELResourceFilesPng, testing::ValuesIn(PngResources),
                         [](const testing::TestParamInfo<PngResource>& row) {
                           std::string name = row.param.Name;
                           name = name.substr(0, name.find('.'));
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// Sum of colour times opacity over the image: how much light a texture adds.
double Brightness(const Image& image) {
  double sum = 0.0;
  for (std::size_t i = 0; i + 3 < image.Rgba.size(); i += 4) {
    sum += (image.Rgba[i] + image.Rgba[i + 1] + image.Rgba[i + 2]) * (image.Rgba[i + 3] / 255.0);
  }
  return sum;
}

TEST(ZELResourceFiles, SelectionFramesAreBordersWithAClearInside) {
  ZELLiveObjectGuard guard;
  const Image highlight = ReadPng("ZELRdgLiveSelectHighlight.png");
  const Image lowlight = ReadPng("ZELRdgLiveSelectLowlight.png");
  for (const Image* frame : {&highlight, &lowlight}) {
    ASSERT_EQ(frame->Width, 160U);
    ASSERT_EQ(frame->Height, 90U);
    EXPECT_GT(frame->Alpha(80, 0), 0) << "top edge";
    EXPECT_GT(frame->Alpha(80, 89), 0) << "bottom edge";
    EXPECT_GT(frame->Alpha(0, 45), 0) << "left edge";
    EXPECT_GT(frame->Alpha(159, 45), 0) << "right edge";
    for (std::uint32_t y = 10; y < 80; ++y) {
      for (std::uint32_t x = 10; x < 150; ++x) {
        ASSERT_EQ(frame->Alpha(x, y), 0) << "inside at " << x << ", " << y;
      }
    }
  }
  EXPECT_GT(Brightness(highlight), 2.0 * Brightness(lowlight));
}

// The left-hand buttons are drawn as the mirror images of the right-hand ones.
TEST(ZELResourceFiles, LeftIconsMirrorRightIcons) {
  ZELLiveObjectGuard guard;
  const std::pair<const char*, const char*> pairs[] = {
      {"I_CamAnimationSwapRight_20x20.png", "I_CamAnimationSwapLeft_20x20.png"},
      {"I_CamAnimationAddRight_20x20.png", "I_CamAnimationAddLeft_20x20.png"},
  };
  for (const auto& [rightName, leftName] : pairs) {
    SCOPED_TRACE(rightName);
    const Image right = ReadPng(rightName);
    const Image left = ReadPng(leftName);
    ASSERT_EQ(right.Rgba.size(), 20U * 20U * 4U);
    ASSERT_EQ(left.Rgba.size(), right.Rgba.size());
    EXPECT_NE(left.Rgba, right.Rgba);
    for (std::size_t y = 0; y < 20; ++y) {
      for (std::size_t x = 0; x < 20; ++x) {
        for (std::size_t c = 0; c < 4; ++c) {
          ASSERT_EQ(left.Rgba[(y * 20 + x) * 4 + c], right.Rgba[(y * 20 + (19 - x)) * 4 + c])
              << x << ", " << y;
        }
      }
    }
  }
}

TEST(ZELResourceFiles, WaitAnimationIsAnMngOfEqualRgbaFrames) {
  ZELLiveObjectGuard guard;
  const Bytes file = ReadResource("I_RdgLiveWait.mng");
  ASSERT_TRUE(StartsWith(file, MngSignature));
  const std::vector<Chunk> chunks = ReadChunks(file, 8);
  ASSERT_GE(chunks.size(), 2U);

  // MHDR: frame size, ticks per second, nominal layer, frame and play-time counts, profile.
  ASSERT_EQ(chunks.front().Type, "MHDR");
  ASSERT_EQ(chunks.front().Data.size(), 28U);
  const Bytes& header = chunks.front().Data;
  EXPECT_EQ(ReadBigEndian(header, 0), 70U);
  EXPECT_EQ(ReadBigEndian(header, 4), 70U);
  EXPECT_GT(ReadBigEndian(header, 8), 0U) << "ticks per second";
  const std::uint32_t frameCount = ReadBigEndian(header, 16);
  EXPECT_GE(frameCount, 2U);
  EXPECT_EQ(chunks.back().Type, "MEND");
  EXPECT_TRUE(chunks.back().Data.empty());

  // One PNG datastream per frame, without signature, each of the MHDR's size.
  std::vector<Image> frames;
  std::size_t at = 1;
  if (at < chunks.size() && chunks[at].Type == "TERM") {
    ++at;
  }
  while (at + 1 < chunks.size() && !HasFailure()) {
    frames.push_back(ReadDatastream(chunks, at));
    EXPECT_EQ(frames.back().Width, 70U);
    EXPECT_EQ(frames.back().Height, 70U);
  }
  EXPECT_EQ(at, chunks.size() - 1) << "something other than frames before MEND";
  ASSERT_EQ(frames.size(), frameCount);

  // It moves: no frame repeats the one before it.
  for (std::size_t i = 0; i < frames.size(); ++i) {
    ExpectDrawnOverTransparency(frames[i]);
    EXPECT_NE(frames[i].Rgba, frames[(i + 1) % frames.size()].Rgba) << "frame " << i;
  }
}

} // namespace

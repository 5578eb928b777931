/*
 * Tests ZELPixelAnimation in both directions: frames are encoded to an MNG stream and decoded
 * again, and existing images are gathered into an animation that shares them. Small helpers build
 * frames with computed colours and streams put together chunk by chunk, so a test can spoil one
 * field and leave the rest well formed. SmallMNG supplies the valid stream for several tests,
 * while BadCases feeds one parameterised test. Failure paths are checked by status, by a null
 * out-pointer and, where memory matters, by reference counts and ZELAllocator's live block count.
 * That block count is read before the call under test, so anything kept alive across the call has
 * to be created first.
 */
#include "Image/ZELPixelAnimation.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"
#include "System/ZELResourceLocator.h"
#include "ZELImageTestSupport.h"
#include "support/ZELAllocationSweep.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// PNG's signature begins 0x89 'P' and has the same last six bytes, so only the first two bytes
// tell the formats apart.
const Bytes MngSignature = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Frame `index` of a test animation: every frame differs in every pixel.
ZELRefPtr<ZELPixelImage> MakeFrame(unsigned int index, unsigned int width, unsigned int height,
                                   ZELPixelImageFormat format) {
  // Adopt takes over the reference that Create hands out, so the count stays at 1; tests below
  // rely on that exact number. If Create gives null, the null pointer is returned and the caller
  // has to check it.
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(width, height, format));
  if (image) {
    for (unsigned int y = 0; y < height; ++y) {
      for (unsigned int x = 0; x < width; ++x) {
        // Pixel (2, 1) of frame 1 gets red 80 + 18 = 98, green 40 + 17 = 57, blue 200 - 60 + 3 =
        // 143 and alpha 255 - 50 - 2 = 203. For the small sizes and indexes 0 to 2 used here no
        // channel leaves 0 to 255, so the casts do not wrap.
        const Rgba colour = {static_cast<std::uint8_t>(index * 80 + x * 9),
                             static_cast<std::uint8_t>(index * 40 + y * 17),
                             static_cast<std::uint8_t>(200 - index * 60 + x + y),
                             static_cast<std::uint8_t>(255 - index * 50 - x)};
        image->SetPixel(x, y, colour.data());
      }
    }
  }
  return image;
}

// The chunks of a PNG file, without its signature.
Bytes PNGChunks(const ZELPixelImage& image) {
  // An MNG stream embeds a PNG as its chunks from IHDR to IEND, without the eight signature bytes,
  // so the result can be placed straight after an MHDR chunk.
  Bytes png;
  EXPECT_EQ(image.EncodePNG(png), S_OK);
  return Bytes(png.begin() + 8, png.end());
}

// Seven big-endian 32-bit fields make the 28 bytes. Layers, frames and play time at offsets 12 to
// 20 stay 0 even though the streams built from this carry frames, so decoding must count the
// frames it meets rather than trust the header.
Bytes MHDRData(std::uint32_t width, std::uint32_t height, std::uint32_t ticks) {
  Bytes data(28, 0);
  ZELWriteBigEndian32(data, 0, width);
  ZELWriteBigEndian32(data, 4, height);
  ZELWriteBigEndian32(data, 8, ticks);
  ZELWriteBigEndian32(data, 24, 1); // simplicity profile: valid, nothing special
  return data;
}

// Joins the parts with nothing between them; the order of the list is the order of the chunks in
// the stream.
Bytes Concatenate(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// A small valid animation as EncodeMNG writes it: two 3 x 2 frames.
Bytes SmallMNG() {
  // The formats differ on purpose, since EncodeMNG requires equal sizes but not equal formats. The
  // 10 ticks and two frames are expected again by the tests that read this stream.
  auto first = MakeFrame(0, 3, 2, ZELPixelImage_RGBA32);
  auto second = MakeFrame(1, 3, 2, ZELPixelImage_RGB24);
  Bytes bytes;
  if (first && second) {
    EXPECT_EQ(ZELPixelAnimation::EncodeMNG({first.Get(), second.Get()}, 10, bytes), S_OK);
  }
  // Stays empty if a frame could not be made.
  return bytes;
}

// Checks the raw header before decoding, so a mistake made alike by the encoder and the decoder
// cannot cancel itself out in the round trip.
TEST(ZELPixelAnimation, EncodeThenDecodeGivesTheSameFramesSizeAndTicks) {
  ZELLiveObjectGuard guard;
  // Three frames of different formats; decoding gives each back as RGBA.
  const ZELRefPtr<ZELPixelImage> frames[] = {MakeFrame(0, 7, 5, ZELPixelImage_RGBA32),
                                             MakeFrame(1, 7, 5, ZELPixelImage_RGB24),
                                             MakeFrame(2, 7, 5, ZELPixelImage_L8)};
  for (const auto& frame : frames) {
    ASSERT_TRUE(frame);
  }
  Bytes bytes;
  ASSERT_EQ(
      ZELPixelAnimation::EncodeMNG({frames[0].Get(), frames[1].Get(), frames[2].Get()}, 12, bytes),
      S_OK);

  // The header as written: signature, MHDR of 28 bytes with width, height,
  // ticks, layers (0, left open), frames, play time and an MNG-LC profile
  // with transparency (bits 0, 1 and 3).
  ASSERT_GT(bytes.size(), 8U + 40U);
  // The eight signature bytes are followed by the chunk length at offset 8, its type at 12 and its
  // data from 16. With the CRC the MHDR chunk takes 4 + 4 + 28 + 4 = 40 bytes, which is why more
  // than 48 bytes were required above.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), MngSignature);
  EXPECT_EQ(ZELReadBigEndian32(bytes, 8), 28U);
  EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "MHDR");
  const std::uint32_t expectedHeader[] = {7, 5, 12, 0, 3, 3, 0x0B};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(ZELReadBigEndian32(bytes, 16 + 4 * i), expectedHeader[i]) << "MHDR field " << i;
  }
  // MEND has no data, so the stream's last 12 bytes are length, type and CRC; the type sits from 8
  // to 4 bytes before the end.
  EXPECT_EQ(std::string(bytes.end() - 8, bytes.end() - 4), "MEND");

  ZELRefPtr<ZELPixelAnimation> animation;
  ASSERT_EQ(ZELPixelAnimation::DecodeMNG(bytes.data(), bytes.size(), animation.Out()), S_OK);
  ASSERT_TRUE(animation);
  EXPECT_EQ(animation->GetRefCount(), 1U);
  EXPECT_EQ(animation->GetWidth(), 7U);
  EXPECT_EQ(animation->GetHeight(), 5U);
  EXPECT_EQ(animation->GetTicksPerSecond(), 12U);
  ASSERT_EQ(animation->GetFrameCount(), 3U);
  for (unsigned int i = 0; i < 3; ++i) {
    ZELPixelImage* frame = animation->GetFrame(i);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetFormat(), ZELPixelImage_RGBA32);
    EXPECT_EQ(frame->GetRefCount(), 1U) << "the animation's own reference only";
    ExpectSamePixels(*frames[i], *frame);
  }
  // Index 3 is the first one past the end, and ~0U is the largest index, which would catch a
  // bounds check that adds to the index and wraps.
  EXPECT_EQ(animation->GetFrame(3), nullptr);
  EXPECT_EQ(animation->GetFrame(~0U), nullptr);
}

TEST(ZELPixelAnimation, AFrameKeptByAHolderOutlivesTheAnimation) {
  ZELLiveObjectGuard guard;
  const Bytes bytes = SmallMNG();
  ZELRefPtr<ZELPixelAnimation> animation;
  ASSERT_EQ(ZELPixelAnimation::DecodeMNG(bytes.data(), bytes.size(), animation.Out()), S_OK);
  // GetFrame lends a pointer without adding a reference, so Retain adds one. The count goes from 1
  // to 2 here and back to 1 when the animation is reset.
  auto kept = ZELRefPtr<ZELPixelImage>::Retain(animation->GetFrame(1));
  animation.Reset();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->GetRefCount(), 1U);
  EXPECT_EQ(kept->GetWidth(), 3U);
}

// The kind of file other tools write: TERM, FRAM and BACK chunks before and
// between the frames, a palette frame and an interlaced frame, then MEND.
TEST(ZELPixelAnimation, DecodeSkipsOtherChunksAndReadsEveryPNGKind) {
  ZELLiveObjectGuard guard;
  ZELRawPNG palette;
  palette.Width = 2;
  palette.Height = 2;
  palette.BitDepth = 8;
  palette.ColorType = PNG_COLOR_TYPE_PALETTE;
  // Entry 0 is opaque red and entry 1 is fully transparent blue. The rows 0 1 and 1 0 must
  // therefore decode to red and blue, then blue and red, with the blue kept even where alpha is 0.
  palette.Rows = {0, 1, 1, 0};
  palette.Palette = {255, 0, 0, 0, 0, 255};
  palette.PaletteAlpha = {255, 0};
  const Bytes paletteFile = ZELWriteRawPNG(palette);
  ZELRawPNG interlaced;
  interlaced.Width = 2;
  interlaced.Height = 2;
  interlaced.BitDepth = 8;
  interlaced.ColorType = PNG_COLOR_TYPE_GRAY;
  // Interlacing stores a 2 x 2 image in three passes: pixel (0, 0), then (1, 0), then the lower
  // row. The checks on the first and last pixel show that the passes end up in the right places.
  interlaced.Interlaced = true;
  interlaced.Rows = {10, 20, 30, 40};
  const Bytes interlacedFile = ZELWriteRawPNG(interlaced);
  ASSERT_FALSE(paletteFile.empty());
  ASSERT_FALSE(interlacedFile.empty());

  const Bytes term = ZELMakeChunk("TERM", {3, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF});
  const Bytes fram = ZELMakeChunk("FRAM", {1});
  const Bytes back = ZELMakeChunk("BACK", {0, 0, 0, 0, 0, 0});
  // The frame data starts 8 bytes into each file because the PNG signature must not appear inside
  // the stream.
  const Bytes bytes = Concatenate({MngSignature, ZELMakeChunk("MHDR", MHDRData(2, 2, 8)), term,
                                   back, fram, Bytes(paletteFile.begin() + 8, paletteFile.end()),
                                   fram, Bytes(interlacedFile.begin() + 8, interlacedFile.end()),
                                   ZELMakeChunk("MEND", {})});
  ZELRefPtr<ZELPixelAnimation> animation;
  ASSERT_EQ(ZELPixelAnimation::DecodeMNG(bytes.data(), bytes.size(), animation.Out()), S_OK);
  ASSERT_EQ(animation->GetFrameCount(), 2U);
  EXPECT_EQ(animation->GetTicksPerSecond(), 8U);
  const ZELPixelImage& first = *animation->GetFrame(0);
  EXPECT_EQ(PixelAt(first, 0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(PixelAt(first, 1, 0), (Rgba{0, 0, 255, 0}));
  EXPECT_EQ(PixelAt(first, 0, 1), (Rgba{0, 0, 255, 0}));
  const ZELPixelImage& second = *animation->GetFrame(1);
  EXPECT_EQ(PixelAt(second, 0, 0), (Rgba{10, 10, 10, 255}));
  EXPECT_EQ(PixelAt(second, 1, 1), (Rgba{40, 40, 40, 255}));
}

TEST(ZELPixelAnimation, EncodeRefusesMissingEmptyOrMismatchedFrames) {
  ZELLiveObjectGuard guard;
  auto frame = MakeFrame(0, 4, 3, ZELPixelImage_RGBA32);
  // 4 x 3 and 3 x 4 hold the same number of pixels, so comparing areas or byte sizes would not
  // notice the difference.
  auto other = MakeFrame(1, 3, 4, ZELPixelImage_RGBA32);
  // Uses the constructor directly to get an image of zero width.
  auto empty = ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(0, 3, ZELPixelImage_RGBA32));
  ASSERT_TRUE(frame && other && empty);
  struct Row {
    const char* Name;
    std::vector<const ZELPixelImage*> Frames;
  };
  // A good frame comes first in the later-frame rows, so a check of the first frame alone would
  // not pass them.
  const Row rows[] = {
      {"NoFrames", {}},
      {"NullFirst", {nullptr, frame.Get()}},
      {"NullLater", {frame.Get(), nullptr}},
      {"EmptyFrame", {frame.Get(), empty.Get()}},
      {"SizesDiffer", {frame.Get(), other.Get()}},
  };
  for (const Row& row : rows) {
    // Starts with old contents, so the check below proves that a refusal clears the output and
    // does not merely leave it untouched.
    Bytes bytes = {1, 2, 3};
    EXPECT_EQ(ZELPixelAnimation::EncodeMNG(row.Frames, 10, bytes), E_INVALIDARG) << row.Name;
    EXPECT_TRUE(bytes.empty()) << row.Name;
  }
}

// ---- bad input ------------------------------------------------------------------

Bytes FrameChunks() {
  // The 3 x 2 size matches the MHDRData(3, 2, 10) used in most of the bad cases, so the size does
  // not become a second fault there.
  auto frame = MakeFrame(0, 3, 2, ZELPixelImage_RGBA32);
  return frame ? PNGChunks(*frame) : Bytes{};
}

// Make is run inside the test body, after its live object guard exists, so the frames it creates
// and drops are also watched.
struct BadCase {
  const char* Name;
  std::function<Bytes()> Make;
};

std::vector<BadCase> BadCases() {
  // Captured by value in the lambdas below, because they are called long after this function has
  // returned and its locals are gone.
  const Bytes mend = ZELMakeChunk("MEND", {});
  return {
      {"Empty", [] { return Bytes{}; }},
      {"SignatureOnly", [] { return MngSignature; }},
      {"PNGFile",
       [] {
         // A complete, valid PNG: only its signature shows that it is not an MNG stream.
         auto frame = MakeFrame(0, 3, 2, ZELPixelImage_RGBA32);
         Bytes png;
         static_cast<void>(frame->EncodePNG(png));
         return png;
       }},
      {"PlainText",
       [] {
         // Longer than the eight signature bytes, so the contents must be refused and not just the
         // length.
         const std::string text = "GIF89a, or anything else that is not an MNG stream";
         return Bytes(text.begin(), text.end());
       }},
      {"NoMHDRFirst",
       [mend] {
         return Concatenate({MngSignature, FrameChunks(), mend});
       }},
      {"MHDRTooShort",
       [mend] {
         Bytes header = MHDRData(3, 2, 10);
         // Shortened before the chunk is made, so length and CRC agree with the 12 remaining
         // bytes: width, height and ticks are there, the other four fields are not.
         header.resize(12);
         return Concatenate({MngSignature, ZELMakeChunk("MHDR", header), FrameChunks(), mend});
       }},
      {"MHDRWrongCrc",
       [mend] {
         Bytes header = ZELMakeChunk("MHDR", MHDRData(3, 2, 10));
         // Changes one bit in the last byte of the chunk, which belongs to the CRC; the header
         // fields themselves stay valid.
         header.back() ^= 0x01;
         return Concatenate({MngSignature, header, FrameChunks(), mend});
       }},
      {"MHDRZeroWidth",
       [mend] {
         return Concatenate(
             {MngSignature, ZELMakeChunk("MHDR", MHDRData(0, 2, 10)), FrameChunks(), mend});
       }},
      {"MHDRBeyondMaxSide",
       [mend] {
         // MaxSide + 1 is the smallest width over the limit, so a check that is off by one would
         // show.
         return Concatenate({MngSignature,
                             ZELMakeChunk("MHDR", MHDRData(ZELPixelImage::MaxSide + 1, 2, 10)),
                             FrameChunks(), mend});
       }},
      {"NoFrames",
       [mend] {
         // The chunks are well formed and in order; the stream is refused because an animation
         // needs at least one frame.
         return Concatenate({MngSignature, ZELMakeChunk("MHDR", MHDRData(3, 2, 10)), mend});
       }},
      {"MissingMEND",
       [] {
         // The frame is complete, so reaching the end of the input must not count as a normal end
         // in place of MEND.
         return Concatenate(
             {MngSignature, ZELMakeChunk("MHDR", MHDRData(3, 2, 10)), FrameChunks()});
       }},
      {"ChunkLengthBeyondInput",
       [mend] {
         Bytes fram = ZELMakeChunk("FRAM", {1});
         // The length is a chunk's first field. It changes from 1 to 1000 while the data stays one
         // byte long.
         ZELWriteBigEndian32(fram, 0, 1000);
         return Concatenate(
             {MngSignature, ZELMakeChunk("MHDR", MHDRData(3, 2, 10)), fram, FrameChunks(), mend});
       }},
      {"ChunkLengthAbove31Bits",
       [mend] {
         Bytes fram = ZELMakeChunk("FRAM", {1});
         // The chunk starts at offset 8 + 40 = 48. In 32-bit arithmetic 48 + 0xFFFFFFF0 wraps to
         // 32, which looks like a place inside the input, so an end computed that way would pass a
         // simple bounds check.
         ZELWriteBigEndian32(fram, 0, 0xFFFFFFF0U);
         return Concatenate(
             {MngSignature, ZELMakeChunk("MHDR", MHDRData(3, 2, 10)), fram, FrameChunks(), mend});
       }},
      {"SkippedChunkWrongCrc",
       [mend] {
         Bytes fram = ZELMakeChunk("FRAM", {1});
         // The decoder has no use for this chunk's data, yet its CRC still has to match.
         fram.back() ^= 0x80;
         return Concatenate(
             {MngSignature, ZELMakeChunk("MHDR", MHDRData(3, 2, 10)), fram, FrameChunks(), mend});
       }},
      {"ChunkTypeNotLetters",
       [mend] {
         // A chunk type must be four ASCII letters; the digit 1 is the only thing wrong here.
         return Concatenate({MngSignature, ZELMakeChunk("MHDR", MHDRData(3, 2, 10)),
                             ZELMakeChunk("FR1M", {1}), FrameChunks(), mend});
       }},
      {"FrameWithoutIEND",
       [mend] {
         // With the frame's last 12 bytes gone, MEND arrives while the frame is still open.
         Bytes frame = FrameChunks();
         frame.resize(frame.size() - 12); // IEND is the last, empty chunk
         return Concatenate({MngSignature, ZELMakeChunk("MHDR", MHDRData(3, 2, 10)), frame, mend});
       }},
      {"FrameWithFlippedIDATByte",
       [mend] {
         Bytes frame = FrameChunks();
         // ZELFindChunk gives the offset of the chunk's length field, so data starts at +8 and +9
         // is its second byte. The CRC is left as it was and no longer matches.
         frame[ZELFindChunk(frame, "IDAT", 0) + 9] ^= 0x04;
         return Concatenate({MngSignature, ZELMakeChunk("MHDR", MHDRData(3, 2, 10)), frame, mend});
       }},
      {"FrameWithBadZlibDataAndRightCrc",
       [mend] {
         Bytes frame = FrameChunks();
         const std::size_t idat = ZELFindChunk(frame, "IDAT", 0);
         // Keeps the two-byte zlib header and overwrites the rest. The low three bits of 0xFF
         // announce a final deflate block of the reserved type 3, which no inflater accepts.
         for (std::size_t i = 2; i < ZELReadBigEndian32(frame, idat); ++i) {
           frame[idat + 8 + i] = 0xFF;
         }
         // With the CRC right again, the damage can only be found by decompressing the data.
         ZELFixChunkCrc(frame, idat);
         return Concatenate({MngSignature, ZELMakeChunk("MHDR", MHDRData(3, 2, 10)), frame, mend});
       }},
      {"FrameIHDRDeclares100000Square",
       [mend] {
         Bytes frame = FrameChunks();
         // Width and height are the first two IHDR fields, at offsets 8 and 12 from the chunk's
         // start. As RGBA this would need 100000 * 100000 * 4 = 40,000,000,000 bytes, so the size
         // has to be refused before pixels are allocated.
         ZELWriteBigEndian32(frame, 8, 100000);
         ZELWriteBigEndian32(frame, 12, 100000);
         ZELFixChunkCrc(frame, 0);
         return Concatenate({MngSignature, ZELMakeChunk("MHDR", MHDRData(3, 2, 10)), frame, mend});
       }},
  };
}

class ZELPixelAnimationBadMNG : public testing::TestWithParam<BadCase> {};

// Runs once for each entry of BadCases. The exact error code is left open: any negative HRESULT is
// a failure.
TEST_P(ZELPixelAnimationBadMNG, GivesNullAndANegativeStatusSilently) {
  ZELLiveObjectGuard guard;
  // The stream is built before the block count is read, so only something DecodeMNG leaves behind
  // can change that count.
  const Bytes bytes = GetParam().Make();
  const std::uint64_t blocksBefore = ZELAllocator::GetLiveBlockCount();
  ZELPixelAnimation* animation = nullptr;
  // libpng's default error and warning handlers print to stderr, so a silent refusal means the
  // decoder has to deal with those messages itself.
  testing::internal::CaptureStderr();
  const HRESULT status = ZELPixelAnimation::DecodeMNG(bytes.data(), bytes.size(), &animation);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_LT(status, 0);
  EXPECT_EQ(animation, nullptr);
  EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocksBefore);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ZELPixelAnimationBadMNG, testing::ValuesIn(BadCases()), RowName{});

// Every byte of a stream lies under the signature, a chunk length or a CRC,
// so every truncation and every bit or byte corruption must be refused,
// without a crash (the sanitizer build watches the reads).
TEST(ZELPixelAnimation, DecodeRefusesAllTruncationsAndByteCorruptions) {
  ZELLiveObjectGuard guard;
  const Bytes valid = SmallMNG();
  ASSERT_FALSE(valid.empty());
  {
    // Shows that the unchanged stream is accepted, without which the refusals below would prove
    // nothing. The inner scope releases this animation before the block count is read.
    ZELRefPtr<ZELPixelAnimation> animation;
    ASSERT_EQ(ZELPixelAnimation::DecodeMNG(valid.data(), valid.size(), animation.Out()), S_OK);
  }
  const std::uint64_t blocksBefore = ZELAllocator::GetLiveBlockCount();
  testing::internal::CaptureStderr();
  int accepted = 0;
  // Holds the result in a raw pointer, so an animation accepted by mistake must be released by
  // hand; otherwise the final block count would fail as well and hide the real cause.
  const auto tryDecode = [&accepted](const Bytes& bytes, const std::string& what) {
    ZELPixelAnimation* animation = nullptr;
    if (ZELSucceeded(ZELPixelAnimation::DecodeMNG(bytes.data(), bytes.size(), &animation))) {
      ++accepted;
      ADD_FAILURE() << what << " accepted";
      animation->Release();
    }
  };
  // Runs from the empty input to one byte short; the full length is left out because it is valid.
  for (std::size_t length = 0; length < valid.size(); ++length) {
    tryDecode(Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length)),
              "truncation to " + std::to_string(length));
  }
  for (std::size_t at = 0; at < valid.size(); ++at) {
    // Flips each bit alone and then all eight together. The 'M' at offset 1, 0x4D, becomes 0x4C
    // with mask 0x01 and 0xB2 with mask 0xFF. A CRC-32 detects any change confined to one byte of
    // the data it covers.
    for (unsigned int mask : {0x01U, 0x02U, 0x04U, 0x08U, 0x10U, 0x20U, 0x40U, 0x80U, 0xFFU}) {
      Bytes corrupted = valid;
      corrupted[at] = static_cast<std::uint8_t>(corrupted[at] ^ mask);
      tryDecode(corrupted, "corruption at " + std::to_string(at) + " mask " + std::to_string(mask));
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(accepted, 0);
  EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocksBefore);
}

// Decoding two frames allocates, in order: the animation, then per frame the
// image object and its pixels. Each of the five failing must be reported.
TEST(ZELPixelAnimation, DecodeReportsOutOfMemoryForEachAllocation) {
  // Made before the sweep, so the allocations of the encoder and its frames are not among the
  // points counted.
  const Bytes bytes = SmallMNG();
  ZELRefPtr<ZELPixelAnimation> animation;
  HRESULT status = S_OK;
  const std::uint64_t points =
      ZELAllocationSweep("ZELPixelAnimation::DecodeMNG")
          .Run([&] {
            // Status and animation live outside the lambdas because they carry the result from
            // this step to the check and the cleanup.
            status = ZELPixelAnimation::DecodeMNG(bytes.data(), bytes.size(), animation.Out());
          })
          .Check([&](const ZELAllocationStep& step) {
            EXPECT_EQ(status, step.Failed ? E_OUTOFMEMORY : S_OK);
            EXPECT_EQ(static_cast<bool>(animation), !step.Failed);
            if (!step.Failed) {
              // Stops the check here if the pointer is null, before it is dereferenced.
              ASSERT_TRUE(animation);
              EXPECT_EQ(animation->GetFrameCount(), 2U);
            }
          })
          .Cleanup([&] { animation.Reset(); })
          .Sweep();
  // One animation plus two allocations for each of the two frames: 1 + 2 * 2 = 5. A new allocation
  // in the decoder changes this number.
  EXPECT_EQ(points, 5U);
}

TEST(ZELPixelAnimation, ReadMNGFileReadsAWrittenFileAndRefusesMissingOnes) {
  ZELLiveObjectGuard guard;
  const Bytes bytes = SmallMNG();
  // The process id keeps test processes running at the same time from overwriting each other's
  // file.
  const std::string path =
      testing::TempDir() + "ZELPixelAnimation_" + std::to_string(getpid()) + ".mng";
  {
    // The stream's destructor at the end of this scope flushes and closes the file, which must
    // happen before it is read back.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  ZELRefPtr<ZELPixelAnimation> animation;
  EXPECT_EQ(ZELPixelAnimation::ReadMNGFile(path.c_str(), animation.Out()), S_OK);
  // Removed before the first ASSERT, which could leave the test early and let the file stay
  // behind.
  std::remove(path.c_str());
  ASSERT_TRUE(animation);
  EXPECT_EQ(animation->GetFrameCount(), 2U);
  EXPECT_EQ(animation->GetTicksPerSecond(), 10U);

  // Only borrows the pointer; the reference still belongs to animation. The callee must overwrite
  // it without releasing it, or the object would be freed while animation still holds it.
  ZELPixelAnimation* missing = animation.Get(); // must be overwritten with null
  EXPECT_EQ(ZELPixelAnimation::ReadMNGFile("/nonexistent/folder/missing.mng", &missing), E_FAIL);
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(ZELPixelAnimation::ReadMNGFile(nullptr, &missing), E_POINTER);
  // The file is already gone, so E_POINTER instead of E_FAIL also shows that the null out-pointer
  // is noticed before a failed open is reported.
  EXPECT_EQ(ZELPixelAnimation::ReadMNGFile(path.c_str(), nullptr), E_POINTER);
  EXPECT_EQ(ZELPixelAnimation::DecodeMNG(nullptr, 4, &missing), E_POINTER);
}

TEST(ZELPixelAnimation, ReadsTheLoadingAnimationResource) {
  ZELLiveObjectGuard guard;
  std::string path;
  ASSERT_EQ(ZELResourceLocator::Resolve("I_RdgLiveWait.mng", path), S_OK);
  // A resource that is absent skips the test instead of failing it; a file that is present must
  // decode.
  if (!std::ifstream(path).good()) {
    GTEST_SKIP() << path << " is not there yet";
  }
  ZELRefPtr<ZELPixelAnimation> animation;
  ASSERT_EQ(ZELPixelAnimation::ReadMNGFile(path.c_str(), animation.Out()), S_OK);
  ASSERT_GE(animation->GetFrameCount(), 2U) << "an animation of a single frame does not animate";
  for (unsigned int i = 0; i < animation->GetFrameCount(); ++i) {
    const ZELPixelImage* frame = animation->GetFrame(i);
    ASSERT_NE(frame, nullptr);
    // A frame of another size would not fit the width and height that the animation reports for
    // itself.
    EXPECT_EQ(frame->GetWidth(), animation->GetWidth()) << "frame " << i;
    EXPECT_EQ(frame->GetHeight(), animation->GetHeight()) << "frame " << i;
  }
}

// ---- CreateFromFrames -------------------------------------------------------

TEST(ZELPixelAnimation, CreateFromFramesSharesTheFramesInOrder) {
  ZELLiveObjectGuard guard;
  const ZELRefPtr<ZELPixelImage> frames[] = {MakeFrame(0, 6, 4, ZELPixelImage_RGBA32),
                                             MakeFrame(1, 6, 4, ZELPixelImage_RGBA32),
                                             MakeFrame(2, 6, 4, ZELPixelImage_RGBA32)};
  ZELRefPtr<ZELPixelAnimation> animation;
  ASSERT_EQ(ZELPixelAnimation::CreateFromFrames({frames[0].Get(), frames[1].Get(), frames[2].Get()},
                                                25, animation.Out()),
            S_OK);
  ASSERT_TRUE(animation);
  EXPECT_EQ(animation->GetRefCount(), 1U);
  EXPECT_EQ(animation->GetWidth(), 6U);
  EXPECT_EQ(animation->GetHeight(), 4U);
  EXPECT_EQ(animation->GetTicksPerSecond(), 25U);
  ASSERT_EQ(animation->GetFrameCount(), 3U);
  for (unsigned int i = 0; i < 3; ++i) {
    // Comparing addresses proves that the pixels are not copied, so a later change to one of these
    // images would also show in the animation.
    EXPECT_EQ(animation->GetFrame(i), frames[i].Get()) << "frame " << i << " is shared";
    EXPECT_EQ(frames[i]->GetRefCount(), 2U) << "ours and the animation's";
  }
  // The animation gives its references back; ours stay.
  animation.Reset();
  for (const auto& frame : frames) {
    EXPECT_EQ(frame->GetRefCount(), 1U);
  }
}

TEST(ZELPixelAnimation, CreateFromFramesRefusesWhatTheDecoderWouldNotMake) {
  ZELLiveObjectGuard guard;
  const auto a = MakeFrame(0, 6, 4, ZELPixelImage_RGBA32);
  const auto b = MakeFrame(1, 6, 4, ZELPixelImage_RGBA32);
  const auto wider = MakeFrame(1, 7, 4, ZELPixelImage_RGBA32);
  const auto taller = MakeFrame(1, 6, 5, ZELPixelImage_RGBA32);
  // Has the same size as the first frame, so only the format can be the reason for refusal.
  // EncodeMNG accepts such a frame, while CreateFromFrames takes only RGBA.
  const auto grey = MakeFrame(1, 6, 4, ZELPixelImage_L8);
  const auto empty = ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(0, 4, ZELPixelImage_RGBA32));
  ASSERT_TRUE(empty && empty->IsEmpty());
  struct Row {
    const char* Case;
    std::vector<ZELPixelImage*> Frames;
  };
  const Row rows[] = {
      {"no frame", {}},
      {"null first frame", {nullptr, a.Get()}},
      {"null later frame", {a.Get(), nullptr}},
      {"empty frame", {a.Get(), empty.Get()}},
      {"wider frame", {a.Get(), b.Get(), wider.Get()}},
      {"taller frame", {a.Get(), taller.Get()}},
      {"frame not RGBA", {a.Get(), grey.Get()}},
  };
  // A refusal also clears whatever the out-argument held before.
  ZELRefPtr<ZELPixelAnimation> earlier;
  // Built from b and not from a, so a's count stays at 1 and can be checked after each row.
  ASSERT_EQ(ZELPixelAnimation::CreateFromFrames({b.Get()}, 10, earlier.Out()), S_OK);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    // A borrowed copy of a live pointer: the call must set it to null without releasing it, since
    // earlier still owns the object and is used again for the next row.
    ZELPixelAnimation* animation = earlier.Get();
    EXPECT_EQ(ZELPixelAnimation::CreateFromFrames(row.Frames, 10, &animation), E_INVALIDARG);
    EXPECT_EQ(animation, nullptr);
    // In all but the empty row a is in the list, mostly ahead of the bad frame, so references
    // taken before the whole list was checked would show here unless they were given back.
    EXPECT_EQ(a->GetRefCount(), 1U) << "no reference taken";
  }
  EXPECT_EQ(ZELPixelAnimation::CreateFromFrames({a.Get()}, 10, nullptr), E_POINTER);
}

// 256 frames of 1024 x 1024 RGBA are exactly the budget; one more is over.
TEST(ZELPixelAnimation, CreateFromFramesKeepsToTheByteBudget) {
  ZELLiveObjectGuard guard;
  const auto frame =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(1024, 1024, ZELPixelImage_RGBA32));
  ASSERT_TRUE(frame);
  // One frame is 1024 * 1024 * 4 = 4,194,304 bytes and 256 of them make 1,073,741,824. Repeating
  // one image reaches the budget with the memory of a single frame, because the budget counts
  // entries and not distinct images.
  std::vector<ZELPixelImage*> frames(ZELPixelAnimation::MaxTotalBytes / frame->GetByteSize(),
                                     frame.Get());
  ASSERT_EQ(frames.size(), 256U);
  ZELRefPtr<ZELPixelAnimation> animation;
  EXPECT_EQ(ZELPixelAnimation::CreateFromFrames(frames, 1, animation.Out()), S_OK);
  // One reference for each of the 256 entries plus the one held here; the vector holds plain
  // pointers and adds none.
  EXPECT_EQ(frame->GetRefCount(), 257U);
  // Gives the 256 references back, so the count of 1 at the end speaks for the refused call alone.
  animation.Reset();
  frames.push_back(frame.Get());
  EXPECT_EQ(ZELPixelAnimation::CreateFromFrames(frames, 1, animation.Out()), E_INVALIDARG);
  EXPECT_FALSE(animation);
  EXPECT_EQ(frame->GetRefCount(), 1U);
}

TEST(ZELPixelAnimation, CreateFromFramesReportsOutOfMemory) {
  ZELLiveObjectGuard guard;
  const auto frame = MakeFrame(0, 3, 3, ZELPixelImage_RGBA32);
  const std::uint64_t blocksBefore = ZELAllocator::GetLiveBlockCount();
  // Armed after the frame exists, so the first allocation to fail is one made by CreateFromFrames.
  ZELAllocator::FailNthAllocation(1);
  ZELPixelAnimation* animation = nullptr;
  EXPECT_EQ(ZELPixelAnimation::CreateFromFrames({frame.Get()}, 10, &animation), E_OUTOFMEMORY);
  // Proves that the planned failure was really reached, so the status does not come from some
  // other cause.
  EXPECT_TRUE(ZELAllocator::HasFailed());
  // The failure setting is shared by the whole process, so it is switched off before other code
  // allocates.
  ZELAllocator::CancelFailure();
  EXPECT_EQ(animation, nullptr);
  EXPECT_EQ(frame->GetRefCount(), 1U);
  EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocksBefore);
}

TEST(ZELPixelAnimation, IsAnImageClassOfTheImageComponent) {
  ZELLiveObjectGuard guard;
  const Bytes bytes = SmallMNG();
  ZELRefPtr<ZELPixelAnimation> animation;
  ASSERT_EQ(ZELPixelAnimation::DecodeMNG(bytes.data(), bytes.size(), animation.Out()), S_OK);
  // Compares the text of the names and not their addresses, so it does not matter where the
  // strings are stored.
  EXPECT_STREQ(animation->IsA(), "ZELPixelAnimation");
  EXPECT_NE(animation->IsAKindOf("ZELBaseUnknown"), 0);
  EXPECT_STREQ(ZELPixelAnimation::MetaObject()->GetComponentName(), "ZELImage");
}

} // namespace

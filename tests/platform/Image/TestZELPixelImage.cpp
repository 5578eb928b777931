/*
 * Tests ZELPixelImage from construction to PNG files: possible sizes, the pixel buffer that is
 * made late, pixel access and recolouring, encoding at the zlib levels, and decoding of foreign
 * and damaged PNG data. Most groups pair a table of cases with a parameterized test that builds an
 * image, acts on it and compares pixels, status codes and ZELAllocator's counters. An image made
 * by the constructor starts without a pixel buffer, while Create makes the buffer at once, and
 * several tests set the two side by side. The allocation counters and the injected allocation
 * failure are shared global state, so each count is taken just before the calls it measures, and
 * an armed failure is cancelled before the next check. For bad input, helpers take one small valid
 * PNG and break a single thing in it, repairing the chunk CRC where the decoder must find the
 * fault by other means.
 */
#include "Image/ZELPixelImage.h"
#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"
#include "System/ZELResourceLocator.h"
#include "ZELImageTestSupport.h"
#include "support/ZELAllocationSweep.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A pattern where neighbouring pixels differ in every channel.
Rgba PatternColour(unsigned int x, unsigned int y) {
  // The sums are unsigned and the casts keep them modulo 256, so large coordinates wrap. At (160,
  // 90) red is 1120 + 270 = 1390, which is stored as 110, and alpha is 255 - 160 - 180 = -85,
  // which becomes 171. One step to the right changes the channels by 7, 13, 1 and -1, so a row
  // shifted by a pixel, or red swapped with blue, shows up in a comparison.
  return {static_cast<std::uint8_t>(x * 7 + y * 3), static_cast<std::uint8_t>(x * 13 + 50),
          static_cast<std::uint8_t>(y * 11 + x), static_cast<std::uint8_t>(255 - x - y * 2)};
}

// Builds the image pixel by pixel through SetPixel, so each format converts the pattern in its own
// way: grey keeps the luminance and RGB drops alpha. The result is null when Create refuses the
// size or runs out of memory, and callers assert on it before use.
ZELRefPtr<ZELPixelImage> MakePatternImage(unsigned int width, unsigned int height,
                                          ZELPixelImageFormat format) {
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(width, height, format));
  if (image) {
    for (unsigned int y = 0; y < height; ++y) {
      for (unsigned int x = 0; x < width; ++x) {
        // The colour is a temporary that lives until the end of this statement, so the pointer
        // into it is valid for the whole SetPixel call.
        image->SetPixel(x, y, PatternColour(x, y).data());
      }
    }
  }
  return image;
}

// A failed encode is recorded with EXPECT, since gtest's ASSERT macros cannot be used in a
// function that returns a value. The test then carries on with whatever bytes came back, so
// callers that index into them check the size first.
Bytes EncodeOrFail(const ZELPixelImage& image, int level = -1) {
  Bytes bytes;
  EXPECT_EQ(image.EncodePNG(bytes, level), S_OK);
  return bytes;
}

// ---- sizes ------------------------------------------------------------------

struct SizeCase {
  const char* Name;
  unsigned int Width;
  unsigned int Height;
  ZELPixelImageFormat Format;
  // Whether the size is accepted. Both size tests branch on it, for the constructor's empty image
  // and for Create's null.
  bool Possible;
  unsigned int BytesPerPixel; // of a possible size
};

// The side limit is inclusive, so MaxSide is tried as accepted and MaxSide + 1 as refused, on each
// axis in turn. The other side is 1 to keep the accepted rows cheap: 16384 x 1 RGBA needs 64 KiB,
// where a full square would need 1 GiB.
const SizeCase SizeCases[] = {
    {"OnePixelGrey", 1, 1, ZELPixelImage_L8, true, 1},
    {"ThumbnailRgba", 160, 90, ZELPixelImage_RGBA32, true, 4},
    {"OddRgb", 161, 91, ZELPixelImage_RGB24, true, 3},
    {"MaxSideWide", ZELPixelImage::MaxSide, 1, ZELPixelImage_RGBA32, true, 4},
    {"MaxSideTall", 1, ZELPixelImage::MaxSide, ZELPixelImage_L8, true, 1},
    {"ZeroWidth", 0, 10, ZELPixelImage_RGBA32, false, 0},
    {"ZeroHeight", 10, 0, ZELPixelImage_RGB24, false, 0},
    {"ZeroBoth", 0, 0, ZELPixelImage_L8, false, 0},
    {"WidthBeyondMaxSide", ZELPixelImage::MaxSide + 1, 1, ZELPixelImage_L8, false, 0},
    {"HeightBeyondMaxSide", 1, ZELPixelImage::MaxSide + 1, ZELPixelImage_RGBA32, false, 0},
    // 2^32-1 squared times 4 bytes does not fit in 64 bits.
    {"ProductOverflows", UINT_MAX, UINT_MAX, ZELPixelImage_RGBA32, false, 0},
    {"UnknownFormat", 4, 4, static_cast<ZELPixelImageFormat>(7), false, 0},
};

class ZELPixelImageSize : public testing::TestWithParam<SizeCase> {};

// Follows the allocation counter through an image's life: one allocation for the object, a second
// when the bytes are first asked for, and no more after that. An impossible size still gives an
// object, but an empty one that ignores writes and stays at one allocation.
TEST_P(ZELPixelImageSize, ConstructorAllocatesOnlyTheObjectAndKeepsPossibleSizesUniform) {
  // Declared first, so it is destroyed last, after the image has dropped its reference.
  ZELLiveObjectGuard guard;
  const SizeCase& row = GetParam();
  const std::uint64_t allocationsBefore = ZELAllocator::GetAllocationCount();
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(row.Width, row.Height, row.Format));
  ASSERT_TRUE(image);
  // The object is the one allocation: the pixels wait until they are needed.
  EXPECT_EQ(ZELAllocator::GetAllocationCount() - allocationsBefore, 1U);
  EXPECT_EQ(image->IsEmpty(), !row.Possible);
  EXPECT_EQ(image->IsUniform(), row.Possible);
  if (row.Possible) {
    EXPECT_EQ(image->GetWidth(), row.Width);
    EXPECT_EQ(image->GetHeight(), row.Height);
    EXPECT_EQ(image->GetBytesPerPixel(), row.BytesPerPixel);
    EXPECT_EQ(image->GetRowStride(), std::size_t{row.Width} * row.BytesPerPixel);
    EXPECT_EQ(image->GetByteSize(), std::size_t{row.Width} * row.Height * row.BytesPerPixel);
    // Read before any buffer exists, so the value comes from the image's single colour. All
    // formats start at zero, but the two without alpha report 255 for it.
    EXPECT_EQ(PixelAt(*image, row.Width - 1, row.Height - 1),
              (row.Format == ZELPixelImage_RGBA32 ? Rgba{0, 0, 0, 0} : Rgba{0, 0, 0, 255}));
    // Asking for the bytes makes the buffer, zeroed, once.
    const std::uint8_t* pixels = std::as_const(*image).GetPixels();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(ZELAllocator::GetAllocationCount() - allocationsBefore, 2U);
    EXPECT_FALSE(image->IsUniform());
    // The non-const overload must hand out the buffer that the const one made, not a new one; the
    // count below stays at 2.
    EXPECT_EQ(image->GetPixels(), pixels);
    EXPECT_EQ(ZELAllocator::GetAllocationCount() - allocationsBefore, 2U);
    for (std::size_t i = 0; i < image->GetByteSize(); ++i) {
      ASSERT_EQ(pixels[i], 0) << "byte " << i << " of a new image";
    }
  } else {
    // An impossible size is reduced to 0 x 0 whatever was passed in: 10 x 0 reports a width of 0,
    // not 10.
    EXPECT_EQ(image->GetPixels(), nullptr);
    EXPECT_EQ(image->GetWidth(), 0U);
    EXPECT_EQ(image->GetHeight(), 0U);
    EXPECT_EQ(image->GetByteSize(), 0U);
    const Rgba colour = {1, 2, 3, 4};
    image->SetPixel(0, 0, colour.data()); // ignored, no crash
    image->Fill(colour.data());
    image->ModifyColor(1, 2, 3, 4, 5, 6);
    // Still just the object, so none of the getters and writers above tried to make a buffer.
    EXPECT_EQ(ZELAllocator::GetAllocationCount() - allocationsBefore, 1U);
  }
}

// Where the constructor gives an empty object for an impossible size, Create gives null, and must
// decide that before it allocates anything.
TEST_P(ZELPixelImageSize, CreateRefusesImpossibleSizesWithoutAllocating) {
  ZELLiveObjectGuard guard;
  const SizeCase& row = GetParam();
  const std::uint64_t allocationsBefore = ZELAllocator::GetAllocationCount();
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(row.Width, row.Height, row.Format));
  EXPECT_EQ(static_cast<bool>(image), row.Possible);
  // Two allocations for a possible size, the object and its pixels, because Create does not leave
  // the buffer for later as the constructor does.
  EXPECT_EQ(ZELAllocator::GetAllocationCount() - allocationsBefore, row.Possible ? 2U : 0U);
  if (image) {
    EXPECT_EQ(image->GetRefCount(), 1U);
    EXPECT_FALSE(image->IsEmpty());
    EXPECT_EQ(image->GetFormat(), row.Format);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZELPixelImageSize, testing::ValuesIn(SizeCases), RowName{});

TEST(ZELPixelImage, CreateGivesNullWhenTheObjectOrItsPixelsCannotBeAllocated) {
  ZELRefPtr<ZELPixelImage> image;
  const std::uint64_t points = ZELAllocationSweep("ZELPixelImage::Create")
                                   .Run([&] {
                                     image = ZELRefPtr<ZELPixelImage>::Adopt(
                                         ZELPixelImage::Create(16, 8, ZELPixelImage_RGBA32));
                                   })
                                   .Check([&](const ZELAllocationStep& step) {
                                     // The image must be null in exactly the steps where an
                                     // allocation failed. When the pixels are the allocation that
                                     // fails, the object already made has to be given up too, not
                                     // returned without its buffer.
                                     EXPECT_EQ(static_cast<bool>(image), !step.Failed);
                                   })
                                   .Cleanup([&] { image.Reset(); })
                                   .Sweep();
  EXPECT_EQ(points, 2U); // the object, then its pixels
}

// ---- uniform images ----------------------------------------------------------

// What is done to an image, in order; a uniform image and one with a buffer
// must read alike after every step.
struct UniformStep {
  enum class Kind { Fill, ModifyColor, SetPixel } What;
  Rgba Colour; // Fill and SetPixel: the colour; ModifyColor: dark rgb, then light red
  // The pixel that SetPixel writes; the other two kinds ignore X and Y. All positions in the table
  // lie inside the 5 x 3 image that the test uses.
  unsigned int X = 0;
  unsigned int Y = 0;
};

struct UniformCase {
  const char* Name;
  ZELPixelImageFormat Format;
  std::vector<UniformStep> Steps;
  // Whether the image made by the constructor still has no buffer after the last step. A single
  // SetPixel of a different colour is enough to make this false, and a later Fill does not bring
  // the uniform state back.
  bool StaysUniform;
};

using Step = UniformStep::Kind;

// The rows that turn on luminance use the grey formula given further down. A fill of (200, 100,
// 50) is stored as 124, and a SetPixel of (124, 124, 124) also gives 124, so the stored value does
// not change and no buffer is needed, although the two RGB colours differ. Alpha does not count
// there, since grey has none.
const UniformCase UniformCases[] = {
    {"FreshRgbaReadsTransparentBlack", ZELPixelImage_RGBA32, {}, true},
    {"FillChangesTheColour", ZELPixelImage_RGB24, {{Step::Fill, {10, 20, 30, 40}}}, true},
    {"ModifyColorOfAFreshImageGivesOpaqueDark",
     ZELPixelImage_RGBA32,
     {{Step::ModifyColor, {0, 0, 0, 255}}},
     true},
    {"ModifyColorOfAGreyFill",
     ZELPixelImage_L8,
     {{Step::Fill, {128, 128, 128, 255}}, {Step::ModifyColor, {0, 50, 100, 255}}},
     true},
    {"ModifyColorUsesTheLuminance",
     ZELPixelImage_RGB24,
     {{Step::Fill, {255, 0, 0, 255}}, {Step::ModifyColor, {0, 50, 100, 255}}},
     true},
    {"SetPixelOfTheSameColourKeepsNoBuffer",
     ZELPixelImage_RGBA32,
     {{Step::Fill, {9, 8, 7, 6}}, {Step::SetPixel, {9, 8, 7, 6}, 3, 2}},
     true},
    {"GreySetPixelOfTheSameLuminanceKeepsNoBuffer",
     ZELPixelImage_L8,
     {{Step::Fill, {200, 100, 50, 255}}, {Step::SetPixel, {124, 124, 124, 0}, 1, 1}},
     true},
    {"SetPixelOfAnotherColourMakesTheBufferFromTheColour",
     ZELPixelImage_RGBA32,
     {{Step::Fill, {9, 8, 7, 6}}, {Step::SetPixel, {1, 2, 3, 4}, 3, 2}},
     false},
    {"RgbSetPixelThenFillAndModifyColorWorkOnTheBuffer",
     ZELPixelImage_RGB24,
     {{Step::SetPixel, {1, 2, 3, 4}, 0, 0},
      {Step::Fill, {60, 120, 180, 255}},
      {Step::ModifyColor, {10, 20, 30, 250}}},
     false},
    {"GreySetPixelMakesTheBuffer",
     ZELPixelImage_L8,
     {{Step::Fill, {30, 30, 30, 255}}, {Step::SetPixel, {255, 255, 255, 255}, 4, 0}},
     false},
};

void Apply(ZELPixelImage& image, const UniformStep& step) {
  switch (step.What) {
  case Step::Fill:
    image.Fill(step.Colour.data());
    break;
  case Step::ModifyColor:
    // Colour has room for four numbers, so the fourth serves as light red, and light green and
    // blue are fixed here. The step {0, 50, 100, 255} therefore maps from dark (0, 50, 100) to
    // light (255, 128, 64).
    image.ModifyColor(step.Colour[0], step.Colour[1], step.Colour[2], step.Colour[3], 128, 64);
    break;
  case Step::SetPixel:
    image.SetPixel(step.X, step.Y, step.Colour.data());
    break;
  }
}

class ZELPixelImageUniform : public testing::TestWithParam<UniformCase> {};

// Puts the same steps through two images, one without a buffer and one with, and compares them.
// The uniform and block checks must come before the encoding, because the encoder needs real bytes
// and so ends the uniform state.
TEST_P(ZELPixelImageUniform, ReadsAndEncodesAsAnImageWithItsBuffer) {
  ZELLiveObjectGuard guard;
  const UniformCase& row = GetParam();
  auto uniform = ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(5, 3, row.Format));
  auto buffered = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(5, 3, row.Format));
  ASSERT_TRUE(uniform && buffered);
  // Counted once both images exist and before the first step, so the difference later on is the
  // buffer that the uniform image may have made for itself, and nothing else.
  const std::uint64_t blocks = ZELAllocator::GetLiveBlockCount();
  for (const UniformStep& step : row.Steps) {
    Apply(*uniform, step);
    Apply(*buffered, step);
  }
  EXPECT_EQ(uniform->IsUniform(), row.StaysUniform);
  // A row that stays uniform must hold no extra block, and one that does not must hold exactly
  // one. This backs up IsUniform with what the allocator saw.
  EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocks + (row.StaysUniform ? 0U : 1U));
  ExpectSamePixels(*buffered, *uniform);
  // A reader of the bytes, the PNG writer, sees the same image.
  EXPECT_EQ(EncodeOrFail(*uniform, 6), EncodeOrFail(*buffered, 6));
  // EncodePNG takes a const image, yet the buffer is made behind that const, just as the const
  // GetPixels makes it.
  EXPECT_FALSE(uniform->IsUniform());
  EXPECT_EQ(Bytes(uniform->GetPixels(), uniform->GetPixels() + uniform->GetByteSize()),
            Bytes(buffered->GetPixels(), buffered->GetPixels() + buffered->GetByteSize()));
}

INSTANTIATE_TEST_SUITE_P(Steps, ZELPixelImageUniform, testing::ValuesIn(UniformCases), RowName{});

// The buffer is made when the pixels are first needed; when that allocation
// fails, the write is dropped and the image stays whole, uniform and usable.
TEST(ZELPixelImage, AUniformImageWhoseBufferCannotBeMadeKeepsItsColour) {
  ZELLiveObjectGuard guard;
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(16, 8, ZELPixelImage_RGB24));
  ASSERT_TRUE(image);
  const Rgba grey = {90, 90, 90, 255};
  const Rgba red = {255, 0, 0, 255};
  // A fill on an image without a buffer changes its one colour and allocates nothing, so the
  // failure armed below is met by the action under test and not by this line.
  image->Fill(grey.data());
  const std::uint64_t blocks = ZELAllocator::GetLiveBlockCount();
  // The different ways to need the buffer: a write, both GetPixels overloads, the overwrite access
  // and the encoder. Each reports the failure in its own way: by dropping the write, by returning
  // null or with E_OUTOFMEMORY.
  const std::function<void()> needsTheBuffer[] = {
      [&] { image->SetPixel(3, 4, red.data()); },
      [&] { EXPECT_EQ(image->GetPixels(), nullptr); },
      [&] { EXPECT_EQ(std::as_const(*image).GetPixels(), nullptr); },
      [&] { EXPECT_EQ(image->GetPixelsToOverwrite(), nullptr); },
      [&] {
        Bytes bytes;
        EXPECT_EQ(image->EncodePNG(bytes), E_OUTOFMEMORY);
        EXPECT_TRUE(bytes.empty());
      },
  };
  for (std::size_t i = 0; i < std::size(needsTheBuffer); ++i) {
    SCOPED_TRACE(i);
    // Armed right before the action so that its first allocation is the one that fails. Any other
    // allocation through ZELAllocator placed in between would use the failure up.
    ZELAllocator::FailNthAllocation(1);
    needsTheBuffer[i]();
    // Proves that the action did try to allocate. Without this check, an action that never asked
    // for the buffer would pass the checks below for the wrong reason.
    EXPECT_TRUE(ZELAllocator::HasFailed());
    ZELAllocator::CancelFailure();
    EXPECT_TRUE(image->IsUniform());
    EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocks);
    // Pixel (3, 4) is the one that the first action tried to turn red. It must still read as the
    // fill colour, which shows that the write was dropped whole.
    EXPECT_EQ(PixelAt(*image, 3, 4), grey);
    EXPECT_EQ(image->GetWidth(), 16U);
  }
  // With memory again, the same write takes.
  image->SetPixel(3, 4, red.data());
  // The one write makes the buffer, which must first be filled with the old colour: (3, 4) turns
  // red and its neighbour (4, 4) still reads grey.
  EXPECT_FALSE(image->IsUniform());
  EXPECT_EQ(PixelAt(*image, 3, 4), red);
  EXPECT_EQ(PixelAt(*image, 4, 4), grey);
}

TEST(ZELPixelImage, IsAnImageClassOfTheImageComponent) {
  ZELLiveObjectGuard guard;
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(2, 2, ZELPixelImage_L8));
  ASSERT_TRUE(image);
  EXPECT_STREQ(image->IsA(), "ZELPixelImage");
  EXPECT_NE(image->IsAKindOf("ZELBaseUnknown"), 0);
  EXPECT_STREQ(ZELPixelImage::MetaObject()->GetComponentName(), "ZELImage");
}

// The application's icons and textures are PNG files of whatever kind their
// tools wrote; every one of them must load.
TEST(ZELPixelImage, ReadPNGFileReadsEveryResourcePNG) {
  ZELLiveObjectGuard guard;
  int read = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(ZELResourceLocator::GetResourceDirectory())) {
    // The comparison is exact, so a file ending in .PNG is passed over, and the iterator does not
    // go down into subfolders.
    if (entry.path().extension() != ".png") {
      continue;
    }
    ZELRefPtr<ZELPixelImage> image;
    // EXPECT and not ASSERT, so that one unreadable file does not hide the others; each failure
    // names its path.
    EXPECT_EQ(ZELPixelImage::ReadPNGFile(entry.path().c_str(), image.Out()), S_OK) << entry.path();
    EXPECT_TRUE(image) << entry.path();
    ++read;
  }
  // A folder without PNG files has proved nothing, so the test reports itself as skipped instead
  // of passed.
  if (read == 0) {
    GTEST_SKIP() << "no PNG resources yet";
  }
}

// ---- pixel access -----------------------------------------------------------

struct PixelCase {
  const char* Name;
  ZELPixelImageFormat Format;
  Rgba Written;
  // What GetPixel gives back for Written. It differs where the format cannot hold everything: a
  // missing alpha reads 255, and grey reads its luminance in all three colour channels.
  Rgba Read;
  std::vector<std::uint8_t> Stored; // the pixel's bytes in the buffer
};

// Grey stores (77 r + 150 g + 29 b + 128) / 256: for (200, 100, 50) that is
// 31978 / 256 = 124; for pure red 19763 / 256 = 77.
const PixelCase PixelCases[] = {
    {"RgbaKeepsAllChannels",
     ZELPixelImage_RGBA32,
     {10, 20, 30, 40},
     {10, 20, 30, 40},
     {10, 20, 30, 40}},
    {"RgbIgnoresAlphaAndReadsOpaque",
     ZELPixelImage_RGB24,
     {10, 20, 30, 40},
     {10, 20, 30, 255},
     {10, 20, 30}},
    {"GreyStoresLuminance", ZELPixelImage_L8, {200, 100, 50, 7}, {124, 124, 124, 255}, {124}},
    {"GreyOfPureRed", ZELPixelImage_L8, {255, 0, 0, 0}, {77, 77, 77, 255}, {77}},
    {"GreyOfWhiteIsWhite", ZELPixelImage_L8, {255, 255, 255, 0}, {255, 255, 255, 255}, {255}},
};

class ZELPixelImagePixel : public testing::TestWithParam<PixelCase> {};

TEST_P(ZELPixelImagePixel, SetPixelWritesOnlyThatPixelInTheFormatsLayout) {
  ZELLiveObjectGuard guard;
  const PixelCase& row = GetParam();
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(3, 2, row.Format));
  ASSERT_TRUE(image);
  image->SetPixel(2, 1, row.Written.data());
  EXPECT_EQ(PixelAt(*image, 2, 1), row.Read);
  // Pixel (2, 1) of a 3-wide image is the sixth: bytes 5 * bpp onwards.
  const std::size_t bpp = image->GetBytesPerPixel();
  // An ASSERT, because the loop below uses the pixel size to index Stored. For RGB the pixel
  // covers bytes 15 to 17, and byte 16 is compared with Stored[1], which is 20.
  ASSERT_EQ(bpp, row.Stored.size());
  for (std::size_t i = 0; i < image->GetByteSize(); ++i) {
    const bool inPixel = i >= 5 * bpp && i < 6 * bpp;
    EXPECT_EQ(image->GetPixels()[i], inPixel ? row.Stored[i - 5 * bpp] : 0) << "byte " << i;
  }
}

// Fills an image that already has its buffer, so each of the 15 pixels must really be written; the
// fill of a uniform image is covered by the UniformCases.
TEST_P(ZELPixelImagePixel, FillSetsEveryPixel) {
  ZELLiveObjectGuard guard;
  const PixelCase& row = GetParam();
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(5, 3, row.Format));
  ASSERT_TRUE(image);
  image->Fill(row.Written.data());
  for (unsigned int y = 0; y < 3; ++y) {
    for (unsigned int x = 0; x < 5; ++x) {
      EXPECT_EQ(PixelAt(*image, x, y), row.Read) << x << "," << y;
    }
  }
}

TEST_P(ZELPixelImagePixel, OutOfRangeReadsTransparentBlackAndIsNotWritten) {
  ZELLiveObjectGuard guard;
  const PixelCase& row = GetParam();
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(3, 2, row.Format));
  ASSERT_TRUE(image);
  const Bytes before(image->GetPixels(), image->GetPixels() + image->GetByteSize());
  // The points just past each edge, and the largest coordinates. Checking the combined index would
  // not be enough: (3, 0) in a 3-wide image has index 3, which is the valid pixel (0, 1), so x and
  // y must each be checked on its own.
  const unsigned int outside[][2] = {{3, 0}, {0, 2}, {3, 2}, {UINT_MAX, 0}, {0, UINT_MAX}};
  for (const auto& point : outside) {
    // Filled with 9 so that a GetPixel that returned without touching the output would be noticed.
    Rgba read = {9, 9, 9, 9};
    image->GetPixel(point[0], point[1], read.data());
    EXPECT_EQ(read, (Rgba{0, 0, 0, 0})) << point[0] << "," << point[1];
    image->SetPixel(point[0], point[1], row.Written.data());
  }
  // The whole buffer is compared, so a stray write that landed on some other pixel is caught as
  // well.
  EXPECT_EQ(Bytes(image->GetPixels(), image->GetPixels() + image->GetByteSize()), before);
}

INSTANTIATE_TEST_SUITE_P(Formats, ZELPixelImagePixel, testing::ValuesIn(PixelCases), RowName{});

// ---- ModifyColor ------------------------------------------------------------

TEST(ZELPixelImage, ModifyColorTurnsAFreshImageIntoOpaqueDark) {
  ZELLiveObjectGuard guard;
  // Grey keeps the luminance of dark (40, 80, 120): (3080 + 12000 + 3480 + 128) / 256 = 73.
  const std::pair<ZELPixelImageFormat, Rgba> cases[] = {
      {ZELPixelImage_RGBA32, {40, 80, 120, 255}},
      {ZELPixelImage_RGB24, {40, 80, 120, 255}},
      {ZELPixelImage_L8, {73, 73, 73, 255}},
  };
  for (const auto& [format, expected] : cases) {
    auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(4, 3, format));
    ASSERT_TRUE(image);
    // A fresh image has luminance 0 throughout, so none of the light colour may show. In RGBA the
    // alpha must also rise from 0 to 255, although the image was fully transparent before.
    image->ModifyColor(40, 80, 120, 200, 210, 220);
    for (unsigned int y = 0; y < 3; ++y) {
      for (unsigned int x = 0; x < 4; ++x) {
        EXPECT_EQ(PixelAt(*image, x, y), expected)
            << "format " << format << " at " << x << "," << y;
      }
    }
  }
}

// Each channel becomes dark + (light - dark) * L / 255, rounded to the nearest integer, where L is
// the luminance of the old pixel. The rows cover both ends, exact and rounded results, and
// channels where light is below dark, so that the difference is negative.
TEST(ZELPixelImage, ModifyColorMapsLuminanceBetweenDarkAndLight) {
  ZELLiveObjectGuard guard;
  struct Row {
    const char* Name;
    // The alpha values vary on purpose, among them 0, 9 and 200, while the expected alpha is 255
    // in all rows: the old alpha has no part in the result.
    Rgba Input;
    std::uint8_t Dark[3];
    std::uint8_t Light[3];
    Rgba Expected;
  };
  const Row rows[] = {
      // L = 128: 255 * 128 / 255 = 128; 50 + 100 * 128 / 255 = 100.2 -> 100; 100 - 50.2 -> 50.
      {"MidGreyGivesTheMidpoint",
       {128, 128, 128, 0},
       {0, 50, 100},
       {255, 150, 0},
       {128, 100, 50, 255}},
      // L = 51 = 255 / 5 lands exactly a fifth of the way: (10,20,30) + (200,100,225) / 5.
      {"FifthGreyGivesAFifth", {51, 51, 51, 200}, {10, 20, 30}, {210, 120, 255}, {50, 40, 75, 255}},
      {"WhiteGivesLight",
       {255, 255, 255, 255},
       {10, 20, 30},
       {210, 120, 255},
       {210, 120, 255, 255}},
      {"BlackGivesDark", {0, 0, 0, 9}, {10, 20, 30}, {210, 120, 255}, {10, 20, 30, 255}},
      // Pure red has L = 77: 0 + 255 * 77 / 255 = 77; 50 + 100 * 77 / 255 = 80.2 -> 80; 100 - 30.2
      // -> 70.
      // L = 192: 130 * 192 / 255 = 97.88 rounds up to 98, and 130 - 97.88 = 32.12 to 32.
      {"RoundsToNearest", {192, 192, 192, 255}, {0, 130, 20}, {130, 0, 20}, {98, 32, 20, 255}},
      {"ColourUsesItsLuminance", {255, 0, 0, 255}, {0, 50, 100}, {255, 150, 0}, {77, 80, 70, 255}},
  };
  for (const Row& row : rows) {
    // RGBA keeps the three result channels apart; a grey image would fold them into one luminance
    // and hide an error in a single channel.
    auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(2, 2, ZELPixelImage_RGBA32));
    ASSERT_TRUE(image);
    image->Fill(row.Input.data());
    image->ModifyColor(row.Dark[0], row.Dark[1], row.Dark[2], row.Light[0], row.Light[1],
                       row.Light[2]);
    EXPECT_EQ(PixelAt(*image, 1, 1), row.Expected) << row.Name;
  }
}

// ---- PNG round trip ---------------------------------------------------------

struct RoundTripCase {
  ZELPixelImageFormat Format;
  unsigned int Width;
  unsigned int Height;
  // The zlib level, with -1 for zlib's default. The pixels that come back must not depend on it.
  int Level;
};

class ZELPixelImagePNGRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(ZELPixelImagePNGRoundTrip, DecodesToTheSamePixels) {
  ZELLiveObjectGuard guard;
  const RoundTripCase& row = GetParam();
  auto original = MakePatternImage(row.Width, row.Height, row.Format);
  ASSERT_TRUE(original);
  const Bytes bytes = EncodeOrFail(*original, row.Level);
  // png_sig_cmp is told to read 8 bytes, so there must be that many. It returns 0 when they match
  // the PNG signature.
  ASSERT_GE(bytes.size(), 8U);
  EXPECT_EQ(png_sig_cmp(bytes.data(), 0, 8), 0);
  ZELRefPtr<ZELPixelImage> decoded;
  ASSERT_EQ(ZELPixelImage::DecodePNG(bytes.data(), bytes.size(), decoded.Out()), S_OK);
  ASSERT_TRUE(decoded);
  // Decoding gives RGBA whatever format was encoded, so the comparison below is between images of
  // possibly different formats and rests on the pixel values they report, not on their raw bytes.
  EXPECT_EQ(decoded->GetFormat(), ZELPixelImage_RGBA32);
  EXPECT_EQ(decoded->GetRefCount(), 1U);
  ExpectSamePixels(*original, *decoded);
}

// All combinations of 3 formats, 3 sizes and 5 levels, 45 cases. The sizes are a single pixel, one
// with odd sides and one taller than it is wide; the last two catch a mix-up of width and height.
std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases;
  for (ZELPixelImageFormat format : {ZELPixelImage_L8, ZELPixelImage_RGB24, ZELPixelImage_RGBA32}) {
    for (const auto& [width, height] :
         {std::pair{1U, 1U}, std::pair{161U, 91U}, std::pair{2U, 7U}}) {
      for (int level : {-1, 0, 1, 6, 9}) {
        cases.push_back({format, width, height, level});
      }
    }
  }
  return cases;
}

// Builds names such as RGB24_161x91_LevelDefault. The format's value is used as an index, so the
// order of the strings must follow the enum's values. Level -1 is spelled out because gtest allows
// no minus sign in a test name, and the names must be unique.
std::string RoundTripName(const testing::TestParamInfo<RoundTripCase>& row) {
  const char* const formats[] = {"L8", "RGB24", "RGBA32"};
  const int level = row.param.Level;
  return std::string(formats[row.param.Format]) + "_" + std::to_string(row.param.Width) + "x" +
         std::to_string(row.param.Height) + "_Level" +
         (level < 0 ? std::string("Default") : std::to_string(level));
}

INSTANTIATE_TEST_SUITE_P(FormatsSizesLevels, ZELPixelImagePNGRoundTrip,
                         testing::ValuesIn(RoundTripCases()), RoundTripName);

TEST(ZELPixelImage, EncodePNGHonoursTheCompressionLevel) {
  ZELLiveObjectGuard guard;
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(161, 91, ZELPixelImage_RGBA32));
  ASSERT_TRUE(image);
  const Rgba colour = {90, 60, 30, 255};
  image->Fill(colour.data());
  // 161 * 91 * 4 + 91 = 58695 bytes, so level 0 must give more than that, because its block
  // headers and chunks come on top, and level 9 must stay under 58695 / 20 = 2934.
  const std::size_t raw = 161 * 91 * 4 + 91; // pixels plus one filter byte per row
  // Level 0 stores the rows uncompressed; level 9 squeezes a single colour to
  // a tiny fraction.
  EXPECT_GT(EncodeOrFail(*image, 0).size(), raw);
  EXPECT_LT(EncodeOrFail(*image, 9).size(), raw / 20);
}

// Level 0 gives each row a stored deflate block of its own, within one IDAT
// chunk: the signature, IHDR, the chunk's length and type and the zlib
// header (43 bytes), 5 bytes of block header and the filter byte per row,
// then adler32, the CRC and IEND (20 bytes). A row too long for one block
// (65535 bytes with its filter byte) is written as libpng stores it, in
// several blocks; both are read back alike.
TEST(ZELPixelImage, EncodePNGLevel0StoresEachRowInABlockOfItsOwnWhereItFits) {
  ZELLiveObjectGuard guard;
  const struct {
    ZELPixelImageFormat Format;
    unsigned int Width;
    bool OneBlockPerRow;
  } rows[] = {
      {ZELPixelImage_RGBA32, 1, true},
      {ZELPixelImage_RGBA32, ZELPixelImage::MaxSide - 1, true}, // 65532 bytes a row
      {ZELPixelImage_RGBA32, ZELPixelImage::MaxSide, false},    // 65536
      {ZELPixelImage_RGB24, ZELPixelImage::MaxSide, true},
      {ZELPixelImage_L8, ZELPixelImage::MaxSide, true},
  };
  // Two rows, so that the cost per row is counted more than once and the file has a block that is
  // not the final one.
  constexpr unsigned int height = 2;
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "format " << row.Format << ", width " << row.Width);
    auto original = MakePatternImage(row.Width, height, row.Format);
    ASSERT_TRUE(original);
    const Bytes bytes = EncodeOrFail(*original, 0);
    // The 6 is the 5-byte block header and the filter byte. One RGBA pixel per row has a stride of
    // 4, which gives 43 + 2 * 10 + 20 = 83 bytes.
    const std::size_t oneBlockPerRow = 43 + height * (6 + original->GetRowStride()) + 20;
    // Compares two truth values, so it also fails when a row of 65536 + 1 bytes, too long for one
    // block, happens to give the one-block size.
    EXPECT_EQ(bytes.size() == oneBlockPerRow, row.OneBlockPerRow) << bytes.size();
    ZELRefPtr<ZELPixelImage> decoded;
    ASSERT_EQ(ZELPixelImage::DecodePNG(bytes.data(), bytes.size(), decoded.Out()), S_OK);
    ExpectSamePixels(*original, *decoded);
  }
}

TEST(ZELPixelImage, EncodePNGRefusesEmptyImagesAndUnknownLevels) {
  ZELLiveObjectGuard guard;
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(2, 2, ZELPixelImage_RGB24));
  // Made with the constructor, since Create returns null for a zero width and there would be no
  // object to call.
  auto empty = ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(0, 2, ZELPixelImage_RGB24));
  ASSERT_TRUE(image);
  ASSERT_TRUE(empty);
  const std::pair<const ZELPixelImage*, int> cases[] = {
      {image.Get(), -2}, {image.Get(), 10}, {empty.Get(), -1}};
  for (const auto& [subject, level] : cases) {
    // Starts with content so that the check below shows a refused encode clearing the output
    // instead of leaving old bytes in it.
    Bytes bytes = {1, 2, 3};
    EXPECT_EQ(subject->EncodePNG(bytes, level), E_INVALIDARG) << "level " << level;
    EXPECT_TRUE(bytes.empty());
  }
}

TEST(ZELPixelImage, WritePNGFileThenReadPNGFileGivesTheSamePixels) {
  ZELLiveObjectGuard guard;
  auto original = MakePatternImage(33, 17, ZELPixelImage_RGBA32);
  ASSERT_TRUE(original);
  // The process id keeps test processes that run at the same time from writing to the same file.
  const std::string path =
      testing::TempDir() + "ZELPixelImage_" + std::to_string(getpid()) + ".png";
  ASSERT_EQ(original->WritePNGFile(path.c_str(), 6), S_OK);
  ZELRefPtr<ZELPixelImage> read;
  EXPECT_EQ(ZELPixelImage::ReadPNGFile(path.c_str(), read.Out()), S_OK);
  // Removed before the ASSERT, which would leave the function on a failed read and strand the
  // file.
  std::remove(path.c_str());
  ASSERT_TRUE(read);
  ExpectSamePixels(*original, *read);
}

TEST(ZELPixelImage, WritePNGFileReplacesTheFileWholeAndLeavesNothingElse) {
  ZELLiveObjectGuard guard;
  const std::filesystem::path folder =
      testing::TempDir() + "ZELPixelImageWrite_" + std::to_string(getpid());
  std::filesystem::create_directory(folder);
  const std::string path = (folder / "picture.png").string();
  // Puts different, non-PNG content at the target first, so that the later successful read proves
  // the old file was replaced.
  std::FILE* old = std::fopen(path.c_str(), "wb");
  ASSERT_NE(old, nullptr);
  std::fputs("an older file", old);
  std::fclose(old);
  auto original = MakePatternImage(9, 5, ZELPixelImage_RGB24);
  ASSERT_TRUE(original);
  ASSERT_EQ(original->WritePNGFile(path.c_str(), 1), S_OK);
  // A folder standing at the path is not written into, and stays.
  std::filesystem::create_directory(folder / "taken.png");
  EXPECT_EQ(original->WritePNGFile((folder / "taken.png").c_str(), 1), E_FAIL);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.png"));
  // Lists the folder to find leftovers of both the successful and the failed write. The names are
  // sorted because directory_iterator gives them in no fixed order.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"picture.png", "taken.png"})); // no temporary left
  ZELRefPtr<ZELPixelImage> read;
  EXPECT_EQ(ZELPixelImage::ReadPNGFile(path.c_str(), read.Out()), S_OK);
  // The folder goes before the ASSERT on the image, so a failed read does not leave it behind. The
  // image is already in memory by then and does not need the file.
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetWidth(), 9U);
  EXPECT_EQ(read->GetHeight(), 5U);
}

TEST(ZELPixelImage, ReadPNGFileFollowsALinkButNeverWaitsOnAFifo) {
  ZELLiveObjectGuard guard;
  const std::filesystem::path folder =
      testing::TempDir() + "ZELPixelImageRead_" + std::to_string(getpid());
  std::filesystem::create_directory(folder);
  auto original = MakePatternImage(4, 3, ZELPixelImage_RGBA32);
  ASSERT_TRUE(original);
  ASSERT_EQ(original->WritePNGFile((folder / "picture.png").c_str(), 6), S_OK);
  std::filesystem::create_symlink(folder / "picture.png", folder / "link.png");
  // A plain blocking open of a fifo for reading waits until somebody opens it for writing, and
  // here nobody does. The reader must notice that this is not a regular file and give E_FAIL.
  ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0); // a read that waited would hang
  ZELRefPtr<ZELPixelImage> linked;
  EXPECT_EQ(ZELPixelImage::ReadPNGFile((folder / "link.png").c_str(), linked.Out()), S_OK);
  ZELRefPtr<ZELPixelImage> fifo;
  EXPECT_EQ(ZELPixelImage::ReadPNGFile((folder / "fifo.png").c_str(), fifo.Out()), E_FAIL);
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(linked);
  ExpectSamePixels(*original, *linked);
  EXPECT_FALSE(fifo);
}

TEST(ZELPixelImage, ReadPNGFileRefusesMissingFilesAndNullArguments) {
  ZELLiveObjectGuard guard;
  auto keep = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(1, 1, ZELPixelImage_L8));
  // A borrowed pointer without a reference of its own. The calls below must set it to null without
  // releasing what it pointed to; the reference count checked near the end is still 1 only if they
  // do.
  ZELPixelImage* image = keep.Get(); // must be overwritten with null
  EXPECT_EQ(ZELPixelImage::ReadPNGFile("/nonexistent/folder/missing.png", &image), E_FAIL);
  EXPECT_EQ(image, nullptr);
  // Pointed at the live image again, since the call before has set it to null and a second null
  // would otherwise prove nothing.
  image = keep.Get();
  EXPECT_EQ(ZELPixelImage::ReadPNGFile(testing::TempDir().c_str(), &image), E_FAIL); // a folder
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(ZELPixelImage::ReadPNGFile(nullptr, &image), E_POINTER);
  // With no place for the result there is nothing to set to null, so the status is all that can be
  // checked; E_POINTER also shows that the argument is looked at before the file, which would give
  // E_FAIL if missing.
  EXPECT_EQ(ZELPixelImage::ReadPNGFile("x.png", nullptr), E_POINTER);
  EXPECT_EQ(ZELPixelImage::DecodePNG(nullptr, 10, &image), E_POINTER);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(keep->GetRefCount(), 1U);
  EXPECT_EQ(keep->WritePNGFile(nullptr), E_POINTER);
  EXPECT_EQ(keep->WritePNGFile("/nonexistent/folder/out.png"), E_FAIL);
}

TEST(ZELPixelImage, DecodePNGReportsOutOfMemoryForEachAllocation) {
  ZELLiveObjectGuard guard;
  auto original = MakePatternImage(4, 4, ZELPixelImage_RGB24);
  ASSERT_TRUE(original);
  const Bytes bytes = EncodeOrFail(*original);
  ZELRefPtr<ZELPixelImage> image;
  HRESULT status = S_OK;
  const std::uint64_t points =
      ZELAllocationSweep("ZELPixelImage::DecodePNG")
          .Run([&] { status = ZELPixelImage::DecodePNG(bytes.data(), bytes.size(), image.Out()); })
          .Check([&](const ZELAllocationStep& step) {
            // Memory running out must be told apart from a bad file: the bytes are valid here, so
            // E_FAIL would be the wrong answer.
            EXPECT_EQ(status, step.Failed ? E_OUTOFMEMORY : S_OK);
            EXPECT_EQ(static_cast<bool>(image), !step.Failed);
          })
          .Cleanup([&] { image.Reset(); })
          .Sweep();
  EXPECT_EQ(points, 2U); // the image object, then its pixels
}

// ---- other PNG kinds ----------------------------------------------------------

struct KindCase {
  const char* Name;
  // The picture as handed to the test's own PNG writer, in the file's bit depth and colour type.
  ZELRawPNG Raw;
  std::vector<Rgba> Expected; // row after row
};

// Fills in the parts that all kinds need; palette, transparency and interlacing stay at their
// defaults for the caller to set. `rows` holds the packed samples without filter bytes: each row
// starts on a new byte, and 16-bit samples have their high byte first.
ZELRawPNG Raw(unsigned int width, unsigned int height, int bitDepth, int colorType, Bytes rows) {
  ZELRawPNG raw;
  raw.Width = width;
  raw.Height = height;
  raw.BitDepth = bitDepth;
  raw.ColorType = colorType;
  raw.Rows = std::move(rows);
  return raw;
}

// The palette and grey kinds, each with its transparency.
std::vector<KindCase> PaletteAndGreyCases() {
  std::vector<KindCase> cases;
  {
    // Indices 0 1 2 / 3 2 1 packed two bits each: 00 01 10 00, 11 10 01 00.
    ZELRawPNG raw = Raw(3, 2, 2, PNG_COLOR_TYPE_PALETTE, {0x18, 0xE4});
    // Four RGB triples, so index 3 is (10, 20, 30). The alpha list covers the first two entries:
    // index 1 comes out with alpha 128, and indices 2 and 3 with 255.
    raw.Palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    raw.PaletteAlpha = {255, 128}; // entries beyond the list stay opaque
    cases.push_back({"Palette2BitWithTransparency",
                     raw,
                     {{255, 0, 0, 255},
                      {0, 255, 0, 128},
                      {0, 0, 255, 255},
                      {10, 20, 30, 255},
                      {0, 0, 255, 255},
                      {0, 255, 0, 128}}});
  }
  {
    ZELRawPNG raw = Raw(2, 1, 8, PNG_COLOR_TYPE_PALETTE, {1, 0});
    raw.Palette = {1, 2, 3, 4, 5, 6};
    cases.push_back({"Palette8BitOpaque", raw, {{4, 5, 6, 255}, {1, 2, 3, 255}}});
  }
  // Bits 1 0 1 1 0 0 0 1 | 1: nine pixels over two bytes.
  cases.push_back({"Grey1BitAcrossBytes",
                   Raw(9, 1, 1, PNG_COLOR_TYPE_GRAY, {0xB1, 0x80}),
                   {{255, 255, 255, 255},
                    {0, 0, 0, 255},
                    {255, 255, 255, 255},
                    {255, 255, 255, 255},
                    {0, 0, 0, 255},
                    {0, 0, 0, 255},
                    {0, 0, 0, 255},
                    {255, 255, 255, 255},
                    {255, 255, 255, 255}}});
  // 4-bit grey v scales to v * 17: 0, 5 -> 85, 15 -> 255.
  cases.push_back({"Grey4Bit",
                   Raw(3, 1, 4, PNG_COLOR_TYPE_GRAY, {0x05, 0xF0}),
                   {{0, 0, 0, 255}, {85, 85, 85, 255}, {255, 255, 255, 255}}});
  cases.push_back({"Grey16BitKeepsHighByte",
                   Raw(2, 1, 16, PNG_COLOR_TYPE_GRAY, {0x12, 0x34, 0xAB, 0xCD}),
                   {{0x12, 0x12, 0x12, 255}, {0xAB, 0xAB, 0xAB, 255}}});
  {
    ZELRawPNG raw = Raw(2, 1, 8, PNG_COLOR_TYPE_GRAY, {7, 8});
    // The transparent colour is a key and not a channel: a pixel that equals it exactly gets alpha
    // 0, and all others get 255. Grey 7 vanishes and grey 8 stays opaque.
    raw.HasTransparentColour = true;
    raw.TransparentGrey = 7;
    cases.push_back({"Grey8BitTransparentColour", raw, {{7, 7, 7, 0}, {8, 8, 8, 255}}});
  }
  cases.push_back({"GreyAlpha8Bit",
                   Raw(2, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {40, 200, 250, 0}),
                   {{40, 40, 40, 200}, {250, 250, 250, 0}}});
  // The alpha sample 0x40FF tells cutting off the low byte from scaling: 16639 / 257 = 64.7 would
  // round up to 0x41, while the high byte alone is 0x40.
  cases.push_back({"GreyAlpha16Bit",
                   Raw(1, 1, 16, PNG_COLOR_TYPE_GRAY_ALPHA, {0x80, 0x01, 0x40, 0xFF}),
                   {{0x80, 0x80, 0x80, 0x40}}});
  return cases;
}

std::vector<KindCase> KindCases() {
  std::vector<KindCase> cases = PaletteAndGreyCases();
  cases.push_back(
      {"Rgb16Bit", Raw(1, 1, 16, PNG_COLOR_TYPE_RGB, {1, 2, 3, 4, 5, 6}), {{1, 3, 5, 255}}});
  {
    // The second pixel differs from the transparent colour in blue alone, by 1, and must stay
    // opaque: the key matches on all three channels or not at all.
    ZELRawPNG raw = Raw(2, 1, 8, PNG_COLOR_TYPE_RGB, {1, 2, 3, 1, 2, 4});
    raw.HasTransparentColour = true;
    raw.TransparentRed = 1;
    raw.TransparentGreen = 2;
    raw.TransparentBlue = 3;
    cases.push_back({"Rgb8BitTransparentColour", raw, {{1, 2, 3, 0}, {1, 2, 4, 255}}});
  }
  cases.push_back(
      {"Rgba16Bit",
       Raw(1, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}),
       {{0x11, 0x33, 0x55, 0x77}}});
  {
    // Adam7 spreads a 9 x 9 image over all seven passes; the pixels must
    // come out where they were.
    Bytes rows;
    std::vector<Rgba> expected;
    for (unsigned int y = 0; y < 9; ++y) {
      for (unsigned int x = 0; x < 9; ++x) {
        const Rgba colour = PatternColour(x, y);
        rows.insert(rows.end(), colour.begin(), colour.end());
        expected.push_back(colour);
      }
    }
    ZELRawPNG raw = Raw(9, 9, 8, PNG_COLOR_TYPE_RGB_ALPHA, rows);
    raw.Interlaced = true;
    cases.push_back({"RgbaInterlaced", raw, expected});
  }
  {
    Bytes rows;
    std::vector<Rgba> expected;
    for (unsigned int y = 0; y < 5; ++y) {
      rows.push_back(0); // 4-bit grey, two pixels a byte, the last nibble padding
      rows.push_back(0);
      for (unsigned int x = 0; x < 3; ++x) {
        const auto level = static_cast<std::uint8_t>((x + y * 3) % 16);
        // The row's two bytes are the last two in the vector; x / 2 picks the byte, and even x
        // goes into the high nibble. Row 1 has the levels 3, 4 and 5 and becomes 0x34 0x50, and
        // level 3 is expected to read as 3 * 17 = 51.
        rows[rows.size() - 2 + x / 2] |= static_cast<std::uint8_t>(level << (x % 2 == 0 ? 4 : 0));
        const auto grey = static_cast<std::uint8_t>(level * 17);
        expected.push_back({grey, grey, grey, 255});
      }
    }
    // With a width of 3, Adam7's second pass, which starts at column 4, has no pixels at all, so
    // the decoder must cope with an empty pass as well as with packed samples.
    ZELRawPNG raw = Raw(3, 5, 4, PNG_COLOR_TYPE_GRAY, rows);
    raw.Interlaced = true;
    cases.push_back({"Grey4BitInterlaced", raw, expected});
  }
  return cases;
}

class ZELPixelImagePNGKind : public testing::TestWithParam<KindCase> {};

TEST_P(ZELPixelImagePNGKind, DecodesToRgba) {
  ZELLiveObjectGuard guard;
  const KindCase& row = GetParam();
  const Bytes bytes = ZELWriteRawPNG(row.Raw);
  ASSERT_FALSE(bytes.empty()) << "libpng refused the test's own description";
  ZELRefPtr<ZELPixelImage> image;
  ASSERT_EQ(ZELPixelImage::DecodePNG(bytes.data(), bytes.size(), image.Out()), S_OK);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetFormat(), ZELPixelImage_RGBA32);
  // ASSERTs, because the loops run over the described size and GetPixel would answer transparent
  // black outside a smaller image, giving one misleading failure per pixel.
  ASSERT_EQ(image->GetWidth(), row.Raw.Width);
  ASSERT_EQ(image->GetHeight(), row.Raw.Height);
  for (unsigned int y = 0; y < row.Raw.Height; ++y) {
    for (unsigned int x = 0; x < row.Raw.Width; ++x) {
      EXPECT_EQ(PixelAt(*image, x, y), row.Expected.at(y * row.Raw.Width + x)) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ZELPixelImagePNGKind, testing::ValuesIn(KindCases()), RowName{});

// ---- bad input ------------------------------------------------------------------

// A small valid PNG: 5 x 4 RGBA, IHDR, IDAT, IEND.
Bytes SmallPNG() {
  // Gives empty bytes when the image or its encoding fails, as there is no way to assert here;
  // callers check for that before they cut or patch the result.
  auto image = MakePatternImage(5, 4, ZELPixelImage_RGBA32);
  Bytes bytes;
  if (image) {
    static_cast<void>(image->EncodePNG(bytes, 6));
  }
  return bytes;
}

// `png` with an IHDR declaring width x height, its CRC made right again.
Bytes WithDeclaredSize(Bytes png, std::uint32_t width, std::uint32_t height) {
  // The signature takes 8 bytes and the chunk's length and type 4 each, so the width is at 16 and
  // the height at 20. The image data still holds 5 x 4 pixels; with the CRC repaired, the decoder
  // has to refuse the size itself.
  ZELWriteBigEndian32(png, 16, width); // IHDR data starts after signature, length and type
  ZELWriteBigEndian32(png, 20, height);
  ZELFixChunkCrc(png, 8);
  return png;
}

// `png` with `chunk` inserted before its first IDAT.
Bytes WithChunkBeforeIDAT(Bytes png, const Bytes& chunk) {
  // The offset found is that of the chunk's length field, its first byte, so the new chunk goes in
  // between two whole chunks.
  const std::size_t idat = ZELFindChunk(png, "IDAT");
  png.insert(png.begin() + static_cast<std::ptrdiff_t>(idat), chunk.begin(), chunk.end());
  return png;
}

struct BadCase {
  const char* Name;
  // Gets the valid PNG and returns a damaged copy, or something unrelated to it, leaving the input
  // as it was for the other cases.
  std::function<Bytes(const Bytes& valid)> Make;
  bool RefusedBeforeAllocating; // the header alone shows the input is bad
};

std::vector<BadCase> BadCases() {
  return {
      {"Empty", [](const Bytes&) { return Bytes{}; }, true},
      {"SignatureOnly", [](const Bytes& v) { return Bytes(v.begin(), v.begin() + 8); }, true},
      {"PlainText",
       [](const Bytes&) {
         const std::string text = "This is not a PNG file at all, just text.";
         return Bytes(text.begin(), text.end());
       },
       true},
      {"MngSignature",
       [](const Bytes& v) {
         Bytes bytes = v;
         bytes[1] = 'M';
         bytes[2] = 'N';
         bytes[3] = 'G';
         return bytes;
       },
       true},
      {"IHDRWrongCrc",
       [](const Bytes& v) {
         Bytes bytes = v;
         bytes[29] ^= 0x01; // last byte of the IHDR CRC
         return bytes;
       },
       true},
      {"IHDRDeclares100000Square",
       [](const Bytes& v) { return WithDeclaredSize(v, 100000, 100000); }, true},
      {"IHDRWidthOneBeyondMaxSide",
       [](const Bytes& v) { return WithDeclaredSize(v, ZELPixelImage::MaxSide + 1, 4); }, true},
      {"IHDRZeroHeight", [](const Bytes& v) { return WithDeclaredSize(v, 5, 0); }, true},
      {"FlippedByteInIDAT",
       [](const Bytes& v) {
         Bytes bytes = v;
         // A chunk's data starts 8 bytes after its offset and the zlib header takes 2 more, so
         // this is the first byte of deflate data. The CRC is left as it was and no longer fits.
         bytes[ZELFindChunk(bytes, "IDAT") + 10] ^= 0x40;
         return bytes;
       },
       false},
      {"BadZlibDataWithRightCrc",
       [](const Bytes& v) {
         Bytes bytes = v;
         const std::size_t idat = ZELFindChunk(bytes, "IDAT");
         const std::size_t length = ZELReadBigEndian32(bytes, idat);
         // Starts at 2 to leave the zlib header valid. The first 0xFF then reads as a block of
         // type 3, which deflate reserves as an error, and with the CRC repaired below the fault
         // is left for inflate to find.
         for (std::size_t i = 2; i < length; ++i) {
           bytes[idat + 8 + i] = 0xFF; // after the zlib header: an invalid deflate block
         }
         ZELFixChunkCrc(bytes, idat);
         return bytes;
       },
       false},
      {"WrongZlibHeaderWithRightCrc",
       [](const Bytes& v) {
         Bytes bytes = v;
         const std::size_t idat = ZELFindChunk(bytes, "IDAT");
         bytes[idat + 8] = 0x00; // compression method 0 is not deflate
         ZELFixChunkCrc(bytes, idat);
         return bytes;
       },
       false},
      {"AncillaryChunkWrongCrc",
       [](const Bytes& v) {
         Bytes chunk = ZELMakeChunk("tEXt", {'K', 'e', 'y', 0, 'v'});
         chunk.back() ^= 0xFF;
         return WithChunkBeforeIDAT(v, chunk);
       },
       true},
      // Found by fuzzing: libpng allocated what a chunk declared (here 2 GiB)
      // before finding that the input does not hold it. The sanitizer
      // build's allocation cap catches a return of that fault.
      {"AncillaryChunkDeclaringMoreThanTheInputHolds",
       [](const Bytes& v) {
         Bytes chunk = ZELMakeChunk("tEXt", {'K', 'e', 'y', 0, 'v'});
         // The value is below 2^31, the limit that PNG sets on a chunk length, so the length is
         // legal in itself. It has to be compared with the bytes that are really left in the
         // input.
         ZELWriteBigEndian32(chunk, 0, 0x7FFFFFF0U);
         return WithChunkBeforeIDAT(v, chunk);
       },
       true},
      // A few bytes of image data cannot hold 16384 x 16384 pixels: refused
      // before the gigabyte of pixels is allocated.
      {"IHDRDeclaresMaxSideSquareOverTinyImageData",
       [](const Bytes& v) {
         // 16384 * 16384 * 4 bytes is 1 GiB, and both sides are within the limit, so the size
         // check lets them pass. Deflate expands by about 1032 to 1 at most, which is why the
         // length of the image data is enough to refuse this.
         return WithDeclaredSize(v, ZELPixelImage::MaxSide, ZELPixelImage::MaxSide);
       },
       true},
      {"NoIDAT",
       [](const Bytes& v) {
         Bytes bytes(v.begin(), v.begin() + 33); // signature and IHDR
         const Bytes end = ZELMakeChunk("IEND", {});
         bytes.insert(bytes.end(), end.begin(), end.end());
         return bytes;
       },
       true},
      {"MissingIEND",
       [](const Bytes& v) {
         // Cuts right before IEND, so all pixel data is there and its CRC is right. The pixels may
         // have been allocated by then, but they must be freed and not returned.
         return Bytes(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(ZELFindChunk(v, "IEND")));
       },
       false},
      {"IENDWrongCrc",
       [](const Bytes& v) {
         Bytes bytes = v;
         bytes.back() ^= 0x10;
         return bytes;
       },
       false},
  };
}

class ZELPixelImageBadPNG : public testing::TestWithParam<BadCase> {};

// Runs each bad input through DecodePNG and checks four things: a negative status, a null image,
// nothing on stderr and no block left behind. The exact status is left open, since the cases fail
// at different stages.
TEST_P(ZELPixelImageBadPNG, GivesNullAndANegativeStatusSilently) {
  ZELLiveObjectGuard guard;
  const Bytes valid = SmallPNG();
  ASSERT_FALSE(valid.empty());
  const Bytes bytes = GetParam().Make(valid);
  auto keep = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(1, 1, ZELPixelImage_L8));
  ZELPixelImage* image = keep.Get(); // must be overwritten with null
  // Taken after the 1 x 1 image is made, so that its own allocations are not blamed on the
  // decoder.
  const std::uint64_t allocationsBefore = ZELAllocator::GetAllocationCount();
  const std::uint64_t blocksBefore = ZELAllocator::GetLiveBlockCount();
  // libpng's default handlers print errors and warnings to stderr, so silence shows that the
  // decoder has put its own in their place.
  testing::internal::CaptureStderr();
  const HRESULT status = ZELPixelImage::DecodePNG(bytes.data(), bytes.size(), &image);
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_LT(status, 0);
  EXPECT_EQ(image, nullptr);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocksBefore);
  // Checked in this direction alone. For the other cases the table does not claim that an
  // allocation takes place, just that it may.
  if (GetParam().RefusedBeforeAllocating) {
    EXPECT_EQ(ZELAllocator::GetAllocationCount(), allocationsBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ZELPixelImageBadPNG, testing::ValuesIn(BadCases()), RowName{});

TEST(ZELPixelImage, DecodePNGRefusesEverySeventhTruncation) {
  ZELLiveObjectGuard guard;
  const Bytes valid = SmallPNG();
  ASSERT_GT(valid.size(), 60U);
  testing::internal::CaptureStderr();
  // More than 60 bytes gives at least nine lengths, from 0 up to 56. The pointer is to the whole
  // file and just the length shrinks, so the decoder must go by the length it is given.
  for (std::size_t length = 0; length < valid.size(); length += 7) {
    ZELPixelImage* image = nullptr;
    EXPECT_LT(ZELPixelImage::DecodePNG(valid.data(), length, &image), 0) << "length " << length;
    EXPECT_EQ(image, nullptr) << "length " << length;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ZELPixelImage, DecodePNGAcceptsTheMaxSideAndStaysSilentOnWarnings) {
  ZELLiveObjectGuard guard;
  auto wide = MakePatternImage(ZELPixelImage::MaxSide, 1, ZELPixelImage_L8);
  ASSERT_TRUE(wide);
  const Bytes wideBytes = EncodeOrFail(*wide, 1);
  ZELRefPtr<ZELPixelImage> decoded;
  ASSERT_EQ(ZELPixelImage::DecodePNG(wideBytes.data(), wideBytes.size(), decoded.Out()), S_OK);
  ExpectSamePixels(*wide, *decoded);

  // An sRGB chunk must hold one byte; libpng ignores a wrong one with a
  // warning, which must not reach stderr.
  auto small = MakePatternImage(5, 4, ZELPixelImage_RGBA32);
  ASSERT_TRUE(small);
  // The chunk holds two bytes where sRGB allows one, so its content is wrong, not its framing, and
  // the picture around it must still decode.
  const Bytes odd = WithChunkBeforeIDAT(EncodeOrFail(*small), ZELMakeChunk("sRGB", {0, 0}));
  testing::internal::CaptureStderr();
  const HRESULT status = ZELPixelImage::DecodePNG(odd.data(), odd.size(), decoded.Out());
  // Fetching the text also ends the capture, so it comes before the ASSERT: leaving the function
  // with the capture open would break the next test that starts one.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(status, S_OK);
  ExpectSamePixels(*small, *decoded);
}

// Every truncation and every single-bit or whole-byte corruption of a valid
// PNG breaks a length, the signature or a CRC, so each must be refused, and
// none may crash (the sanitizer build watches the reads).
TEST(ZELPixelImage, DecodePNGRefusesAllTruncationsAndByteCorruptions) {
  ZELLiveObjectGuard guard;
  const Bytes valid = SmallPNG();
  ASSERT_FALSE(valid.empty());
  const std::uint64_t blocksBefore = ZELAllocator::GetLiveBlockCount();
  testing::internal::CaptureStderr();
  int accepted = 0;
  for (std::size_t length = 0; length < valid.size(); ++length) {
    // Copied into a vector of exactly this length, so a read past the end leaves the allocation
    // and a sanitizer can see it; the full buffer with a smaller length would hide it.
    Bytes truncated(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length));
    ZELPixelImage* image = nullptr;
    if (ZELSucceeded(ZELPixelImage::DecodePNG(truncated.data(), truncated.size(), &image))) {
      ++accepted;
      ADD_FAILURE() << "truncation to " << length << " bytes accepted";
      // Gives back the wrongly accepted image, so that one failure does not show up again as a
      // leak in the block count at the end.
      image->Release();
    }
  }
  for (std::size_t at = 0; at < valid.size(); ++at) {
    // The eight single bits and then all of them at once: the signature's first byte 0x89 becomes
    // 0x88 with the first mask and 0x76 with the last.
    for (unsigned int mask : {0x01U, 0x02U, 0x04U, 0x08U, 0x10U, 0x20U, 0x40U, 0x80U, 0xFFU}) {
      Bytes corrupted = valid;
      corrupted[at] = static_cast<std::uint8_t>(corrupted[at] ^ mask);
      ZELPixelImage* image = nullptr;
      if (ZELSucceeded(ZELPixelImage::DecodePNG(corrupted.data(), corrupted.size(), &image))) {
        ++accepted;
        ADD_FAILURE() << "corruption at " << at << " mask " << mask << " accepted";
        image->Release();
      }
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(accepted, 0);
  // Counted over all attempts together, so even a block lost by a single refused input shows here.
  EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocksBefore);
}

} // namespace

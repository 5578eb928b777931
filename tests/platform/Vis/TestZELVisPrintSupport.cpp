// Off-screen pictures of a viewer's support: their size and format, the
// bounds and allocation failures that give no picture, the picture count,
// and the insets that only-main-viewpoint leaves out.

#include "Image/ZELPixelImage.h"
#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisPrintSupport.h"

#include "ZELVisTestPictures.h"
#include "support/ZELAllocationSweep.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using zelvistest::CountDifferingPixels;
using zelvistest::PixelAt;

struct SizeRow {
  const char* Name;
  unsigned int Width;
  unsigned int Height;
  bool Made;
};

// MaxPictureSide is allowed as one side, as the one-row case shows, but not as both: each side is
// then in range and the area is what refuses the picture.
const SizeRow SizeRows[] = {
    {"ZeroWidth", 0, 90, false},
    {"ZeroHeight", 160, 0, false},
    {"BothZero", 0, 0, false},
    {"WidthBeyondSide", ZELVisPrintSupport::MaxPictureSide + 1, 2, false},
    {"HeightBeyondSide", 2, ZELVisPrintSupport::MaxPictureSide + 1, false},
    {"AreaBeyondBound", ZELVisPrintSupport::MaxPictureSide, ZELVisPrintSupport::MaxPictureSide,
     false},
    {"OnePixel", 1, 1, true},
    {"Thumbnail", 160, 90, true},
    {"ViewerSize", 1280, 720, true},
    {"OddSides", 97, 61, true},
    {"TallSliver", 3, 301, true},
    {"FullSideOneRow", ZELVisPrintSupport::MaxPictureSide, 1, true},
};

class ZELVisPrintSupportSize : public testing::TestWithParam<SizeRow> {};

TEST_P(ZELVisPrintSupportSize, GivesAPictureOfExactlyTheSizeAskedOrNone) {
  // Declared first and so destroyed last, after the viewer and the picture have let go of their
  // objects.
  ZELLiveObjectGuard guard;
  const SizeRow& row = GetParam();
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  ASSERT_TRUE(viewer);
  // The count is shared by the whole process, so earlier tests may have raised it; only the
  // difference is compared.
  const std::uint64_t countBefore = ZELVisPrintSupport::GetPictureCount();
  ZELVisPrintSupport printSupport;
  printSupport.ShowOnlyMainViewpoint(1);
  auto picture = ZELRefPtr<ZELPixelImage>::Adopt(
      printSupport.GeneratePicture(viewer->GetSupport(), row.Width, row.Height));
  ASSERT_EQ(static_cast<bool>(picture), row.Made);
  EXPECT_EQ(ZELVisPrintSupport::GetPictureCount() - countBefore, row.Made ? 1U : 0U);
  if (picture) {
    EXPECT_EQ(picture->GetWidth(), row.Width);
    EXPECT_EQ(picture->GetHeight(), row.Height);
    EXPECT_EQ(picture->GetFormat(), ZELPixelImage_RGBA32);
    EXPECT_EQ(picture->GetRefCount(), 1U) << "the caller's reference only";
    // Opaque everywhere: the first and the last pixel.
    EXPECT_EQ(PixelAt(*picture, 0, 0)[3], 255);
    EXPECT_EQ(PixelAt(*picture, row.Width - 1, row.Height - 1)[3], 255);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ZELVisPrintSupportSize, testing::ValuesIn(SizeRows),
                         [](const testing::TestParamInfo<SizeRow>& row) {
                           return std::string(row.param.Name);
                         });

class ZELVisPrintSupportTest : public testing::Test {
protected:
  // Runs even when a test stops at a failed ASSERT, so an allocation failure still armed can't
  // reach the next test.
  void TearDown() override { ZELAllocator::CancelFailure(); }
};

TEST_F(ZELVisPrintSupportTest, EveryFailedAllocationGivesNoPictureAndLeaksNothing) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  ASSERT_TRUE(viewer);
  std::uint64_t countBefore = 0;
  // Lives outside the steps because Run sets it, Check looks at it and Cleanup empties it before
  // the next round.
  ZELRefPtr<ZELPixelImage> picture;
  const std::uint64_t points =
      ZELAllocationSweep("ZELVisPrintSupport::GeneratePicture")
          .Prepare([&] { countBefore = ZELVisPrintSupport::GetPictureCount(); })
          .Run([&] {
            ZELVisPrintSupport printSupport;
            picture = ZELRefPtr<ZELPixelImage>::Adopt(
                printSupport.GeneratePicture(viewer->GetSupport(), 160, 90));
          })
          .Check([&](const ZELAllocationStep& step) {
            // Past the last allocation of the call the picture is made as usual.
            EXPECT_EQ(static_cast<bool>(picture), !step.Failed);
            // A failed attempt leaves the count where Prepare read it; a picture made raises it by
            // one.
            EXPECT_EQ(ZELVisPrintSupport::GetPictureCount() - countBefore, step.Failed ? 0U : 1U);
          })
          .Cleanup([&] { picture.Reset(); })
          .Sweep();
  // At least the image and its pixels are allocated.
  EXPECT_GE(points, 2U);
}

TEST_F(ZELVisPrintSupportTest, PictureCountFollowsDrawnPicturesAndResets) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  ASSERT_TRUE(viewer);
  // Starts from zero, so the loop can compare the count itself with the pictures drawn so far.
  ZELVisPrintSupport::ResetPictureCount();
  ZELVisPrintSupport printSupport;
  // 16 x 9, 32 x 18 and 8 x 8 are made; a zero side and a width of 9000 are refused. Mixing them
  // shows that a refusal neither counts nor spoils the next picture.
  const unsigned int sides[][2] = {{16, 9}, {0, 9}, {32, 18}, {16, 0}, {9000, 9}, {8, 8}};
  std::uint64_t drawn = 0;
  for (const auto& side : sides) {
    // Held as a plain pointer, so the caller's reference has to be given back by Release below, or
    // the picture would outlive the test.
    ZELPixelImage* picture = printSupport.GeneratePicture(viewer->GetSupport(), side[0], side[1]);
    drawn += picture != nullptr ? 1U : 0U;
    if (picture != nullptr) {
      picture->Release();
    }
    EXPECT_EQ(ZELVisPrintSupport::GetPictureCount(), drawn);
  }
  // Without this the loop would also pass if no picture were ever made and the count stayed at 0.
  EXPECT_EQ(drawn, 3U);
  ZELVisPrintSupport::ResetPictureCount();
  EXPECT_EQ(ZELVisPrintSupport::GetPictureCount(), 0U);
}

TEST_F(ZELVisPrintSupportTest, OtherViewpointsAreInsetsThatOnlyMainViewpointLeavesOut) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  ASSERT_TRUE(viewer);
  // A second viewpoint looking down at the solids from straight above.
  auto above = zelvistest::MakeViewpoint({0.0, 0.0, 12.0}, ZELMathDirection(0.0, 0.0, -1.0),
                                         ZELMathDirection(0.0, 1.0, 0.0), 45.0F);
  ASSERT_TRUE(above);
  const unsigned int width = 320;
  const unsigned int height = 180;
  ZELVisPrintSupport onlyMain;
  onlyMain.ShowOnlyMainViewpoint(1);
  // Taken before the second viewpoint is added, as the reference that both later pictures are
  // compared with.
  auto alone = ZELRefPtr<ZELPixelImage>::Adopt(
      onlyMain.GeneratePicture(viewer->GetSupport(), width, height));
  ASSERT_EQ(viewer->AddViewpoint(above.Get(), ZELViewerPlacement_Back), S_OK);
  auto mainOnly = ZELRefPtr<ZELPixelImage>::Adopt(
      onlyMain.GeneratePicture(viewer->GetSupport(), width, height));
  // Left at its defaults, which draw the other viewpoints as well.
  ZELVisPrintSupport everything;
  auto withInset = ZELRefPtr<ZELPixelImage>::Adopt(
      everything.GeneratePicture(viewer->GetSupport(), width, height));
  ASSERT_TRUE(alone && mainOnly && withInset);
  // Only the main viewpoint: the second one changes nothing.
  EXPECT_TRUE(zelvistest::SameBytes(*alone, *mainOnly));
  // Everything: the inset, a quarter of the size at the bottom right with a
  // margin of width / 64, differs; nothing outside it does.
  const unsigned int margin = width / 64;
  // With 320 x 180 the margin is 5 and the inset 80 x 45, so it covers columns 235 to 314 and rows
  // 130 to 174.
  const unsigned int left = width - margin - width / 4;
  const unsigned int top = height - margin - height / 4;
  unsigned int inside = 0;
  unsigned int outside = 0;
  for (unsigned int y = 0; y < height; ++y) {
    for (unsigned int x = 0; x < width; ++x) {
      if (PixelAt(*alone, x, y) == PixelAt(*withInset, x, y)) {
        continue;
      }
      const bool inInset = x >= left && x < width - margin && y >= top && y < height - margin;
      // The conditional yields the counter itself, not its value, so the increment reaches inside
      // or outside.
      ++(inInset ? inside : outside);
    }
  }
  EXPECT_EQ(outside, 0U);
  // The inset may match the main picture in places, so differing in more than 900 of its 3600
  // pixels, a quarter, is enough.
  EXPECT_GT(inside, (width / 4) * (height / 4) / 4);
  EXPECT_EQ(CountDifferingPixels(*alone, *withInset), inside);
}

} // namespace

// The frame ruler's geometry: frames to places on its track and back, the
// mark under the pointer, ticks a person can tell apart; and its picture.

#include "ZELCamAnimationHostRuler.h"

#include "support/ZELLiveObjectGuard.h"

#include "System/ZELRefPtr.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Ruler = ZELCamAnimationHostRuler;

Ruler Make(float width, int first, int last) {
  Ruler ruler;
  ruler.SetRectangle({10.0F, 500.0F, width, Ruler::Height});
  ruler.SetRange(first, last);
  return ruler;
}

struct RangeRow {
  const char* Name;
  float Width;
  int First;
  int Last;
};

class RulerRanges : public testing::TestWithParam<RangeRow> {};

TEST_P(RulerRanges, EveryFrameComesBackFromItsPlaceAndTicksStayApart) {
  const RangeRow& row = GetParam();
  const Ruler ruler = Make(row.Width, row.First, row.Last);
  EXPECT_FLOAT_EQ(ruler.XOf(row.First), 10.0F + Ruler::Padding);
  EXPECT_FLOAT_EQ(ruler.XOf(row.Last), 10.0F + row.Width - Ruler::Padding);
  for (int frame = row.First; frame <= row.Last; ++frame) {
    const float perFrame =
        (row.Width - 2 * Ruler::Padding) / static_cast<float>(row.Last - row.First);
    if (perFrame >= 1.0F) { // a pixel a frame at least: every frame has its place
      EXPECT_EQ(ruler.FrameAt(ruler.XOf(frame)), frame);
    }
  }
  EXPECT_EQ(ruler.FrameAt(-1000.0F), row.First); // beyond the ends: the ends
  EXPECT_EQ(ruler.FrameAt(1e6F), row.Last);
  const float gap = ruler.XOf(row.First + ruler.TickStep()) - ruler.XOf(row.First);
  EXPECT_GE(gap, Ruler::MinTickGap);
  EXPECT_EQ(ruler.LabelStep() % ruler.TickStep(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ranges, RulerRanges,
                         testing::Values(RangeRow{"ShortAnimationWideRuler", 1200.0F, 0, 48},
                                         RangeRow{"LongAnimationNarrowRuler", 400.0F, 0, 2400},
                                         RangeRow{"StartingLate", 900.0F, 100, 260},
                                         RangeRow{"OneFrame", 300.0F, 5, 6}),
                         [](const testing::TestParamInfo<RangeRow>& row) {
                           return std::string(row.param.Name);
                         });

TEST(ZELCamAnimationHostRuler, TheNearestMarkWithinReachIsTaken) {
  Ruler ruler = Make(1000.0F, 0, 100);
  ruler.SetMarks({10, 12, 50});
  const float y = 500.0F + Ruler::Height / 2;
  EXPECT_EQ(ruler.MarkAt(ruler.XOf(50) + 3.0F, y), 2);
  EXPECT_EQ(ruler.MarkAt(ruler.XOf(12) - 1.0F, y), 1); // nearer 12 than 10
  EXPECT_EQ(ruler.MarkAt(ruler.XOf(30), y), -1);
  EXPECT_EQ(ruler.MarkAt(ruler.XOf(50), 400.0F), -1); // above the ruler
}

TEST(ZELCamAnimationHostRuler, ItsPictureShowsTheMarksAndTheCurrentFrame) {
  ZELLiveObjectGuard guard;
  auto picture =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(1100, 600, ZELPixelImage_RGBA32));
  ASSERT_TRUE(picture);
  Ruler ruler = Make(1000.0F, 0, 100);
  ruler.SetMarks({20, 80});
  ruler.SetCurrent(50.0);
  ruler.Draw(*picture);
  auto colourAt = [&](double frame) {
    std::uint8_t rgba[4];
    picture->GetPixel(static_cast<unsigned int>(std::lround(ruler.XOf(frame))),
                      static_cast<unsigned int>(500.0F + Ruler::Height - 8.0F), rgba);
    return std::array<int, 3>{rgba[0], rgba[1], rgba[2]};
  };
  EXPECT_EQ(colourAt(20), colourAt(80)); // both marks alike
  EXPECT_NE(colourAt(20), colourAt(35)); // and unlike the ground
  EXPECT_NE(colourAt(50), colourAt(35)); // the current frame's marker
  EXPECT_NE(colourAt(50), colourAt(20));
  ruler.SetHeld(0);
  ruler.Draw(*picture);
  EXPECT_NE(colourAt(20), colourAt(80)); // the mark the pointer holds stands out
}

} // namespace

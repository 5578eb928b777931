// The compositor: widget trees drawn as the toolkit shows them, with their
// textures, alphas, labels and animations.

#include "support/ZELAllocationSweep.h"
#include "support/ZELLiveObjectGuard.h"

#include "ZELVidTestFolder.h"

#include "Image/ZELPixelAnimation.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"
#include "Vid/ZELVidColor.h"
#include "Vid/ZELVidCompositor.h"
#include "Vid/ZELVidCtlPushButton.h"
#include "Vid/ZELVidGPSquare.h"
#include "Vid/ZELVidLayGrid.h"
#include "Vid/ZELVidPointer.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// The colours that tests compare exactly. All five are opaque, so one drawn without blending must
// come back from the target byte for byte.
constexpr Rgba Red{255, 0, 0, 255};
constexpr Rgba Green{0, 255, 0, 255};
constexpr Rgba Blue{0, 0, 255, 255};
constexpr Rgba White{255, 255, 255, 255};
constexpr Rgba Black{0, 0, 0, 255};

// Table rows are named after what they show, in test names and in messages.
struct RowName {
  // GoogleTest calls this for the suffix of a parameterised test's name, so each Name must be
  // unique within its suite and made of letters, digits or underscores; with a space or a dash the
  // suite would not register.
  template <class Row> std::string operator()(const testing::TestParamInfo<Row>& row) const {
    return row.param.Name;
  }
};

// GoogleTest finds PrintTo by argument-dependent lookup when it prints a parameter, and without it
// would show the row's raw bytes. The constraint keeps the template away from the types here that
// have no Name, such as Box or FrameRow.
template <class Row>
requires requires(const Row& row) { row.Name; }
void PrintTo(const Row& row, std::ostream* stream) { *stream << row.Name; }

// The holder adopts the reference that Create hands out, so a caller has nothing to release. Fill
// reads four bytes from the array, which is one pixel of the RGBA32 format asked for.
ZELRefPtr<ZELPixelImage> Plain(unsigned int width, unsigned int height, const Rgba& rgba) {
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(width, height, ZELPixelImage_RGBA32));
  image->Fill(rgba.data());
  return image;
}

// Returning the pixel by value as an array lets tests compare all four channels with one == and
// copy it freely.
Rgba PixelAt(const ZELPixelImage& image, unsigned int x, unsigned int y) {
  Rgba rgba{};
  image.GetPixel(x, y, rgba.data());
  return rgba;
}

ZELVidColor Color(const Rgba& rgba) {
  return ZELVidColor(rgba[0], rgba[1], rgba[2], rgba[3], 1.0F, 0, 0);
}

ZELRefPtr<ZELVidCompositor> MakeCompositor() {
  return ZELRefPtr<ZELVidCompositor>::Adopt(new ZELVidCompositor());
}

// A root grid of the given size and colour, destroyed with its children.
struct Tree {
  // The grid is made without a parent, so this struct alone is answerable for ending it. The
  // requested minimum equals the size that Compose later lays it out at.
  Tree(float width, float height, const Rgba& color)
      : Grid(new ZELVidLayGrid(nullptr, ZELString("Grid"))), Width(width), Height(height) {
    Grid->SetRequestedMinimumDimension(ZELMathPoint2Df(width, height));
    Grid->SetColor(Color(color));
  }
  // Copying is ruled out because both copies would hold the same raw Grid and each destructor
  // would call Destroy on it.
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree() { Grid->Destroy(); }

  // A flat push button (no frame) of the given minimum size, placed.
  ZELVidCtlPushButton* AddButton(float width, float height,
                                 const ZELVidLayGridConstraints& constraints) const {
    unsigned char flat = 0;
    auto* button = new ZELVidCtlPushButton(Grid, ZELString("Button"), flat);
    // The icon gets the button's own minimum size. The two differ on screen once the constraints
    // stretch the button: a 20 x 20 button in a 60 x 40 grid grows to 60 x 40 while its icon stays
    // 20 x 20 in the middle.
    button->SetMinimumDimension(ZELMathPoint2Df(width, height));
    button->SetIconDimension(ZELMathPoint2Df(width, height));
    Grid->SetConstraints(button, constraints);
    return button;
  }
  ZELVidGPSquare* AddSquare(const char* texture, unsigned char option = 0) const {
    auto* square = new ZELVidGPSquare(Grid, ZELString("Square"), option);
    square->SetTexture(ZELString(texture));
    Grid->SetConstraints(square, ZELVidLayGridConstraints(0, 0, 1, 1, 1, 1, 1, 1));
    return square;
  }

  // Lays the grid out at its size and composes it over `background`.
  ZELRefPtr<ZELPixelImage> Compose(ZELVidCompositor& compositor, const Rgba& background,
                                   double seconds = 0.0, HRESULT expected = S_OK) const {
    // Layout has to run before the composition, since it gives the widgets the rectangles they are
    // drawn in. It runs again on every call, so a size changed between two compositions takes
    // effect.
    Grid->Layout(0.0F, 0.0F, Width, Height);
    auto target =
        Plain(static_cast<unsigned int>(Width), static_cast<unsigned int>(Height), background);
    // This has to be EXPECT and not ASSERT: a fatal assertion returns without a value, which a
    // function returning the target cannot do. The caller therefore gets the target even when the
    // status is not the expected one.
    EXPECT_EQ(compositor.Compose(*Grid, *target, seconds), expected);
    return target;
  }

  ZELVidLayGrid* Grid;
  float Width;
  float Height;
};

// The last four numbers decide how a widget shares its cell: all ones make it fill the cell, all
// zeros leave it at its own size in the middle. A 20 x 20 button in a 60 x 40 grid gets (0, 0, 60,
// 40) from Stretched and (20, 10, 20, 20) from Centred.
const ZELVidLayGridConstraints Stretched(0, 0, 1, 1, 1, 1, 1, 1);
const ZELVidLayGridConstraints Centred(0, 0, 1, 1, 0, 0, 0, 0);

// The smallest box holding every pixel for which `is` holds; right and bottom
// exclusive, empty when nothing matched.
struct Box {
  // The box starts inside out, with the largest int on the left and the smallest on the right. The
  // first matching pixel then replaces all four sides through min and max, and until one comes
  // Left >= Right reports the box as empty.
  int Left = std::numeric_limits<int>::max();
  int Top = std::numeric_limits<int>::max();
  int Right = std::numeric_limits<int>::min();
  int Bottom = std::numeric_limits<int>::min();

  [[nodiscard]] bool IsEmpty() const { return Left >= Right; }
  [[nodiscard]] float CentreX() const { return static_cast<float>(Left + Right) / 2.0F; }
  [[nodiscard]] float CentreY() const { return static_cast<float>(Top + Bottom) / 2.0F; }
};

// Visits every pixel and widens the box by each match. The + 1 makes the right and bottom
// exclusive: a single match at (3, 4) gives Left 3, Top 4, Right 4 and Bottom 5, so Right - Left
// is the width in pixels.
template <class Predicate> Box BoundsOf(const ZELPixelImage& image, Predicate is) {
  Box box;
  for (unsigned int y = 0; y < image.GetHeight(); ++y) {
    for (unsigned int x = 0; x < image.GetWidth(); ++x) {
      if (is(PixelAt(image, x, y))) {
        box.Left = std::min(box.Left, static_cast<int>(x));
        box.Top = std::min(box.Top, static_cast<int>(y));
        box.Right = std::max(box.Right, static_cast<int>(x) + 1);
        box.Bottom = std::max(box.Bottom, static_cast<int>(y) + 1);
      }
    }
  }
  return box;
}

// Blue text on white: at least half covered pixels have lost half their red.
bool IsBlueText(const Rgba& pixel) { return pixel[0] < 128 && pixel[2] > 200; }

// ---------------------------------------------------------------------------
// Textures where the layout puts them

struct PlacementRow {
  const char* Name;
  ZELVidLayGridConstraints Constraints;
  ZELVidRectangle Button; // what the layout gives the button in a 60 x 40 grid
  ZELVidRectangle Icon;   // where its 20 x 20 icon lands
};

class ZELVidCompositorPlacement : public testing::TestWithParam<PlacementRow> {};

TEST_P(ZELVidCompositorPlacement, ButtonTextureLandsWhereTheLayoutPutsItsIcon) {
  const PlacementRow& row = GetParam();
  ZELLiveObjectGuard guard;
  const Tree tree(60, 40, Green);
  ZELVidCtlPushButton* button = tree.AddButton(20, 20, row.Constraints);
  const auto red = Plain(2, 2, Red); // of the icon's shape, so it fills the icon
  button->SetTexture(red.Get(), ZELVidState_Normal);

  auto compositor = MakeCompositor();
  const auto target = tree.Compose(*compositor, Rgba{0, 0, 0, 0});
  // The layout is checked before the pixels, so that a wrong rectangle shows up as such and not
  // merely as misplaced colours.
  EXPECT_EQ(button->GetRectangle(), row.Button);
  for (unsigned int y = 0; y < 40; ++y) {
    for (unsigned int x = 0; x < 60; ++x) {
      // Pixels are tested at their centres, so no test point falls on an icon edge. For an icon
      // from 20 to 40, column 19 is tested at 19.5 and lies outside, column 20 at 20.5 and lies
      // inside.
      const bool inIcon =
          row.Icon.Contains(static_cast<float>(x) + 0.5F, static_cast<float>(y) + 0.5F);
      // ASSERT ends the test at the first wrong pixel; a shifted icon would otherwise report
      // hundreds of them.
      ASSERT_EQ(PixelAt(*target, x, y), inIcon ? Red : Green) << "at " << x << "," << y;
    }
  }
}

// The expected rectangles follow from the free space of 60 - 20 = 40 across and 40 - 20 = 20 down:
// none of it before the button at the top left, all of it at the bottom right, and half of it,
// (20, 10), when centred. The last row tells button and icon apart, since there only the button
// fills the grid.
INSTANTIATE_TEST_SUITE_P(
    Rows, ZELVidCompositorPlacement,
    testing::Values(PlacementRow{"TopLeft",
                                 ZELVidLayGridConstraints(0, 0, 1, 1, 1, 0, 1, 0),
                                 {0, 0, 20, 20},
                                 {0, 0, 20, 20}},
                    PlacementRow{"BottomRight",
                                 ZELVidLayGridConstraints(0, 0, 1, 1, 0, 1, 0, 1),
                                 {40, 20, 20, 20},
                                 {40, 20, 20, 20}},
                    PlacementRow{"Centred", Centred, {20, 10, 20, 20}, {20, 10, 20, 20}},
                    PlacementRow{"StretchedButtonKeepsItsIconSize",
                                 Stretched,
                                 {0, 0, 60, 40},
                                 {20, 10, 20, 20}}),
    RowName());

// ---------------------------------------------------------------------------
// Filtering: bilinear only where the primitive asks for it

struct FilterRow {
  // Square chooses which widget carries the texture. Filter is passed on for a square only; the
  // button rows leave it at 0 and it has no effect there.
  const char* Name;
  bool Square;
  unsigned char Filter;
  bool Blends;
};

class ZELVidCompositorFilter : public testing::TestWithParam<FilterRow> {};

TEST_P(ZELVidCompositorFilter, ScaledTextureIsBilinearOnlyWhereTheFilterIsSet) {
  const FilterRow& row = GetParam();
  ZELLiveObjectGuard guard;
  ZELVidTestFolder folder;
  // Of the 2 x 1 texture's shape, which the button's icon keeps.
  const Tree tree(20, 10, Rgba{0, 0, 0, 0});
  if (row.Square) {
    tree.AddSquare("edge.png")->SetTextureFilter(row.Filter);
  } else {
    tree.AddButton(20, 10, Stretched)->SetTexture(ZELString("edge.png"), ZELVidState_Normal);
  }

  auto compositor = MakeCompositor();
  const auto target = tree.Compose(*compositor, Rgba{0, 0, 0, 0});
  // The 2-pixel black-to-white edge stretched over 20 columns.
  int previous = -1;
  // Red must not fall from left to right, which holds for a hard edge as well as for a blend;
  // previous starts at -1 so that the first column passes with 0. Without blending each of the two
  // texels covers 10 columns, hence 0 up to column 9 and 255 from column 10.
  for (unsigned int x = 0; x < 20; ++x) {
    const int red = PixelAt(*target, x, 5)[0];
    EXPECT_GE(red, previous) << "column " << x;
    previous = red;
    if (!row.Blends) {
      EXPECT_EQ(red, x < 10 ? 0 : 255) << "column " << x;
    }
  }
  if (row.Blends) {
    // Columns 9 and 10 lie on either side of the texel boundary, where blending shows most. The
    // texel centres fall at 5 and 15, so column 9, centred at 9.5, is 45 % of the way from black
    // to white and column 10 is 55 %. The bounds ask only for a mixture, not for exact values.
    for (const unsigned int x : {9U, 10U}) {
      const int red = PixelAt(*target, x, 5)[0];
      EXPECT_GT(red, 0) << "column " << x;
      EXPECT_LT(red, 255) << "column " << x;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ZELVidCompositorFilter,
                         testing::Values(FilterRow{"ButtonTakesNearest", false, 0, false},
                                         FilterRow{"SquareWithoutFilterTakesNearest", true, 0,
                                                   false},
                                         FilterRow{"SquareWithFilterBlends", true, 1, true}),
                         RowName());

// ---------------------------------------------------------------------------
// Alpha of colours and textures

struct AlphaRow {
  // An empty optional leaves its widget out of the tree altogether, so each row shows just the
  // layers it names. Every layer covers the whole grid.
  const char* Name;
  Rgba GridColor;
  std::optional<Rgba> ButtonBackground;     // a stretched button with this background
  std::optional<unsigned char> SquareAlpha; // a stretched red square with this texture alpha
  Rgba Expected;                            // over opaque black
};

class ZELVidCompositorAlpha : public testing::TestWithParam<AlphaRow> {};

TEST_P(ZELVidCompositorAlpha, ColoursAndTexturesBlendByTheirAlpha) {
  const AlphaRow& row = GetParam();
  ZELLiveObjectGuard guard;
  ZELVidTestFolder folder;
  const Tree tree(20, 20, row.GridColor);
  if (row.ButtonBackground) {
    tree.AddButton(20, 20, Stretched)->SetBackgroundColor(Color(*row.ButtonBackground));
  }
  if (row.SquareAlpha) {
    tree.AddSquare("red.png")->SetTextureAlpha(*row.SquareAlpha);
  }

  auto compositor = MakeCompositor();
  const auto target = tree.Compose(*compositor, Black);
  // Both kinds of widget are stretched over the grid, so one colour is expected everywhere; two
  // opposite corners and the middle stand for the rest.
  for (const unsigned int at : {0U, 10U, 19U}) {
    EXPECT_EQ(PixelAt(*target, at, at), row.Expected) << "at " << at;
  }
}

// Over black a layer leaves its colour times alpha / 255: white at alpha 25 gives 25 in each
// channel, blue at 128 gives 128, and red at 64 gives 64. Alpha stays 255 because the target is
// opaque to begin with.
INSTANTIATE_TEST_SUITE_P(
    Rows, ZELVidCompositorAlpha,
    testing::Values(
        AlphaRow{
            "GridColourAlpha", {255, 255, 255, 25}, std::nullopt, std::nullopt, {25, 25, 25, 255}},
        AlphaRow{
            "ButtonBackgroundAlpha", Black, Rgba{0, 0, 255, 128}, std::nullopt, {0, 0, 128, 255}},
        AlphaRow{"SquareTextureAlpha", Black, std::nullopt, 64, {64, 0, 0, 255}},
        // 25 + (255 - 25) * 64 / 255 = 83 red, 25 * (255 - 64) / 255 = 19 green and blue.
        AlphaRow{
            "SquareOverTranslucentGrid", {255, 255, 255, 25}, std::nullopt, 64, {83, 19, 19, 255}}),
    RowName());

// ---------------------------------------------------------------------------
// Labels: font, colour and alignment

enum class Place { Start, Centre, End };

// First and Second are the raw numbers given to SetTextAlignment, the horizontal one first: 0
// means start, 1 centre and 2 end. The last row, with 7 and 9, shows that numbers beyond these are
// treated as 0.
struct AlignmentRow {
  const char* Name;
  unsigned int First;
  unsigned int Second;
  Place Horizontal;
  Place Vertical;
};

class ZELVidCompositorLabel : public testing::TestWithParam<AlignmentRow> {};

// Where a label's ink lies along one axis of the button [start, end), the
// text area being the button less the margin.
void ExpectPlaced(Place place, int inkStart, int inkEnd, float start, float end, int slack) {
  // The margin applies to every alignment, so the two checks before the switch hold for all three
  // places. inkEnd is exclusive, as in Box, and may therefore equal the end of the text area.
  const float margin = ZELVidCompositor::TextMargin;
  const float centre = (start + end) / 2.0F;
  EXPECT_GE(static_cast<float>(inkStart), start + margin);
  EXPECT_LE(static_cast<float>(inkEnd), end - margin);
  switch (place) {
  case Place::Start:
    // Two conditions are needed: the ink begins near the margin, and it also ends before the
    // middle. The first alone would be met by ink that fills the whole room. End mirrors this from
    // the other side.
    EXPECT_LE(static_cast<float>(inkStart), start + margin + static_cast<float>(slack));
    EXPECT_LT(static_cast<float>(inkEnd), centre);
    break;
  case Place::Centre:
    // The mean of the first and the exclusive last pixel is the middle of the ink. Two pixels of
    // tolerance allow for uneven space around the glyphs and for rounding to whole pixels.
    EXPECT_NEAR(static_cast<float>(inkStart + inkEnd) / 2.0F, centre, 2.0F);
    break;
  case Place::End:
    EXPECT_GE(static_cast<float>(inkEnd), end - margin - static_cast<float>(slack));
    EXPECT_GT(static_cast<float>(inkStart), centre);
    break;
  }
}

TEST_P(ZELVidCompositorLabel, LabelIsDrawnInsideItsButtonWhereItsAlignmentSays) {
  const AlignmentRow& row = GetParam();
  ZELLiveObjectGuard guard;
  const Tree tree(140, 80, Rgba{0, 0, 0, 0});
  // Centring a 120 x 60 button in a 140 x 80 grid leaves (140 - 120) / 2 = 10 on each side and (80
  // - 60) / 2 = 10 above and below. The bounds 10 to 130 and 10 to 70 given to ExpectPlaced come
  // from here.
  ZELVidCtlPushButton* button = tree.AddButton(120, 60, Centred); // (10, 10, 120, 60)
  unsigned int first = row.First;
  unsigned int second = row.Second;
  button->SetTextAlignment(first, second);
  button->SetTextFont(1);
  button->SetTextColor(Color(Blue), ZELVidState_Normal);
  button->SetLabel(ZELUnicodeString("88"));

  auto compositor = MakeCompositor();
  // Grid colour is fully transparent and the button has no texture, so the white target shows
  // through and whatever is not white afterwards was drawn for the label.
  const auto target = tree.Compose(*compositor, White);
  const Box ink = BoundsOf(*target, IsBlueText);
  ASSERT_FALSE(ink.IsEmpty()) << "no text drawn";
  // Side bearings leave a pixel or two beside the digits; above them the
  // font's ascender leaves a few more, below them its descender.
  ExpectPlaced(row.Horizontal, ink.Left, ink.Right, 10.0F, 130.0F, 3);
  // The slack is 6 here against 3 across, since a font keeps more empty space above and below its
  // digits than beside them.
  ExpectPlaced(row.Vertical, ink.Top, ink.Bottom, 10.0F, 70.0F, 6);
  const Box solid = BoundsOf(*target, [](const Rgba& pixel) { return pixel == Blue; });
  EXPECT_FALSE(solid.IsEmpty()) << "fully covered pixels take the text colour itself";
  const Box partial =
      BoundsOf(*target, [](const Rgba& pixel) { return pixel != Blue && pixel != White; });
  EXPECT_FALSE(partial.IsEmpty()) << "antialiased edges blend into the background";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ZELVidCompositorLabel,
    testing::Values(AlignmentRow{"LeftTop", 0, 0, Place::Start, Place::Start},
                    AlignmentRow{"CentreMiddle", 1, 1, Place::Centre, Place::Centre},
                    AlignmentRow{"RightBottom", 2, 2, Place::End, Place::End},
                    AlignmentRow{"CentreBottomAsTheFrameNumber", 1, 2, Place::Centre, Place::End},
                    AlignmentRow{"LeftMiddle", 0, 1, Place::Start, Place::Centre},
                    AlignmentRow{"UnknownValuesAsLeftTop", 7, 9, Place::Start, Place::Start}),
    RowName());

// Covers a button so narrow that not even the ellipsis fits its text area. The ink may then run
// over the margin but must stop at the button: (40 - 12) / 2 = 14 to 26 across and (30 - 20) / 2 =
// 5 to 25 down. Reaching both sides within 2 pixels also shows that the overflow is shared, as the
// centred alignment asks.
TEST(ZELVidCompositor, LabelWhoseEllipsisAloneOverflowsIsCutAtTheButtonsEdges) {
  ZELLiveObjectGuard guard;
  const Tree tree(40, 30, Rgba{0, 0, 0, 0});
  ZELVidCtlPushButton* button = tree.AddButton(12, 20, Centred); // (14, 5, 12, 20): 6 of room
  unsigned int centre = 1;
  button->SetTextAlignment(centre, centre);
  button->SetTextFont(1);
  button->SetTextColor(Color(Blue), ZELVidState_Normal);
  button->SetLabel(ZELUnicodeString("MMMMMMMMMMMM"));

  auto compositor = MakeCompositor();
  const auto target = tree.Compose(*compositor, White);
  const Box ink = BoundsOf(*target, IsBlueText);
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_GE(ink.Left, 14);
  EXPECT_LE(ink.Left, 16) << "the ellipsis goes on to the button's left edge";
  EXPECT_LE(ink.Right, 26);
  EXPECT_GE(ink.Right, 24) << "and to its right edge";
  EXPECT_GE(ink.Top, 5);
  EXPECT_LE(ink.Bottom, 25);
}

// ---------------------------------------------------------------------------
// The state drawn follows the pointer

struct StateRow {
  const char* Name;
  // A plain function pointer is enough, because the lambdas in the rows capture nothing and so
  // convert to it.
  void (*Act)(ZELVidPointer& pointer);
  Rgba Texture;
};

class ZELVidCompositorState : public testing::TestWithParam<StateRow> {};

TEST_P(ZELVidCompositorState, ActiveTextureWhileThePointerIsOverTheButtonNormalTextColour) {
  const StateRow& row = GetParam();
  ZELLiveObjectGuard guard;
  const Tree tree(60, 40, Rgba{0, 0, 0, 0});
  ZELVidCtlPushButton* button = tree.AddButton(60, 40, Stretched);
  const auto normal = Plain(2, 2, Red);
  const auto active = Plain(2, 2, Blue);
  button->SetTexture(normal.Get(), ZELVidState_Normal);
  button->SetTexture(active.Get(), ZELVidState_Active);
  button->SetTextColor(Color(Green), ZELVidState_Normal);
  // White is set as the active text colour and appears nowhere else in this tree, so finding a
  // white pixel would mean that the label had followed the state as the texture does.
  button->SetTextColor(Color(White), ZELVidState_Active);
  unsigned int left = 0;
  unsigned int top = 0;
  button->SetTextAlignment(left, top);
  button->SetTextFont(1);
  button->SetLabel(ZELUnicodeString("8"));
  // The holder is declared after the tree and so goes first at the end of the test, while the grid
  // given to the pointer still exists.
  auto pointer = ZELRefPtr<ZELVidPointer>::Adopt(new ZELVidPointer(tree.Grid));
  // The pointer acts before the composition, as the state it leaves on the button is what gets
  // drawn.
  row.Act(*pointer);

  auto compositor = MakeCompositor();
  const auto target = tree.Compose(*compositor, Black);
  // The square texture fills the middle 40 x 40 of the button.
  EXPECT_EQ(PixelAt(*target, 40, 30), row.Texture) << "the texture of the state";
  // Green is the label's normal text colour alone; grid and target are black or transparent and
  // the textures are red and blue.
  EXPECT_FALSE(BoundsOf(*target, [](const Rgba& pixel) { return pixel == Green; }).IsEmpty())
      << "the label keeps the normal text colour";
  EXPECT_TRUE(BoundsOf(*target, [](const Rgba& pixel) { return pixel == White; }).IsEmpty());
}

// The point (30, 20) is the middle of the 60 x 40 button, and (-5, -5) lies outside the grid. The
// last row enters first and then leaves, which shows that the normal texture comes back and is not
// just the state the button began in.
INSTANTIATE_TEST_SUITE_P(
    Rows, ZELVidCompositorState,
    testing::Values(StateRow{"PointerElsewhere", [](ZELVidPointer& p) { p.MoveTo(-5.0F, -5.0F); },
                             Red},
                    StateRow{"PointerOver", [](ZELVidPointer& p) { p.MoveTo(30.0F, 20.0F); }, Blue},
                    StateRow{"Pressed", [](ZELVidPointer& p) { p.ClickAt(30.0F, 20.0F); }, Blue},
                    StateRow{"PointerGone",
                             [](ZELVidPointer& p) {
                               p.MoveTo(30.0F, 20.0F);
                               p.Leave();
                             },
                             Red}),
    RowName());

// ---------------------------------------------------------------------------
// Where the fonts come from

// A folder of its own in the temporary folder, removed afterwards.
struct TemporaryFolder {
  // The process id and the test's name together keep apart test programs that run at the same time
  // as well as the rows of one suite. The name has to lose its slashes first, or it would stand
  // for nested folders.
  TemporaryFolder() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test->name();
    std::replace(name.begin(), name.end(), '/', '_'); // parameterised names hold one
    Path = (std::filesystem::temp_directory_path() /
            ("zelfonts-" + std::to_string(getpid()) + "-" + name))
               .string();
    std::filesystem::create_directories(Path);
  }
  // A copy would remove the folder while the other object still uses it.
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    // The overload taking an error code does not report a failed removal by throwing; an exception
    // leaving a destructor would end the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  std::string Path;
};

// Sets (or, with null, removes) an environment variable while it lives.
struct ScopedEnvironment {
  // The old value is read before the variable is changed, and kept as a string of its own, since
  // setenv may invalidate the pointer that getenv returned. Name is kept as a bare pointer, so the
  // text must outlive the object, as the literals passed here do.
  ScopedEnvironment(const char* name, const char* value) : Name(name) {
    if (const char* before = std::getenv(name)) {
      Before = before;
    }
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  // Puts the old state back exactly: a variable that was unset before is removed again and not
  // left empty. Two objects for one variable may nest, because locals are destroyed in reverse
  // order and the outer one restores last.
  ~ScopedEnvironment() {
    if (Before) {
      setenv(Name, Before->c_str(), 1);
    } else {
      unsetenv(Name);
    }
  }
  const char* Name;
  std::optional<std::string> Before;
};

enum class Pointing { Setter, Environment };
enum class Content { Fonts, Nothing, NoFont };

struct FontFolderRow {
  const char* Name;
  Pointing How;
  Content What;
  // Doubles as the row's verdict: null means the label must appear and the status be S_OK, while
  // any text means the label is missing and the message holds that text.
  const char* Problem; // part of the message; null when the font loads
};

class ZELVidCompositorFonts : public testing::TestWithParam<FontFolderRow> {};

TEST_P(ZELVidCompositorFonts, FontFolderComesFromTheSettingOrTheEnvironment) {
  const FontFolderRow& row = GetParam();
  ZELLiveObjectGuard guard;
  // The variable is removed first so that the next line learns the built-in folder; a value set by
  // whoever runs the tests would be returned in its place.
  const ScopedEnvironment noFolder("ZEL_FONT_DIR", nullptr);
  const std::string builtIn = MakeCompositor()->GetFontFolder();
  const TemporaryFolder folder;
  // The file that font index 1 needs, which is the index the button below uses. A failure must
  // name this very path in its message.
  const std::string bold = folder.Path + "/DejaVuSans-Bold.ttf";
  if (row.What == Content::Fonts) {
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
      std::filesystem::copy_file(builtIn + "/" + name, folder.Path + "/" + name);
    }
  } else if (row.What == Content::NoFont) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the compositor opens it.
    std::ofstream(bold) << "no font at all";
  }
  // Comes after the built-in folder was read, and before the compositor under test is made. For a
  // Setter row the value is null and the variable stays unset, so the folder can have come from
  // the setter alone.
  const ScopedEnvironment pointed("ZEL_FONT_DIR",
                                  row.How == Pointing::Environment ? folder.Path.c_str() : nullptr);
  auto compositor = MakeCompositor();
  if (row.How == Pointing::Setter) {
    compositor->SetFontFolder(folder.Path);
  }
  EXPECT_EQ(compositor->GetFontFolder(), folder.Path);

  const Tree tree(60, 30, Rgba{0, 0, 0, 0});
  ZELVidCtlPushButton* button = tree.AddButton(60, 30, Stretched);
  button->SetBackgroundColor(Color(White));
  button->SetTextFont(1);
  button->SetTextColor(Color(Blue), ZELVidState_Normal);
  button->SetLabel(ZELUnicodeString("24"));
  // A font that cannot be loaded does not fail the composition: it yields S_FALSE, a success code
  // that says something was left out.
  const auto target = tree.Compose(*compositor, Black, 0.0, row.Problem ? S_FALSE : S_OK);
  // Compares two truth values, so it checks both directions: no ink when there is a problem, and
  // ink when there is none.
  EXPECT_EQ(BoundsOf(*target, IsBlueText).IsEmpty(), row.Problem != nullptr);
  EXPECT_EQ(PixelAt(*target, 1, 1), White) << "the rest is drawn all the same";

  std::string problem;
  const HRESULT status = compositor->GetFontStatus(1, problem);
  if (row.Problem == nullptr) {
    EXPECT_EQ(status, S_OK);
    EXPECT_EQ(problem, "");
  } else {
    // A negative HRESULT is a failure. S_FALSE is positive and would not pass here, so the font's
    // own status is stricter than that of the composition.
    EXPECT_LT(status, 0);
    EXPECT_NE(problem.find(bold), std::string::npos) << problem;
    EXPECT_NE(problem.find(row.Problem), std::string::npos) << problem;
  }
}

// Setter and environment are each tried with good fonts and with an empty folder. The texts are
// fragments of the compositor's messages, so rewording those messages means changing the rows too.
INSTANTIATE_TEST_SUITE_P(
    Rows, ZELVidCompositorFonts,
    testing::Values(
        FontFolderRow{"SetFolderWithTheFonts", Pointing::Setter, Content::Fonts, nullptr},
        FontFolderRow{"EnvironmentFolderWithTheFonts", Pointing::Environment, Content::Fonts,
                      nullptr},
        FontFolderRow{"SetFolderWithoutFonts", Pointing::Setter, Content::Nothing,
                      "does not exist"},
        FontFolderRow{"EnvironmentFolderWithoutFonts", Pointing::Environment, Content::Nothing,
                      "does not exist"},
        FontFolderRow{"FileThatIsNoFont", Pointing::Setter, Content::NoFont, "no font"}),
    RowName());

TEST(ZELVidCompositor, FontFolderSetBackToEmptyReturnsToTheBuiltInOne) {
  ZELLiveObjectGuard guard;
  const ScopedEnvironment noFolder("ZEL_FONT_DIR", nullptr);
  auto compositor = MakeCompositor();
  const std::string builtIn = compositor->GetFontFolder();
  EXPECT_FALSE(builtIn.empty());
  compositor->SetFontFolder("/nowhere/at/all");
  std::string problem;
  // Asking for the status here makes the load fail before the folder changes back. The S_OK
  // further down then shows that the failure is not remembered once another folder is set.
  EXPECT_LT(compositor->GetFontStatus(0, problem), 0);
  compositor->SetFontFolder("");
  EXPECT_EQ(compositor->GetFontFolder(), builtIn);
  EXPECT_EQ(compositor->GetFontStatus(0, problem), S_OK) << problem;
  // An index without a font of its own is no error.
  EXPECT_EQ(compositor->GetFontStatus(7, problem), S_OK) << "an unknown index draws as font 0";
}

// ---------------------------------------------------------------------------
// The wait animation at a given time

struct FrameRow {
  double Seconds;
  unsigned int Frame; // of the running animation: red, green, blue
};

TEST(ZELVidCompositor, WaitAnimationShowsTheFrameOfTheTimeGiven) {
  // anim.mng runs at 10 ticks per second, one tick per frame. The times go
  // back and forth: the compositor steps the widget round to each frame.
  const FrameRow rows[] = {{0.0, 0},  {0.05, 0}, {0.15, 1}, {0.25, 2}, {0.35, 0},
                           {0.15, 1}, {1.15, 2}, {0.05, 0}, {-1.0, 0}};
  // Indexed by frame number. A time is turned into ticks and wraps after three frames: 0.15 s is
  // tick 1 and green, 0.35 s is tick 3 and red again, 1.15 s is tick 11 and 11 mod 3 = 2, blue.
  // Most times lie in the middle of a tick, where rounding cannot tip them into the next.
  const Rgba frameColors[] = {Red, Green, Blue};
  // Each pass makes its own tree and compositor, so the second does not inherit the frame at which
  // the first stopped.
  for (const int running : {1, 0}) {
    SCOPED_TRACE(running != 0 ? "animation on" : "animation off");
    ZELLiveObjectGuard guard;
    ZELVidTestFolder folder;
    const Tree tree(20, 20, Black);
    ZELVidGPSquare* square = tree.AddSquare("anim.mng");
    square->SetAnimationOnFlag(static_cast<unsigned char>(running));
    auto compositor = MakeCompositor();
    for (const FrameRow& row : rows) {
      SCOPED_TRACE(row.Seconds);
      // With the animation off, every time must show frame 0, whatever the row says.
      const unsigned int frame = running != 0 ? row.Frame : 0;
      const auto target = tree.Compose(*compositor, Black, row.Seconds);
      // The widget's frame and the drawn pixel are checked separately: the first shows that the
      // widget was stepped, the second that the picture drawn is the one of that frame.
      EXPECT_EQ(square->GetCurrentFrame(), frame);
      EXPECT_EQ(PixelAt(*target, 10, 10), frameColors[frame]);
    }
  }
}

struct RateRow {
  unsigned int TicksPerSecond;
  double Seconds;
  unsigned int Frame; // of four
};

TEST(ZELVidCompositor, FrameAtCountsTicksAndLoops) {
  // Ticks are seconds times rate, rounded down and wrapped at four frames: 0.9 * 4 = 3.6 gives 3,
  // 1.1 * 4 = 4.4 gives 4 and so 0, and 0.25 at the default rate of 10 gives 2. The last four rows
  // must yield 0. NaN, infinity and 1e300 fit no integer, and converting them to one is undefined
  // in C++, so they need handling before any conversion.
  const RateRow rows[] = {
      {4, 0.0, 0},
      {4, 0.3, 1},
      {4, 0.9, 3},
      {4, 1.1, 0},
      {0, 0.25, 2}, // no rate of its own: DefaultFramesPerSecond
      {4, -0.3, 0},
      {4, std::numeric_limits<double>::quiet_NaN(), 0},
      {4, std::numeric_limits<double>::infinity(), 0},
      {4, 1e300, 0},
  };
  // The row with rate 0 counts on this value: at another default, 0.25 s would fall on another
  // tick. ASSERT stops here and names the real cause.
  ASSERT_EQ(ZELVidCompositor::DefaultFramesPerSecond, 10U);
  for (const RateRow& row : rows) {
    SCOPED_TRACE(row.Seconds);
    ZELLiveObjectGuard guard;
    // One picture serves as all four frames, because FrameAt is judged by the number it returns
    // and not by what the frame looks like.
    const auto frame = Plain(2, 2, Red);
    ZELPixelAnimation* animation = nullptr;
    ASSERT_EQ(
        ZELPixelAnimation::CreateFromFrames({frame.Get(), frame.Get(), frame.Get(), frame.Get()},
                                            row.TicksPerSecond, &animation),
        S_OK);
    EXPECT_EQ(ZELVidCompositor::FrameAt(*animation, row.Seconds), row.Frame);
    // The animation came back through a raw pointer and no holder keeps it, so its reference is
    // given up by hand.
    animation->Release();
  }
}

// ---------------------------------------------------------------------------
// Failures

TEST(ZELVidCompositor, EmptyTargetIsRefusedAndLeftAlone) {
  ZELLiveObjectGuard guard;
  const Tree tree(20, 20, Green);
  // Lays the grid out directly, since Tree::Compose would make a target of the grid's size and
  // this test needs an empty one.
  tree.Grid->Layout(0.0F, 0.0F, 20.0F, 20.0F);
  auto empty = ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(0, 0, ZELPixelImage_RGBA32));
  ASSERT_TRUE(empty->IsEmpty());
  EXPECT_EQ(MakeCompositor()->Compose(*tree.Grid, *empty, 0.0), E_INVALIDARG);
}

TEST(ZELVidCompositor, LabelWhoseImageCannotBeHadIsLeftOutAndTheRestDrawn) {
  // The label's image is the only object a composition makes: first the
  // object, then its pixels.
  std::optional<Tree> tree;
  // These live outside the steps because the lambdas share them by reference: Prepare fills them,
  // Run uses them, Check looks at the result and Cleanup lets them go. The tree is an optional so
  // that emplace can build it in place, as Tree cannot be copied or assigned.
  ZELRefPtr<ZELVidCompositor> compositor;
  ZELRefPtr<ZELPixelImage> target;
  HRESULT status = S_OK;
  const std::uint64_t points =
      ZELAllocationSweep("ZELVidCompositor::Compose with a label")
          .Prepare([&] {
            tree.emplace(60, 30, Green);
            ZELVidCtlPushButton* button = tree->AddButton(40, 20, Centred);
            button->SetTextColor(Color(Blue), ZELVidState_Normal);
            button->SetLabel(ZELUnicodeString("24"));
            compositor = MakeCompositor();
            // Layout and target are made in Prepare so that Run holds nothing but the composition.
            // Tree::Compose would not do here: it creates a target of its own and expects one
            // fixed status.
            tree->Grid->Layout(0.0F, 0.0F, 60.0F, 30.0F);
            target = Plain(60, 30, White);
          })
          .Run([&] { status = compositor->Compose(*tree->Grid, *target, 0.0); })
          .Check([&](const ZELAllocationStep& step) {
            EXPECT_EQ(status, step.Failed ? S_FALSE : S_OK);
            // The 40 x 20 button sits at (10, 5) in the 60 x 30 grid, so (0, 0) belongs to the
            // grid alone and must be green whether or not the label could be made.
            EXPECT_EQ(PixelAt(*target, 0, 0), Green);
            EXPECT_EQ(BoundsOf(*target, IsBlueText).IsEmpty(), step.Failed);
          })
          .Cleanup([&] {
            target.Reset();
            compositor.Reset();
            tree.reset();
          })
          .Sweep();
  // Pins the number of allocations to the two named above. A further one inside Compose changes
  // the count and has to be considered here.
  EXPECT_EQ(points, 2U);
}

// ---------------------------------------------------------------------------
// Pictures drawn smaller than they are

// Sharp diagonal stripes, 37 pixels wide across, in two colours far apart.
ZELRefPtr<ZELPixelImage> DiagonalStripes(unsigned int width, unsigned int height) {
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(width, height, ZELPixelImage_RGBA32));
  const Rgba light{250, 240, 20, 255};
  const Rgba dark{10, 30, 200, 255};
  for (unsigned int y = 0; y < height; ++y) {
    for (unsigned int x = 0; x < width; ++x) {
      // Integer division numbers the stripes and the remainder alternates the colours. Each row
      // down moves them 2 pixels to the left: (36, 0) gives 36 / 37 = 0 and is light, while (36,
      // 1) gives 38 / 37 = 1 and is dark.
      image->SetPixel(x, y, ((x + 2 * y) / 37) % 2 == 0 ? light.data() : dark.data());
    }
  }
  return image;
}

// The exact mean of `image` over target pixel (x, y) when it is stretched
// over width x height pixels: each source pixel weighed by the area it shares.
std::array<double, 4> ExactAverage(const ZELPixelImage& image, unsigned int width,
                                   unsigned int height, unsigned int x, unsigned int y) {
  // Source pixels per target pixel, usually not a whole number. From 1111 to 160 columns it is
  // 6.94375, so target column 0 takes source columns 0 to 5 whole and 0.94375 of column 6.
  const double scaleX = static_cast<double>(image.GetWidth()) / width;
  const double scaleY = static_cast<double>(image.GetHeight()) / height;
  const double left = x * scaleX;
  const double right = (x + 1) * scaleX;
  const double top = y * scaleY;
  const double bottom = (y + 1) * scaleY;
  std::array<double, 4> sum{};
  // Starts at the source row that contains the upper edge and stops at the lower one. The limit by
  // the image's height guards the last target row, where rounding could put bottom slightly past
  // the end.
  for (auto sy = static_cast<unsigned int>(top); sy < image.GetHeight() && sy < bottom; ++sy) {
    const double shareY = std::min(bottom, sy + 1.0) - std::max(top, static_cast<double>(sy));
    for (auto sx = static_cast<unsigned int>(left); sx < image.GetWidth() && sx < right; ++sx) {
      const double share =
          shareY * (std::min(right, sx + 1.0) - std::max(left, static_cast<double>(sx)));
      const Rgba pixel = PixelAt(image, sx, sy);
      // The channels are averaged independently, without weighing colour by alpha. That is right
      // for the opaque stripes it is used on; a picture with transparent pixels would need the
      // weighing.
      for (std::size_t c = 0; c < 4; ++c) {
        sum[c] += pixel[c] * share;
      }
    }
  }
  // The shares add up to the area of one target pixel in source pixels, so dividing by that area
  // turns the sum into a mean.
  for (double& channel : sum) {
    channel /= scaleX * scaleY;
  }
  return sum;
}

struct MinifyRow {
  const char* Name;
  unsigned int Width;
  unsigned int Height;
};

class ZELVidCompositorMinify : public testing::TestWithParam<MinifyRow> {};

TEST_P(ZELVidCompositorMinify, PictureInTheThumbnailButtonIsItsExactAreaAverage) {
  const MinifyRow& row = GetParam();
  ZELLiveObjectGuard guard;
  const Tree tree(160, 90, Rgba{0, 0, 0, 0});
  ZELVidCtlPushButton* button = tree.AddButton(160, 90, Stretched);
  const auto picture = DiagonalStripes(row.Width, row.Height);
  button->SetTexture(picture.Get(), ZELVidState_Normal);

  auto compositor = MakeCompositor();
  const auto target = tree.Compose(*compositor, Black);
  // Gathers the largest difference over the whole picture and checks it once at the end, in place
  // of 160 * 90 * 3 = 43200 separate checks. Alpha is left out, as picture and target are opaque.
  int worst = 0;
  for (unsigned int y = 0; y < 90; ++y) {
    for (unsigned int x = 0; x < 160; ++x) {
      const std::array<double, 4> expected = ExactAverage(*picture, 160, 90, x, y);
      const Rgba drawn = PixelAt(*target, x, y);
      for (std::size_t c = 0; c < 3; ++c) {
        worst = std::max(worst, static_cast<int>(std::lround(std::abs(drawn[c] - expected[c]))));
      }
    }
  }
  EXPECT_LE(worst, 2) << "of 255, at the worst pixel";
}

// The first row shrinks by exactly 8 both ways, so no source pixel is shared between targets. In
// the second, at about 6.94, target edges cut through source pixels. The third shrinks by only 170
// / 160 = 1.0625, where leaving out the averaging would be easiest to overlook.
INSTANTIATE_TEST_SUITE_P(Rows, ZELVidCompositorMinify,
                         testing::Values(MinifyRow{"EightPixelsToOne", 1280, 720},
                                         MinifyRow{"PixelsCutByTheTargetsEdges", 1111, 625},
                                         MinifyRow{"JustLargerThanTheIcon", 170, 96}),
                         RowName());

TEST(ZELVidCompositor, TranslucentPixelsLendTheAverageNoColour) {
  // Opaque red beside fully transparent green: the average is red, half covered.
  ZELLiveObjectGuard guard;
  const Tree tree(20, 10, Rgba{0, 0, 0, 0});
  ZELVidCtlPushButton* button = tree.AddButton(20, 10, Stretched);
  auto picture = Plain(40, 20, Rgba{0, 255, 0, 0});
  for (unsigned int y = 0; y < 20; ++y) {
    // Every second column becomes red, so each target pixel of the 40 x 20 to 20 x 10 reduction
    // covers one red and one transparent green column.
    for (unsigned int x = 0; x < 40; x += 2) {
      picture->SetPixel(x, y, Red.data());
    }
  }
  button->SetTexture(picture.Get(), ZELVidState_Normal);
  auto compositor = MakeCompositor();
  const auto target = tree.Compose(*compositor, White);
  ASSERT_NE(button->GetScaledPicture(), nullptr);
  // Half the area is covered, so alpha is 127.5, rounded to 128. The colour is weighed by alpha
  // and stays pure red; a plain mean of the channels would mix in the invisible green and give a
  // dark yellow. Over white, green and blue keep 255 * (255 - 128) / 255 = 127.
  EXPECT_EQ(PixelAt(*button->GetScaledPicture(), 7, 5), (Rgba{255, 0, 0, 128}));
  EXPECT_EQ(PixelAt(*target, 7, 5), (Rgba{255, 127, 127, 255})) << "half red over white";
}

struct LetterboxRow {
  const char* Name;
  unsigned int Width;      // of the texture: its first half red, its second blue,
  unsigned int Height;     // along its longer side
  ZELVidRectangle Picture; // the pixels it covers in the 160 x 90 icon
};

class ZELVidCompositorLetterbox : public testing::TestWithParam<LetterboxRow> {};

TEST_P(ZELVidCompositorLetterbox, TextureOfAnotherShapeKeepsItsProportionsCentred) {
  const LetterboxRow& row = GetParam();
  ZELLiveObjectGuard guard;
  const Tree tree(160, 90, Green);
  ZELVidCtlPushButton* button = tree.AddButton(160, 90, Stretched);
  // The picture is split across its longer side, so both halves stay visible along the direction
  // that fills the icon.
  const bool tall = row.Height > row.Width;
  auto picture = Plain(row.Width, row.Height, Red);
  for (unsigned int y = 0; y < row.Height; ++y) {
    for (unsigned int x = 0; x < row.Width; ++x) {
      if ((tall ? y >= row.Height / 2 : x >= row.Width / 2)) {
        picture->SetPixel(x, y, Blue.data());
      }
    }
  }
  button->SetTexture(picture.Get(), ZELVidState_Normal);

  auto compositor = MakeCompositor();
  const auto target = tree.Compose(*compositor, Black);
  const ZELVidRectangle& box = row.Picture;
  for (unsigned int y = 0; y < 90; ++y) {
    for (unsigned int x = 0; x < 160; ++x) {
      const float cx = static_cast<float>(x) + 0.5F;
      const float cy = static_cast<float>(y) + 0.5F;
      // Green is the grid's colour and must show in the bars beside the picture. The red and blue
      // border falls exactly between two target pixels in all three rows, at 45 down or 80 across,
      // so no mixed colour is expected.
      Rgba expected = Green;
      if (box.Contains(cx, cy)) {
        const bool secondHalf =
            tall ? cy >= box.Y + box.Height / 2.0F : cx >= box.X + box.Width / 2.0F;
        expected = secondHalf ? Blue : Red;
      }
      ASSERT_EQ(PixelAt(*target, x, y), expected) << "at " << x << "," << y;
    }
  }
}

// The picture takes the largest size of its own shape that fits 160 x 90. For 100 x 400 that is 90
// * 100 / 400 = 22.5 wide, held as 22, starting at (160 - 22) / 2 = 69. For 400 x 100 it is 160 *
// 100 / 400 = 40 high, starting at (90 - 40) / 2 = 25. The 2 x 8 picture has the tall one's shape
// and is enlarged to the same box.
INSTANTIATE_TEST_SUITE_P(
    Rows, ZELVidCompositorLetterbox,
    testing::Values(LetterboxRow{"TallPictureBetweenBars", 100, 400, {69, 0, 22, 90}},
                    LetterboxRow{"WidePictureAboveAndBelowBars", 400, 100, {0, 25, 160, 40}},
                    LetterboxRow{"SmallTallIconGrownToTheIconsHeight", 2, 8, {69, 0, 22, 90}}),
    RowName());

TEST(ZELVidCompositor, SmallerPictureIsKeptForTheSameImageAndSizeAndDroppedWithItsTexture) {
  ZELLiveObjectGuard guard;
  const Tree tree(160, 90, Black);
  ZELVidCtlPushButton* button = tree.AddButton(160, 90, Stretched);
  const auto picture = DiagonalStripes(640, 360);
  button->SetTexture(picture.Get(), ZELVidState_Normal);
  button->SetTexture(picture.Get(), ZELVidState_Active);
  auto compositor = MakeCompositor();
  EXPECT_EQ(button->GetScaledPicture(), nullptr) << "before any drawing";

  const auto first = tree.Compose(*compositor, Black);
  // A bare pointer without a reference, good for comparing addresses while the button still keeps
  // the picture. After the icon's size changes it is not used again.
  const ZELPixelImage* kept = button->GetScaledPicture();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetWidth(), 160U);
  EXPECT_EQ(kept->GetHeight(), 90U);
  button->SetCurrentState(ZELVidState_Active); // the same image in the other state
  const auto second = tree.Compose(*compositor, Black);
  EXPECT_EQ(button->GetScaledPicture(), kept) << "reused, not made again";
  // Equal addresses show that the picture was kept; equal bytes show that drawing from the kept
  // one gives the same result as drawing it the first time.
  EXPECT_TRUE(std::equal(first->GetPixels(), first->GetPixels() + first->GetByteSize(),
                         second->GetPixels()));

  button->SetIconDimension(ZELMathPoint2Df(80, 45));
  (void)tree.Compose(*compositor, Black);
  // The new size is checked and not the address, because a new object may be placed where the old
  // one was.
  ASSERT_NE(button->GetScaledPicture(), nullptr);
  EXPECT_EQ(button->GetScaledPicture()->GetWidth(), 80U) << "another size, another picture";

  // The same stripes in a different object. It is set for the normal state while the button is in
  // the active one, so changing either texture is enough to drop the kept picture.
  const auto other = DiagonalStripes(640, 360);
  button->SetTexture(other.Get(), ZELVidState_Normal);
  EXPECT_EQ(button->GetScaledPicture(), nullptr) << "a texture changed: the picture goes";
  // At 16 x 9 the texture is smaller than the 80 x 45 icon and gets enlarged, and a reduced copy
  // is made only for shrinking.
  button->SetTexture(Plain(16, 9, Red).Get(), ZELVidState_Active);
  (void)tree.Compose(*compositor, Black);
  EXPECT_EQ(button->GetScaledPicture(), nullptr) << "drawn larger, nothing to keep";
}

// ---------------------------------------------------------------------------
// Labels readable on any picture

double Luminance(const Rgba& rgba) {
  // Undoes the sRGB curve of each channel and then weighs the channels by how bright they look.
  // The weights add up to 1, so black gives 0 and white 1.
  const auto linear = [](std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(rgba[0]) + 0.7152 * linear(rgba[1]) + 0.0722 * linear(rgba[2]);
}

double Contrast(const Rgba& a, const Rgba& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter. The result runs
  // from 1 for equal colours to 1.05 / 0.05 = 21 for black and white.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct HaloRow {
  const char* Name;
  Rgba Text;
  Rgba Background;
};

class ZELVidCompositorHalo : public testing::TestWithParam<HaloRow> {};

// A label composed over a button of one colour.
ZELRefPtr<ZELPixelImage> LabelOver(const Rgba& text, const Rgba& background, const char* label) {
  // Grid and target get the same background and the button has none of its own, so the label
  // stands on one even colour right up to the edges.
  const Tree tree(80, 30, background);
  ZELVidCtlPushButton* button = tree.AddButton(80, 30, Stretched);
  unsigned int centre = 1;
  button->SetTextAlignment(centre, centre);
  button->SetTextFont(1);
  button->SetTextColor(Color(text), ZELVidState_Normal);
  button->SetLabel(ZELUnicodeString(label));
  auto compositor = MakeCompositor();
  return tree.Compose(*compositor, background);
}

TEST_P(ZELVidCompositorHalo, GlyphsContrastWithWhatSurroundsThemAtLeastFourAndAHalfToOne) {
  const HaloRow& row = GetParam();
  ZELLiveObjectGuard guard;
  // A channel can never equal its inverse, because 255 is odd. Any pixel that shows the bare
  // background therefore differs between the two images, and a pixel equal in both is covered by
  // the label.
  const Rgba inverted{static_cast<std::uint8_t>(255 - row.Background[0]),
                      static_cast<std::uint8_t>(255 - row.Background[1]),
                      static_cast<std::uint8_t>(255 - row.Background[2]), 255};
  const auto label = LabelOver(row.Text, row.Background, "36 Ag");
  const auto elsewhere = LabelOver(row.Text, inverted, "36 Ag");
  // Shielded: pixels the background does not reach, the same over either.
  const auto shielded = [&](int x, int y) {
    return PixelAt(*label, static_cast<unsigned int>(x), static_cast<unsigned int>(y)) ==
           PixelAt(*elsewhere, static_cast<unsigned int>(x), static_cast<unsigned int>(y));
  };
  int glyphPixels = 0;
  int ringPixels = 0;
  // Starts at the highest contrast there is, so the first ring pixel can only lower it. Were no
  // ring found, it would stay at 21 and pass, which is why the pixel counts are checked as well.
  double lowest = 21.0;
  // Leaves out the outermost row and column on each side, so that the neighbours looked up below
  // stay within the 80 x 30 image.
  for (int y = 1; y < 29; ++y) {
    for (int x = 1; x < 79; ++x) {
      const Rgba pixel =
          PixelAt(*label, static_cast<unsigned int>(x), static_cast<unsigned int>(y));
      if (pixel == row.Text) {
        // A glyph pixel in the text colour itself: no background next to it.
        ++glyphPixels;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            ASSERT_TRUE(shielded(x + dx, y + dy))
                << "background beside the glyph at " << x << "," << y;
          }
        }
      }
      // A ring pixel is covered itself but has an uncovered neighbour to the left, right, above or
      // below. These are the outermost pixels of what is drawn around the glyphs.
      const bool ring = shielded(x, y) && (!shielded(x - 1, y) || !shielded(x + 1, y) ||
                                           !shielded(x, y - 1) || !shielded(x, y + 1));
      if (ring) {
        // What surrounds the glyphs: the shielded pixels that meet the background.
        ++ringPixels;
        lowest = std::min(lowest, Contrast(row.Text, pixel));
      }
    }
  }
  EXPECT_GT(glyphPixels, 20);
  EXPECT_GT(ringPixels, 40);
  EXPECT_GE(lowest, 4.5) << "the least contrast of the text colour with its surround";
}

// The rows include pairs that would be unreadable by themselves. Blue has a luminance of 0.0722,
// so directly on black it reaches only (0.0722 + 0.05) / 0.05 = 2.4, well short of 4.5; the
// surround drawn with the text has to make up the difference.
INSTANTIATE_TEST_SUITE_P(
    Rows, ZELVidCompositorHalo,
    testing::Values(HaloRow{"LibraryBlueOnLightSky", Blue, {200, 215, 235, 255}},
                    HaloRow{"LibraryBlueOnBlack", Blue, Black},
                    HaloRow{"LibraryBlueOnTheBlueSphere", Blue, {20, 40, 160, 255}},
                    HaloRow{"LibraryBlueOnTheRedCube", Blue, {200, 20, 20, 255}},
                    HaloRow{"LibraryBlueOnDarkGrey", Blue, {60, 60, 60, 255}},
                    HaloRow{"DarkTitleOnLightGrey", {40, 44, 52, 255}, {236, 236, 232, 255}},
                    HaloRow{"YellowOnSaturatedYellow", {255, 220, 0, 255}, {240, 200, 0, 255}}),
    RowName());

// The ink of `label`, blue on white, left-aligned in the middle of a button
// of `width`: the columns of the ink box, each as its set of blue rows.
std::vector<std::uint32_t> InkColumns(const char* label, float width, Box* where = nullptr) {
  const Tree tree(width, 30, Rgba{0, 0, 0, 0});
  ZELVidCtlPushButton* button = tree.AddButton(width, 30, Stretched);
  unsigned int left = 0;
  unsigned int middle = 1;
  button->SetTextAlignment(left, middle);
  button->SetTextFont(1);
  button->SetTextColor(Color(Blue), ZELVidState_Normal);
  button->SetLabel(ZELUnicodeString(label));
  auto compositor = MakeCompositor();
  const auto target = tree.Compose(*compositor, White);
  const Box ink = BoundsOf(*target, IsBlueText);
  if (where != nullptr) {
    *where = ink;
  }
  // Each column becomes a bit set in which bit y stands for row y, so the 30 rows fit into 32
  // bits; blue in rows 10 and 11 alone gives 1024 + 2048 = 3072. Labels can then be compared
  // column by column wherever they start. Without ink Left exceeds Right, the loop does not run
  // and the result is empty.
  std::vector<std::uint32_t> columns;
  for (int x = ink.Left; x < ink.Right; ++x) {
    std::uint32_t rows = 0;
    for (unsigned int y = 0; y < 30; ++y) {
      rows |= IsBlueText(PixelAt(*target, static_cast<unsigned int>(x), y)) ? 1U << y : 0U;
    }
    columns.push_back(rows);
  }
  return columns;
}

TEST(ZELVidCompositor, LabelWiderThanItsRoomEndsInAnEllipsisAfterItsBeginning) {
  ZELLiveObjectGuard guard;
  const char* const label = "Camera animation: built-in";
  Box whole;
  // The same label with ample room serves as the reference for how its beginning and its end look
  // uncut.
  const std::vector<std::uint32_t> full = InkColumns(label, 400, &whole);
  Box cut;
  const std::vector<std::uint32_t> shortened = InkColumns(label, 80, &cut);
  const std::vector<std::uint32_t> ellipsis = InkColumns("\xE2\x80\xA6", 80); // U+2026
  ASSERT_FALSE(full.empty());
  ASSERT_FALSE(ellipsis.empty());
  // Makes the comparisons below valid: there are at least 10 columns to read from the front, and
  // they do not overlap those of the ellipsis at the end.
  ASSERT_GT(shortened.size(), ellipsis.size() + 10);

  EXPECT_LE(cut.Right, 80 - static_cast<int>(ZELVidCompositor::TextMargin))
      << "within the room, not cut at the button's edge";
  EXPECT_LT(shortened.size(), full.size());
  // It starts as the whole label does, and its last columns are the ellipsis.
  EXPECT_TRUE(std::equal(shortened.begin(), shortened.begin() + 10, full.begin()));
  // Compares from the right end backwards, since the position of the ellipsis depends on how many
  // letters were kept before it.
  EXPECT_TRUE(std::equal(ellipsis.rbegin(), ellipsis.rend(), shortened.rbegin()))
      << "the ellipsis ends the label";
  // The whole label fits a wide button and has no ellipsis.
  EXPECT_FALSE(std::equal(ellipsis.rbegin(), ellipsis.rend(), full.rbegin()));
  // The button ends 10 pixels past the last ink, which is enough for the margin. Equal columns
  // show that shortening does not set in too early.
  EXPECT_EQ(InkColumns(label, static_cast<float>(whole.Right) + 10.0F), full)
      << "a label that just fits is drawn whole";
}

// Whether an installed face that fontconfig knows has `codePoint`.
bool InstalledFaceHas(char32_t codePoint) {
  // Loads a configuration of its own, so the answer does not depend on the compositor. It is
  // destroyed below along with the other fontconfig objects.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) {
    return false;
  }
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, codePoint);
  // The pattern keeps its own hold on the character set, so wanted still has to be destroyed here.
  // The list then contains the faces whose characters include it.
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* found = FcFontList(config, pattern, objects);
  // Read before the set is destroyed, as the count lives inside it.
  const bool any = found != nullptr && found->nfont > 0;
  if (found != nullptr) {
    FcFontSetDestroy(found);
  }
  FcObjectSetDestroy(objects);
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return any;
}

TEST(ZELVidCompositor, CharacterDejaVuLacksIsDrawnFromAFaceFontconfigFinds) {
  constexpr char32_t middle = 0x4E2D; // a Chinese character no DejaVu face has
  // The result depends on the fonts of the machine, so without a suitable face the test is skipped
  // and not failed.
  if (!InstalledFaceHas(middle)) {
    GTEST_SKIP() << "no installed font face has U+4E2D (install fonts-wqy-microhei, as "
                    "tools/install-dependencies.sh does)";
  }
  ZELLiveObjectGuard guard;
  Box drawn;
  const std::vector<std::uint32_t> character = InkColumns("\xE4\xB8\xAD", 80, &drawn);
  // Private-use character as the counterexample: it shows what is drawn when no face helps.
  // Without this comparison, the box would pass for the Chinese character, as it leaves ink too.
  const std::vector<std::uint32_t> box =
      InkColumns("\xF4\x8F\xBF\xBD", 80); // U+10FFFD: none has it
  ASSERT_FALSE(character.empty());
  EXPECT_NE(character, box) << "the character, not the box of a character no face has";
  EXPECT_GE(drawn.Right - drawn.Left, 10) << "about an em of 14 pixels wide";
}

TEST(ZELVidCompositor, CharacterNoFaceHasKeepsItsBox) {
  ZELLiveObjectGuard guard;
  // Both code points are for private use and have no standard character. Equal columns for two
  // different ones show that the same substitute is drawn for each.
  const std::vector<std::uint32_t> box = InkColumns("\xF4\x8F\xBF\xBD", 80);      // U+10FFFD
  const std::vector<std::uint32_t> otherBox = InkColumns("\xF4\x8F\xBF\xBC", 80); // U+10FFFC
  EXPECT_FALSE(box.empty()) << "a box, not a gap";
  EXPECT_EQ(box, otherBox) << "the one box of the font for either";
}

} // namespace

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

constexpr Rgba Red{255, 0, 0, 255};
constexpr Rgba Green{0, 255, 0, 255};
constexpr Rgba Blue{0, 0, 255, 255};
constexpr Rgba White{255, 255, 255, 255};
constexpr Rgba Black{0, 0, 0, 255};

// Table rows are named after what they show, in test names and in messages.
struct RowName {
  template <class Row> std::string operator()(const testing::TestParamInfo<Row>& row) const {
    return row.param.Name;
  }
};

template <class Row>
requires requires(const Row& row) { row.Name; }
void PrintTo(const Row& row, std::ostream* stream) { *stream << row.Name; }

ZELRefPtr<ZELPixelImage> Plain(unsigned int width, unsigned int height, const Rgba& rgba) {
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(width, height, ZELPixelImage_RGBA32));
  image->Fill(rgba.data());
  return image;
}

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
  Tree(float width, float height, const Rgba& color)
      : Grid(new ZELVidLayGrid(nullptr, ZELString("Grid"))), Width(width), Height(height) {
    Grid->SetRequestedMinimumDimension(ZELMathPoint2Df(width, height));
    Grid->SetColor(Color(color));
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree() { Grid->Destroy(); }

  // A flat push button (no frame) of the given minimum size, placed.
  ZELVidCtlPushButton* AddButton(float width, float height,
                                 const ZELVidLayGridConstraints& constraints) const {
    unsigned char flat = 0;
    auto* button = new ZELVidCtlPushButton(Grid, ZELString("Button"), flat);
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
    Grid->Layout(0.0F, 0.0F, Width, Height);
    auto target =
        Plain(static_cast<unsigned int>(Width), static_cast<unsigned int>(Height), background);
    EXPECT_EQ(compositor.Compose(*Grid, *target, seconds), expected);
    return target;
  }

  ZELVidLayGrid* Grid;
  float Width;
  float Height;
};

const ZELVidLayGridConstraints Stretched(0, 0, 1, 1, 1, 1, 1, 1);
const ZELVidLayGridConstraints Centred(0, 0, 1, 1, 0, 0, 0, 0);

// The smallest box holding every pixel for which `is` holds; right and bottom
// exclusive, empty when nothing matched.
struct Box {
  int Left = std::numeric_limits<int>::max();
  int Top = std::numeric_limits<int>::max();
  int Right = std::numeric_limits<int>::min();
  int Bottom = std::numeric_limits<int>::min();

  [[nodiscard]] bool IsEmpty() const { return Left >= Right; }
  [[nodiscard]] float CentreX() const { return static_cast<float>(Left + Right) / 2.0F; }
  [[nodiscard]] float CentreY() const { return static_cast<float>(Top + Bottom) / 2.0F; }
};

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
  const auto red = Plain(4, 2, Red);
  button->SetTexture(red.Get(), ZELVidState_Normal);

  auto compositor = MakeCompositor();
  const auto target = tree.Compose(*compositor, Rgba{0, 0, 0, 0});
  EXPECT_EQ(button->GetRectangle(), row.Button);
  for (unsigned int y = 0; y < 40; ++y) {
    for (unsigned int x = 0; x < 60; ++x) {
      const bool inIcon =
          row.Icon.Contains(static_cast<float>(x) + 0.5F, static_cast<float>(y) + 0.5F);
      ASSERT_EQ(PixelAt(*target, x, y), inIcon ? Red : Green) << "at " << x << "," << y;
    }
  }
}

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
  const Tree tree(20, 4, Rgba{0, 0, 0, 0});
  if (row.Square) {
    tree.AddSquare("edge.png")->SetTextureFilter(row.Filter);
  } else {
    tree.AddButton(20, 4, Stretched)->SetTexture(ZELString("edge.png"), ZELVidState_Normal);
  }

  auto compositor = MakeCompositor();
  const auto target = tree.Compose(*compositor, Rgba{0, 0, 0, 0});
  // The 2-pixel black-to-white edge stretched over 20 columns.
  int previous = -1;
  for (unsigned int x = 0; x < 20; ++x) {
    const int red = PixelAt(*target, x, 2)[0];
    EXPECT_GE(red, previous) << "column " << x;
    previous = red;
    if (!row.Blends) {
      EXPECT_EQ(red, x < 10 ? 0 : 255) << "column " << x;
    }
  }
  if (row.Blends) {
    for (const unsigned int x : {9U, 10U}) {
      const int red = PixelAt(*target, x, 2)[0];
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
  for (const unsigned int at : {0U, 10U, 19U}) {
    EXPECT_EQ(PixelAt(*target, at, at), row.Expected) << "at " << at;
  }
}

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
  const float margin = ZELVidCompositor::TextMargin;
  const float centre = (start + end) / 2.0F;
  EXPECT_GE(static_cast<float>(inkStart), start + margin);
  EXPECT_LE(static_cast<float>(inkEnd), end - margin);
  switch (place) {
  case Place::Start:
    EXPECT_LE(static_cast<float>(inkStart), start + margin + static_cast<float>(slack));
    EXPECT_LT(static_cast<float>(inkEnd), centre);
    break;
  case Place::Centre:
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
  ZELVidCtlPushButton* button = tree.AddButton(120, 60, Centred); // (10, 10, 120, 60)
  unsigned int first = row.First;
  unsigned int second = row.Second;
  button->SetTextAlignment(first, second);
  button->SetTextFont(1);
  button->SetTextColor(Color(Blue), ZELVidState_Normal);
  button->SetLabel(ZELUnicodeString("88"));

  auto compositor = MakeCompositor();
  const auto target = tree.Compose(*compositor, White);
  const Box ink = BoundsOf(*target, IsBlueText);
  ASSERT_FALSE(ink.IsEmpty()) << "no text drawn";
  // Side bearings leave a pixel or two beside the digits; above them the
  // font's ascender leaves a few more, below them its descender.
  ExpectPlaced(row.Horizontal, ink.Left, ink.Right, 10.0F, 130.0F, 3);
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

TEST(ZELVidCompositor, LabelWiderThanItsButtonIsCutAtTheButtonsEdges) {
  ZELLiveObjectGuard guard;
  const Tree tree(60, 30, Rgba{0, 0, 0, 0});
  ZELVidCtlPushButton* button = tree.AddButton(30, 20, Centred); // (15, 5, 30, 20)
  unsigned int centre = 1;
  button->SetTextAlignment(centre, centre);
  button->SetTextColor(Color(Blue), ZELVidState_Normal);
  button->SetLabel(ZELUnicodeString("MMMMMMMMMMMM")); // wide letters, hardly a gap between

  auto compositor = MakeCompositor();
  const auto target = tree.Compose(*compositor, White);
  const Box ink = BoundsOf(*target, IsBlueText);
  ASSERT_FALSE(ink.IsEmpty());
  EXPECT_GE(ink.Left, 15);
  EXPECT_LE(ink.Left, 17) << "the text goes on to the button's left edge";
  EXPECT_LE(ink.Right, 45);
  EXPECT_GE(ink.Right, 43) << "and to its right edge";
  EXPECT_GE(ink.Top, 5);
  EXPECT_LE(ink.Bottom, 25);
}

// ---------------------------------------------------------------------------
// The state drawn follows the pointer

struct StateRow {
  const char* Name;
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
  button->SetTextColor(Color(White), ZELVidState_Active);
  unsigned int left = 0;
  unsigned int top = 0;
  button->SetTextAlignment(left, top);
  button->SetTextFont(1);
  button->SetLabel(ZELUnicodeString("8"));
  auto pointer = ZELRefPtr<ZELVidPointer>::Adopt(new ZELVidPointer(tree.Grid));
  row.Act(*pointer);

  auto compositor = MakeCompositor();
  const auto target = tree.Compose(*compositor, Black);
  EXPECT_EQ(PixelAt(*target, 50, 30), row.Texture) << "the texture of the state";
  EXPECT_FALSE(BoundsOf(*target, [](const Rgba& pixel) { return pixel == Green; }).IsEmpty())
      << "the label keeps the normal text colour";
  EXPECT_TRUE(BoundsOf(*target, [](const Rgba& pixel) { return pixel == White; }).IsEmpty());
}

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
  TemporaryFolder() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test->name();
    std::replace(name.begin(), name.end(), '/', '_'); // parameterised names hold one
    Path = (std::filesystem::temp_directory_path() /
            ("zelfonts-" + std::to_string(getpid()) + "-" + name))
               .string();
    std::filesystem::create_directories(Path);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  std::string Path;
};

// Sets (or, with null, removes) an environment variable while it lives.
struct ScopedEnvironment {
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
  const char* Problem; // part of the message; null when the font loads
};

class ZELVidCompositorFonts : public testing::TestWithParam<FontFolderRow> {};

TEST_P(ZELVidCompositorFonts, FontFolderComesFromTheSettingOrTheEnvironment) {
  const FontFolderRow& row = GetParam();
  ZELLiveObjectGuard guard;
  const ScopedEnvironment noFolder("ZEL_FONT_DIR", nullptr);
  const std::string builtIn = MakeCompositor()->GetFontFolder();
  const TemporaryFolder folder;
  const std::string bold = folder.Path + "/DejaVuSans-Bold.ttf";
  if (row.What == Content::Fonts) {
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
      std::filesystem::copy_file(builtIn + "/" + name, folder.Path + "/" + name);
    }
  } else if (row.What == Content::NoFont) {
    std::ofstream(bold) << "no font at all";
  }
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
  const auto target = tree.Compose(*compositor, Black, 0.0, row.Problem ? S_FALSE : S_OK);
  EXPECT_EQ(BoundsOf(*target, IsBlueText).IsEmpty(), row.Problem != nullptr);
  EXPECT_EQ(PixelAt(*target, 1, 1), White) << "the rest is drawn all the same";

  std::string problem;
  const HRESULT status = compositor->GetFontStatus(1, problem);
  if (row.Problem == nullptr) {
    EXPECT_EQ(status, S_OK);
    EXPECT_EQ(problem, "");
  } else {
    EXPECT_LT(status, 0);
    EXPECT_NE(problem.find(bold), std::string::npos) << problem;
    EXPECT_NE(problem.find(row.Problem), std::string::npos) << problem;
  }
}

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
  EXPECT_LT(compositor->GetFontStatus(0, problem), 0);
  compositor->SetFontFolder("");
  EXPECT_EQ(compositor->GetFontFolder(), builtIn);
  EXPECT_EQ(compositor->GetFontStatus(0, problem), S_OK) << problem;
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
  const Rgba frameColors[] = {Red, Green, Blue};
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
      const unsigned int frame = running != 0 ? row.Frame : 0;
      const auto target = tree.Compose(*compositor, Black, row.Seconds);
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
  ASSERT_EQ(ZELVidCompositor::DefaultFramesPerSecond, 10U);
  for (const RateRow& row : rows) {
    SCOPED_TRACE(row.Seconds);
    ZELLiveObjectGuard guard;
    const auto frame = Plain(2, 2, Red);
    ZELPixelAnimation* animation = nullptr;
    ASSERT_EQ(
        ZELPixelAnimation::CreateFromFrames({frame.Get(), frame.Get(), frame.Get(), frame.Get()},
                                            row.TicksPerSecond, &animation),
        S_OK);
    EXPECT_EQ(ZELVidCompositor::FrameAt(*animation, row.Seconds), row.Frame);
    animation->Release();
  }
}

// ---------------------------------------------------------------------------
// Failures

TEST(ZELVidCompositor, EmptyTargetIsRefusedAndLeftAlone) {
  ZELLiveObjectGuard guard;
  const Tree tree(20, 20, Green);
  tree.Grid->Layout(0.0F, 0.0F, 20.0F, 20.0F);
  auto empty = ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(0, 0, ZELPixelImage_RGBA32));
  ASSERT_TRUE(empty->IsEmpty());
  EXPECT_EQ(MakeCompositor()->Compose(*tree.Grid, *empty, 0.0), E_INVALIDARG);
}

TEST(ZELVidCompositor, LabelWhoseImageCannotBeHadIsLeftOutAndTheRestDrawn) {
  // The label's image is the only object a composition makes: first the
  // object, then its pixels.
  std::optional<Tree> tree;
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
            tree->Grid->Layout(0.0F, 0.0F, 60.0F, 30.0F);
            target = Plain(60, 30, White);
          })
          .Run([&] { status = compositor->Compose(*tree->Grid, *target, 0.0); })
          .Check([&](const ZELAllocationStep& step) {
            EXPECT_EQ(status, step.Failed ? S_FALSE : S_OK);
            EXPECT_EQ(PixelAt(*target, 0, 0), Green);
            EXPECT_EQ(BoundsOf(*target, IsBlueText).IsEmpty(), step.Failed);
          })
          .Cleanup([&] {
            target.Reset();
            compositor.Reset();
            tree.reset();
          })
          .Sweep();
  EXPECT_EQ(points, 2U);
}

} // namespace

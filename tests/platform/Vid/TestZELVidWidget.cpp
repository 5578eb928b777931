// What every widget shares: the class tree, inspection and drawing.

#include "support/ZELLiveObjectGuard.h"

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "Vid/ZELVidColor.h"
#include "Vid/ZELVidCtlPushButton.h"
#include "Vid/ZELVidGPSquare.h"
#include "Vid/ZELVidLayGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One widget class under test: how to build it below a father, and the names it must answer to.
// Make returns the root base type, so the test reaches each widget through ZELBaseUnknown alone.
struct KindRow {
  const char* Case;
  ZELBaseUnknown* (*Make)(ZELCommand* father);
  std::vector<const char*> Chain; // the class first, then its bases
};

// Kept at namespace scope because the push button's lambda must name it without a capture; a
// capturing lambda would not convert to the plain function pointer in Make.
unsigned char PushOption = 1;

// Only the grid's chain runs down to ZELBaseUnknown; the other two stop at ZELCommand, since the
// grid row already covers the shared tail.
const KindRow KindRows[] = {
    {"grid",
     [](ZELCommand* f) -> ZELBaseUnknown* { return new ZELVidLayGrid(f, ZELString("G")); },
     {"ZELVidLayGrid", "ZELVidLayCollection", "ZELVidContainer", "ZELVidModelWidget",
      "ZELVidWidget", "ZELCommand", "ZELEventSubscriber", "ZELBaseUnknown"}},
    {"push button",
     [](ZELCommand* f) -> ZELBaseUnknown* {
       return new ZELVidCtlPushButton(f, ZELString("P"), PushOption);
     },
     {"ZELVidCtlPushButton", "ZELVidCtlButton", "ZELVidCtlRect", "ZELVidCtl", "ZELVidWidget",
      "ZELCommand"}},
    {"square",
     [](ZELCommand* f) -> ZELBaseUnknown* { return new ZELVidGPSquare(f, ZELString("S"), 0); },
     {"ZELVidGPSquare", "ZELVidGPTexturedWidget", "ZELVidGP", "ZELVidWidget", "ZELCommand"}},
};

TEST(ZELVidWidget, EveryClassIsAKindOfItsWholeChainAndNothingBeside) {
  for (const KindRow& row : KindRows) {
    SCOPED_TRACE(row.Case);
    ZELLiveObjectGuard guard;
    auto* root = new ZELCommand(nullptr, ZELString("Root"));
    // The widget gets root as its father, and the row ends with root->Destroy() alone, with no
    // separate release of the widget.
    ZELBaseUnknown* widget = row.Make(root);
    EXPECT_STREQ(widget->IsA(), row.Chain.front());
    for (const char* name : row.Chain) {
      EXPECT_EQ(widget->IsAKindOf(name), 1) << name;
    }
    // Each row meets names from the other rows as well as its own. For the push button only
    // ZELVidCtl is in the chain and must give 1, while the other three must give 0;
    // ZELNotification is in no chain.
    for (const char* unrelated : {"ZELVidLayGrid", "ZELVidCtl", "ZELVidGP", "ZELNotification"}) {
      bool inChain = false;
      for (const char* name : row.Chain) {
        // The std::string makes this a comparison of text; two bare const char pointers would be
        // compared by address.
        inChain = inChain || std::string(name) == unrelated;
      }
      EXPECT_EQ(widget->IsAKindOf(unrelated), inChain ? 1 : 0) << unrelated;
    }
    EXPECT_STREQ(widget->GetMetaObject()->GetComponentName(), "ZELVid");
    root->Destroy();
  }
  // Asks the class itself, without an instance, and goes exactly one step up the chain.
  EXPECT_STREQ(ZELVidLayGrid::MetaObject()->GetBaseMetaObject()->GetClassName(),
               "ZELVidLayCollection");
}

TEST(ZELVidWidget, DumpTreeListsPlacedChildrenInOrderWithConstraintsAndRectangles) {
  ZELLiveObjectGuard guard;
  auto* grid = new ZELVidLayGrid(nullptr, ZELString("Grid"));
  grid->SetRequestedMinimumDimension(ZELMathPoint2Df(160, 90));
  grid->SetColor(ZELVidColor(255, 255, 255, 25, 1.0F, 0, 0));
  unsigned char option = 1;
  auto* button = new ZELVidCtlPushButton(grid, ZELString("Delete"), option);
  button->SetMinimumDimension(ZELMathPoint2Df(20, 20));
  auto* square = new ZELVidGPSquare(grid, ZELString("Loading"), 0);
  square->SetMinimumDimension(ZELMathPoint2Df(70, 70));
  // Has the grid as father but never gets constraints, so it must be missing from the dump and
  // from the placed count.
  new ZELVidGPSquare(grid, ZELString("NeverPlaced"), 0);
  // The square is placed first although the button was created first, so the order of lines in the
  // dump tells placement order from creation order.
  grid->SetConstraints(square, ZELVidLayGridConstraints(0, 0, 1, 1, 0, 0, 0, 0));
  grid->SetConstraints(button, ZELVidLayGridConstraints(0, 0, 1, 1, 0, 1, 1, 0));
  // Yields the rectangles searched for below. The square with four zeros at the end is centred:
  // (160 - 70) / 2 = 45 and (90 - 70) / 2 = 10. The button is pushed to the right and top: 160 -
  // 20 = 140 and 0.
  grid->Layout(0, 0, 160, 90);

  const std::string dump = grid->DumpTree();
  const std::size_t gridLine = dump.find("Grid ZELVidLayGrid rect=(0,0,160,90)");
  const std::size_t squareLine = dump.find("  Loading ZELVidGPSquare rect=(45,10,70,70)");
  const std::size_t buttonLine = dump.find("  Delete ZELVidCtlPushButton rect=(140,0,20,20)");
  // The positions must be known to exist before they are compared: npos is the largest size_t, so
  // a missing button line would otherwise pass as coming last.
  ASSERT_NE(gridLine, std::string::npos) << dump;
  ASSERT_NE(squareLine, std::string::npos) << dump;
  ASSERT_NE(buttonLine, std::string::npos) << dump;
  EXPECT_LT(gridLine, squareLine);
  EXPECT_LT(squareLine, buttonLine) << "placement order";
  EXPECT_NE(dump.find("color=(255,255,255,25,1,0,0) placed=2"), std::string::npos) << dump;
  EXPECT_NE(dump.find("constraints=(0,0,1,1,0,1,1,0)"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("NeverPlaced"), std::string::npos) << "only placed children are listed";
  grid->Destroy();
}

TEST(ZELVidWidget, DrawPaintsPlacedChildrenOverTheGridColour) {
  ZELLiveObjectGuard guard;
  auto* grid = new ZELVidLayGrid(nullptr, ZELString("Grid"));
  grid->SetRequestedMinimumDimension(ZELMathPoint2Df(40, 20));
  grid->SetColor(ZELVidColor(255, 0, 0, 255, 1.0F, 0, 0));
  unsigned char flat = 0;
  auto* button = new ZELVidCtlPushButton(grid, ZELString("B"), flat);
  button->SetMinimumDimension(ZELMathPoint2Df(20, 20));
  button->SetBackgroundColor(ZELVidColor(0, 0, 255, 255, 1.0F, 0, 0));
  grid->SetConstraints(button, ZELVidLayGridConstraints(0, 0, 1, 1, 0, 1, 1, 1)); // right half
  // Placed after the button and attached on all four sides. If the visible flag were ignored, its
  // green would spoil the red and blue probes below.
  auto* hidden = new ZELVidCtlPushButton(grid, ZELString("H"), flat);
  hidden->SetBackgroundColor(ZELVidColor(0, 255, 0, 255, 1.0F, 0, 0));
  hidden->SetVisibleFlag(0);
  grid->SetConstraints(hidden, ZELVidLayGridConstraints(0, 0, 1, 1, 1, 1, 1, 1));
  grid->Layout(0, 0, 40, 20);

  // The picture has the size given to Layout, so widget coordinates and pixel coordinates are the
  // same.
  auto picture =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(40, 20, ZELPixelImage_RGBA32));
  grid->Draw(*picture);
  struct Probe {
    unsigned int X, Y;
    std::uint8_t Red, Green, Blue;
  };
  // The button is 20 wide at the right of 40, so it starts at x = 20. The probes take the last red
  // column, 19, and the first blue one, 20, which catches a seam that is off by one.
  for (const Probe probe : {Probe{5, 5, 255, 0, 0}, Probe{19, 19, 255, 0, 0},
                            Probe{20, 0, 0, 0, 255}, Probe{39, 19, 0, 0, 255}}) {
    std::uint8_t pixel[4];
    picture->GetPixel(probe.X, probe.Y, pixel);
    EXPECT_EQ(pixel[0], probe.Red) << probe.X << "," << probe.Y;
    EXPECT_EQ(pixel[1], probe.Green) << probe.X << "," << probe.Y;
    EXPECT_EQ(pixel[2], probe.Blue) << probe.X << "," << probe.Y;
  }
  grid->Destroy();
}

} // namespace

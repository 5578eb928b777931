// Grid layout: where children land in their cells, how cells are sized, and
// the placement order.

#include "support/ZELLiveObjectGuard.h"

#include "Vid/ZELVidCtlPushButton.h"
#include "Vid/ZELVidGPSquare.h"
#include "Vid/ZELVidLayGrid.h"
#include "Vid/ZELVidLayGridConstraints.h"

#include <gtest/gtest.h>

namespace {

// Checks the grid through real widgets: a test creates children under a grid, places them with
// SetConstraints, and reads back the minimum size, the rectangles after Layout, or the placement
// order. Being a child and being placed are separate states: MakeGrid and MakeSquare set only the
// father, and a child counts in the layout once SetConstraints has accepted it. Sizes go up from
// the children in ComputeMinimumSize, and positions come down from the root in Layout. Destroying
// a root grid takes its children with it, so the tests destroy just the roots.
ZELVidLayGrid* MakeGrid(ZELCommand* father, const char* name) {
  return new ZELVidLayGrid(father, ZELString(name));
}

// The minimum dimension does two jobs: the grid sizes its cells from it, and the child keeps it on
// an axis where it is not attached to both edges.
ZELVidGPSquare* MakeSquare(ZELCommand* father, const char* name, float width, float height) {
  auto* square = new ZELVidGPSquare(father, ZELString(name), 0);
  square->SetMinimumDimension(ZELMathPoint2Df(width, height));
  return square;
}

// The flags stand in the order the constraints take them. FlagRows holds all 16 combinations,
// counting up in binary with Left as the highest bit and Bottom as the lowest, so a gap or a
// double is easy to spot.
struct FlagRow {
  const char* Case;
  unsigned char Left, Right, Top, Bottom;
  ZELVidRectangle Expected;
};

// A 20 x 20 child in a 160 x 90 cell. Per axis: both flags fill the cell,
// one flag puts the child against that edge (x 0 or 160 - 20 = 140; y 0 or
// 90 - 20 = 70), neither centres it (x (160 - 20) / 2 = 70, y (90 - 20) / 2 = 35).
const FlagRow FlagRows[] = {
    {"none: centred", 0, 0, 0, 0, {70, 35, 20, 20}},
    {"bottom: bottom middle", 0, 0, 0, 1, {70, 70, 20, 20}},
    {"top: top middle", 0, 0, 1, 0, {70, 0, 20, 20}},
    {"top and bottom: full height, centred across", 0, 0, 1, 1, {70, 0, 20, 90}},
    {"right: middle of the right edge", 0, 1, 0, 0, {140, 35, 20, 20}},
    {"right, bottom: bottom-right corner", 0, 1, 0, 1, {140, 70, 20, 20}},
    {"right, top: top-right corner", 0, 1, 1, 0, {140, 0, 20, 20}},
    {"right, top, bottom: right edge, full height", 0, 1, 1, 1, {140, 0, 20, 90}},
    {"left: middle of the left edge", 1, 0, 0, 0, {0, 35, 20, 20}},
    {"left, bottom: bottom-left corner", 1, 0, 0, 1, {0, 70, 20, 20}},
    {"left, top: top-left corner", 1, 0, 1, 0, {0, 0, 20, 20}},
    {"left, top, bottom: left edge, full height", 1, 0, 1, 1, {0, 0, 20, 90}},
    {"left and right: full width, centred down", 1, 1, 0, 0, {0, 35, 160, 20}},
    {"left, right, bottom: bottom edge, full width", 1, 1, 0, 1, {0, 70, 160, 20}},
    {"left, right, top: top edge, full width", 1, 1, 1, 0, {0, 0, 160, 20}},
    {"all four: the whole cell", 1, 1, 1, 1, {0, 0, 160, 90}},
};

TEST(ZELVidLayGrid, AttachmentFlagsPlaceTheChildInItsCell) {
  for (const FlagRow& row : FlagRows) {
    SCOPED_TRACE(row.Case);
    ZELLiveObjectGuard guard;
    ZELVidLayGrid* grid = MakeGrid(nullptr, "Grid");
    grid->SetRequestedMinimumDimension(ZELMathPoint2Df(160, 90));
    ZELVidGPSquare* child = MakeSquare(grid, "Child", 20, 20);
    grid->SetConstraints(
        child, ZELVidLayGridConstraints(0, 0, 1, 1, row.Left, row.Right, row.Top, row.Bottom));
    // The expected rectangles hold only for a 160 x 90 cell, so the test stops here if the request
    // did not prevail over the 20 x 20 the child needs.
    ASSERT_EQ(grid->ComputeMinimumSize(), ZELMathPoint2Df(160, 90));
    grid->Layout(0, 0, 160, 90);
    EXPECT_EQ(child->GetRectangle(), row.Expected);
    // The same placement in a grid laid out elsewhere moves with it.
    grid->Layout(10, 5, 160, 90);
    // Only the origin shifts: the centred child goes from 70, 35 to 80, 40 and stays 20 x 20. This
    // also shows that a second Layout starts afresh and does not add to the first.
    const ZELVidRectangle moved{row.Expected.X + 10, row.Expected.Y + 5, row.Expected.Width,
                                row.Expected.Height};
    EXPECT_EQ(child->GetRectangle(), moved);
    grid->Destroy();
  }
}

TEST(ZELVidLayGrid, CellsSizedFromTheChildrenWithSpacingAndSpans) {
  ZELLiveObjectGuard guard;
  ZELVidLayGrid* grid = MakeGrid(nullptr, "Grid");
  grid->SetCellSpacing(4);
  ZELVidGPSquare* a = MakeSquare(grid, "A", 30, 10);
  ZELVidGPSquare* b = MakeSquare(grid, "B", 50, 20);
  ZELVidGPSquare* c = MakeSquare(grid, "C", 100, 15);
  // The first four arguments are row, column, row span and column span, so C below starts in row
  // 1, column 0 and covers two columns. With all four flags set a child fills its cells, and its
  // rectangle shows the computed track sizes directly.
  grid->SetConstraints(a, ZELVidLayGridConstraints(0, 0, 1, 1, 1, 1, 1, 1));
  grid->SetConstraints(b, ZELVidLayGridConstraints(0, 1, 1, 1, 1, 1, 1, 1));
  grid->SetConstraints(c, ZELVidLayGridConstraints(1, 0, 1, 2, 1, 1, 1, 1));
  // Columns 30 and 50 with 4 between give C only 84 of its 100: each column
  // takes half of the 16 missing, 38 and 58. Rows: max(10, 20) = 20 and 15.
  EXPECT_EQ(grid->ComputeMinimumSize(), ZELMathPoint2Df(38 + 4 + 58, 20 + 4 + 15));
  // The grid gets exactly its minimum, 38 + 4 + 58 = 100 by 20 + 4 + 15 = 39, so there is no
  // surplus to share that would blur the track sizes.
  grid->Layout(10, 5, 100, 39);
  EXPECT_EQ(a->GetRectangle(), (ZELVidRectangle{10, 5, 38, 20}));
  EXPECT_EQ(b->GetRectangle(), (ZELVidRectangle{10 + 38 + 4, 5, 58, 20}));
  // A span includes the spacing it crosses, which is why C is 100 wide and not 38 + 58 = 96.
  EXPECT_EQ(c->GetRectangle(), (ZELVidRectangle{10, 5 + 20 + 4, 100, 15}));
  grid->Destroy();
}

TEST(ZELVidLayGrid, RoomBeyondTheNeedsIsSharedEqually) {
  ZELLiveObjectGuard guard;
  ZELVidLayGrid* grid = MakeGrid(nullptr, "Grid");
  grid->SetCellSpacing(4);
  grid->SetRequestedMinimumDimension(ZELMathPoint2Df(200, 50));
  ZELVidGPSquare* a = MakeSquare(grid, "A", 30, 10);
  ZELVidGPSquare* b = MakeSquare(grid, "B", 50, 20);
  grid->SetConstraints(a, ZELVidLayGridConstraints(0, 0, 1, 1, 1, 1, 1, 1));
  grid->SetConstraints(b, ZELVidLayGridConstraints(0, 1, 1, 1, 1, 1, 1, 1));
  // The request wins over the needs (84 x 20).
  EXPECT_EQ(grid->ComputeMinimumSize(), ZELMathPoint2Df(200, 50));
  grid->Layout(0, 0, 200, 50);
  // 200 - 84 = 116 extra, 58 to each column; the single row takes all 50.
  EXPECT_EQ(a->GetRectangle(), (ZELVidRectangle{0, 0, 88, 50}));
  // B starts after A and the spacing, 88 + 4 = 92, and its 50 + 58 = 108 end at the grid's right
  // edge, 200. The surplus is split evenly, not in proportion to the 30 and 50.
  EXPECT_EQ(b->GetRectangle(), (ZELVidRectangle{92, 0, 108, 50}));
  grid->Destroy();
}

TEST(ZELVidLayGrid, NestedGridLaysOutInsideItsCellInRootCoordinates) {
  ZELLiveObjectGuard guard;
  ZELVidLayGrid* outer = MakeGrid(nullptr, "Outer");
  outer->SetRequestedMinimumDimension(ZELMathPoint2Df(100, 100));
  ZELVidLayGrid* inner = MakeGrid(outer, "Inner");
  inner->SetRequestedMinimumDimension(ZELMathPoint2Df(40, 10));
  ZELVidGPSquare* leaf = MakeSquare(inner, "Leaf", 20, 10);
  inner->SetConstraints(leaf, ZELVidLayGridConstraints(0, 0, 1, 1, 0, 1, 1, 1));
  outer->SetConstraints(inner, ZELVidLayGridConstraints(0, 0, 1, 1, 0, 0, 0, 0));
  // Only the outer grid is laid out by the test; the call reaches the inner grid, which then
  // places its leaf. The leaf's x is 30 + (40 - 20) = 50, counted from the root and not from the
  // inner grid.
  outer->Layout(0, 0, 100, 100);
  // Inner, 40 x 10, centred in 100 x 100; the leaf against its right edge.
  EXPECT_EQ(inner->GetRectangle(), (ZELVidRectangle{30, 45, 40, 10}));
  EXPECT_EQ(leaf->GetRectangle(), (ZELVidRectangle{50, 45, 20, 10}));
  // The parent collection is the nearest grid, so the way from the leaf to the root goes through
  // the inner grid and ends with null.
  EXPECT_EQ(leaf->GetParentCollection(), inner);
  EXPECT_EQ(inner->GetParentCollection(), outer);
  EXPECT_EQ(outer->GetParentCollection(), nullptr);
  outer->Destroy();
}

TEST(ZELVidLayGrid, HiddenChildKeepsItsRoomOnlyWhenAsked) {
  // LayoutWhenUnvisible matters while the child is hidden: the visible row has it at 0 and still
  // takes its 50.
  struct Row {
    const char* Case;
    unsigned char Visible, LayoutWhenUnvisible;
    float ExpectedWidth; // of a grid whose only child is 50 wide
  };
  const Row rows[] = {
      {"visible", 1, 0, 50},
      {"hidden, keeps its room", 0, 1, 50},
      {"hidden, gives its room up", 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    ZELLiveObjectGuard guard;
    ZELVidLayGrid* grid = MakeGrid(nullptr, "Grid");
    ZELVidGPSquare* child = MakeSquare(grid, "Child", 50, 20);
    child->SetVisibleFlag(row.Visible);
    child->SetLayoutWhenUnvisibleFlag(row.LayoutWhenUnvisible);
    grid->SetConstraints(child, ZELVidLayGridConstraints(0, 0, 1, 1, 1, 1, 1, 1));
    // The grid makes no size request here, so its width comes from the child alone and falls to 0
    // when the child gives up its room.
    EXPECT_EQ(grid->ComputeMinimumSize().GetX(), row.ExpectedWidth);
    grid->Destroy();
  }
}

// Placement order as names, bottom first.
std::string Order(const ZELVidLayCollection& collection) {
  // Names are joined without a separator, so the result is readable as long as the tests use
  // one-letter names.
  std::string names;
  for (int i = 0; i < collection.GetPlacedCount(); ++i) {
    names += collection.GetPlaced(i)->GetName().CastToCharPtr();
  }
  return names;
}

TEST(ZELVidLayGrid, PlacementOrderNewOnTopReplacedKeepsItsPlaceNeverTwice) {
  ZELLiveObjectGuard guard;
  ZELVidLayGrid* grid = MakeGrid(nullptr, "Grid");
  ZELVidGPSquare* a = MakeSquare(grid, "A", 10, 10);
  ZELVidGPSquare* b = MakeSquare(grid, "B", 10, 10);
  ZELVidGPSquare* c = MakeSquare(grid, "C", 10, 10);
  // Both constraints name the same cell, so the order can come only from the calls. They differ in
  // their flags, which lets the test tell a replacement from a call that was ignored.
  const ZELVidLayGridConstraints centred(0, 0, 1, 1, 0, 0, 0, 0);
  const ZELVidLayGridConstraints filling(0, 0, 1, 1, 1, 1, 1, 1);

  grid->RemoveWidget(a); // not placed: nothing happens
  EXPECT_EQ(Order(*grid), "");
  grid->SetConstraints(a, centred);
  grid->SetConstraints(b, centred);
  grid->SetConstraints(c, centred);
  EXPECT_EQ(Order(*grid), "ABC");
  grid->SetConstraints(a, filling); // already placed: new constraints, same place
  EXPECT_EQ(Order(*grid), "ABC");
  ASSERT_NE(grid->GetPlacedConstraints(a), nullptr);
  EXPECT_EQ(*grid->GetPlacedConstraints(a), filling);
  grid->RemoveWidget(b);
  // The second removal finds B no longer placed and must leave A and C as they are.
  grid->RemoveWidget(b);
  EXPECT_EQ(Order(*grid), "AC");
  EXPECT_FALSE(grid->IsPlaced(b));
  EXPECT_EQ(grid->GetPlacedConstraints(b), nullptr);
  // B stays a child of the grid, so it can be placed again below and is still destroyed with the
  // grid.
  EXPECT_EQ(b->GetFather(), grid) << "removing from the layout never destroys";
  grid->SetConstraints(b, centred); // back in, on top
  EXPECT_EQ(Order(*grid), "ACB");
  grid->Destroy();
}

TEST(ZELVidLayGrid, GridKeepsItsOwnCopyOfTheConstraints) {
  ZELLiveObjectGuard guard;
  ZELVidLayGrid* grid = MakeGrid(nullptr, "Grid");
  ZELVidGPSquare* a = MakeSquare(grid, "A", 10, 10);
  {
    // The block ends the life of this object before the grid's constraints are read, so a grid
    // holding only its address would be caught.
    const ZELVidLayGridConstraints temporary(0, 0, 1, 1, 0, 1, 1, 0);
    grid->SetConstraints(a, temporary);
  }
  ASSERT_NE(grid->GetPlacedConstraints(a), nullptr);
  EXPECT_EQ(*grid->GetPlacedConstraints(a), ZELVidLayGridConstraints(0, 0, 1, 1, 0, 1, 1, 0));
  grid->Destroy();
}

TEST(ZELVidLayGrid, RefusesWhatItCannotPlace) {
  ZELLiveObjectGuard guard;
  ZELVidLayGrid* grid = MakeGrid(nullptr, "Grid");
  ZELVidLayGrid* other = MakeGrid(nullptr, "Other");
  ZELVidGPSquare* own = MakeSquare(grid, "Own", 10, 10);
  ZELVidLayGrid* inner = MakeGrid(grid, "Inner");
  ZELVidGPSquare* grandchild = MakeSquare(inner, "Grandchild", 10, 10);
  ZELVidGPSquare* stranger = MakeSquare(other, "Stranger", 10, 10);
  struct Row {
    const char* Case;
    ZELVidWidget* Child;
    ZELVidLayGridConstraints Constraints;
  };
  // The first four rows pair good constraints with a wrong child; the others pair a good child
  // with one bad value. Rows count from 0, so row MaxTracks with a span of 1 would need MaxTracks
  // + 1 rows.
  const Row rows[] = {
      {"null child", nullptr, {0, 0, 1, 1, 0, 0, 0, 0}},
      {"child of another grid", stranger, {0, 0, 1, 1, 0, 0, 0, 0}},
      {"grandchild", grandchild, {0, 0, 1, 1, 0, 0, 0, 0}},
      {"the grid itself", grid, {0, 0, 1, 1, 0, 0, 0, 0}},
      {"negative row", own, {-1, 0, 1, 1, 0, 0, 0, 0}},
      {"negative column", own, {0, -1, 1, 1, 0, 0, 0, 0}},
      {"row span 0", own, {0, 0, 0, 1, 0, 0, 0, 0}},
      {"column span 0", own, {0, 0, 1, 0, 0, 0, 0, 0}},
      {"beyond the track limit", own, {ZELVidLayGrid::MaxTracks, 0, 1, 1, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    grid->SetConstraints(row.Child, row.Constraints);
    // One grid serves all rows, so the count must stay 0 throughout; a single accepted row would
    // also fail those after it.
    EXPECT_EQ(grid->GetPlacedCount(), 0);
  }
  other->Destroy();
  grid->Destroy();
}

TEST(ZELVidLayGrid, DestroyedChildLeavesThePlacement) {
  ZELLiveObjectGuard guard;
  ZELVidLayGrid* grid = MakeGrid(nullptr, "Grid");
  ZELVidGPSquare* a = MakeSquare(grid, "A", 10, 10);
  ZELVidGPSquare* b = MakeSquare(grid, "B", 10, 10);
  grid->SetConstraints(a, ZELVidLayGridConstraints());
  grid->SetConstraints(b, ZELVidLayGridConstraints());
  // The child is destroyed while still placed, without RemoveWidget, so its destruction itself has
  // to take it out of the order that Layout walks.
  a->Destroy();
  EXPECT_EQ(Order(*grid), "B");
  grid->Layout(0, 0, 10, 10); // must not touch the destroyed child
  grid->Destroy();            // with B still placed
}

} // namespace

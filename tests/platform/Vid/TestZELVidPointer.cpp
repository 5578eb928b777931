// The pointer: which button it finds, the entry, leave and click
// notifications it sends, and its safety when handlers destroy things.

#include "support/ZELLiveObjectGuard.h"

#include "Command/ZELNotification.h"
#include "Vid/ZELVidCtlPushButton.h"
#include "Vid/ZELVidGPSquare.h"
#include "Vid/ZELVidLayGrid.h"
#include "Vid/ZELVidPointer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// A 160 x 90 grid that makes push buttons in its only cell and logs their
// notifications as "entry:Name", "leave:Name", "click:Name".
class RecordingGrid : public ZELVidLayGrid {
public:
  // The father is null when the grid is the pointer's root, or a dialog when the grid is nested in
  // one.
  explicit RecordingGrid(ZELCommand* father, const char* name = "Grid")
      : ZELVidLayGrid(father, ZELString(name)) {
    SetRequestedMinimumDimension(ZELMathPoint2Df(160, 90));
  }

  // Creates the button as a child of this grid, connects its three notifications to the callbacks
  // below and then places it. The grid is both father and listener, so a test needs to keep the
  // button's pointer only if it uses it later.
  ZELVidCtlPushButton* AddButton(const char* name, float side, unsigned char left,
                                 unsigned char right, unsigned char top, unsigned char bottom) {
    unsigned char option = 1;
    auto* button = new ZELVidCtlPushButton(this, ZELString(name), option);
    button->SetMinimumDimension(ZELMathPoint2Df(side, side));
    AddAnalyseNotificationCB(button, button->GetClickNotification(), &RecordingGrid::ClickCB,
                             nullptr);
    AddAnalyseNotificationCB(button, button->GetMouseEntryNotification(), &RecordingGrid::EntryCB,
                             nullptr);
    AddAnalyseNotificationCB(button, button->GetMouseLeaveNotification(), &RecordingGrid::LeaveCB,
                             nullptr);
    // All buttons go into row 0, column 0 and may overlap. A later one lies on top, so the tests
    // add Big before Small; the other way round Big would cover Small.
    SetConstraints(button, ZELVidLayGridConstraints(0, 0, 1, 1, left, right, top, bottom));
    return button;
  }

  Strings Log;
  // Optional hook for tests that act from inside a notification. While it is empty, events are
  // just logged.
  std::function<void(const std::string&, ZELCommand*)> OnEvent;

private:
  // The entry is logged before the hook runs, because the hook may destroy the sender and its name
  // could not be read afterwards. Keep the hook as the last step.
  void Record(const char* what, ZELCommand* sender) {
    Log.push_back(std::string(what) + ":" + sender->GetName().CastToCharPtr());
    if (OnEvent) {
      OnEvent(Log.back(), sender);
    }
  }
  void ClickCB(ZELCommand* sender, ZELNotification* /*n*/, void* /*data*/) {
    Record("click", sender);
  }
  void EntryCB(ZELCommand* sender, ZELNotification* /*n*/, void* /*data*/) {
    Record("entry", sender);
  }
  void LeaveCB(ZELCommand* sender, ZELNotification* /*n*/, void* /*data*/) {
    Record("leave", sender);
  }
};

// A pointer action: move to (X, Y), click where the pointer is, or leave the root.
struct Step {
  // X and Y count for Move alone, so the rows can write {Step::Click} and leave them at 0.
  enum Kind { Move, Click, Leave } What;
  float X = 0.0F;
  float Y = 0.0F;
};

// Expected is the complete log in order, so an extra notification fails a row just as a missing or
// swapped one does.
struct PathRow {
  const char* Case;
  ZELVidCrossingOrder Order;
  unsigned char SquarePick; // a 70 x 70 square centred over Big, on top of both buttons
  std::vector<Step> Steps;
  Strings Expected;
};

// Big fills the 160 x 90 cell; Small (20 x 20) sits in the top-right corner,
// x 140-160, y 0-20, on top of Big. The square covers x 45-115, y 10-80.
const PathRow PathRows[] = {
    {"move onto a button",
     ZELVidCrossingOrder::LeaveBeforeEntry,
     0,
     {{Step::Move, 5, 5}},
     {"entry:Big"}},
    {"moving within a button sends nothing more",
     ZELVidCrossingOrder::LeaveBeforeEntry,
     0,
     {{Step::Move, 5, 5}, {Step::Move, 30, 60}},
     {"entry:Big"}},
    {"onto the overlapping button, leave first",
     ZELVidCrossingOrder::LeaveBeforeEntry,
     0,
     {{Step::Move, 5, 5}, {Step::Move, 150, 10}},
     {"entry:Big", "leave:Big", "entry:Small"}},
    {"onto the overlapping button, entry first",
     ZELVidCrossingOrder::EntryBeforeLeave,
     0,
     {{Step::Move, 5, 5}, {Step::Move, 150, 10}},
     {"entry:Big", "entry:Small", "leave:Big"}},
    {"back from the overlapping button, entry first",
     ZELVidCrossingOrder::EntryBeforeLeave,
     0,
     {{Step::Move, 150, 10}, {Step::Move, 130, 10}},
     {"entry:Small", "entry:Big", "leave:Small"}},
    {"click on the top button",
     ZELVidCrossingOrder::LeaveBeforeEntry,
     0,
     {{Step::Move, 150, 10}, {Step::Click}},
     {"entry:Small", "click:Small"}},
    {"click before any move: nothing under the pointer",
     ZELVidCrossingOrder::LeaveBeforeEntry,
     0,
     {{Step::Click}},
     {}},
    {"click outside the root",
     ZELVidCrossingOrder::LeaveBeforeEntry,
     0,
     {{Step::Move, 200, 50}, {Step::Click}},
     {}},
    {"leaving the root",
     ZELVidCrossingOrder::LeaveBeforeEntry,
     0,
     {{Step::Move, 5, 5}, {Step::Leave}, {Step::Click}},
     {"entry:Big", "leave:Big"}},
    {"out of the root onto nothing",
     ZELVidCrossingOrder::LeaveBeforeEntry,
     0,
     {{Step::Move, 5, 5}, {Step::Move, 160, 45}},
     {"entry:Big", "leave:Big"}},
    {"square with pick flag 0 lets the pointer through",
     ZELVidCrossingOrder::LeaveBeforeEntry,
     0,
     {{Step::Move, 80, 45}, {Step::Click}},
     {"entry:Big", "click:Big"}},
    {"square with pick flag 1 takes the pointer",
     ZELVidCrossingOrder::LeaveBeforeEntry,
     1,
     {{Step::Move, 80, 45}, {Step::Click}, {Step::Move, 20, 45}},
     {"entry:Big"}},
    {"onto the picking square leaves the button",
     ZELVidCrossingOrder::LeaveBeforeEntry,
     1,
     {{Step::Move, 20, 45}, {Step::Move, 80, 45}},
     {"entry:Big", "leave:Big"}},
};

class ZELVidPointerPath : public ::testing::TestWithParam<PathRow> {};

// Builds a new grid and pointer for the row, so no hovered button or log entry carries over from
// another path.
TEST_P(ZELVidPointerPath, SendsTheNotificationsOfThePath) {
  const PathRow& row = GetParam();
  ZELLiveObjectGuard guard;
  auto* grid = new RecordingGrid(nullptr);
  grid->AddButton("Big", 160, 1, 1, 1, 1);
  grid->AddButton("Small", 20, 0, 1, 1, 0);
  auto* square = new ZELVidGPSquare(grid, ZELString("Square"), 0);
  square->SetMinimumDimension(ZELMathPoint2Df(70, 70));
  // The square is placed last and lies on top. At 80, 45 a flag of 0 lets the search go on to Big,
  // while a flag of 1 ends it at the square, which is no button, so neither an entry nor a click
  // is sent.
  square->SetPickFlag(row.SquarePick);
  grid->SetConstraints(square, ZELVidLayGridConstraints(0, 0, 1, 1, 0, 0, 0, 0));
  {
    // The block ends the pointer before its root grid is destroyed; the other tests here keep the
    // same order.
    ZELVidPointer pointer(grid, row.Order);
    for (const Step& step : row.Steps) {
      switch (step.What) {
      case Step::Move:
        pointer.MoveTo(step.X, step.Y);
        break;
      case Step::Click:
        pointer.Click();
        break;
      case Step::Leave:
        pointer.Leave();
        break;
      }
    }
    EXPECT_EQ(grid->Log, row.Expected);
  }
  grid->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Paths, ZELVidPointerPath, ::testing::ValuesIn(PathRows),
                         [](const ::testing::TestParamInfo<PathRow>& param) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and requires them to be unique. "button, leave first" becomes
                           // "button__leave_first", so two cases that differ only in punctuation
                           // would clash.
                           std::string name;
                           for (const char* c = param.param.Case; *c != '\0'; ++c) {
                             // The cast is needed because std::isalnum is undefined for negative
                             // values, which a plain char can hold.
                             name += std::isalnum(static_cast<unsigned char>(*c)) != 0 ? *c : '_';
                           }
                           return name;
                         });

TEST(ZELVidPointer, HoveredButtonShowsTheActiveStateAndHiddenButtonsAreNotHit) {
  ZELLiveObjectGuard guard;
  auto* grid = new RecordingGrid(nullptr);
  ZELVidCtlPushButton* big = grid->AddButton("Big", 160, 1, 1, 1, 1);
  ZELVidCtlPushButton* small = grid->AddButton("Small", 20, 0, 1, 1, 0);
  {
    ZELVidPointer pointer(grid);
    // This point lies in both buttons; Small wins because it was placed later.
    pointer.MoveTo(150, 10);
    EXPECT_EQ(pointer.GetHoveredButton(), small);
    EXPECT_EQ(small->GetCurrentState(), ZELVidState_Active);
    pointer.MoveTo(10, 10);
    EXPECT_EQ(small->GetCurrentState(), ZELVidState_Normal);
    EXPECT_EQ(big->GetCurrentState(), ZELVidState_Active);
    small->SetVisibleFlag(0);
    // FindButtonAt answers for a point without moving the pointer. With Small hidden, the search
    // at the same point falls through to Big beneath it.
    EXPECT_EQ(pointer.FindButtonAt(150, 10), big);
    grid->RemoveWidget(big);
    EXPECT_EQ(pointer.FindButtonAt(10, 10), nullptr) << "only placed children are hit";
  }
  grid->Destroy();
}

TEST(ZELVidPointer, ButtonTakenOutOfTheLayoutByItsEntryHandlerGetsItsLeave) {
  ZELLiveObjectGuard guard;
  auto* grid = new RecordingGrid(nullptr);
  ZELVidCtlPushButton* big = grid->AddButton("Big", 160, 1, 1, 1, 1);
  grid->OnEvent = [grid, big](const std::string& event, ZELCommand* /*sender*/) {
    // This runs while MoveTo is still sending the entry, so the layout changes under the pointer
    // in the middle of its move.
    if (event == "entry:Big") {
      grid->RemoveWidget(big);
    }
  };
  {
    ZELVidPointer pointer(grid);
    pointer.MoveTo(10, 10);
    // Big is out of the layout but still alive as a child of the grid, so it can receive its
    // leave. The log is read after both moves, so the test leaves open which of them sends it.
    pointer.MoveTo(11, 10);
    EXPECT_EQ(grid->Log, (Strings{"entry:Big", "leave:Big"}));
  }
  grid->Destroy();
}

TEST(ZELVidPointer, ClickHandlerDestroyingTheButtonLeavesThePointerSafe) {
  ZELLiveObjectGuard guard;
  auto* grid = new RecordingGrid(nullptr);
  grid->AddButton("Big", 160, 1, 1, 1, 1);
  grid->OnEvent = [](const std::string& event, ZELCommand* sender) {
    if (event == "click:Big") {
      // The sender is the clicked button itself, destroyed while the pointer's Click is still
      // running. Unlike the removed button in the test above, it no longer exists to be sent a
      // leave.
      sender->Destroy();
    }
  };
  {
    ZELVidPointer pointer(grid);
    pointer.MoveTo(10, 10);
    pointer.Click();
    EXPECT_EQ(grid->GetChildCount(), 0);
    EXPECT_EQ(grid->GetPlacedCount(), 0);
    pointer.MoveTo(20, 10); // the destroyed button is forgotten, without a leave
    // With no button under the pointer a click sends nothing, so the log below still holds a
    // single click.
    pointer.Click();
    EXPECT_EQ(pointer.GetHoveredButton(), nullptr);
    EXPECT_EQ(grid->Log, (Strings{"entry:Big", "click:Big"}));
  }
  grid->Destroy();
}

// The dialog's case: pointer click on a widget's button, the button tells
// the widget, the widget tells the dialog, the dialog destroys the widget.
class ForwardingWidget : public RecordingGrid {
public:
  // Passes a click of any of its buttons on to the father as one Pressed notification, sent in the
  // widget's own name.
  explicit ForwardingWidget(ZELCommand* father) : RecordingGrid(father, "Widget") {
    Pressed = new ZELNotification(ZELString("Widget.Pressed"));
    OnEvent = [this](const std::string& event, ZELCommand* /*sender*/) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test:
      // "click:Small" passes, "entry:Small" does not. Without a father there is no one to tell.
      if (event.rfind("click:", 0) == 0 && GetFather() != nullptr) {
        SendNotification(GetFather(), Pressed);
      }
    };
  }
  // Gives back the reference the constructor got from new; the live object count in the test below
  // relies on it.
  ~ForwardingWidget() override { Pressed->Release(); }
  ZELNotification* Pressed;
};

class DestroyingDialog : public ZELVidLayGrid {
public:
  DestroyingDialog() : ZELVidLayGrid(nullptr, ZELString("Dialog")) {}
  // The sender is the widget, not the button, because the dialog listens to the widget's Pressed.
  // Destroying it takes the clicked button along while the pointer's click is still under way.
  void PressedCB(ZELCommand* sender, ZELNotification* /*n*/, void* /*data*/) {
    ++Presses;
    sender->Destroy();
  }
  int Presses = 0;
};

TEST(ZELVidPointer, DialogDestroyingTheWidgetFromItsClickIsSafe) {
  // Both orders are run because ClickAt first crosses from Big to Small, and the order decides
  // which of the two is notified first before the click follows.
  for (const auto order :
       {ZELVidCrossingOrder::LeaveBeforeEntry, ZELVidCrossingOrder::EntryBeforeLeave}) {
    SCOPED_TRACE(static_cast<int>(order));
    ZELLiveObjectGuard guard;
    auto* dialog = new DestroyingDialog;
    auto* widget = new ForwardingWidget(dialog);
    widget->AddButton("Big", 160, 1, 1, 1, 1);
    widget->AddButton("Small", 20, 0, 1, 1, 0);
    dialog->AddAnalyseNotificationCB(widget, widget->Pressed, &DestroyingDialog::PressedCB,
                                     nullptr);
    dialog->SetConstraints(widget, ZELVidLayGridConstraints(0, 0, 1, 1, 1, 1, 1, 1));
    {
      ZELVidPointer pointer(dialog, order);
      // Counted after the pointer is made, so the difference covers just what the click destroys:
      // 1 + 2 * 4 + 1 = 10 objects. It is compared as soon as ClickAt has returned, so nothing may
      // keep the widget or its buttons alive beyond that.
      const std::int64_t liveBefore = ZELBaseUnknown::GetLiveObjectCount();
      pointer.MoveTo(10, 10);
      pointer.ClickAt(150, 10); // crossing onto Small, then its click
      EXPECT_EQ(dialog->Presses, 1);
      EXPECT_EQ(dialog->GetChildCount(), 0);
      EXPECT_EQ(dialog->GetPlacedCount(), 0);
      // Widget, its two buttons with three notifications each, and its own notification.
      EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), liveBefore - 1 - 2 * 4 - 1);
      // Big was at this point before; now nothing is placed there, so the move and click must
      // reach no button and Presses stays at 1.
      pointer.MoveTo(10, 10);
      pointer.Click();
      EXPECT_EQ(dialog->Presses, 1);
    }
    dialog->Destroy();
  }
}

} // namespace

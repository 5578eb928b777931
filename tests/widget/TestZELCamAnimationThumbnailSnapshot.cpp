// The keyframe thumbnail widget driven as the owning dialog and a user drive
// it: through its public operations, the toolkit's pointer and the
// notifications its father receives.

#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include "Image/ZELPixelImage.h"
#include "Msg/ZELMsgCatalog.h"
#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"
#include "Vid/ZELVidCtlPushButton.h"
#include "Vid/ZELVidGPSquare.h"
#include "Vid/ZELVidPointer.h"
#include "support/ZELAllocationSweep.h"
#include "support/ZELLiveObjectGuard.h"
#include "widget/ZELWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// The expected text is built from the catalogue with no parameters, so the tests compare the
// widget with whatever the catalogue yields for the key rather than with fixed words. The tooltips
// come from this catalogue, also those shown while waiting.
ZELUnicodeString PlayerText(const char* key) {
  return ZELMsgCatalog::BuildMessage(ZELString("ZELCamAnimationPlayerDlg"), ZELString(key), nullptr,
                                     0, ZELUnicodeString(), nullptr);
}
// The titles of the two waiting states come from this second catalogue, unlike the tooltips, so a
// key must be looked up with the matching helper.
ZELUnicodeString EditorText(const char* key) {
  return ZELMsgCatalog::BuildMessage(ZELString("ZELCamAnimationEditorDlg"), ZELString(key), nullptr,
                                     0, ZELUnicodeString(), nullptr);
}

// Where the pointer goes to reach each child of a 160 x 90 widget laid out at
// the origin, and a point outside it.
struct Spot {
  float X;
  float Y;
};
// Half of 160 and of 90. None of the 20 x 20 action buttons reaches this point, so a click here
// lands on the thumbnail even with all of them placed.
constexpr Spot Centre{80, 45};
// The middle of the button's rectangle: it covers x 140 to 160 and y 0 to 20 once placed. The six
// button spots depend on the 160 x 90 layout and the 20 x 20 button size; change them together.
constexpr Spot DeleteSpot{150, 10};    // top right
constexpr Spot UpdateSpot{80, 80};     // bottom middle
constexpr Spot SwapRightSpot{150, 80}; // bottom right
constexpr Spot SwapLeftSpot{10, 80};   // bottom left
constexpr Spot AddRightSpot{150, 45};  // middle right
constexpr Spot AddLeftSpot{10, 45};    // middle left
// Far beyond 160 x 90, so moving here makes the pointer leave whichever button it was on, which
// ends a hover.
constexpr Spot Outside{400, 400};

// Every action button allowed; they show at the next refresh or hover.
void AllowEveryAction(ZELCamAnimationThumbnailSnapshot& widget) {
  // The setters store the flags and place nothing, so callers still need RefreshWidget or a
  // pointer entry before the buttons can be clicked.
  widget.SetAllowDelete(1);
  widget.SetAllowUpdate(1);
  widget.SetSwapToRightAllowed(1);
  widget.SetSwapToLeftAllowed(1);
  widget.SetAddToRightAllowed(1);
  widget.SetAddToLeftAllowed(1);
}

// Gives every test one widget on a recording dialog, with a pointer to drive it. The tests act
// through the pointer or the widget's operations, then read either what is placed in the widget or
// what Dialog->Received holds. The fixture also proves that the whole test, teardown included,
// leaves no object or block behind.
class ThumbnailWidgetTest : public ::testing::Test {
protected:
  void SetUp() override {
    Dialog = new ZELRecordingDialog();
    // The last two arguments are the delete and update flags, in that order. Tests that want no
    // action button must clear both first; the other four flags start at 0.
    Widget = new ZELCamAnimationThumbnailSnapshot(Dialog, ZELString("Keyframe1"), 1, 1);
    ASSERT_NE(Widget, nullptr);
    // The dialog must listen before the first press, or Received would stay empty and tests that
    // expect a press would fail.
    Dialog->Listen(Widget);
    Pointer = new ZELVidPointer(Widget);
  }
  void TearDown() override {
    // The pointer holds the widget, so it goes first; the dialog's release can then take the
    // widget and its children down completely.
    Pointer->Release();
    Dialog->Release(); // the dialog owns the widget, which owns its children
  }

  // Moving is what causes the entry and leave of push buttons, and so the hover behaviour of the
  // widget.
  void MoveTo(Spot spot) { Pointer->MoveTo(spot.X, spot.Y); }
  // The move comes first, as with a real mouse: the entry it causes brings the placed buttons in
  // line with the flags before the press arrives.
  void ClickAt(Spot spot) {
    MoveTo(spot);
    Pointer->Click();
  }
  void AllowAll() { AllowEveryAction(*Widget); }
  Names Placed() const { return PlacedNames(*Widget); }
  // Tells whether the child is placed in the widget's grid, not whether it exists: the twelve
  // children exist from construction on, and showing or hiding one means placing it or taking it
  // out.
  bool Shows(const char* name) const { return IsPlaced(*Widget, name, *Widget); }
  ZELVidCtlPushButton* Button(const char* name) {
    return ChildAs<ZELVidCtlPushButton>(*Widget, name);
  }
  ZELVidGPSquare* Square(const char* name) { return ChildAs<ZELVidGPSquare>(*Widget, name); }
  ZELVidCtlPushButton* Thumbnail() { return Button("ThumbnailSnapshot"); }

  // Made with the fixture, before SetUp creates anything, and destroyed after TearDown has
  // released everything, so its leak check covers the whole test.
  ZELLiveObjectGuard Guard;
  ZELRecordingDialog* Dialog = nullptr;
  // Owned by the dialog, not by the fixture. A test that destroys the widget sets this to null,
  // and TearDown does not touch it.
  ZELCamAnimationThumbnailSnapshot* Widget = nullptr;
  ZELVidPointer* Pointer = nullptr;
};

// ---------------------------------------------------------------------------
// Construction

TEST_F(ThumbnailWidgetTest, ConstructionPlacesOnlyTheThumbnailAndTheLoadingSquare) {
  // The names are compared as a list, so the order of placement counts as well as the set of
  // names.
  EXPECT_EQ(Placed(), (Names{"ThumbnailSnapshot", "LoadingSquare"}));
  // The four numbers are the attachments to the left, right, top and bottom edges. All 1 stretches
  // the child over the widget; all 0 leaves it centred at its minimum size.
  EXPECT_EQ(AttachmentOf(*Widget, *Widget, "ThumbnailSnapshot"), (std::array<int, 4>{1, 1, 1, 1}));
  EXPECT_EQ(AttachmentOf(*Widget, *Widget, "LoadingSquare"), (std::array<int, 4>{0, 0, 0, 0}));

  // All twelve children exist, in creation order, with the widget as father.
  const Names created = {"ThumbnailSnapshot", "UpdateButton",   "DeleteButton",   "SelectedSquare",
                         "UnselectedSquare",  "LoadingSquare",  "AddViewSquare",  "SetViewSquare",
                         "SwapRightButton",   "SwapLeftButton", "AddRightButton", "AddLeftButton"};
  // This has to stop the test when it fails, because the loop below uses the child index in the
  // list of expected names.
  ASSERT_EQ(Widget->GetChildCount(), static_cast<int>(created.size()));
  for (int i = 0; i < Widget->GetChildCount(); ++i) {
    EXPECT_EQ(Widget->GetChild(i)->GetName().CastToCharPtr(), created[static_cast<std::size_t>(i)]);
    EXPECT_EQ(Widget->GetChild(i)->GetFather(), Widget);
  }

  // The grid itself: no spacing, at least 160 x 90, white at alpha 25.
  EXPECT_EQ(Widget->GetCellSpacing(), 0);
  // The expected rectangles of the layout test and the pointer spots rest on this size.
  EXPECT_EQ(Widget->GetRequestedMinimumDimension(), ZELMathPoint2Df(160, 90));
  EXPECT_EQ(Widget->GetColor(), ZELVidColor(255, 255, 255, 25, 1.0F, 0, 0));
  EXPECT_EQ(Widget->GetFather(), Dialog);
  EXPECT_STREQ(Widget->GetName().CastToCharPtr(), "Keyframe1");
}

// Checks the seven push buttons against one table. The thumbnail differs from the six action
// buttons in its size and in having a generated placeholder where they have an icon.
TEST_F(ThumbnailWidgetTest, PushButtonsCarryTheirSizesIconsAndTooltips) {
  struct Row {
    const char* Name;
    float Side[2];
    const char* Icon; // null: the placeholder image
    const char* ShortKey;
    const char* LongKey;
  };
  const Row rows[] = {
      {"ThumbnailSnapshot",
       {160, 90},
       nullptr,
       "Thumbnail.Main.Tooltip",
       "Thumbnail.Main.Tooltip.Long"},
      {"UpdateButton",
       {20, 20},
       "I_CamAnimationUpdate_20x20.png",
       "Thumbnail.Update.Tooltip",
       "Thumbnail.Update.Tooltip.Long"},
      {"DeleteButton",
       {20, 20},
       "ZELRbaDelete_20x20.png",
       "Thumbnail.Delete.Tooltip",
       "Thumbnail.Delete.Tooltip.Long"},
      {"SwapRightButton",
       {20, 20},
       "I_CamAnimationSwapRight_20x20.png",
       "Thumbnail.Swap.Right.Tooltip",
       "Thumbnail.Swap.Right.Tooltip.Long"},
      {"SwapLeftButton",
       {20, 20},
       "I_CamAnimationSwapLeft_20x20.png",
       "Thumbnail.Swap.Left.Tooltip",
       "Thumbnail.Swap.Left.Tooltip.Long"},
      {"AddRightButton",
       {20, 20},
       "I_CamAnimationAddRight_20x20.png",
       "Thumbnail.Add.Right.Tooltip",
       "Thumbnail.Add.Right.Tooltip.Long"},
      {"AddLeftButton",
       {20, 20},
       "I_CamAnimationAddLeft_20x20.png",
       "Thumbnail.Add.Left.Tooltip",
       "Thumbnail.Add.Left.Tooltip.Long"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ZELVidCtlPushButton* button = Button(row.Name);
    ASSERT_NE(button, nullptr);
    // Minimum and icon dimension are equal, so a button placed at its minimum size is exactly
    // covered by its picture.
    const ZELMathPoint2Df side(row.Side[0], row.Side[1]);
    EXPECT_EQ(button->GetMinimumDimension(), side);
    EXPECT_EQ(button->GetIconDimension(), side);
    EXPECT_EQ(button->GetBackgroundColor(), ZELVidColor(99, 99, 99, 0, 1.0F, 0, 0));
    EXPECT_EQ(button->GetTextAlignmentFirst(), 0U);
    EXPECT_EQ(button->GetTextAlignmentSecond(), 0U);
    EXPECT_EQ(button->GetLayoutWhenUnvisibleFlag(), 0);
    // The same picture for both states: the placeholder or the icon, loaded.
    ZELPixelImage* active = button->GetTextureImage(ZELVidState_Active);
    // Checked before the comparison of the two states, which would also hold if both had no image.
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(button->GetTextureImage(ZELVidState_Normal), active);
    if (row.Icon != nullptr) {
      EXPECT_STREQ(button->GetTextureName(ZELVidState_Active).CastToCharPtr(), row.Icon);
      EXPECT_STREQ(button->GetTextureName(ZELVidState_Normal).CastToCharPtr(), row.Icon);
      // The width is read from the loaded picture, so this shows that the icon was found and
      // decoded, while the names above show just what was asked for.
      EXPECT_EQ(active->GetWidth(), 20U);
    } else {
      EXPECT_EQ(active->GetWidth(), 160U);
      EXPECT_EQ(active->GetHeight(), 90U);
      EXPECT_EQ(active->GetFormat(), ZELPixelImage_RGBA32);
      // The widget let go of its own reference; the button holds one per state.
      EXPECT_EQ(active->GetRefCount(), 2U);
    }
    const ZELUnicodeString shortHelp = PlayerText(row.ShortKey);
    // The comparison below uses the same catalogue lookup as its expected value, so two empty
    // texts would match; this makes sure there is a text at all.
    EXPECT_FALSE(shortHelp.IsEmpty());
    EXPECT_EQ(button->GetTooltipShortHelp(), shortHelp);
    EXPECT_EQ(button->GetTooltipLongHelp(), PlayerText(row.LongKey));
  }
}

// The squares lie over the thumbnail: the loading square covers x 45 to 115 and y 10 to 80, and so
// the centre. With the pick flag at 0 the pointer passes through them, and clicks and hovers still
// reach the thumbnail below.
TEST_F(ThumbnailWidgetTest, SquaresCarryTheirTexturesAndLetThePointerThrough) {
  struct Row {
    const char* Name;
    float Side; // 0: no minimum dimension
    const char* Texture;
    int Animated;
    // Decides for the filter as well: with -1 neither alpha nor filter is checked, so a row must
    // give both or neither.
    int Alpha; // -1: not set
    int Filter;
  };
  const Row rows[] = {
      {"SelectedSquare", 0, "ZELRdgLiveSelectHighlight.png", 0, -1, -1},
      {"UnselectedSquare", 0, "ZELRdgLiveSelectLowlight.png", 0, -1, -1},
      {"LoadingSquare", 70, "I_RdgLiveWait.mng", 1, -1, -1},
      {"AddViewSquare", 80, "I_CameraCreate.png", 0, 64, 1},
      {"SetViewSquare", 80, "I_CameraUpdate.png", 0, 64, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ZELVidGPSquare* square = Square(row.Name);
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->GetPickFlag(), 0);
    EXPECT_STREQ(square->GetTextureName().CastToCharPtr(), row.Texture);
    EXPECT_TRUE(square->IsTextureLoaded());
    EXPECT_EQ(square->GetAnimationOnFlag(), row.Animated);
    if (row.Side > 0) {
      EXPECT_EQ(square->GetMinimumDimension(), ZELMathPoint2Df(row.Side, row.Side));
    }
    if (row.Alpha >= 0) {
      EXPECT_EQ(square->GetTextureAlpha(), row.Alpha);
      EXPECT_EQ(square->GetTextureFilter(), row.Filter);
    }
  }
  // The wait image really moves.
  EXPECT_GT(Square("LoadingSquare")->GetFrameCount(), 1U);
}

// Shows that the flags keep the whole byte and are not reduced to 0 or 1. The constructor gets
// value and 255 - value, for example 2 and 253, so swapping its two flag arguments would be
// noticed.
TEST(ThumbnailWidgetFlags, GettersReadBackWhatConstructionAndSettersStored) {
  ZELLiveObjectGuard guard;
  auto* dialog = new ZELRecordingDialog();
  for (const unsigned char value : std::array<unsigned char, 4>{0, 1, 2, 255}) {
    auto* widget = new ZELCamAnimationThumbnailSnapshot(dialog, ZELString("W"), value,
                                                        static_cast<unsigned char>(255 - value));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetAllowDelete(), value);
    EXPECT_EQ(widget->GetAllowUpdate(), 255 - value);
    // These four have no constructor argument and start at 0, as does the event type, which means
    // that no press has been sent yet.
    EXPECT_EQ(widget->GetSwapToRightAllowed(), 0);
    EXPECT_EQ(widget->GetSwapToLeftAllowed(), 0);
    EXPECT_EQ(widget->GetAddToRightAllowed(), 0);
    EXPECT_EQ(widget->GetAddToLeftAllowed(), 0);
    EXPECT_EQ(widget->GetEventType(), 0);
    widget->SetSwapToRightAllowed(value);
    widget->SetSwapToLeftAllowed(2);
    widget->SetAddToRightAllowed(value);
    widget->SetAddToLeftAllowed(7);
    // A value the constructor did not pass in any turn of the loop, so reading 3 back proves that
    // the setter stored it.
    widget->SetAllowDelete(3);
    widget->SetAllowUpdate(value);
    EXPECT_EQ(widget->GetSwapToRightAllowed(), value);
    EXPECT_EQ(widget->GetSwapToLeftAllowed(), 2);
    EXPECT_EQ(widget->GetAddToRightAllowed(), value);
    EXPECT_EQ(widget->GetAddToLeftAllowed(), 7);
    EXPECT_EQ(widget->GetAllowDelete(), 3);
    EXPECT_EQ(widget->GetAllowUpdate(), value);
    // The setters store only: nothing is placed until a refresh or a hover.
    EXPECT_EQ(PlacedNames(*widget), (Names{"ThumbnailSnapshot", "LoadingSquare"}));
    // Takes the widget out of the shared dialog before the next turn makes another one with the
    // same name.
    widget->Destroy();
  }
  dialog->Release();
}

// ---------------------------------------------------------------------------
// Action buttons

TEST_F(ThumbnailWidgetTest, RefreshPlacesEachAllowedButtonOnceAtItsEdge) {
  // The fixture constructs the widget with both flags at 1, so they must be cleared to see a
  // refresh that places nothing.
  Widget->SetAllowDelete(0);
  Widget->SetAllowUpdate(0);
  Widget->RefreshWidget();
  EXPECT_EQ(Placed(), (Names{"ThumbnailSnapshot", "LoadingSquare"}));

  AllowAll();
  Widget->RefreshWidget();
  // The second refresh finds the buttons already placed and must not place them again; a repeated
  // name would break the comparison below.
  Widget->RefreshWidget();
  // The order is that of placement, which differs from creation: the delete button is placed
  // before the update button although it is made after it.
  EXPECT_EQ(Placed(),
            (Names{"ThumbnailSnapshot", "LoadingSquare", "DeleteButton", "UpdateButton",
                   "SwapRightButton", "SwapLeftButton", "AddRightButton", "AddLeftButton"}));
  struct Row {
    const char* Name;
    std::array<int, 4> Attachment;
    // Given as x, y, width and height, and follows from the attachments. A child attached right
    // gets x = 160 - 20 = 140, one attached at the bottom y = 90 - 20 = 70. Without attachment it
    // is centred: x = (160 - 20) / 2 = 70 and y = (90 - 20) / 2 = 35. The loading square of 70
    // thus gets x = 45 and y = 10.
    ZELVidRectangle Rectangle; // in a 160 x 90 widget at the origin
  };
  const Row rows[] = {
      {"DeleteButton", {0, 1, 1, 0}, {140, 0, 20, 20}},
      {"UpdateButton", {0, 0, 0, 1}, {70, 70, 20, 20}},
      {"SwapRightButton", {0, 1, 0, 1}, {140, 70, 20, 20}},
      {"SwapLeftButton", {1, 0, 0, 1}, {0, 70, 20, 20}},
      {"AddRightButton", {0, 1, 0, 0}, {140, 35, 20, 20}},
      {"AddLeftButton", {1, 0, 0, 0}, {0, 35, 20, 20}},
      {"ThumbnailSnapshot", {1, 1, 1, 1}, {0, 0, 160, 90}},
      {"LoadingSquare", {0, 0, 0, 0}, {45, 10, 70, 70}},
  };
  // The rectangles exist once the widget is laid out, and the expected numbers hold for exactly
  // this position and size.
  Widget->Layout(0, 0, 160, 90);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(AttachmentOf(*Widget, *Widget, row.Name), row.Attachment);
    EXPECT_EQ(ChildAs<ZELVidWidget>(*Widget, row.Name)->GetRectangle(), row.Rectangle);
  }
}

// Refresh and pointer entry both bring the placed buttons in line with the flags, in both
// directions, and each of the two ways is tried with a button that was placed before.
TEST_F(ThumbnailWidgetTest, ClearedFlagTakesItsButtonOutAtRefreshAndAtHover) {
  AllowAll();
  Widget->RefreshWidget();
  Widget->SetAllowDelete(0);
  EXPECT_TRUE(Shows("DeleteButton")); // the setter alone changes nothing
  Widget->RefreshWidget();
  EXPECT_FALSE(Shows("DeleteButton"));
  EXPECT_TRUE(Shows("UpdateButton"));

  Widget->SetAllowDelete(1);
  Widget->RefreshWidget();
  // No refresh follows, so the pointer's entry alone has to take the button out.
  Widget->SetAddToLeftAllowed(0);
  MoveTo(Centre);
  EXPECT_FALSE(Shows("AddLeftButton"));
  EXPECT_TRUE(Shows("DeleteButton"));
}

// The flag is tested again when the press arrives, not just when the button is placed. The
// accepted delete press at the start leaves one record and code 3, so a dropped press shows as
// both staying unchanged.
TEST_F(ThumbnailWidgetTest, PressOnAButtonWhoseFlagWasClearedIsDropped) {
  AllowAll();
  Widget->RefreshWidget();
  ClickAt(DeleteSpot);
  ASSERT_EQ(Dialog->Received.size(), 1U);
  EXPECT_EQ(Widget->GetEventType(), 3);

  // Cleared while the pointer rests on the placed button: the press arrives
  // and is dropped.
  MoveTo(UpdateSpot);
  // Must come after the move: the entry would otherwise take the button out, and the click would
  // land on the thumbnail.
  Widget->SetAllowUpdate(0);
  ASSERT_TRUE(Shows("UpdateButton"));
  Pointer->Click();
  EXPECT_EQ(Dialog->Received.size(), 1U);
  EXPECT_EQ(Widget->GetEventType(), 3);

  // A press that reaches the widget however it comes is dropped as well.
  ZELVidCtlPushButton* update = Button("UpdateButton");
  // Sends the click directly, without pointer or placement, so the widget's own flag test is the
  // one thing that can stop it.
  update->SendNotification(Widget, update->GetClickNotification());
  EXPECT_EQ(Dialog->Received.size(), 1U);
  EXPECT_EQ(Widget->GetEventType(), 3);
}

// Each flag gates its own button: allowed alone, only that button is placed
// and only its press reaches the dialog.
TEST_F(ThumbnailWidgetTest, EachFlagGatesItsOwnButton) {
  using Setter = void (ZELCamAnimationThumbnailSnapshot::*)(unsigned char);
  const struct {
    const char* Name;
    Setter Allow;
    Spot Where;
    int Code;
  } rows[] = {
      {"DeleteButton", &ZELCamAnimationThumbnailSnapshot::SetAllowDelete, DeleteSpot, 3},
      {"UpdateButton", &ZELCamAnimationThumbnailSnapshot::SetAllowUpdate, UpdateSpot, 2},
      {"SwapRightButton", &ZELCamAnimationThumbnailSnapshot::SetSwapToRightAllowed, SwapRightSpot,
       4},
      {"SwapLeftButton", &ZELCamAnimationThumbnailSnapshot::SetSwapToLeftAllowed, SwapLeftSpot, 5},
      {"AddRightButton", &ZELCamAnimationThumbnailSnapshot::SetAddToRightAllowed, AddRightSpot, 7},
      {"AddLeftButton", &ZELCamAnimationThumbnailSnapshot::SetAddToLeftAllowed, AddLeftSpot, 8},
  };
  ZELCamAnimationThumbnailSnapshot* widget = Widget;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    // Sets the flag of the current row and clears the other five. The rows are told apart by
    // address, which works because both loops walk the same array by reference.
    for (const auto& other : rows) {
      (widget->*other.Allow)(&other == &row ? 1 : 0);
    }
    widget->RefreshWidget();
    // The refresh has also taken out the button of the row before, so exactly one action button is
    // left.
    EXPECT_EQ(Placed(), (Names{"ThumbnailSnapshot", "LoadingSquare", row.Name}));

    // Every button pressed while it is still placed: only the allowed one counts.
    AllowAll();
    // Places all six buttons. The flags are then narrowed to one without another refresh, so the
    // other five stay placed while no longer allowed.
    widget->RefreshWidget();
    for (const auto& other : rows) {
      (widget->*other.Allow)(&other == &row ? 1 : 0);
    }
    for (const auto& other : rows) {
      ZELVidCtlPushButton* button = Button(other.Name);
      button->SendNotification(widget, button->GetClickNotification());
    }
    // Six clicks were sent and five must have been dropped; a flag wired to the wrong button would
    // give another code here, or another count.
    ASSERT_EQ(Dialog->Received.size(), 1U);
    EXPECT_EQ(Dialog->Received[0].EventType, row.Code);
    Dialog->Received.clear();
    MoveTo(Outside);
  }
}

// ---------------------------------------------------------------------------
// Presses and notifications

TEST_F(ThumbnailWidgetTest, EachPressSendsItsNotificationWithItsCode) {
  // Follows each press from the pointer to the dialog. The dialog can tell presses apart in two
  // ways, by the notification object and by the event code, and both must agree for each of the
  // seven buttons.
  AllowAll();
  Widget->RefreshWidget();
  struct Row {
    const char* Name;
    Spot Where;
    ZELNotification* (ZELCamAnimationThumbnailSnapshot::*Getter)();
    int Code;
  };
  const Row rows[] = {
      {"ThumbnailSnapshot", Centre, &ZELCamAnimationThumbnailSnapshot::GetPushBActivateNotification,
       1},
      {"UpdateButton", UpdateSpot, &ZELCamAnimationThumbnailSnapshot::GetUpdateClickNotification,
       2},
      {"DeleteButton", DeleteSpot, &ZELCamAnimationThumbnailSnapshot::GetDeleteClickNotification,
       3},
      {"SwapRightButton", SwapRightSpot,
       &ZELCamAnimationThumbnailSnapshot::GetSwapRightClickNotification, 4},
      {"SwapLeftButton", SwapLeftSpot,
       &ZELCamAnimationThumbnailSnapshot::GetSwapLeftClickNotification, 5},
      {"AddRightButton", AddRightSpot,
       &ZELCamAnimationThumbnailSnapshot::GetAddRightClickNotification, 7},
      {"AddLeftButton", AddLeftSpot, &ZELCamAnimationThumbnailSnapshot::GetAddLeftClickNotification,
       8},
  };
  std::vector<ZELNotification*> seen;
  ZELCamAnimationThumbnailSnapshot* widget = Widget;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    ZELNotification* notification = (widget->*row.Getter)();
    ASSERT_NE(notification, nullptr);
    EXPECT_EQ((widget->*row.Getter)(), notification); // the same object every time
    // The widget creates no notification of its own for a press: it passes on the one of the
    // button, so the dialog can compare pointers with what the getter returns.
    EXPECT_EQ(notification, Button(row.Name)->GetClickNotification());
    // Compares with the notifications of the earlier rows, since the dialog could not tell two
    // buttons apart if they shared one.
    for (ZELNotification* other : seen) {
      EXPECT_NE(other, notification);
    }
    seen.push_back(notification);

    // Cleared for each row, so the count of 1 below refers to this press alone.
    Dialog->Received.clear();
    ClickAt(row.Where);
    ASSERT_EQ(Dialog->Received.size(), 1U);
    EXPECT_EQ(Dialog->Received[0].Sender, Widget);
    EXPECT_EQ(Dialog->Received[0].Notification, notification);
    EXPECT_EQ(Dialog->Received[0].EventType, row.Code); // stored before the send
    // Read twice on purpose: asking for the event type must not reset it.
    EXPECT_EQ(Widget->GetEventType(), row.Code);
    EXPECT_EQ(Widget->GetEventType(), row.Code);
  }
}

// A thumbnail press sends the same notification whether the widget waits or not; the code alone
// tells them apart, 6 while waiting and 1 otherwise. The mode has no influence on it.
TEST_F(ThumbnailWidgetTest, ThumbnailPressWhileWaitingGivesSix) {
  const struct {
    unsigned char Waiting;
    int Mode;
    int Code;
  } rows[] = {{1, 0, 6}, {1, -1, 6}, {1, 5, 6}, {0, 0, 1}, {0, -1, 1}};
  for (const auto& row : rows) {
    // The widget is kept from row to row, so the fourth row also shows that leaving the waiting
    // state brings code 1 back.
    Widget->SetWaitingForRefreshState(row.Waiting, row.Mode);
    Dialog->Received.clear();
    ClickAt(Centre);
    ASSERT_EQ(Dialog->Received.size(), 1U);
    EXPECT_EQ(Dialog->Received[0].Notification, Widget->GetPushBActivateNotification());
    EXPECT_EQ(Widget->GetEventType(), row.Code) << int(row.Waiting) << " " << row.Mode;
  }
}

// With nobody to notify, the press must not even store its code: the event type stays 0 after a
// click on the thumbnail and one on the delete button.
TEST(ThumbnailWidgetNoFather, PressesAreDroppedWithoutAFather) {
  ZELLiveObjectGuard guard;
  auto* widget = new ZELCamAnimationThumbnailSnapshot(nullptr, ZELString("Orphan"), 1, 1);
  ASSERT_NE(widget, nullptr);
  widget->RefreshWidget();
  {
    // Lives in its own block because it holds the widget and has to let go before the test
    // releases it.
    ZELVidPointer pointer(widget);
    pointer.MoveTo(80, 45);
    pointer.Click();
    pointer.MoveTo(150, 10);
    pointer.Click();
  }
  EXPECT_EQ(widget->GetEventType(), 0);
  // No dialog owns this widget, so the test gives it up itself.
  widget->Release();
}

TEST_F(ThumbnailWidgetTest, PressAfterTheFatherIsGoneKeepsTheEarlierCode) {
  AllowAll();
  Widget->RefreshWidget();
  ClickAt(SwapLeftSpot);
  EXPECT_EQ(Widget->GetEventType(), 5);
  // The dialog lets the widget go; the pointer still holds it.
  Widget->Destroy();
  // A destroyed widget has lost its father. It can still be reached through the pointer that holds
  // it, and this missing father is why the presses below are dropped.
  EXPECT_EQ(Widget->GetFather(), nullptr);
  ClickAt(DeleteSpot);
  ClickAt(Centre);
  // Still the code of the swap-left press: a dropped press leaves the stored code alone.
  EXPECT_EQ(Widget->GetEventType(), 5);
  EXPECT_EQ(Dialog->Received.size(), 1U);
  Widget = nullptr;
}

// The handler destroys the widget while the widget is still busy sending the press that called it.
// Code that runs after the send in the widget must therefore not rely on its father or its
// children.
TEST_F(ThumbnailWidgetTest, DialogDestroysTheWidgetFromItsDeleteHandler) {
  AllowAll();
  Widget->RefreshWidget();
  Dialog->OnPress = [](ZELCamAnimationThumbnailSnapshot* widget, ZELNotification* notification) {
    if (notification == widget->GetDeleteClickNotification()) {
      widget->Destroy();
    }
  };
  ClickAt(DeleteSpot);
  ASSERT_EQ(Dialog->Received.size(), 1U);
  EXPECT_EQ(Dialog->Received[0].EventType, 3);
  // The dialog has let go of the widget already, so the clicks that follow have no way to reach
  // it.
  EXPECT_EQ(Dialog->GetChildCount(), 0);
  Widget = nullptr;
  // The pointer goes on without the widget's buttons.
  MoveTo(Centre);
  Pointer->Click();
  EXPECT_EQ(Dialog->Received.size(), 1U);
}

TEST_F(ThumbnailWidgetTest, DestructionWithdrawsAllTwentyOneSubscriptions) {
  // Taken with the fixture's widget alive, so the differences below belong to the second widget
  // alone.
  const std::size_t before = ZELEventSubscriber::GetProcessSubscriptionCount();
  auto* second = new ZELCamAnimationThumbnailSnapshot(Dialog, ZELString("Second"), 1, 1);
  ASSERT_NE(second, nullptr);
  // Seven push buttons with three notifications each, click, mouse entry and mouse leave: 7 * 3 =
  // 21. Another button or another notification changes this number.
  EXPECT_EQ(second->GetSubscriptionCount(), 21U);
  EXPECT_EQ(ZELEventSubscriber::GetProcessSubscriptionCount(), before + 21);
  // Compared after the destruction with a strict less-than: the count must drop below this value
  // minus 12, so by at least 13, the widget and its twelve children.
  const std::int64_t liveWithSecond = ZELBaseUnknown::GetLiveObjectCount();
  second->Destroy();
  EXPECT_EQ(ZELEventSubscriber::GetProcessSubscriptionCount(), before);
  // The widget and its twelve children, with what they held, are gone.
  EXPECT_LT(ZELBaseUnknown::GetLiveObjectCount(), liveWithSecond - 12);
}

// ---------------------------------------------------------------------------
// Selection and hover

TEST_F(ThumbnailWidgetTest, SelectionFrameFollowsSelectedAndTheWaitingState) {
  // Exactly 1 means selected; 2 counts as unselected, like 0. While waiting, a selected widget
  // shows the other square as its frame.
  const struct {
    unsigned char Waiting;
    unsigned char Selected;
    const char* Frame; // null: none
  } rows[] = {
      {0, 1, "SelectedSquare"},   {0, 0, nullptr}, {0, 2, nullptr},
      {1, 1, "UnselectedSquare"}, {1, 0, nullptr},
  };
  for (const auto& row : rows) {
    // The waiting state has to be set first, because SetSelected picks the frame from the state it
    // finds.
    Widget->SetWaitingForRefreshState(row.Waiting, 0);
    Widget->SetSelected(row.Selected, 1);
    SCOPED_TRACE(testing::Message() << int(row.Waiting) << "/" << int(row.Selected));
    EXPECT_EQ(Shows("SelectedSquare"),
              row.Frame != nullptr && std::string(row.Frame) == "SelectedSquare");
    EXPECT_EQ(Shows("UnselectedSquare"),
              row.Frame != nullptr && std::string(row.Frame) == "UnselectedSquare");
    if (row.Frame != nullptr) {
      EXPECT_EQ(AttachmentOf(*Widget, *Widget, row.Frame), (std::array<int, 4>{1, 1, 1, 1}));
    }
  }
  // Entering the waiting state does not decide the frame again.
  Widget->SetWaitingForRefreshState(0, 0);
  Widget->SetSelected(1, 1);
  Widget->SetWaitingForRefreshState(1, 0);
  // The frame chosen earlier stays until SetSelected is called again, so a change of state alone
  // leaves the normal frame in place.
  EXPECT_TRUE(Shows("SelectedSquare"));
}

// The hover shows the selection frame on a widget that is not selected, and the leave must bring
// back the real selection: no frame the first time, the frame the second time.
TEST_F(ThumbnailWidgetTest, HoverShowsTheFrameAndTheAllowedButtonsThenRestores) {
  Widget->SetSwapToLeftAllowed(1);
  MoveTo(Centre);
  EXPECT_TRUE(Shows("SelectedSquare"));
  // Nobody refreshed the widget: the pointer's entry placed the buttons whose flags are set, two
  // from the constructor and one from the setter above.
  EXPECT_TRUE(Shows("DeleteButton"));
  EXPECT_TRUE(Shows("UpdateButton"));
  EXPECT_TRUE(Shows("SwapLeftButton"));
  EXPECT_FALSE(Shows("SwapRightButton"));
  MoveTo(Outside);
  EXPECT_FALSE(Shows("SelectedSquare"));
  EXPECT_TRUE(Shows("DeleteButton")); // the buttons stay where the hover put them

  Widget->SetSelected(1, 1);
  MoveTo(Centre);
  EXPECT_TRUE(Shows("SelectedSquare"));
  MoveTo(Outside);
  EXPECT_TRUE(Shows("SelectedSquare"));
}

// Separates what is shown from what is remembered. SetSelected changes the frame at once in either
// case, and its second argument decides whether the leave brings back the new selection or the one
// from before the hover.
TEST_F(ThumbnailWidgetTest, SelectionSetDuringTheHoverDecidesWhatComesBack) {
  const struct {
    unsigned char PreHover;
    unsigned char During;
    // The second argument of SetSelected. In the row 1, 0, 0 the frame vanishes during the hover
    // and returns at the leave, as the remembered selection is still 1.
    unsigned char Persist;
    bool FrameDuring;
    bool FrameAfter;
  } rows[] = {
      {0, 1, 1, true, true},   // persisted: kept after the pointer leaves
      {1, 0, 0, false, true},  // shown only: the pre-hover selection comes back
      {1, 0, 1, false, false}, // persisted unselection
      {0, 1, 0, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << int(row.PreHover) << int(row.During) << int(row.Persist));
    // Set and persisted while the pointer is outside, so every row starts from its own selection
    // whatever the row before left.
    Widget->SetSelected(row.PreHover, 1);
    MoveTo(Centre);
    Widget->SetSelected(row.During, row.Persist);
    EXPECT_EQ(Shows("SelectedSquare"), row.FrameDuring);
    MoveTo(Outside);
    EXPECT_EQ(Shows("SelectedSquare"), row.FrameAfter);
  }
}

// The pointer moves from one push button straight onto another; the entry of
// the second can come before or after the leave of the first.
class NestedHoverTest : public ThumbnailWidgetTest,
                        public ::testing::WithParamInterface<ZELVidCrossingOrder> {};

// Moving between buttons gives several entries and leaves within one hover. With the entry first,
// two buttons are entered at once for a moment, and the selection remembered for later must not be
// replaced by the frame that the hover itself shows.
TEST_P(NestedHoverTest, SelectionComesBackOnceThePointerHasLeftEveryButton) {
  // Set before the first move, so that every crossing of the test comes in the order under test.
  Pointer->SetCrossingOrder(GetParam());
  AllowAll();
  Widget->RefreshWidget();
  for (const unsigned char preHover : std::array<unsigned char, 2>{0, 1}) {
    SCOPED_TRACE(int(preHover));
    Widget->SetSelected(preHover, 1);
    MoveTo(Centre);
    MoveTo(DeleteSpot);
    MoveTo(AddRightSpot);
    MoveTo(Centre);
    EXPECT_TRUE(Shows("SelectedSquare"));
    MoveTo(Outside);
    // The one move that leaves every button. With preHover 0 the frame must go, although it was
    // shown throughout the hover.
    EXPECT_EQ(Shows("SelectedSquare"), preHover == 1);
  }
}

TEST_P(NestedHoverTest, SelectionPersistedBetweenTwoEntriesIsTheOneThatComesBack) {
  Pointer->SetCrossingOrder(GetParam());
  AllowAll();
  Widget->RefreshWidget();
  for (const unsigned char persisted : std::array<unsigned char, 2>{1, 0}) {
    SCOPED_TRACE(int(persisted));
    // Starts from the opposite of the value persisted later, so the final check can tell which of
    // the two selections came back.
    Widget->SetSelected(persisted == 1 ? 0 : 1, 1);
    MoveTo(Centre);
    MoveTo(DeleteSpot); // both buttons entered at once in one of the orders
    // Changes the remembered selection in the middle of a hover. The later entry into the
    // thumbnail must not overwrite it, and the final leave must use it.
    Widget->SetSelected(persisted, 1);
    MoveTo(Centre);
    MoveTo(Outside);
    EXPECT_EQ(Shows("SelectedSquare"), persisted == 1);
  }
}

INSTANTIATE_TEST_SUITE_P(BothOrders, NestedHoverTest,
                         ::testing::Values(ZELVidCrossingOrder::EntryBeforeLeave,
                                           ZELVidCrossingOrder::LeaveBeforeEntry),
                         [](const ::testing::TestParamInfo<ZELVidCrossingOrder>& row) {
                           // Becomes part of the test's name, for which googletest accepts
                           // letters, digits and underscores.
                           return row.param == ZELVidCrossingOrder::EntryBeforeLeave
                                      ? std::string("EntryBeforeLeave")
                                      : std::string("LeaveBeforeEntry");
                         });

// ---------------------------------------------------------------------------
// Thumbnail, label, loading

TEST_F(ThumbnailWidgetTest, ThumbnailImageIsSharedAndEndsTheLoadingLook) {
  ZELPixelImage* placeholder = Thumbnail()->GetTextureImage(ZELVidState_Normal);
  // A null image changes nothing: the placeholder stays and the widget goes on looking as if it
  // were loading.
  Widget->SetThumbnailImage(nullptr);
  EXPECT_EQ(Thumbnail()->GetTextureImage(ZELVidState_Normal), placeholder);
  EXPECT_TRUE(Shows("LoadingSquare"));

  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(160, 90, ZELPixelImage_RGBA32));
  ASSERT_TRUE(image);
  Widget->SetThumbnailImage(image.Get());
  EXPECT_EQ(Thumbnail()->GetTextureImage(ZELVidState_Normal), image.Get());
  EXPECT_EQ(Thumbnail()->GetTextureImage(ZELVidState_Active), image.Get());
  EXPECT_EQ(image->GetRefCount(), 3U); // ours and the button's, one per state
  EXPECT_FALSE(Shows("LoadingSquare"));

  // While waiting every image is refused, the loading square included.
  Widget->SetWaitingForRefreshState(1, 0);
  // Read after entering the waiting state, since that replaces the image by a new placeholder; the
  // refused image is then compared with this one.
  ZELPixelImage* waitingPicture = Thumbnail()->GetTextureImage(ZELVidState_Normal);
  // Places the loading square again, so that its presence below proves that the refused image did
  // not take it out.
  Widget->SetLoadingState(1);
  Widget->SetThumbnailImage(image.Get());
  EXPECT_EQ(Thumbnail()->GetTextureImage(ZELVidState_Normal), waitingPicture);
  EXPECT_TRUE(Shows("LoadingSquare"));
}

// Starts with the square placed. 0 takes it out, 2 is ignored and leaves it out, 1 given twice
// places it once, and 255 is ignored and leaves it in.
TEST_F(ThumbnailWidgetTest, LoadingStateAcceptsOnlyZeroAndOne) {
  Widget->SetLoadingState(0);
  EXPECT_FALSE(Shows("LoadingSquare"));
  Widget->SetLoadingState(2);
  EXPECT_FALSE(Shows("LoadingSquare"));
  Widget->SetLoadingState(1);
  Widget->SetLoadingState(1);
  EXPECT_EQ(Placed(), (Names{"ThumbnailSnapshot", "LoadingSquare"}));
  Widget->SetLoadingState(255);
  EXPECT_TRUE(Shows("LoadingSquare"));
}

TEST_F(ThumbnailWidgetTest, FrameNumberLabelHasItsAlignmentFontAndColour) {
  // The waiting title brings its own alignment and font, so this makes sure that SetNumberFrame
  // sets these itself and does not just find them right.
  Widget->SetWaitingForRefreshState(1, 0);
  // Zero, a negative number and the largest 32-bit int must appear as plain decimal text, without
  // a special case for any of them.
  for (const int frame : {48, 0, -7, 2147483647}) {
    Widget->SetNumberFrame(frame);
    EXPECT_EQ(Thumbnail()->GetLabel(), ZELUnicodeString(std::to_string(frame).c_str()));
    EXPECT_EQ(Thumbnail()->GetTextAlignmentFirst(), 1U);
    EXPECT_EQ(Thumbnail()->GetTextAlignmentSecond(), 2U);
    EXPECT_EQ(Thumbnail()->GetTextFont(), 1);
    EXPECT_EQ(Thumbnail()->GetTextColor(ZELVidState_Normal),
              ZELVidColor(0, 0, 255, 255, 1.0F, 0, 0));
  }
}

// ---------------------------------------------------------------------------
// Waiting for refresh

namespace {

// What the widget shows in one waiting state.
struct Look {
  // The two squares exclude each other: both are false in the normal state and exactly one is true
  // while waiting.
  bool AddView;
  bool SetView;
  const char* Title; // Editor key; null: empty label
  const char* Tooltip;
};

struct WaitingRow {
  const char* Name;
  // Calls made before the one under test, as pairs of waiting value and mode, to bring the widget
  // into its starting state; empty means the normal state.
  std::vector<std::pair<unsigned char, int>> Before;
  unsigned char Waiting;
  int Mode;
  Look After;
  bool PlaceholderShown; // the thumbnail was replaced by this call
};

} // namespace

TEST_F(ThumbnailWidgetTest, WaitingStateTransitions) {
  const Look normal{false, false, nullptr, "Thumbnail.Main.Tooltip"};
  const Look addView{true, false, "Thumbnail.WaitingRefresh.Title", "Thumbnail.AddView.Tooltip"};
  const Look setView{false, true, "Thumbnail.WaitingRefreshTranslate.Title",
                     "Thumbnail.SetView.Tooltip"};
  // A waiting value of 1 enters the state, and any other leaves it. Mode -1 picks set-view, and
  // the other modes tried pick add-view. A new placeholder appears when the widget was not waiting
  // before the call, even if the call leaves it in the normal state.
  const WaitingRow rows[] = {
      {"normal to add-view", {}, 1, 0, addView, true},
      {"normal to add-view, any mode", {}, 1, 42, addView, true},
      {"normal to set-view", {}, 1, -1, setView, true},
      {"add-view to set-view", {{1, 0}}, 1, -1, setView, false},
      {"set-view to add-view takes the set-view square out", {{1, -1}}, 1, 0, addView, false},
      {"waiting to normal", {{1, -1}}, 0, 3, normal, false},
      {"normal to normal", {}, 0, 0, normal, true},
      {"any other value leaves too", {{1, 0}}, 2, 0, normal, false},
  };
  for (const WaitingRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // Counts for one row: the row's widget must be destroyed without a trace while the dialog of
    // the fixture lives on.
    ZELLiveObjectGuard guard;
    auto* widget = new ZELCamAnimationThumbnailSnapshot(Dialog, ZELString("W"), 1, 1);
    ASSERT_NE(widget, nullptr);
    auto image =
        ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(160, 90, ZELPixelImage_RGBA32));
    // The order matters: setting an image takes the loading square out, so the loading state is
    // set again after it. The widget then shows an image, a number and the square, and each change
    // made by the transition can be seen.
    widget->SetThumbnailImage(image.Get());
    widget->SetNumberFrame(12);
    widget->SetLoadingState(1);
    for (const auto& [waiting, mode] : row.Before) {
      widget->SetWaitingForRefreshState(waiting, mode);
    }
    ZELPixelImage* before = ChildAs<ZELVidCtlPushButton>(*widget, "ThumbnailSnapshot")
                                ->GetTextureImage(ZELVidState_Normal);
    // Still true for rows without earlier calls. In the others the first waiting call has taken
    // the square out with its placeholder, so they expect it to stay out.
    const bool loadingBefore = IsPlaced(*widget, "LoadingSquare", *widget);

    widget->SetWaitingForRefreshState(row.Waiting, row.Mode);

    auto* thumbnail = ChildAs<ZELVidCtlPushButton>(*widget, "ThumbnailSnapshot");
    EXPECT_EQ(IsPlaced(*widget, "AddViewSquare", *widget), row.After.AddView);
    EXPECT_EQ(IsPlaced(*widget, "SetViewSquare", *widget), row.After.SetView);
    EXPECT_EQ(thumbnail->GetLabel(),
              row.After.Title != nullptr ? EditorText(row.After.Title) : ZELUnicodeString());
    EXPECT_EQ(thumbnail->GetTooltipShortHelp(), PlayerText(row.After.Tooltip));
    EXPECT_EQ(thumbnail->GetTooltipLongHelp(),
              PlayerText((std::string(row.After.Tooltip) + ".Long").c_str()));
    ZELPixelImage* after = thumbnail->GetTextureImage(ZELVidState_Normal);
    // Comparing addresses is enough: where a new placeholder is expected, the old picture is the
    // image this test still holds, so its address cannot have been used again.
    EXPECT_EQ(after != before, row.PlaceholderShown);
    EXPECT_EQ(thumbnail->GetTextureImage(ZELVidState_Active), after);
    EXPECT_EQ(IsPlaced(*widget, "LoadingSquare", *widget),
              row.PlaceholderShown ? false : loadingBefore);
    // The waiting title is aligned 1, 1 in font 0; leaving the waiting
    // state keeps the number's alignment 1, 2 and font 1. Both are blue.
    const bool titled = row.After.Title != nullptr || !row.Before.empty();
    EXPECT_EQ(thumbnail->GetTextAlignmentFirst(), 1U);
    // Leaving the waiting state empties the label but does not touch its alignment and font. After
    // 1, 0 and then 2, 0 the title's 1, 1 and font 0 remain; in the row from normal to normal the
    // values of SetNumberFrame are still there.
    EXPECT_EQ(thumbnail->GetTextAlignmentSecond(), titled ? 1U : 2U);
    EXPECT_EQ(thumbnail->GetTextFont(), titled ? 0 : 1);
    EXPECT_EQ(thumbnail->GetTextColor(ZELVidState_Normal), ZELVidColor(0, 0, 255, 255, 1.0F, 0, 0));
    widget->Destroy();
    image.Reset();
  }
}

TEST_F(ThumbnailWidgetTest, WaitingLooksNeverPlaceBothSquares) {
  // Covers the change in both directions, a repeat of each mode, and a last change from -1 to 7,
  // another value for add-view.
  const int modes[] = {0, -1, 0, 0, -1, -1, 7};
  for (const int mode : modes) {
    Widget->SetWaitingForRefreshState(1, mode);
    // Comparing two bools for inequality demands exactly one of the squares, so showing neither
    // fails as well.
    EXPECT_NE(Shows("AddViewSquare"), Shows("SetViewSquare")) << mode;
  }
}

// ---------------------------------------------------------------------------
// Allocation failure

namespace {

// The notifications that the widget's push buttons have: the subscriptions
// a widget that made them holds.
std::size_t PushButtonNotifications(ZELCamAnimationThumbnailSnapshot& widget) {
  // A complete widget gives 7 * 3 = 21. A button or notification that could not be made is left
  // out, so the result is what the subscription count must be after a failed allocation.
  std::size_t count = 0;
  for (const char* name : {"ThumbnailSnapshot", "UpdateButton", "DeleteButton", "SwapRightButton",
                           "SwapLeftButton", "AddRightButton", "AddLeftButton"}) {
    if (auto* button = ChildAs<ZELVidCtlPushButton>(widget, name)) {
      for (ZELNotification* notification :
           {button->GetClickNotification(), button->GetMouseEntryNotification(),
            button->GetMouseLeaveNotification()}) {
        count += notification != nullptr ? 1U : 0U;
      }
    }
  }
  return count;
}

// Every part of a widget used once: its states, its label, two presses.
void UseEveryPart(ZELCamAnimationThumbnailSnapshot& widget) {
  // Run on widgets with a missing part, so its purpose is to survive every call; it checks no
  // result. It covers a refresh, waiting, selection, the label, a thumbnail press, a delete press
  // and the leave.
  widget.SetAllowDelete(1);
  widget.RefreshWidget();
  widget.SetWaitingForRefreshState(1, -1);
  widget.SetSelected(1, 1);
  widget.SetNumberFrame(3);
  // A local object that lets go of the widget on return, before the caller destroys it.
  ZELVidPointer pointer(&widget);
  pointer.MoveTo(80, 45);
  pointer.Click();
  pointer.MoveTo(150, 10);
  pointer.Click();
  pointer.MoveTo(400, 400);
}

} // namespace

// Fails the constructor's allocations one after the other. A step ends in one of three ways: no
// widget, a widget with one child missing, or one with its twelve children that lacks something
// smaller, such as the placeholder image.
TEST(ThumbnailWidgetAllocation, EveryFailedAllocationOfTheConstructorIsSurvived) {
  ZELLiveObjectGuard guard;
  auto dialog = ZELRefPtr<ZELRecordingDialog>::Adopt(new ZELRecordingDialog());
  ASSERT_TRUE(dialog);
  const std::size_t subscriptionsBefore = ZELEventSubscriber::GetProcessSubscriptionCount();
  // Counts how often the placeholder case was met, so the test can prove at its end that the sweep
  // really reached it.
  int placeholderFailures = 0;
  ZELCamAnimationThumbnailSnapshot* widget = nullptr;
  const std::uint64_t points =
      ZELAllocationSweep("ZELCamAnimationThumbnailSnapshot constructor")
          .Run([&] {
            // Overwrites the pointer in every step, also with null, so the widget destroyed by the
            // cleanup of the step before is not used again.
            widget = new ZELCamAnimationThumbnailSnapshot(dialog.Get(), ZELString("W"), 1, 1);
          })
          .Check([&](const ZELAllocationStep& step) {
            if (!step.Failed) {
              ASSERT_NE(widget, nullptr);
              EXPECT_EQ(widget->GetChildCount(), 12);
              return;
            }
            if (widget == nullptr) {
              return; // the widget itself could not be made
            }
            // One member is missing at most: a child that could not be made
            // has no subscription, and the widget still works with the rest.
            const int children = widget->GetChildCount();
            // One allocation fails per step, so at most one of the twelve children can be missing.
            EXPECT_GE(children, 11);
            // Every notification that the push buttons have is subscribed to, once.
            EXPECT_EQ(widget->GetSubscriptionCount(), PushButtonNotifications(*widget));
            if (auto* thumbnail = ChildAs<ZELVidCtlPushButton>(*widget, "ThumbnailSnapshot");
                thumbnail != nullptr && children == 12 &&
                thumbnail->GetTextureImage(ZELVidState_Normal) == nullptr) {
              ++placeholderFailures; // the placeholder image could not be made
            }
            UseEveryPart(*widget);
          })
          .Cleanup([&] {
            if (widget != nullptr) {
              widget->Destroy();
            }
            // Checked after the widget is gone, and also when none was made: a half-built widget
            // must withdraw its subscriptions too.
            EXPECT_EQ(ZELEventSubscriber::GetProcessSubscriptionCount(), subscriptionsBefore);
          })
          .Sweep();
  // The widget and its twelve children alone make 13 allocations, so fewer would mean that the
  // sweep ended too early.
  EXPECT_GT(points, 12U); // the widget, twelve children and more
  EXPECT_GE(placeholderFailures, 1);
}

// Every widget operation under the sweep: each allocation it makes fails in
// turn; the widget survives with its twelve children, leaks nothing, and
// keeps what the operation's failure handling promises: either the operation
// done again leaves the widget looking as one on which it never failed (done
// twice there too), or, when entering the waiting state cannot make its
// placeholder, that step alone is skipped: the thumbnail and the loading
// square stay, and the rest is done.
struct WidgetOnDialog {
  WidgetOnDialog()
      : Dialog(ZELRefPtr<ZELRecordingDialog>::Adopt(new ZELRecordingDialog())),
        Widget(new ZELCamAnimationThumbnailSnapshot(Dialog.Get(), ZELString("Keyframe1"), 1, 1)),
        Pointer(ZELRefPtr<ZELVidPointer>::Adopt(new ZELVidPointer(Widget))),
        Image(
            ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(160, 90, ZELPixelImage_RGBA32))) {
    Dialog->Listen(Widget);
  }
  WidgetOnDialog(const WidgetOnDialog&) = delete;
  WidgetOnDialog& operator=(const WidgetOnDialog&) = delete;
  // Same order as in the fixture's teardown: the pointer holds the widget and must let go before
  // the dialog takes it down.
  ~WidgetOnDialog() {
    Pointer.Reset();
    Dialog.Reset(); // takes the widget and its children with it
  }

  void ClickAt(Spot spot) const {
    Pointer->MoveTo(spot.X, spot.Y);
    Pointer->Click();
  }

  // The order of these members is needed: they are initialised in the order of declaration, and
  // the widget needs the dialog, as the pointer needs the widget.
  ZELRefPtr<ZELRecordingDialog> Dialog;
  // A plain pointer, as the dialog owns the widget. This is also why the struct must not be
  // copied.
  ZELCamAnimationThumbnailSnapshot* Widget;
  ZELRefPtr<ZELVidPointer> Pointer;
  ZELRefPtr<ZELPixelImage> Image;
};

// What the user and the dialog see of a widget.
struct Looks {
  Names Placed;
  std::string Label;
  std::string ShortHelp;
  std::string LongHelp;
  unsigned int ThumbnailWidth = 0; // 0: no thumbnail image
  int EventType = 0;
  std::size_t Presses = 0;

  // Compares every member, so one added later takes part by itself, but it must also be added to
  // PrintTo to appear in failure messages.
  bool operator==(const Looks&) const = default;
};

// Found by googletest through the namespace of Looks, and makes a failed comparison readable
// instead of a dump of bytes.
void PrintTo(const Looks& looks, std::ostream* out) {
  *out << "placed {";
  for (const std::string& name : looks.Placed) {
    *out << ' ' << name;
  }
  *out << " }, label \"" << looks.Label << "\", tooltips \"" << looks.ShortHelp << "\" / \""
       << looks.LongHelp << "\", thumbnail width " << looks.ThumbnailWidth << ", event type "
       << looks.EventType << ", " << looks.Presses << " presses";
}

// Needs a widget whose thumbnail button exists, which holds here because the sweep starts after
// construction. Texts are copied into strings, so the result can outlive the widget it describes.
Looks LooksOf(const WidgetOnDialog& made) {
  auto* thumbnail = ChildAs<ZELVidCtlPushButton>(*made.Widget, "ThumbnailSnapshot");
  const ZELPixelImage* image = thumbnail->GetTextureImage(ZELVidState_Normal);
  return {PlacedNames(*made.Widget),
          thumbnail->GetLabel().CastToCharPtr(),
          thumbnail->GetTooltipShortHelp().CastToCharPtr(),
          thumbnail->GetTooltipLongHelp().CastToCharPtr(),
          image != nullptr ? image->GetWidth() : 0U,
          made.Widget->GetEventType(),
          made.Dialog->Received.size()};
}

// WorksAgain means that repeating the operation repairs what the failure left undone. That cannot
// work for entering the waiting state: the widget is waiting afterwards, and the placeholder is
// made on the way in from the normal state, so that step stays skipped.
enum class Promise { WorksAgain, PlaceholderStepSkipped };

struct WidgetOperation {
  const char* Name;
  // A plain function pointer, so the lambdas in the table cannot capture anything and reach the
  // widget, pointer and image through made.
  void (*Do)(const WidgetOnDialog& made);
  Promise Kept = Promise::WorksAgain;
};

const WidgetOperation WidgetOperations[] = {
    {"RefreshWidget",
     [](const WidgetOnDialog& made) {
       AllowEveryAction(*made.Widget);
       made.Widget->RefreshWidget();
     }},
    {"SetLoadingState", [](const WidgetOnDialog& made) { made.Widget->SetLoadingState(1); }},
    {"SetNumberFrame", [](const WidgetOnDialog& made) { made.Widget->SetNumberFrame(24); }},
    {"SetSelected", [](const WidgetOnDialog& made) { made.Widget->SetSelected(1, 1); }},
    {"SetThumbnailImage",
     [](const WidgetOnDialog& made) { made.Widget->SetThumbnailImage(made.Image.Get()); }},
    {"SetWaitingForRefreshStateAddView",
     [](const WidgetOnDialog& made) { made.Widget->SetWaitingForRefreshState(1, 0); },
     Promise::PlaceholderStepSkipped},
    {"SetWaitingForRefreshStateSetView",
     [](const WidgetOnDialog& made) { made.Widget->SetWaitingForRefreshState(1, -1); },
     Promise::PlaceholderStepSkipped},
    {"SetWaitingForRefreshStateOnThenOff",
     [](const WidgetOnDialog& made) {
       // Though it enters the waiting state, this operation can be repaired by repetition: it ends
       // in the normal state, so the second run enters anew and makes the placeholder then.
       made.Widget->SetWaitingForRefreshState(1, 0);
       made.Widget->SetWaitingForRefreshState(0, 0);
     }},
    {"HoverInAndOut",
     [](const WidgetOnDialog& made) {
       AllowEveryAction(*made.Widget);
       // No refresh before it: the entry has to place the frame and the allowed buttons, which is
       // where the allocations under test are made.
       made.Pointer->MoveTo(Centre.X, Centre.Y);
       made.Pointer->MoveTo(Outside.X, Outside.Y);
     }},
    {"ClickThumbnail", [](const WidgetOnDialog& made) { made.ClickAt(Centre); }},
    {"ClickDeleteAfterHover",
     [](const WidgetOnDialog& made) {
       AllowEveryAction(*made.Widget);
       made.Pointer->MoveTo(Centre.X, Centre.Y);
       made.ClickAt(DeleteSpot);
     }},
};

class ThumbnailWidgetOperationAllocation : public testing::TestWithParam<WidgetOperation> {};

TEST_P(ThumbnailWidgetOperationAllocation,
       EveryFailedAllocationKeepsWhatItsFailureHandlingPromises) {
  const WidgetOperation& operation = GetParam();
  // Uses a fresh widget for each measurement and lets no allocation fail, so the expected looks
  // come from the widget's own undisturbed behaviour instead of a second table.
  const auto looksAfter = [&](int times) {
    const WidgetOnDialog made;
    for (int i = 0; i < times; ++i) {
      operation.Do(made);
    }
    return LooksOf(made);
  };
  const Looks once = looksAfter(1);
  // Needed because the check runs the operation a second time. A click, for example, has then been
  // recorded twice, so the looks after one run would not match.
  const Looks twice = looksAfter(2);
  // The construction's placeholder and loading square left as they were.
  Looks skipped = once;
  // The square goes second, right after the thumbnail, where construction placed it: thumbnail and
  // add-view square become thumbnail, loading square and add-view square. The image width needs no
  // change, as the placeholder from construction is as wide as the new one.
  skipped.Placed.insert(skipped.Placed.begin() + 1, "LoadingSquare");

  // Lets each step build its own widget in Prepare and destroy it in Cleanup, so that both happen
  // inside the sweep's leak check and outside the armed failure.
  std::optional<WidgetOnDialog> made;
  ZELAllocationSweep(std::string("ZELCamAnimationThumbnailSnapshot ") + operation.Name)
      .Prepare([&] { made.emplace(); })
      .Run([&] { operation.Do(*made); })
      .Check([&](const ZELAllocationStep& step) {
        EXPECT_EQ(made->Widget->GetChildCount(), 12);
        if (operation.Kept == Promise::PlaceholderStepSkipped) {
          // Every failing step must give the same looks, so the placeholder is the one part of the
          // operation that a failed allocation may cost.
          EXPECT_EQ(LooksOf(*made), step.Failed ? skipped : once);
        } else {
          // No failure is armed any more, so this run must succeed fully. It is also made in the
          // last step, where nothing failed.
          operation.Do(*made);
          // The number of presses is compared too. For a click it must be 2, so the press of the
          // run with the failed allocation has to have reached the dialog as well.
          EXPECT_EQ(LooksOf(*made), twice);
        }
      })
      .Cleanup([&] { made.reset(); })
      .Sweep();
}

INSTANTIATE_TEST_SUITE_P(Operations, ThumbnailWidgetOperationAllocation,
                         testing::ValuesIn(WidgetOperations),
                         [](const testing::TestParamInfo<WidgetOperation>& row) {
                           // The operation's name ends up in the test's name, so the names in the
                           // table must be unique and free of spaces and punctuation.
                           return std::string(row.param.Name);
                         });

} // namespace

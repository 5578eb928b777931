// The editor without a window: the pointer over the strip, drags over the
// view and the command keys, and the frame drawing again only what changed,
// exactly as a whole drawing would.

#include "ZELCamAnimationHostAnimationFile.h"
#include "ZELCamAnimationHostCameraPlacement.h"

#include "ZELHostTestEditor.h"
#include "ZELHostTestFolder.h"
#include "ZELHostTestInputs.h"

#include "Cam/ZELCamViewpointPlacement.h"
#include "Vis/ZEL3DViewpoint.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using Input = ZELCamAnimationHostInput;
using Command = ZELCamAnimationHostCommand;

using ZELHostTestInputs::At;
using ZELHostTestInputs::CentreOf;
using ZELHostTestInputs::CommandInput;
using ZELHostTestInputs::Point;
using ZELHostTestInputs::ResizeInput;

// Drives a whole editor with made-up input events and then reads back what they did to the frame,
// the view, the keyframes and the message. Each event goes to Handle together with a time in
// seconds, so that the tests set the clock instead of waiting. Handling and drawing are separate
// steps: widget rectangles are read after a Draw, and the frame's counts tell how much each Draw
// did. The helpers keep the order this needs, drawing before they read a position and moving the
// pointer before they press.
class ZELCamAnimationHostEditorTest : public testing::Test {
protected:
  // A failed ASSERT in SetUp makes GoogleTest skip the test's body, which uses the bench's
  // pointers without checking them.
  void SetUp() override { ASSERT_TRUE(Bench.Ready); }
  void Click(Point at) {
    // The motion comes first, so that the pointer already rests on the spot when the button goes
    // down.
    Bench.Editor->Handle(At(Input::Kind::Motion, at.X, at.Y), 0.0);
    Bench.Editor->Handle(At(Input::Kind::Press, at.X, at.Y), 0.0);
    Bench.Editor->Handle(At(Input::Kind::Release, at.X, at.Y), 0.0);
  }
  // The position holds for the layout at this moment. After a resize, a scroll or a change of
  // keyframes it must be asked for again.
  Point ThumbnailOf(int index) {
    (void)Bench.Editor->GetFrame().Draw(0.0); // laid out as shown
    return CentreOf(Bench.Dialog->GetWidget(index)->GetRectangle());
  }
  // The named child of the widget at `index` once the pointer rests on it.
  Point ButtonOf(int index, const char* name) {
    const Point thumbnail = ThumbnailOf(index);
    // The order matters: the pointer goes to the cell, a Draw lays out what the hover brought, and
    // then the button's rectangle is read.
    Bench.Editor->Handle(At(Input::Kind::Motion, thumbnail.X, thumbnail.Y), 0.0);
    (void)Bench.Editor->GetFrame().Draw(0.0);
    auto* button = Bench.Dialog->GetWidget(index)->FindChildWidget(ZELString(name));
    EXPECT_NE(button, nullptr);
    // A missing button is already recorded as a failure; falling back to the thumbnail avoids
    // using a null pointer.
    return button != nullptr ? CentreOf(button->GetRectangle()) : thumbnail;
  }
  // Shift is passed with all four events, as with a key held down during the whole drag.
  void Drag(Point from, Point to, bool shift) {
    Bench.Editor->Handle(At(Input::Kind::Motion, from.X, from.Y, shift), 0.0);
    Bench.Editor->Handle(At(Input::Kind::Press, from.X, from.Y, shift), 0.0);
    Bench.Editor->Handle(At(Input::Kind::Motion, to.X, to.Y, shift), 0.0);
    Bench.Editor->Handle(At(Input::Kind::Release, to.X, to.Y, shift), 0.0);
  }
  ZEL3DViewpoint& View() { return Bench.Application->GetViewer().GetMain3DViewpoint(); }

  // Folder must stay declared before Bench: members are built in this order and Bench takes its
  // file path from Folder. They are destroyed in reverse, so the folder outlives the editor.
  ZELHostTestFolder Folder;
  ZELHostTestEditor Bench{480, 160, Folder / "edited.keyframes"};
};

TEST_F(ZELCamAnimationHostEditorTest, HoverRedrawsTheCellsItTouchedAndMatchesAWholeDrawing) {
  ZELCamAnimationHostWindowFrame& frame = Bench.Editor->GetFrame();
  (void)frame.Draw(0.0);
  // This is a copy, so the draws below don't change it.
  const auto before = frame.GetCounts();
  const Point first = ThumbnailOf(1);
  Bench.Editor->Handle(At(Input::Kind::Motion, first.X, first.Y), 0.0);
  const auto changed = frame.Draw(0.0);
  EXPECT_EQ(frame.GetCounts().Cells - before.Cells, 1U);
  EXPECT_EQ(frame.GetCounts().Views, before.Views);
  EXPECT_EQ(frame.GetCounts().Strips, before.Strips);
  // The cell, and the status line whose keys follow the pointer into the strip.
  ASSERT_EQ(changed.size(), 2U);
  const ZELVidRectangle& cell = Bench.Dialog->GetWidget(1)->GetRectangle();
  EXPECT_EQ(changed[0].X, static_cast<int>(cell.X));
  EXPECT_EQ(changed[0].Width, static_cast<int>(cell.Width));
  EXPECT_EQ(changed[1].Y, static_cast<int>(frame.GetStatusRectangle().Y));
  // From one thumbnail to the next: both cells.
  const Point second = ThumbnailOf(2);
  Bench.Editor->Handle(At(Input::Kind::Motion, second.X, second.Y), 0.0);
  (void)frame.Draw(0.0);
  // One cell from the first hover plus two now, the one left and the one entered, make 3.
  EXPECT_EQ(frame.GetCounts().Cells - before.Cells, 3U);
  // What was drawn piece by piece is what a whole drawing gives.
  const ZELPixelImage& picture = frame.GetPicture();
  // The pixels must be copied, because picture refers to the frame's own image, which the next
  // Draw paints again.
  std::vector<std::uint8_t> kept(picture.GetPixels(), picture.GetPixels() + picture.GetByteSize());
  frame.InvalidateView();
  frame.InvalidateStrip();
  frame.InvalidateStatus();
  (void)frame.Draw(0.0);
  EXPECT_EQ(std::memcmp(kept.data(), picture.GetPixels(), kept.size()), 0);
}

TEST_F(ZELCamAnimationHostEditorTest, HoverShowsTheSelectionFrameAndTheAllowedButtons) {
  const Point thumbnail = ThumbnailOf(1);
  ZELCamAnimationThumbnailSnapshot& widget = *Bench.Dialog->GetWidget(1);
  const int placedBefore = widget.GetPlacedCount();
  Bench.Editor->Handle(At(Input::Kind::Motion, thumbnail.X, thumbnail.Y), 0.0);
  EXPECT_GT(widget.GetPlacedCount(), placedBefore);
  EXPECT_NE(widget.FindChildWidget(ZELString("SelectedSquare")), nullptr);
  // The hovered button is the thumbnail inside the cell, not the cell's widget as a whole.
  EXPECT_EQ(Bench.Editor->GetPointer().GetHoveredButton()->GetName(),
            ZELString("ThumbnailSnapshot"));
}

TEST_F(ZELCamAnimationHostEditorTest, ARestingPointerShowsTheShortHelpAfterHalfASecond) {
  const Point thumbnail = ThumbnailOf(1);
  Bench.Editor->Handle(At(Input::Kind::Motion, thumbnail.X, thumbnail.Y), 10.0);
  // The rest began at 10.0: 0.3 s is too short, while exactly 0.5 s below is enough.
  Bench.Editor->Tick(10.3);
  EXPECT_FALSE(Bench.Editor->GetFrame().IsTooltipShown());
  Bench.Editor->Tick(10.5);
  EXPECT_TRUE(Bench.Editor->GetFrame().IsTooltipShown());
  // Moving on takes it away.
  const Point other = ThumbnailOf(2);
  Bench.Editor->Handle(At(Input::Kind::Motion, other.X, other.Y), 10.6);
  EXPECT_FALSE(Bench.Editor->GetFrame().IsTooltipShown());
}

TEST_F(ZELCamAnimationHostEditorTest, DragOrbitsAboutTheCentreAndRedrawsOnlyTheView) {
  ZELCamAnimationHostWindowFrame& frame = Bench.Editor->GetFrame();
  (void)frame.Draw(0.0);
  const auto before = frame.GetCounts();
  const double distance = Bench.Editor->GetOrbit().GetDistance();
  const ZELMathPoint origin = View().GetOrigin();
  // The drag stays in the view, above the strip. A new origin at the same distance means that the
  // camera moved on a sphere about the centre.
  Drag({100, 50}, {160, 70}, false);
  (void)frame.Draw(0.0);
  EXPECT_NE(View().GetOrigin(), origin);
  EXPECT_NEAR(Bench.Editor->GetOrbit().GetDistance(), distance, 1e-9);
  // Four events went in, yet the view was drawn once: handling an event leaves the drawing to the
  // next Draw.
  EXPECT_EQ(frame.GetCounts().Views, before.Views + 1);
  EXPECT_EQ(frame.GetCounts().Strips, before.Strips);
}

TEST_F(ZELCamAnimationHostEditorTest, ShiftDragPansWithoutTurning) {
  const ZELMathDirection sight = View().GetSightDirection();
  const ZELMathPoint origin = View().GetOrigin();
  // With Shift the origin still moves but the sight direction stays, which tells a pan from an
  // orbit.
  Drag({100, 50}, {140, 50}, true);
  EXPECT_NE(View().GetOrigin(), origin);
  EXPECT_NEAR(View().GetSightDirection().GetX(), sight.GetX(), 1e-12);
  EXPECT_NEAR(View().GetSightDirection().GetZ(), sight.GetZ(), 1e-12);
}

TEST_F(ZELCamAnimationHostEditorTest, WheelOverTheViewZoomsTowardsTheCentre) {
  const double distance = Bench.Editor->GetOrbit().GetDistance();
  // The wheel event built below is given no position, so the editor has to know from this motion
  // that the pointer is over the view.
  Bench.Editor->Handle(At(Input::Kind::Motion, 100, 50), 0.0);
  Input wheel;
  wheel.Type = Input::Kind::Wheel;
  wheel.WheelSteps = 1.0;
  Bench.Editor->Handle(wheel, 0.0);
  EXPECT_LT(Bench.Editor->GetOrbit().GetDistance(), distance);
}

TEST_F(ZELCamAnimationHostEditorTest, ClickOnAThumbnailSelectsItAndMovesTheViewToIt) {
  Click(ThumbnailOf(2));
  EXPECT_EQ(Bench.Editor->GetSelectedFrame(), Bench.Dialog->GetFrame(2));
  ZELCamAnimationHostCameraPlacement::Matrix view{};
  // The probe captures the viewer's camera as a snapshot, so that view and keyframe can be
  // compared number by number as matrices.
  auto probe = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  (void)ZELCamViewpointPlacement::Capture(Bench.Application->GetViewer(), *probe);
  (void)probe->GetMatrix(view.data());
  ZELCamAnimationHostCameraPlacement::Matrix keyframe{};
  (void)Bench.Dialog->GetKeyframes()[2].Snapshot->GetMatrix(keyframe.data());
  for (std::size_t i = 0; i < view.size(); ++i) {
    EXPECT_NEAR(view[i], keyframe[i], 1e-4) << i;
  }
}

TEST_F(ZELCamAnimationHostEditorTest, KeysSelectNeighboursAndDeleteTheSelectedOne) {
  Click(ThumbnailOf(2));
  Bench.Editor->Handle(CommandInput(Command::SelectRight), 0.0);
  EXPECT_EQ(Bench.Editor->GetSelectedFrame(), Bench.Dialog->GetFrame(3));
  // From 2 the selection went right to 3; two steps left bring it to 1.
  Bench.Editor->Handle(CommandInput(Command::SelectLeft), 0.0);
  Bench.Editor->Handle(CommandInput(Command::SelectLeft), 0.0);
  const int frame = Bench.Dialog->GetFrame(1);
  EXPECT_EQ(Bench.Editor->GetSelectedFrame(), frame);
  const int count = Bench.Dialog->GetKeyframeCount();
  Bench.Editor->Handle(CommandInput(Command::DeleteSelected), 0.0);
  EXPECT_EQ(Bench.Dialog->GetKeyframeCount(), count - 1);
  // The list closes up after the delete, so index 1 now holds the keyframe that followed.
  EXPECT_NE(Bench.Dialog->GetFrame(1), frame);
  EXPECT_TRUE(Bench.Editor->HasUnsavedChanges());
}

TEST_F(ZELCamAnimationHostEditorTest, AddTakesTheCurrentViewAtAFreeFrameBetween) {
  // Turning the view first gives it a camera of its own, so that the comparison at the end can't
  // pass with a neighbour's camera.
  Drag({100, 50}, {180, 40}, false);
  const int left = Bench.Dialog->GetFrame(1);
  const int right = Bench.Dialog->GetFrame(2);
  Click(ButtonOf(1, "AddRightButton"));
  ASSERT_EQ(Bench.Dialog->GetKeyframeCount(), 9);
  // The new keyframe takes index 2, between the old 1 and 2. Both comparisons below are strict, so
  // it may share a frame with neither.
  const int added = Bench.Dialog->GetFrame(2);
  EXPECT_GT(added, left);
  EXPECT_LT(added, right);
  auto probe = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  (void)ZELCamViewpointPlacement::Capture(Bench.Application->GetViewer(), *probe);
  ZELCamAnimationHostCameraPlacement::Matrix view{};
  ZELCamAnimationHostCameraPlacement::Matrix keyframe{};
  (void)probe->GetMatrix(view.data());
  (void)Bench.Dialog->GetKeyframes()[2].Snapshot->GetMatrix(keyframe.data());
  for (std::size_t i = 0; i < view.size(); ++i) {
    EXPECT_NEAR(view[i], keyframe[i], 1e-9) << i;
  }
}

TEST_F(ZELCamAnimationHostEditorTest, QuitWithoutChangesQuitsAtOnce) {
  Bench.Editor->Handle(CommandInput(Command::Quit), 0.0);
  EXPECT_TRUE(Bench.Editor->WantsQuit()); // nothing changed yet
}

TEST_F(ZELCamAnimationHostEditorTest, UnsavedChangesAskBeforeQuittingAndSaveReadsBack) {
  Click(ButtonOf(1, "SwapRightButton"));
  ASSERT_TRUE(Bench.Editor->HasUnsavedChanges());
  // With unsaved changes the first Quit just sets the message. The one after saving goes through.
  Bench.Editor->Handle(CommandInput(Command::Quit), 0.0);
  EXPECT_FALSE(Bench.Editor->WantsQuit());
  EXPECT_NE(Bench.Editor->GetMessage().find("Unsaved changes"), std::string::npos);
  Bench.Editor->Handle(CommandInput(Command::Save), 0.0);
  EXPECT_FALSE(Bench.Editor->HasUnsavedChanges());
  auto read = ZELCamAnimationHostAnimationFile::Read(Folder / "edited.keyframes");
  ASSERT_TRUE(read.IsOk()) << read.GetProblem().Describe("edited.keyframes");
  ASSERT_EQ(read.GetValue().size(), 8U);
  ZELCamAnimationHostCameraPlacement::Matrix saved{};
  ZELCamAnimationHostCameraPlacement::Matrix shown{};
  (void)read.GetValue()[1].Snapshot->GetMatrix(saved.data());
  (void)Bench.Dialog->GetKeyframes()[1].Snapshot->GetMatrix(shown.data());
  // The match is exact, not near: numbers written to the file must read back as the same doubles.
  EXPECT_EQ(saved, shown);
  Bench.Editor->Handle(CommandInput(Command::Quit), 0.0);
  EXPECT_TRUE(Bench.Editor->WantsQuit());
}

TEST_F(ZELCamAnimationHostEditorTest, ResizingReflowsTheColumnsAndKeepsTheThumbnailsSize) {
  // At this width two columns fit. The viewer's size must not follow the window, since the
  // thumbnails take theirs from it.
  Bench.Editor->Handle(ResizeInput(360, 700), 0.0);
  EXPECT_EQ(Bench.Dialog->GetColumns(), 2);
  // The viewer keeps the size thumbnails are made at; the view shows it
  // letterboxed, at its proportions.
  float width = 0;
  float height = 0;
  Bench.Application->GetViewer().GetGraphicSize(&width, &height);
  EXPECT_EQ(width, 480.0F);
  EXPECT_EQ(height, 160.0F);
  const ZELVidRectangle& shown = Bench.Editor->GetFrame().GetViewPictureRectangle();
  // The proportions are 480 / 160 = 3, whatever the window's shape, with a little room for
  // rounding.
  EXPECT_NEAR(shown.Width / shown.Height, 3.0F, 0.02F);
  EXPECT_LE(shown.Width, 360.0F - 2.0F * ZELCamAnimationHostWindowFrame::ViewInset);
  EXPECT_EQ(Bench.Editor->GetFrame().GetPicture().GetWidth(), 360U);
}

TEST(ZELCamAnimationHostEditor, SaveWithoutAFileAsksForOne) {
  // This bench gets no path, so there is nowhere to save to, and the message must name the option
  // that gives one.
  ZELHostTestEditor bench(320, 120);
  ASSERT_TRUE(bench.Ready);
  Input save;
  save.Type = Input::Kind::Command;
  save.Command = Command::Save;
  bench.Editor->Handle(save, 0.0);
  EXPECT_NE(bench.Editor->GetMessage().find("--animation"), std::string::npos);
}

} // namespace

// The editor as a daily tool, without a window: every edit undone and
// redone, thumbnails made between events, the strip scrolled, the camera
// played and scrubbed along its path, keyframes added and moved on the
// ruler, the cells' looks and the focal length.

#include "ZELCamAnimationHostAnimationFile.h"
#include "ZELCamAnimationHostHistory.h"
#include "ZELCamAnimationHostInterpolation.h"

#include "ZELHostTestEditor.h"
#include "ZELHostTestFolder.h"
#include "ZELHostTestInputs.h"

#include "Cam/ZELCamViewpointPlacement.h"
#include "Vid/ZELVidState.h"
#include "Vis/ZEL3DViewpoint.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using Input = ZELCamAnimationHostInput;
using Command = ZELCamAnimationHostCommand;
using History = ZELCamAnimationHostHistory;

using ZELHostTestInputs::At;
using ZELHostTestInputs::CentreOf;
using ZELHostTestInputs::CommandInput;
using ZELHostTestInputs::Point;
using ZELHostTestInputs::ResizeInput;

// The editor with every thumbnail made, as after a moment's rest.
class EditorFixture {
public:
  // The path is where Save writes; left empty, the editor has no file. The keyframes are the
  // bench's own, so a test that wants those of a file has to reopen the dialog with them.
  explicit EditorFixture(int keyframes = 8, std::string path = {})
      : Bench(480, 160, std::move(path), keyframes) {}
  // Call this first and assert it, since the other methods use the bench's pointers unchecked. It
  // ticks until no thumbnail is pending, then draws so that rectangles can be read. The limit of
  // 1000 ticks lets a stuck editor fail the test instead of hanging it.
  bool Ready() {
    if (Bench.Ready) {
      for (int tick = 0; tick < 1000 && Bench.Dialog->GetPendingCount() > 0; ++tick) {
        Bench.Editor->Tick(0.0);
      }
      (void)Frame().Draw(0.0);
    }
    return Bench.Ready && Bench.Dialog->GetPendingCount() == 0;
  }
  ZELCamAnimationHostEditor& Editor() { return *Bench.Editor; }
  ZELCamAnimationHostDialog& Dialog() { return *Bench.Dialog; }
  ZELCamAnimationHostWindowFrame& Frame() { return Bench.Editor->GetFrame(); }
  // Events carry the fixture's clock, which stands still until a test sets Seconds.
  void Key(Command command) { Editor().Handle(CommandInput(command), Seconds); }
  void Move(Point at) { Editor().Handle(At(Input::Kind::Motion, at.X, at.Y), Seconds); }
  // Besides moving before it presses, a click here ends with a Draw, so the next position read
  // already fits the new layout.
  void Click(Point at) {
    Move(at);
    Editor().Handle(At(Input::Kind::Press, at.X, at.Y), Seconds);
    Editor().Handle(At(Input::Kind::Release, at.X, at.Y), Seconds);
    (void)Frame().Draw(Seconds);
  }
  void Drag(Point from, Point to) {
    Move(from);
    Editor().Handle(At(Input::Kind::Press, from.X, from.Y), Seconds);
    // The button is down between these two positions, so this motion is the one that orbits,
    // scrubs or moves a mark, depending on where the press was.
    Editor().Handle(At(Input::Kind::Motion, to.X, to.Y), Seconds);
    Editor().Handle(At(Input::Kind::Release, to.X, to.Y), Seconds);
    (void)Frame().Draw(Seconds);
  }
  Point ThumbnailOf(int index) {
    (void)Frame().Draw(Seconds); // laid out as shown
    return CentreOf(Dialog().GetWidget(index)->GetRectangle());
  }
  // The named child of the widget at `index` once the pointer rests on it.
  Point ButtonOf(int index, const char* name) {
    Move(ThumbnailOf(index));
    (void)Frame().Draw(Seconds);
    // The pointer must rest on the cell and a Draw must follow before the button's rectangle means
    // anything. If the button is missing, the thumbnail's centre is returned without a failure, so
    // the test's own checks have to catch it.
    ZELVidWidget* button = Dialog().GetWidget(index)->FindChildWidget(ZELString(name));
    return button != nullptr ? CentreOf(button->GetRectangle()) : ThumbnailOf(index);
  }
  Point RulerAt(int frame) {
    const ZELCamAnimationHostRuler& ruler = Frame().GetRuler();
    // XOf turns a frame into a position across the ruler; half its height keeps the pointer clear
    // of the upper and lower edges.
    return {ruler.XOf(frame), ruler.GetRectangle().Y + ruler.GetRectangle().Height / 2};
  }
  // One text stands for the whole list of keyframes, so before and after compare in one step.
  std::string Print() { return History::Fingerprint(Dialog().GetKeyframes()); }
  ZELMathPoint ViewOrigin() {
    return Bench.Application->GetViewer().GetMain3DViewpoint().GetOrigin();
  }

  // Bench and Seconds are open to the tests, which reach the viewer through the one and set the
  // time of keys and pointer events through the other.
  ZELHostTestEditor Bench;
  double Seconds = 0.0;
};

// One edit as a person makes it.
struct EditRow {
  const char* Name;
  // A plain function pointer, so the lambdas in the rows can't capture and work through the
  // fixture they are given.
  void (*Edit)(EditorFixture&);
};

class EveryEdit : public testing::TestWithParam<EditRow> {};

TEST_P(EveryEdit, IsUndoneAndRedoneAndTheUnsavedMarkFollows) {
  EditorFixture fixture;
  ASSERT_TRUE(fixture.Ready());
  const std::string before = fixture.Print();
  GetParam().Edit(fixture);
  const std::string after = fixture.Print();
  // This must stop the test: an edit that missed its button would leave both prints equal, and the
  // undo and redo checks would prove nothing.
  ASSERT_NE(after, before) << "the edit changed nothing";
  EXPECT_TRUE(fixture.Editor().HasUnsavedChanges());
  // A single Undo must bring back the old state even when the edit took several inputs, as with a
  // drag or an update and its click.
  fixture.Key(Command::Undo);
  EXPECT_EQ(fixture.Print(), before);
  EXPECT_FALSE(fixture.Editor().HasUnsavedChanges()); // back to the state as opened
  fixture.Key(Command::Redo);
  EXPECT_EQ(fixture.Print(), after);
  EXPECT_TRUE(fixture.Editor().HasUnsavedChanges());
  // With nothing left to redo the key changes no keyframe and just says so.
  fixture.Key(Command::Redo); // nothing more
  EXPECT_EQ(fixture.Print(), after);
  EXPECT_EQ(fixture.Editor().GetMessage(), "Nothing to redo");
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EveryEdit,
    testing::Values(EditRow{"DeleteByKey",
                            [](EditorFixture& f) {
                              // The key deletes the selected keyframe, so one has to be selected
                              // first.
                              f.Click(f.ThumbnailOf(2));
                              f.Key(Command::DeleteSelected);
                            }},
                    EditRow{"SwapByButton",
                            [](EditorFixture& f) { f.Click(f.ButtonOf(1, "SwapRightButton")); }},
                    EditRow{"AddByButton",
                            [](EditorFixture& f) { f.Click(f.ButtonOf(1, "AddLeftButton")); }},
                    EditRow{"UpdateThenView",
                            [](EditorFixture& f) {
                              // Three steps: the drag gives the view a new camera, the button sets
                              // cell 3 waiting, and the click on its thumbnail takes the view.
                              // Without the drag the keyframe could get back the camera it had.
                              f.Drag({100, 50}, {150, 60});
                              f.Click(f.ButtonOf(3, "UpdateButton"));
                              f.Click(f.ThumbnailOf(3));
                            }},
                    EditRow{"InsertAtTheCurrentFrame",
                            [](EditorFixture& f) {
                              // The click on the ruler makes 10 the current frame, where the key
                              // then adds. The frame has to be free, since a taken one gets no
                              // second keyframe.
                              f.Click(f.RulerAt(10));
                              f.Key(Command::AddKeyframe);
                            }},
                    EditRow{"MoveAMarkOnTheRuler",
                            [](EditorFixture& f) {
                              // Pressing exactly on a keyframe's mark takes hold of it, so the
                              // drag moves the keyframe five frames on instead of scrubbing.
                              f.Drag(f.RulerAt(f.Dialog().GetFrame(2)),
                                     f.RulerAt(f.Dialog().GetFrame(2) + 5));
                            }}),
    [](const testing::TestParamInfo<EditRow>& row) { return std::string(row.param.Name); });

TEST(ZELCamAnimationHostEditorEdits, UndoingADeleteAndSavingGivesTheFileBackAsItWas) {
  ZELHostTestFolder folder;
  std::ifstream example(ZEL_EXAMPLES_DIR "/orbit.keyframes");
  std::stringstream original;
  original << example.rdbuf();
  // The editor saves to a copy in the test's folder, so the example itself is never written.
  const std::string path = folder.Write("orbit.keyframes", original.str());
  auto keyframes = ZELCamAnimationHostAnimationFile::Read(path);
  ASSERT_TRUE(keyframes.IsOk());
  EditorFixture fixture(8, path);
  // The fixture starts with eight keyframes of its own; reopening puts those of the file in their
  // place, before Ready makes the thumbnails.
  ASSERT_TRUE(fixture.Bench.Dialog->Reopen(keyframes.GetValue()));
  ASSERT_TRUE(fixture.Ready());
  fixture.Click(fixture.ThumbnailOf(1));
  fixture.Key(Command::DeleteSelected);
  fixture.Key(Command::Undo);
  fixture.Key(Command::Save);
  std::ifstream saved(path);
  std::stringstream text;
  text << saved.rdbuf();
  // Byte for byte, not just the same cameras: reading and writing must keep the file's text as it
  // was.
  EXPECT_EQ(text.str(), original.str());
  // Saving doesn't end the history: the delete undone before the save can still be redone after
  // it.
  fixture.Key(Command::Redo);
  fixture.Key(Command::Save);
  auto read = ZELCamAnimationHostAnimationFile::Read(path);
  ASSERT_TRUE(read.IsOk());
  EXPECT_EQ(read.GetValue().size(), keyframes.GetValue().size() - 1);
}

TEST(ZELCamAnimationHostEditorEdits, ThumbnailsAreMadeBetweenEventsThoseInViewFirst) {
  ZELHostTestEditor bench(480, 160, {}, 60);
  ASSERT_TRUE(bench.Ready);
  ZELCamAnimationHostDialog& dialog = *bench.Dialog;
  // Starting the editor makes no thumbnail; all 60 are left to the ticks.
  EXPECT_EQ(dialog.GetPendingCount(), 60); // the window came first
  // Zero seconds means that work is waiting now, so a loop that sleeps for this time must not
  // sleep.
  EXPECT_EQ(bench.Editor->SecondsToWork(0.0), 0.0);
  // One thumbnail a Tick, in a window that shows a few rows, scrolled to the end.
  bench.Editor.reset();
  ZELCamAnimationHostEditor::Settings settings;
  // Even with no time to spend, a Tick makes one thumbnail, so the work always gets on and the
  // test can count it tick by tick.
  settings.ThumbnailSeconds = 0.0;
  ZELCamAnimationHostEditor editor(dialog, settings, stdout);
  ASSERT_TRUE(editor.Start(480, 600));
  // Scrolling to the end makes the cells in view the last ones, so that working by plain index
  // order would fail the checks below.
  editor.Handle(CommandInput(Command::Last), 0.0);
  (void)editor.GetFrame().Draw(0.0);
  const ZELVidRectangle& strip = editor.GetFrame().GetStripRectangle();
  int inView = 0;
  for (int i = 0; i < 60; ++i) {
    const ZELVidRectangle& r = dialog.GetWidget(i)->GetRectangle();
    // A cell counts when any part of it overlaps the strip, since a cell cut by an edge needs its
    // thumbnail as well.
    inView += r.Y < strip.Y + strip.Height && r.Y + r.Height > strip.Y ? 1 : 0;
  }
  ASSERT_GT(inView, 0);
  // With fewer than half of the cells in view, this many ticks can't have made them all, and the
  // order shows.
  ASSERT_LT(inView, 30);
  for (int tick = 1; tick <= inView; ++tick) {
    editor.Tick(0.0);
    EXPECT_EQ(dialog.GetPendingCount(), 60 - tick);
    EXPECT_EQ(editor.GetMessage(), "Rendering thumbnails " + std::to_string(tick) + " of 60");
  }
  // Every cell in view has its thumbnail; none of the first rows has.
  EXPECT_FALSE(dialog.IsPending(59));
  // Cell 0 comes first in the list but is out of view, so it still waits.
  EXPECT_TRUE(dialog.IsPending(0));
  for (int tick = 0; tick < 60 && dialog.GetPendingCount() > 0; ++tick) {
    editor.Tick(0.0);
  }
  // One Tick more with nothing pending, after which the closing message stands.
  editor.Tick(0.0);
  EXPECT_EQ(editor.GetMessage(), "All 60 thumbnails made");
}

// An edit that makes thumbnails again (here through a new strip of widgets)
// keeps its message in the status line beside their progress, and has it
// back alone once they are made.
TEST(ZELCamAnimationHostEditorEdits, AnEditsMessageOutlastsTheThumbnailsItMakes) {
  ZELHostTestEditor bench(480, 160, {}, 8);
  ASSERT_TRUE(bench.Ready);
  // The bench's own editor goes first, so that two editors never work on one dialog.
  bench.Editor.reset();
  ZELCamAnimationHostEditor::Settings settings;
  settings.ThumbnailSeconds = 0.0; // one thumbnail a Tick
  ZELCamAnimationHostEditor editor(*bench.Dialog, settings, stdout);
  ASSERT_TRUE(editor.Start(480, 600));
  // Ticks until nothing is pending, at most 100 times, and then once more so that the editor can
  // settle its message.
  const auto makeAll = [&] {
    for (int tick = 0; tick < 100 && bench.Dialog->GetPendingCount() > 0; ++tick) {
      editor.Tick(0.0);
    }
    editor.Tick(0.0);
  };
  makeAll();
  EXPECT_EQ(editor.GetMessage(), "All 8 thumbnails made");
  (void)editor.GetFrame().Draw(0.0);
  const ZELCamAnimationHostRuler& ruler = editor.GetFrame().GetRuler();
  // Half-way between the first two keyframes; they must be at least two frames apart for this to
  // be a free frame.
  const int frame = (bench.Dialog->GetFrame(0) + bench.Dialog->GetFrame(1)) / 2;
  const float x = ruler.XOf(frame);
  const float y = ruler.GetRectangle().Y + ruler.GetRectangle().Height / 2;
  // A press and release on the ruler make this the current frame, which the key below uses and the
  // message names.
  editor.Handle(At(Input::Kind::Press, x, y), 0.0);
  editor.Handle(At(Input::Kind::Release, x, y), 0.0);
  editor.Handle(CommandInput(Command::AddKeyframe), 0.0);
  const std::string added = "Keyframe " + std::to_string(frame) + " added from the view";
  ASSERT_EQ(editor.GetMessage(), added);
  // More than one pending shows that the whole strip makes its thumbnails again and not just the
  // new cell. That is what could push the edit's message out.
  ASSERT_GT(bench.Dialog->GetPendingCount(), 1);
  editor.Tick(0.0);
  // The progress is joined to the message with a semicolon and counts from 1 again, out of the new
  // total of 9.
  EXPECT_EQ(editor.GetMessage(), added + "; rendering thumbnails 1 of 9");
  makeAll();
  EXPECT_EQ(editor.GetMessage(), added);
  editor.Handle(CommandInput(Command::Undo), 0.0);
  const std::string undone = editor.GetMessage();
  // Searching from position 0 alone asks whether the text starts this way; what follows is left
  // open.
  ASSERT_EQ(undone.rfind("Undone: 8 keyframes", 0), 0U);
  editor.Tick(0.0);
  // The undo built the strip again with 8 cells, so the count starts over here too.
  EXPECT_EQ(editor.GetMessage(), undone + "; rendering thumbnails 1 of 8");
  makeAll();
  EXPECT_EQ(editor.GetMessage(), undone);
}

TEST(ZELCamAnimationHostEditorEdits, TheStripScrollsAndKeepsTheSelectionInView) {
  EditorFixture fixture(60);
  ASSERT_TRUE(fixture.Ready());
  fixture.Editor().Handle(ResizeInput(480, 600), 0.0);
  ZELCamAnimationHostWindowFrame& frame = fixture.Frame();
  // A copy, taken after the resize: the cells scroll, but the strip's place in the window stays
  // the same.
  const ZELVidRectangle strip = frame.GetStripRectangle();
  ASSERT_GT(frame.GetMaxScroll(), 0.0F);
  // What the view and the strip share is the window's height less the status line and the ruler.
  // The view must get at least half of that, rounded down.
  const float room = 600.0F - static_cast<float>(ZELCamAnimationHostWindowFrame::StatusHeight) -
                     ZELCamAnimationHostRuler::Height;
  EXPECT_GE(frame.GetViewRectangle().Height, std::floor(room * 0.5F)); // the view's share
  auto inView = [&](int index) {
    const ZELVidRectangle& r = fixture.Dialog().GetWidget(index)->GetRectangle();
    // Stricter than an overlap: the cell has to lie in the strip from top to bottom.
    return r.Y >= strip.Y && r.Y + r.Height <= strip.Y + strip.Height;
  };
  EXPECT_FALSE(inView(59));
  fixture.Key(Command::Last);
  EXPECT_TRUE(inView(59));
  fixture.Click(fixture.ThumbnailOf(59));
  EXPECT_EQ(fixture.Editor().GetSelectedFrame(), fixture.Dialog().GetFrame(59));
  // First scrolls but leaves the selection at 59. That is why SelectLeft goes to 58 and not to a
  // neighbour of the cells now in view.
  fixture.Key(Command::First);
  EXPECT_FALSE(inView(59));
  fixture.Key(Command::SelectLeft); // from the selection, which scrolls back into view
  EXPECT_TRUE(inView(58));
  EXPECT_EQ(fixture.Editor().GetSelectedFrame(), fixture.Dialog().GetFrame(58));
  // The wheel over the strip scrolls it; Page Up goes back a page.
  const float scroll = frame.GetScroll();
  fixture.Move(CentreOf(strip));
  Input wheel;
  wheel.Type = Input::Kind::Wheel;
  wheel.WheelSteps = 2.0;
  fixture.Editor().Handle(wheel, 0.0);
  // Two steps up take off exactly two wheel distances, so the scroll must start far enough down
  // not to stop at the top.
  EXPECT_EQ(frame.GetScroll(), scroll - 2.0F * ZELCamAnimationHostEditor::WheelScroll);
  fixture.Key(Command::PageUp);
  EXPECT_LT(frame.GetScroll(), scroll - 2.0F * ZELCamAnimationHostEditor::WheelScroll);
}

TEST(ZELCamAnimationHostEditorEdits, CellsCutByTheStripsEdgesDrawAsAWholeDrawingWould) {
  EditorFixture fixture(60);
  ASSERT_TRUE(fixture.Ready());
  fixture.Editor().Handle(ResizeInput(480, 600), 0.0);
  ZELCamAnimationHostWindowFrame& frame = fixture.Frame();
  const ZELVidRectangle strip = frame.GetStripRectangle();
  fixture.Move(CentreOf(strip));
  Input wheel;
  wheel.Type = Input::Kind::Wheel;
  wheel.WheelSteps = -1.0; // a step down: rows cut at both edges
  fixture.Editor().Handle(wheel, 0.0);
  (void)frame.Draw(0.0);
  // Hover a cell cut by the top edge, then one cut by the bottom edge.
  for (const float y : {strip.Y + 3.0F, strip.Y + strip.Height - 3.0F}) {
    int cut = -1;
    for (int i = 0; i < 60 && cut < 0; ++i) {
      const ZELVidRectangle& r = fixture.Dialog().GetWidget(i)->GetRectangle();
      // Picks the first cell that contains this height and also sticks out of the strip. If there
      // is none, cut stays -1 and the ASSERT says so.
      cut = r.Y < y && y < r.Y + r.Height &&
                    (r.Y < strip.Y || r.Y + r.Height > strip.Y + strip.Height)
                ? i
                : -1;
    }
    ASSERT_GE(cut, 0) << "no cell cut at " << y;
    const ZELVidRectangle& r = fixture.Dialog().GetWidget(cut)->GetRectangle();
    // The pointer goes to y and not to the cell's centre, which may lie outside the strip.
    fixture.Move({r.X + r.Width / 2, y});
    (void)frame.Draw(0.0);
  }
  const ZELPixelImage& picture = frame.GetPicture();
  // Hovering drew single cells, which had to be clipped at the strip's edges. Their pixels are
  // kept here to compare with the full drawing; a cell painted past an edge would leave its traces
  // in the ruler or beyond the strip.
  std::vector<std::uint8_t> kept(picture.GetPixels(), picture.GetPixels() + picture.GetByteSize());
  frame.InvalidateView();
  frame.InvalidateStrip();
  frame.InvalidateStatus();
  frame.InvalidateRuler();
  (void)frame.Draw(0.0);
  EXPECT_EQ(std::memcmp(kept.data(), picture.GetPixels(), kept.size()), 0);
}

TEST(ZELCamAnimationHostEditorEdits, SpacePlaysThePathAtTheFramesPerSecondAndSpaceStops) {
  EditorFixture fixture;
  ASSERT_TRUE(fixture.Ready());
  const ZELMathPoint start = fixture.ViewOrigin();
  fixture.Editor().Tick(100.0);
  // Infinity stands for no work at all: the editor asks for no wake-up until an event comes.
  EXPECT_TRUE(std::isinf(fixture.Editor().SecondsToWork(100.0))); // nothing to do: wait for events
  fixture.Key(Command::Play);                                     // at 0 s of the editor's clock
  ASSERT_TRUE(fixture.Editor().IsPlaying());
  EXPECT_NE(fixture.Editor().GetStatusText().find("Space: stop"), std::string::npos);
  // At 24 frames a second a frame lasts about 0.0417 s; after 0.01 s about 0.0317 s are left.
  EXPECT_NEAR(fixture.Editor().SecondsToWork(0.01), 1.0 / 24.0 - 0.01, 1e-9); // the next frame
  fixture.Editor().Tick(0.5);
  // Half a second at 24 frames a second makes 12 frames, counted from frame 0. The position
  // follows from the clock and not from the number of ticks, for this is a single Tick.
  EXPECT_NEAR(fixture.Editor().GetCurrentFrame(), 12.0, 1e-9); // 24 frames a second
  const ZELMathPoint playing = fixture.ViewOrigin();
  EXPECT_NE(playing, start);
  // Exactly the path's camera of that frame.
  const ZELCamAnimationHostInterpolation path(fixture.Dialog().GetKeyframes());
  // The expected camera is worked out apart from the editor, from the same keyframes, so the view
  // is checked against the path itself.
  const auto expected = path.At(12.0).View;
  auto probe = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  (void)ZELCamViewpointPlacement::Capture(fixture.Bench.Application->GetViewer(), *probe);
  std::array<double, 12> shown{};
  (void)probe->GetMatrix(shown.data());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_NEAR(shown[i], expected[i], 1e-5) << i;
  }
  // The key comes 0.1 s after the last Tick. By the clock that would be frame 14.4, but stopping
  // doesn't move the view on: the last line still finds the camera of frame 12.
  fixture.Seconds = 0.6;
  fixture.Key(Command::Play);
  EXPECT_FALSE(fixture.Editor().IsPlaying());
  EXPECT_NE(fixture.Editor().GetStatusText().find("Space: play"), std::string::npos);
  const double stopped = fixture.Editor().GetCurrentFrame();
  // A later Tick must not carry on from the old start time.
  fixture.Editor().Tick(3.0);
  EXPECT_EQ(fixture.Editor().GetCurrentFrame(), stopped);
  EXPECT_EQ(fixture.ViewOrigin(), playing);
}

TEST(ZELCamAnimationHostEditorEdits, PlayingLoopsFromTheLastKeyframeToTheFirst) {
  EditorFixture fixture;
  ASSERT_TRUE(fixture.Ready());
  const int first = fixture.Dialog().GetFrame(0);
  const int last = fixture.Dialog().GetFrame(7);
  fixture.Key(Command::Play);
  // The loop is last - first frames long, so the last keyframe's moment is also the first's. On a
  // path of 70 frames, 76 / 24 seconds leads to frame 6 past the first; a loop one frame longer
  // would give 5.
  const double seconds = (last - first + 6) / 24.0; // six frames past the end
  fixture.Editor().Tick(seconds);
  EXPECT_NEAR(fixture.Editor().GetCurrentFrame(), first + 6.0, 1e-6);
}

TEST(ZELCamAnimationHostEditorEdits, ScrubbingTheRulerMovesTheViewAlongThePath) {
  EditorFixture fixture;
  ASSERT_TRUE(fixture.Ready());
  const int frame = (fixture.Dialog().GetFrame(2) + fixture.Dialog().GetFrame(3)) / 2;
  const ZELMathPoint before = fixture.ViewOrigin();
  // The press lands three frames beside a mark. On the mark itself it would take hold of the
  // keyframe and move it.
  fixture.Drag(fixture.RulerAt(fixture.Dialog().GetFrame(1) + 3), fixture.RulerAt(frame));
  // The match is exact because scrubbing lands on whole frames, though the pointer's position is a
  // fraction.
  EXPECT_EQ(fixture.Editor().GetCurrentFrame(), frame);
  EXPECT_NE(fixture.ViewOrigin(), before);
  EXPECT_EQ(fixture.Dialog().GetKeyframeCount(), 8); // no keyframe moved
}

TEST(ZELCamAnimationHostEditorEdits, KAddsAKeyframeAtTheCurrentFrameFromTheView) {
  EditorFixture fixture;
  ASSERT_TRUE(fixture.Ready());
  // Five frames past keyframe 1 and still before keyframe 2, so the new keyframe is expected at
  // index 2.
  const int frame = fixture.Dialog().GetFrame(1) + 5;
  fixture.Click(fixture.RulerAt(frame));
  // Orbiting changes the view but not the current frame: the keyframe is still added where the
  // ruler was clicked, with the new camera.
  fixture.Drag({100, 50}, {140, 40}); // the view moves away from the path
  fixture.Key(Command::AddKeyframe);
  ASSERT_EQ(fixture.Dialog().GetKeyframeCount(), 9);
  EXPECT_EQ(fixture.Dialog().GetFrame(2), frame);
  const auto added = fixture.Dialog().GetKeyframes()[2].Snapshot;
  // Focal length and view angle describe one lens, so a keyframe taken from the view has to store
  // a pair that agrees.
  EXPECT_NEAR(added->GetFocal(), ZELCamAnimationHostInterpolation::FocalOf(added->GetViewAngle()),
              1e-9);
  fixture.Key(Command::AddKeyframe); // the frame has one now
  // A second add on the same frame is refused and doesn't pile up: the count stays 9.
  EXPECT_EQ(fixture.Dialog().GetKeyframeCount(), 9);
}

TEST(ZELCamAnimationHostEditorEdits, DraggingAMarkMovesItsKeyframeToAFreeFrameOnly) {
  EditorFixture fixture;
  ASSERT_TRUE(fixture.Ready());
  const int from = fixture.Dialog().GetFrame(3);
  const int to = fixture.Dialog().GetFrame(4) + 2; // past its neighbour: the order follows
  fixture.Drag(fixture.RulerAt(from), fixture.RulerAt(to));
  // Keyframes are kept in the order of their frames, so index 3 becomes index 4 once its frame
  // passes the neighbour's.
  EXPECT_EQ(fixture.Dialog().GetFrame(4), to);
  EXPECT_NE(fixture.Dialog().GetFrame(3), from);
  const std::string moved = fixture.Print();
  // Dropping the mark on the first keyframe's frame would put two keyframes on one frame. The move
  // is refused as a whole and the keyframe stays where the drag began.
  fixture.Drag(fixture.RulerAt(to), fixture.RulerAt(fixture.Dialog().GetFrame(0)));
  EXPECT_EQ(fixture.Print(), moved); // that frame is taken
  EXPECT_NE(fixture.Editor().GetMessage().find("has a keyframe already"), std::string::npos);
}

TEST(ZELCamAnimationHostEditorEdits, EscapeCancelsAPendingUpdate) {
  EditorFixture fixture;
  ASSERT_TRUE(fixture.Ready());
  const std::string before = fixture.Print();
  fixture.Click(fixture.ButtonOf(2, "UpdateButton"));
  // After its button is pressed the cell waits for a click that takes the view; -1, as checked
  // below, means that no cell waits.
  ASSERT_EQ(fixture.Dialog().GetWaitingIndex(), 2);
  fixture.Key(Command::Cancel);
  EXPECT_EQ(fixture.Dialog().GetWaitingIndex(), -1);
  EXPECT_EQ(fixture.Print(), before);
  // A click on the thumbnail selects it again, and takes no view.
  fixture.Click(fixture.ThumbnailOf(2));
  // The same click that would have ended the update now changes no keyframe: cancelling has given
  // the thumbnail back its plain meaning.
  EXPECT_EQ(fixture.Print(), before);
  EXPECT_EQ(fixture.Editor().GetSelectedFrame(), fixture.Dialog().GetFrame(2));
}

TEST(ZELCamAnimationHostEditorEdits, AnUpdateInASmallWindowRendersAtTheSizeAndKeepsTheLensTrue) {
  EditorFixture fixture;
  ASSERT_TRUE(fixture.Ready());
  // The window now has other proportions than the 480 x 160 viewer. A thumbnail or lens taken from
  // the window would fail below.
  fixture.Editor().Handle(ResizeInput(640, 400), 0.0);
  fixture.Key(Command::FocalShorter); // a wider lens than the keyframe's
  fixture.Click(fixture.ButtonOf(1, "UpdateButton"));
  fixture.Click(fixture.ThumbnailOf(1));
  // The cast gives null both for a missing child and for one of another type, so the one check
  // below covers both.
  auto* button = dynamic_cast<ZELVidCtlRect*>(
      fixture.Dialog().GetWidget(1)->FindChildWidget(ZELString("ThumbnailSnapshot")));
  ASSERT_NE(button, nullptr);
  const ZELPixelImage* thumbnail = button->GetTextureImage(ZELVidState_Normal);
  ASSERT_NE(thumbnail, nullptr);
  EXPECT_EQ(thumbnail->GetWidth(), 480U); // the test bench's --size
  EXPECT_EQ(thumbnail->GetHeight(), 160U);
  const auto snapshot = fixture.Dialog().GetKeyframes()[1].Snapshot;
  // The keyframe must take the view's angle as changed by the key, and its focal length must
  // follow from that same angle.
  EXPECT_NEAR(snapshot->GetViewAngle(),
              fixture.Bench.Application->GetViewer().GetMain3DViewpoint().GetViewAngle(), 1e-4);
  EXPECT_NEAR(snapshot->GetFocal(),
              ZELCamAnimationHostInterpolation::FocalOf(snapshot->GetViewAngle()), 1e-9);
}

TEST(ZELCamAnimationHostEditorEdits, ASelectedKeyframeKeepsItsRenderedThumbnail) {
  EditorFixture fixture;
  ASSERT_TRUE(fixture.Ready());
  auto* button = dynamic_cast<ZELVidCtlRect*>(
      fixture.Dialog().GetWidget(2)->FindChildWidget(ZELString("ThumbnailSnapshot")));
  ASSERT_NE(button, nullptr);
  const ZELPixelImage* before = button->GetTextureImage(ZELVidState_Normal);
  fixture.Click(fixture.ThumbnailOf(2));
  ASSERT_EQ(fixture.Editor().GetSelectedFrame(), fixture.Dialog().GetFrame(2));
  // Not the widget's own 160 x 90 preview: the thumbnail the cache holds.
  EXPECT_EQ(button->GetTextureImage(ZELVidState_Normal), before);
  EXPECT_EQ(button->GetTextureImage(ZELVidState_Normal)->GetWidth(), 480U);
}

TEST(ZELCamAnimationHostEditorEdits, TheFocalKeysChangeTheViewsLensAndSayIt) {
  EditorFixture fixture;
  ASSERT_TRUE(fixture.Ready());
  // A reference, so each reading of the angle below sees the lens as it is then.
  const ZEL3DViewpoint& view = fixture.Bench.Application->GetViewer().GetMain3DViewpoint();
  const double focal = ZELCamAnimationHostInterpolation::FocalOf(view.GetViewAngle());
  fixture.Key(Command::FocalLonger);
  // One press multiplies the focal length by FocalStep. It is read back through the view angle,
  // hence the wider tolerance.
  EXPECT_NEAR(ZELCamAnimationHostInterpolation::FocalOf(view.GetViewAngle()),
              focal * ZELCamAnimationHostEditor::FocalStep, 1e-3);
  EXPECT_NE(fixture.Editor().GetMessage().find("Focal length"), std::string::npos);
  Input wheel;
  wheel.Type = Input::Kind::Wheel;
  wheel.WheelSteps = -1.0;
  // With Alt held the wheel changes the lens. One step back undoes one press of the key, so both
  // use the same factor.
  wheel.Alt = true;
  fixture.Editor().Handle(wheel, 0.0);
  EXPECT_NEAR(ZELCamAnimationHostInterpolation::FocalOf(view.GetViewAngle()), focal, 1e-3);
}

TEST(ZELCamAnimationHostEditorEdits, OnlyTheHoveredCellShowsItsButtonsInAFrameOfItsOwn) {
  EditorFixture fixture;
  ASSERT_TRUE(fixture.Ready());
  fixture.Click(fixture.ThumbnailOf(2)); // selected
  // Asks for a child by name and whether it is placed in its cell at this moment, so one helper
  // serves the buttons and both frames.
  auto placed = [&](int index, const char* child) {
    ZELCamAnimationThumbnailSnapshot& widget = *fixture.Dialog().GetWidget(index);
    return widget.IsPlaced(widget.FindChildWidget(ZELString(child)));
  };
  fixture.Move(fixture.ThumbnailOf(1));
  EXPECT_TRUE(placed(1, "DeleteButton"));
  EXPECT_TRUE(placed(1, "UnselectedSquare")); // hovered: the lowlight frame
  EXPECT_FALSE(placed(1, "SelectedSquare"));
  // Leaving cell 1 has to take away both its buttons and its frame, as that cell isn't selected.
  fixture.Move(fixture.ThumbnailOf(3));
  EXPECT_FALSE(placed(1, "DeleteButton"));
  EXPECT_FALSE(placed(1, "UnselectedSquare"));
  EXPECT_FALSE(placed(2, "DeleteButton"));  // hovered before, by the click
  EXPECT_TRUE(placed(2, "SelectedSquare")); // selected: the highlight frame
  fixture.Move(fixture.ThumbnailOf(2));
  EXPECT_TRUE(placed(2, "SelectedSquare")); // selected and hovered: still the highlight
  EXPECT_FALSE(placed(3, "DeleteButton"));
}

TEST(ZELCamAnimationHostEditorEdits, ATooltipNeverCoversTheRulerTheStatusLineOrTheFrameNumber) {
  EditorFixture fixture;
  ASSERT_TRUE(fixture.Ready());
  const int last = fixture.Dialog().GetKeyframeCount() - 1;
  const ZELVidRectangle& cell = fixture.Dialog().GetWidget(last)->GetRectangle();
  // The pointer rests 4 pixels above the bottom of the last cell, at the lower end of the strip,
  // where a tooltip below it would run into what lies under the strip.
  fixture.Editor().Handle(At(Input::Kind::Motion, cell.X + 20, cell.Y + cell.Height - 4), 1.0);
  // A whole second of rest, well past the half second a tooltip waits for.
  fixture.Editor().Tick(2.0);
  ASSERT_TRUE(fixture.Frame().IsTooltipShown());
  const ZELVidRectangle& tooltip = fixture.Frame().GetTooltipRectangle();
  const ZELVidRectangle& strip = fixture.Frame().GetStripRectangle();
  EXPECT_GE(tooltip.Y, strip.Y);
  EXPECT_LE(tooltip.Y + tooltip.Height, strip.Y + strip.Height);
  EXPECT_LT(tooltip.Y, cell.Y + cell.Height - 4); // above the pointer, there being no room below
  // Nor over the frame number at the bottom of the cell under the pointer.
  const ZELVidRectangle& first = fixture.Dialog().GetWidget(0)->GetRectangle();
  const Point middle = CentreOf(first);
  fixture.Editor().Handle(At(Input::Kind::Motion, middle.X, middle.Y), 3.0);
  fixture.Editor().Tick(4.0);
  ASSERT_TRUE(fixture.Frame().IsTooltipShown());
  const ZELVidRectangle& clear = fixture.Frame().GetTooltipRectangle();
  // The lowest 24 pixels of the cell are the frame number's, and the tooltip must end above them.
  EXPECT_LE(clear.Y + clear.Height, first.Y + first.Height - 24.0F);
}

// A waiting cell shows its title in its middle, where the tooltip of its
// update button, above the pointer, went: it goes beside the cell instead.
TEST(ZELCamAnimationHostEditorEdits, ATooltipNeverCoversAWaitingCellsTitle) {
  EditorFixture fixture;
  ASSERT_TRUE(fixture.Ready());
  // The position is kept for later use, because a waiting cell may no longer show this button.
  const Point update = fixture.ButtonOf(0, "UpdateButton");
  fixture.Click(update);
  ASSERT_EQ(fixture.Dialog().GetWaitingIndex(), 0);
  // One pixel beside the click the pointer is still in the same cell, and its rest counts from
  // 1.0, so the Tick at 2.0 brings the tooltip.
  fixture.Editor().Handle(At(Input::Kind::Motion, update.X + 1, update.Y), 1.0);
  fixture.Editor().Tick(2.0);
  ASSERT_TRUE(fixture.Frame().IsTooltipShown());
  const ZELVidRectangle& tooltip = fixture.Frame().GetTooltipRectangle();
  const ZELVidRectangle& cell = fixture.Dialog().GetWidget(0)->GetRectangle();
  // Apart means wholly below or wholly above the cell. A tooltip to its left or right at the same
  // height would fail this.
  const bool apart = tooltip.Y >= cell.Y + cell.Height || tooltip.Y + tooltip.Height <= cell.Y;
  EXPECT_TRUE(apart) << "tooltip " << tooltip.Y << " + " << tooltip.Height << ", cell " << cell.Y
                     << " + " << cell.Height;
  const ZELVidRectangle& strip = fixture.Frame().GetStripRectangle();
  // Getting out of the cell's way must not push the tooltip over the ruler or the status line, so
  // it has to stay inside the strip as well.
  EXPECT_GE(tooltip.Y, strip.Y);
  EXPECT_LE(tooltip.Y + tooltip.Height, strip.Y + strip.Height);
}

} // namespace

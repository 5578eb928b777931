#include "ZELCamAnimationHostEditor.h"

#include "ZELCamAnimationHostAnimationFile.h"
#include "ZELCamAnimationHostAnimationWriter.h"
#include "ZELCamAnimationHostCameraPlacement.h"
#include "ZELCamAnimationHostInterpolation.h"
#include "ZELCamAnimationHostOutput.h"
#include "ZELCamAnimationHostTextLine.h"

#include "Cam/ZELCamViewpointPlacement.h"
#include "Image/ZELPixelImage.h"
#include "Vid/ZELVidColor.h"
#include "Vid/ZELVidLayGridConstraints.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELViewer.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <new>

namespace {

using Input = ZELCamAnimationHostInput;
using Frame = ZELCamAnimationHostWindowFrame;
using Path = ZELCamAnimationHostInterpolation;

constexpr ZELVidColor StatusColor(52, 56, 64, 255, 1.0F, 0, 0);
constexpr ZELVidColor StatusInk(236, 236, 232, 255, 1.0F, 0, 0);
constexpr ZELVidColor TooltipColor(255, 250, 214, 255, 1.0F, 0, 0);
constexpr ZELVidColor TooltipInk(30, 30, 30, 255, 1.0F, 0, 0);
constexpr float TooltipHeight = 20.0F;
constexpr float TooltipCharWidth = 7.0F; // about the width of a letter of the small font
constexpr float TooltipOffset = 16.0F;   // below and right of the pointer
constexpr float TooltipGap = 2.0F;       // between a waiting cell and its controls' tooltip
constexpr float LabelBand = 24.0F;       // the bottom of a cell, where its frame number shows
constexpr int RulerRoomAfter = 24;       // frames the ruler shows after the last keyframe
constexpr double FrameSlack = 1e-9;      // a frame reached by the clock's rounding counts

// The widget's children as the widget names them.
constexpr const char* ThumbnailButton = "ThumbnailSnapshot";
constexpr const char* DeleteButton = "DeleteButton";
constexpr const char* ActionButtons[] = {"DeleteButton",   "UpdateButton",   "SwapRightButton",
                                         "SwapLeftButton", "AddRightButton", "AddLeftButton"};
constexpr const char* SelectedSquare = "SelectedSquare";
constexpr const char* UnselectedSquare = "UnselectedSquare";

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The keyframe widget a button of the strip belongs to, or null.
ZELCamAnimationThumbnailSnapshot* WidgetOf(ZELVidCtlButton* button) {
  return button != nullptr ? dynamic_cast<ZELCamAnimationThumbnailSnapshot*>(button->GetFather())
                           : nullptr;
}

// A focal length as the status line tells it, in whole millimetres.
std::string Millimetres(double focal) {
  return std::to_string(static_cast<int>(std::lround(focal))) + " mm";
}

} // namespace

ZELCamAnimationHostEditor::ZELCamAnimationHostEditor(ZELCamAnimationHostDialog& dialog,
                                                     Settings settings, std::FILE* out)
    : Dialog(ZELRefPtr<ZELCamAnimationHostDialog>::Retain(&dialog)), Options(std::move(settings)),
      Out(out) {}

ZELCamAnimationHostEditor::~ZELCamAnimationHostEditor() {
  Dialog->SetThumbnailStartCB(nullptr);
  Pointer.Reset();
  Frame.reset();
}

bool ZELCamAnimationHostEditor::Start(unsigned int width, unsigned int height) {
  StatusRoot = ZELCamAnimationHostTextLine::Make("StatusLine", StatusColor, StatusInk, StatusLabel);
  TooltipRoot =
      ZELCamAnimationHostTextLine::Make("Tooltip", TooltipColor, TooltipInk, TooltipLabel);
  if (!StatusRoot || !TooltipRoot || StatusLabel == nullptr || TooltipLabel == nullptr) {
    return false;
  }
  Frame = std::make_unique<ZELCamAnimationHostWindowFrame>(*Dialog, *StatusRoot, *TooltipRoot);
  Orbit = std::make_unique<ZELCamAnimationHostOrbit>(Dialog->GetViewer(), Options.Subject.Centre,
                                                     Options.Subject.Radius);
  Pointer = ZELRefPtr<ZELVidPointer>::Adopt(new ZELVidPointer(Dialog.Get()));
  if (!Pointer || !Frame->SetSize(width, height)) {
    return false;
  }
  Pointer->SetRootRectangle(Dialog->GetRectangle());
  Dialog->SetThumbnailStartCB(
      [this](ZELCamAnimationThumbnailSnapshot& widget) { ThumbnailStarts(widget); });
  const std::vector<ZELCamAnimationHostKeyframe> keyframes = Dialog->GetKeyframes();
  SavedText = ZELCamAnimationHostHistory::Fingerprint(keyframes);
  History.Reset(keyframes);
  ThumbnailsToMake = Dialog->GetPendingCount();
  CurrentFrame = keyframes.empty() ? 0.0 : keyframes.front().Frame;
  UpdateRuler();
  ShowFrame(CurrentFrame);
  Tell("Drag the view to orbit, shift-drag to pan, wheel to zoom; Space plays; Ctrl+S saves, "
       "Ctrl+Q quits");
  Said.clear(); // a hint, not an action: the first thumbnails' progress replaces it
  PrintPlaces();
  return true;
}

unsigned int ZELCamAnimationHostEditor::PreferredHeight(unsigned int width,
                                                        unsigned int viewHeight) const {
  const int columnsBefore = Dialog->GetColumns();
  const float strip = Frame::StripHeightFor(*Dialog, static_cast<float>(width));
  Dialog->SetColumns(columnsBefore);
  // The view keeps its share of the room above the ruler, and the strip the rest.
  const float room = std::max(static_cast<float>(viewHeight) + strip,
                              std::ceil(strip / (1.0F - Frame::ViewShare)));
  return static_cast<unsigned int>(room) +
         static_cast<unsigned int>(ZELCamAnimationHostRuler::Height) + Frame::StatusHeight;
}

bool ZELCamAnimationHostEditor::HasUnsavedChanges() const {
  return ZELCamAnimationHostHistory::Fingerprint(Dialog->GetKeyframes()) != SavedText;
}

std::string ZELCamAnimationHostEditor::GetTitle() const {
  const std::string name = Options.AnimationPath.empty()
                               ? std::string("built-in animation")
                               : std::filesystem::path(Options.AnimationPath).filename().string();
  return (HasUnsavedChanges() ? "*" : "") + name + " - camera animation";
}

void ZELCamAnimationHostEditor::Handle(const Input& input, double seconds) {
  Now = seconds;
  switch (input.Type) {
  case Input::Kind::Motion:
    Motion(input);
    break;
  case Input::Kind::Enter:
    PointerInside = true;
    break;
  case Input::Kind::Leave:
    PointerInside = false;
    LeaveStrip();
    break;
  case Input::Kind::Press:
    Press(input);
    break;
  case Input::Kind::Release:
    Release(input);
    break;
  case Input::Kind::Wheel:
    Wheel(input);
    break;
  case Input::Kind::Command:
    Command(input.Command);
    break;
  case Input::Kind::Resize:
    Resize(input.Width, input.Height);
    break;
  case Input::Kind::Close:
    RequestQuit();
    break;
  case Input::Kind::Redraw:
    break;
  }
}

double ZELCamAnimationHostEditor::SecondsToWork(double seconds) const {
  if (Dialog->GetPendingCount() > 0) {
    return 0.0;
  }
  if (!Playing) {
    return std::numeric_limits<double>::infinity();
  }
  const double frames = (seconds - PlayStartSeconds) * Options.FramesPerSecond;
  const double next = std::floor(frames + FrameSlack) + 1.0;
  return std::max(0.0, PlayStartSeconds + next / Options.FramesPerSecond - seconds);
}

void ZELCamAnimationHostEditor::Tick(double seconds) {
  Now = seconds;
  if (const std::vector<int>& marks = Frame->GetRuler().GetMarks(); Playing && !marks.empty()) {
    // Whole frames, as a player shows them, looping from the last keyframe to the first.
    const double elapsed =
        std::floor((seconds - PlayStartSeconds) * Options.FramesPerSecond + FrameSlack);
    double frame = PlayStartFrame + elapsed;
    if (marks.back() > marks.front()) {
      frame = marks.front() + std::fmod(frame - marks.front(), marks.back() - marks.front());
    }
    if (frame != CurrentFrame) {
      ShowFrame(frame);
    }
  }
  MakeThumbnails();
  ZELVidCtlButton* hovered = Pointer->GetHoveredButton();
  if (!Frame->IsTooltipShown() && hovered != nullptr && seconds - HoverSince >= TooltipDelay) {
    ShowTooltip(*hovered);
  }
}

void ZELCamAnimationHostEditor::ShowTooltip(ZELVidCtlButton& hovered) {
  const ZELUnicodeString& help = hovered.GetTooltipShortHelp();
  if (help.IsEmpty()) {
    return;
  }
  TooltipLabel->SetLabel(help);
  const ZELVidRectangle& strip = Frame->GetStripRectangle();
  const float width = static_cast<float>(help.GetLengthInChar()) * TooltipCharWidth +
                      4.0F * ZELVidCompositor::TextMargin;
  const float x = std::max(strip.X, std::min(LastX + TooltipOffset, strip.X + strip.Width - width));
  Frame->ShowTooltip({x, TooltipTop(WidgetOf(&hovered)), width, TooltipHeight});
}

float ZELCamAnimationHostEditor::TooltipTop(const ZELCamAnimationThumbnailSnapshot* cell) const {
  // Below the pointer, kept inside the strip (never over the ruler or the
  // status line) and off the frame number of the cell under the pointer:
  // else above the pointer. A waiting cell's title fills its middle, so the
  // tooltip of one of its controls goes below the cell, or above it.
  const ZELVidRectangle& strip = Frame->GetStripRectangle();
  const float stripBottom = strip.Y + strip.Height;
  if (cell != nullptr && cell == Dialog->GetWidget(Dialog->GetWaitingIndex())) {
    const ZELVidRectangle& r = cell->GetRectangle();
    const float below = r.Y + r.Height + TooltipGap;
    return std::max(
        strip.Y, below + TooltipHeight <= stripBottom ? below : r.Y - TooltipGap - TooltipHeight);
  }
  float bottom = stripBottom;
  if (cell != nullptr) {
    const ZELVidRectangle& r = cell->GetRectangle();
    bottom = std::min(bottom, r.Y + r.Height - LabelBand);
  }
  const float y = LastY + TooltipOffset;
  return std::max(strip.Y, y + TooltipHeight <= bottom ? y : LastY - TooltipOffset - TooltipHeight);
}

ZELCamAnimationHostEditor::Region ZELCamAnimationHostEditor::RegionAt(float x, float y) const {
  if (Frame->GetViewRectangle().Contains(x, y)) {
    return Region::View;
  }
  if (Frame->GetStripRectangle().Contains(x, y)) {
    return Region::Strip;
  }
  if (Frame->GetRulerRectangle().Contains(x, y)) {
    return Region::Ruler;
  }
  return Region::Elsewhere;
}

void ZELCamAnimationHostEditor::Motion(const Input& input) {
  const float dx = input.X - LastX;
  const float dy = input.Y - LastY;
  LastX = input.X;
  LastY = input.Y;
  PointerInside = true;
  ZELCamAnimationHostRuler& ruler = Frame->GetRuler();
  switch (Dragging) {
  case Drag::View:
    if (input.Shift) {
      Orbit->Pan(static_cast<double>(dx), static_cast<double>(dy),
                 static_cast<double>(Frame->GetViewPictureRectangle().Height));
    } else {
      Orbit->Turn(static_cast<double>(dx), static_cast<double>(dy));
    }
    Frame->InvalidateView();
    return;
  case Drag::Scrub:
    ShowFrame(ruler.FrameAt(input.X));
    return;
  case Drag::Mark:
    ruler.SetCurrent(ruler.FrameAt(input.X));
    Frame->InvalidateRuler();
    Tell("Keyframe " + std::to_string(Dialog->GetFrame(HeldMark)) + " to frame " +
         std::to_string(ruler.FrameAt(input.X)) + ": release to move it there");
    return;
  case Drag::ScrollBar:
    Scroll(Frame->ScrollForBar(input.Y) - Frame->GetScroll());
    return;
  case Drag::None:
    break;
  }
  if (const Region region = RegionAt(input.X, input.Y); region != PointerRegion) {
    PointerRegion = region;
    ShowStatus();
  }
  if (PointerRegion == Region::Strip &&
      !Frame->GetScrollBarRectangle().Contains(input.X, input.Y)) {
    HoverAt(input.X, input.Y);
  } else {
    LeaveStrip();
  }
}

void ZELCamAnimationHostEditor::HoverAt(float x, float y) {
  ZELVidCtlButton* before = Pointer->GetHoveredButton();
  const auto held = ZELRefPtr<ZELVidCtlButton>::Retain(before);
  Pointer->SetRootRectangle(Dialog->GetRectangle());
  Pointer->MoveTo(x, y);
  ZELVidCtlButton* after = Pointer->GetHoveredButton();
  if (after == before) {
    return;
  }
  HoverSince = Now;
  DressCells(before, after);
  Frame->HideTooltip();
  Frame->InvalidateWidget(before);
  Frame->InvalidateWidget(after);
  ShowStatus();
  PrintPlaces();
}

void ZELCamAnimationHostEditor::LeaveStrip() {
  ZELVidCtlButton* before = Pointer->GetHoveredButton();
  if (before == nullptr) {
    return;
  }
  const auto held = ZELRefPtr<ZELVidCtlButton>::Retain(before);
  Pointer->Leave();
  DressCells(before, nullptr);
  Frame->HideTooltip();
  Frame->InvalidateWidget(before);
  ShowStatus();
  PrintPlaces();
}

void ZELCamAnimationHostEditor::DressCells(ZELVidCtlButton* before, ZELVidCtlButton* after) {
  ZELCamAnimationThumbnailSnapshot* left = WidgetOf(before);
  ZELCamAnimationThumbnailSnapshot* entered = WidgetOf(after);
  if (left != nullptr && left != entered) {
    for (const char* name : ActionButtons) {
      left->RemoveWidget(left->FindChildWidget(ZELString(name)));
    }
  }
  if (entered == nullptr) {
    return;
  }
  int index = 0;
  while (index < Dialog->GetKeyframeCount() && Dialog->GetWidget(index) != entered) {
    ++index;
  }
  ZELVidWidget* highlight = entered->FindChildWidget(ZELString(SelectedSquare));
  if (Dialog->GetFrame(index) != SelectedFrame && entered->IsPlaced(highlight)) {
    entered->RemoveWidget(highlight);
    entered->SetConstraints(entered->FindChildWidget(ZELString(UnselectedSquare)),
                            ZELVidLayGridConstraints(0, 0, 1, 1, 1, 1, 1, 1));
  }
}

void ZELCamAnimationHostEditor::Press(const Input& input) {
  if (input.Which != Input::Button::Primary) {
    return;
  }
  LastX = input.X;
  LastY = input.Y;
  ZELCamAnimationHostRuler& ruler = Frame->GetRuler();
  if (Frame->GetScrollBarRectangle().Contains(input.X, input.Y)) {
    Dragging = Drag::ScrollBar;
    Scroll(Frame->ScrollForBar(input.Y) - Frame->GetScroll());
    return;
  }
  switch (RegionAt(input.X, input.Y)) {
  case Region::View:
    Dragging = Drag::View;
    LeaveStrip();
    return;
  case Region::Ruler:
    Playing = false;
    HeldMark = ruler.MarkAt(input.X, input.Y);
    Dragging = HeldMark >= 0 ? Drag::Mark : Drag::Scrub;
    ruler.SetHeld(HeldMark);
    ShowFrame(HeldMark >= 0 ? ruler.GetMarks()[static_cast<std::size_t>(HeldMark)]
                            : ruler.FrameAt(input.X));
    return;
  case Region::Strip:
    HoverAt(input.X, input.Y);
    PressedButton = Pointer->GetHoveredButton();
    return;
  case Region::Elsewhere:
    return;
  }
}

void ZELCamAnimationHostEditor::Release(const Input& input) {
  if (input.Which != Input::Button::Primary) {
    return;
  }
  const Drag dragged = Dragging;
  Dragging = Drag::None;
  if (dragged == Drag::Mark) {
    const int mark = HeldMark;
    HeldMark = -1;
    Frame->GetRuler().SetHeld(-1);
    MoveKeyframe(mark, Frame->GetRuler().FrameAt(input.X));
    return;
  }
  if (dragged != Drag::None) {
    return;
  }
  ZELVidCtlButton* pressed = PressedButton;
  PressedButton = nullptr;
  if (pressed == nullptr || RegionAt(input.X, input.Y) != Region::Strip) {
    return;
  }
  HoverAt(input.X, input.Y);
  if (Pointer->GetHoveredButton() != pressed) {
    return; // released elsewhere: no click, as with any button
  }
  const int presses = Dialog->GetPressCount();
  const unsigned int refreshes = Dialog->GetViewer().GetRefreshCount();
  Frame->HideTooltip();
  Pointer->Click();
  AfterPress(presses, refreshes);
}

void ZELCamAnimationHostEditor::Wheel(const Input& input) {
  if (input.Alt) {
    ChangeFocal(std::pow(FocalStep, input.WheelSteps));
    return;
  }
  switch (RegionAt(LastX, LastY)) {
  case Region::View:
    Orbit->Zoom(input.WheelSteps);
    Frame->InvalidateView();
    return;
  case Region::Strip:
    Scroll(static_cast<float>(-input.WheelSteps) * WheelScroll);
    return;
  default:
    return;
  }
}

void ZELCamAnimationHostEditor::Command(ZELCamAnimationHostCommand command) {
  using C = ZELCamAnimationHostCommand;
  const float page = Frame->GetStripRectangle().Height * 0.9F;
  switch (command) {
  case C::DeleteSelected:
    if (const int selected = IndexOfFrame(SelectedFrame); selected < 0) {
      Tell("Select a keyframe first: click its thumbnail");
    } else if (!PressButtonOf(selected, DeleteButton)) {
      Tell("The last keyframe stays: an animation keeps at least one");
    }
    break;
  case C::SelectLeft:
  case C::SelectRight:
    SelectNeighbour(command);
    break;
  case C::Save:
    Save();
    break;
  case C::Quit:
    RequestQuit();
    break;
  case C::Screenshot:
    ScreenshotWanted = true;
    break;
  case C::Undo:
  case C::Redo:
    UndoOrRedo(command == C::Undo);
    break;
  case C::Play:
    TogglePlay();
    break;
  case C::AddKeyframe:
    AddKeyframeHere();
    break;
  case C::Cancel:
    if (const int waiting = Dialog->GetWaitingIndex(); Dialog->CancelUpdate(waiting)) {
      Frame->InvalidateWidget(Dialog->GetWidget(waiting));
      Tell("Keyframe " + std::to_string(Dialog->GetFrame(waiting)) + ": update cancelled");
    } else if (Playing) {
      TogglePlay();
    }
    break;
  case C::PageUp:
  case C::PageDown:
    Scroll(command == C::PageUp ? -page : page);
    break;
  case C::First:
  case C::Last:
    Scroll(command == C::First ? -Frame->GetScroll() : Frame->GetMaxScroll() - Frame->GetScroll());
    break;
  case C::FocalShorter:
  case C::FocalLonger:
    ChangeFocal(command == C::FocalLonger ? FocalStep : 1.0 / FocalStep);
    break;
  case C::None:
    break;
  }
}

void ZELCamAnimationHostEditor::SelectNeighbour(ZELCamAnimationHostCommand command) {
  const int selected = IndexOfFrame(SelectedFrame);
  const int next =
      selected < 0 ? 0 : selected + (command == ZELCamAnimationHostCommand::SelectLeft ? -1 : 1);
  if (next < 0 || next >= Dialog->GetKeyframeCount()) {
    Tell("No keyframe there");
    return;
  }
  ScrollToKeyframe(next);
  (void)PressButtonOf(next, ThumbnailButton);
}

bool ZELCamAnimationHostEditor::PressButtonOf(int index, const char* button) {
  ZELCamAnimationThumbnailSnapshot* widget = Dialog->GetWidget(index);
  if (widget == nullptr) {
    return false;
  }
  // Held while the press runs: the dialog may destroy the widget.
  const auto heldWidget = ZELRefPtr<ZELCamAnimationThumbnailSnapshot>::Retain(widget);
  const float x = LastX;
  const float y = LastY;
  const ZELVidRectangle& cell = widget->GetRectangle();
  HoverAt(cell.X + cell.Width / 2, cell.Y + cell.Height / 2); // shows the allowed buttons
  auto* target = dynamic_cast<ZELVidCtlButton*>(widget->FindChildWidget(ZELString(button)));
  bool pressed = false;
  if (target != nullptr) {
    const ZELVidRectangle& r = target->GetRectangle();
    const float atX = r.X + r.Width / 2;
    const float atY = r.Y + r.Height / 2;
    if (Pointer->FindButtonAt(atX, atY) == target) {
      HoverAt(atX, atY);
      const int presses = Dialog->GetPressCount();
      const unsigned int refreshes = Dialog->GetViewer().GetRefreshCount();
      Pointer->Click();
      AfterPress(presses, refreshes);
      pressed = true;
    }
  }
  // The pointer goes back where the person's is.
  LastX = x;
  LastY = y;
  if (PointerInside && RegionAt(x, y) == Region::Strip) {
    HoverAt(x, y);
  } else {
    LeaveStrip();
  }
  return pressed;
}

void ZELCamAnimationHostEditor::AfterPress(int pressesBefore, unsigned int refreshesBefore) {
  Frame->Relayout();
  Pointer->SetRootRectangle(Dialog->GetRectangle());
  if (Dialog->GetViewer().GetRefreshCount() != refreshesBefore) {
    Frame->InvalidateView();
  }
  if (Dialog->GetPressCount() != pressesBefore) {
    const ZELCamAnimationHostReport::PressRecord& press = Dialog->GetLastPress();
    if (press.EventType == 1) {
      SelectedFrame = press.Frame;
      Playing = false;
      ScrollToKeyframe(IndexOfFrame(press.Frame));
    }
    Tell("Keyframe " + std::to_string(press.Frame) + ": " + press.Action +
         (press.Outcome.empty() ? std::string() : "; " + press.Outcome));
  }
  AfterEdit();
  PrintPlaces();
}

void ZELCamAnimationHostEditor::AfterEdit() {
  if (History.Record(Dialog->GetKeyframes())) {
    QuitAsked = false;
  }
  ThumbnailsToMake = std::max(ThumbnailsToMake, ThumbnailsMade + Dialog->GetPendingCount());
  UpdateRuler();
}

void ZELCamAnimationHostEditor::UpdateRuler() {
  ZELCamAnimationHostRuler& ruler = Frame->GetRuler();
  std::vector<int> marks;
  for (int i = 0; i < Dialog->GetKeyframeCount(); ++i) {
    marks.push_back(Dialog->GetFrame(i));
  }
  ruler.SetRange(marks.empty() ? 0 : std::min(0, marks.front()),
                 marks.empty() ? RulerRoomAfter : marks.back() + RulerRoomAfter);
  ruler.SetMarks(std::move(marks));
  ruler.SetCurrent(CurrentFrame);
  Frame->InvalidateRuler();
}

void ZELCamAnimationHostEditor::Reopen(const std::vector<ZELCamAnimationHostKeyframe>& keyframes,
                                       const std::string& done) {
  LeaveStrip(); // the widgets under the pointer go
  PressedButton = nullptr;
  if (!Dialog->Reopen(keyframes)) {
    Tell("out of memory: not every keyframe could be shown");
  }
  if (ZELCamAnimationThumbnailSnapshot* selected = Dialog->GetWidget(IndexOfFrame(SelectedFrame))) {
    selected->SetSelected(1, 1);
  } else {
    SelectedFrame = -1;
  }
  ThumbnailsMade = 0;
  ThumbnailsToMake = Dialog->GetPendingCount();
  Frame->Relayout();
  Pointer->SetRootRectangle(Dialog->GetRectangle());
  UpdateRuler();
  Tell(done);
  if (PointerInside && RegionAt(LastX, LastY) == Region::Strip) {
    HoverAt(LastX, LastY);
  }
  PrintPlaces();
}

void ZELCamAnimationHostEditor::UndoOrRedo(bool undo) {
  const auto state = undo ? History.Undo() : History.Redo();
  if (!state) {
    Tell(undo ? "Nothing to undo" : "Nothing to redo");
    return;
  }
  QuitAsked = false;
  Reopen(*state, std::string(undo ? "Undone" : "Redone") + ": " + std::to_string(state->size()) +
                     " keyframes" + (HasUnsavedChanges() ? "" : ", as saved"));
}

void ZELCamAnimationHostEditor::AddKeyframeHere() {
  const auto frame = static_cast<int>(std::lround(CurrentFrame));
  if (IndexOfFrame(frame) >= 0) {
    Tell("Frame " + std::to_string(frame) + " has a keyframe: its update button gives it the view");
    return;
  }
  std::vector<ZELCamAnimationHostKeyframe> keyframes = Dialog->GetKeyframes();
  if (keyframes.size() >= ZELCamAnimationHostAnimationFile::MaxKeyframes) {
    Tell("An animation holds at most " +
         std::to_string(ZELCamAnimationHostAnimationFile::MaxKeyframes) + " keyframes");
    return;
  }
  auto snapshot = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  if (!snapshot || ZELFailed(ZELCamViewpointPlacement::Capture(Dialog->GetViewer(), *snapshot))) {
    Tell("The view gives no camera to keep");
    return;
  }
  (void)snapshot->SetFocal(Path::FocalOf(snapshot->GetViewAngle()));
  const auto at =
      std::find_if(keyframes.begin(), keyframes.end(),
                   [frame](const ZELCamAnimationHostKeyframe& k) { return k.Frame > frame; });
  keyframes.insert(at, {frame, std::move(snapshot)});
  Playing = false;
  Reopen(keyframes, "Keyframe " + std::to_string(frame) + " added from the view");
  AfterEdit();
}

void ZELCamAnimationHostEditor::MoveKeyframe(int index, int frame) {
  const int from = Dialog->GetFrame(index);
  if (from < 0 || frame == from || IndexOfFrame(frame) >= 0) {
    Tell(from < 0 || frame == from ? "The keyframe stays at frame " + std::to_string(from)
                                   : "Frame " + std::to_string(frame) + " has a keyframe already");
    UpdateRuler();
    return;
  }
  std::vector<ZELCamAnimationHostKeyframe> keyframes = Dialog->GetKeyframes();
  keyframes[static_cast<std::size_t>(index)].Frame = frame;
  std::stable_sort(keyframes.begin(), keyframes.end(),
                   [](const auto& a, const auto& b) { return a.Frame < b.Frame; });
  if (SelectedFrame == from) {
    SelectedFrame = frame;
  }
  CurrentFrame = frame;
  Reopen(keyframes,
         "Keyframe " + std::to_string(from) + " moved to frame " + std::to_string(frame));
  AfterEdit();
}

void ZELCamAnimationHostEditor::TogglePlay() {
  const std::vector<int>& marks = Frame->GetRuler().GetMarks();
  if (Playing) {
    Playing = false;
    Tell("Stopped at frame " + std::to_string(static_cast<int>(std::lround(CurrentFrame))));
    return;
  }
  if (marks.size() < 2) {
    Tell("One keyframe: nothing moves");
    return;
  }
  Playing = true;
  PlayStartSeconds = Now;
  PlayStartFrame =
      CurrentFrame >= marks.back() || CurrentFrame < marks.front() ? marks.front() : CurrentFrame;
  Tell("Playing at " + std::to_string(Options.FramesPerSecond) +
       " frames a second, looping: Space stops, K keeps the view as a keyframe");
}

void ZELCamAnimationHostEditor::ShowFrame(double frame) {
  CurrentFrame = frame;
  const Path path(Dialog->GetKeyframes());
  auto snapshot = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  if (!path.IsEmpty() && snapshot) {
    Path::Store(path.At(frame), *snapshot);
    ZELCamAnimationHostCameraPlacement::Apply(*snapshot, Dialog->GetViewer());
    Frame->InvalidateView();
  }
  Frame->GetRuler().SetCurrent(frame);
  Frame->InvalidateRuler();
  ShowStatus();
}

void ZELCamAnimationHostEditor::ChangeFocal(double factor) {
  ZEL3DViewpoint& viewpoint = Dialog->GetViewer().GetMain3DViewpoint();
  const double focal = std::clamp(
      Path::FocalOf(static_cast<double>(viewpoint.GetViewAngle())) * factor, MinFocal, MaxFocal);
  const auto angle = static_cast<float>(Path::ViewAngleOf(focal));
  viewpoint.SetViewAngle(angle);
  viewpoint.Modified = 1;
  Dialog->GetViewer().RefreshViewpoint(&viewpoint);
  Frame->InvalidateView();
  char text[96];
  (void)std::snprintf(text, sizeof text, "Focal length %s (view angle %.1f degrees)",
                      Millimetres(focal).c_str(), static_cast<double>(angle));
  Tell(text);
}

void ZELCamAnimationHostEditor::Scroll(float pixels) {
  const float before = Frame->GetScroll();
  Frame->ScrollBy(pixels);
  if (Frame->GetScroll() == before) {
    return;
  }
  Pointer->SetRootRectangle(Dialog->GetRectangle());
  Frame->HideTooltip();
  if (PointerInside && RegionAt(LastX, LastY) == Region::Strip) {
    HoverAt(LastX, LastY); // the cells move under the pointer
  }
  PrintPlaces();
}

void ZELCamAnimationHostEditor::ScrollToKeyframe(int index) {
  if (const ZELCamAnimationThumbnailSnapshot* widget = Dialog->GetWidget(index)) {
    const float before = Frame->GetScroll();
    Frame->ScrollIntoView(widget->GetRectangle());
    Scroll(0.0F);
    if (Frame->GetScroll() != before) {
      Pointer->SetRootRectangle(Dialog->GetRectangle());
      PrintPlaces();
    }
  }
}

void ZELCamAnimationHostEditor::MakeThumbnails() {
  if (Dialog->GetPendingCount() == 0) {
    if (ThumbnailsToMake > 0) {
      // After an edit, what it did comes back alone.
      ShowMessage(Said.empty() ? "All " + std::to_string(ThumbnailsToMake) + " thumbnails made"
                               : Said);
      ThumbnailsToMake = ThumbnailsMade = 0;
      Said.clear();
    }
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  const ZELVidRectangle& strip = Frame->GetStripRectangle();
  do {
    // Those in view first, in strip order.
    int index = -1;
    for (int i = 0; i < Dialog->GetKeyframeCount() && index < 0; ++i) {
      const ZELVidRectangle& r = Dialog->GetWidget(i)->GetRectangle();
      if (Dialog->IsPending(i) && r.Y < strip.Y + strip.Height && r.Y + r.Height > strip.Y) {
        index = i;
      }
    }
    for (int i = 0; i < Dialog->GetKeyframeCount() && index < 0; ++i) {
      index = Dialog->IsPending(i) ? i : -1;
    }
    Dialog->MakeThumbnail(index);
    Frame->InvalidateWidget(Dialog->GetWidget(index));
    ++ThumbnailsMade;
  } while (Dialog->GetPendingCount() > 0 && SecondsSince(start) < Options.ThumbnailSeconds);
  ThumbnailsToMake = std::max(ThumbnailsToMake, ThumbnailsMade + Dialog->GetPendingCount());
  TellProgress("Rendering thumbnails " + std::to_string(ThumbnailsMade) + " of " +
               std::to_string(ThumbnailsToMake));
}

void ZELCamAnimationHostEditor::Resize(unsigned int width, unsigned int height) {
  if (!Frame->SetSize(width, height)) {
    Tell("The window's picture cannot be had at that size: out of memory");
    return;
  }
  Pointer->SetRootRectangle(Dialog->GetRectangle());
  UpdateRuler();
  PrintPlaces();
}

void ZELCamAnimationHostEditor::RequestQuit() {
  if (HasUnsavedChanges() && !QuitAsked) {
    QuitAsked = true;
    Tell("Unsaved changes: close again to discard them, Ctrl+S to save");
    return;
  }
  Quitting = true;
}

void ZELCamAnimationHostEditor::Save() {
  if (Options.AnimationPath.empty()) {
    Tell("Nowhere to save: start the program with --animation FILE.keyframes to name the file");
    return;
  }
  const std::vector<ZELCamAnimationHostKeyframe> keyframes = Dialog->GetKeyframes();
  if (auto saved = ZELCamAnimationHostAnimationWriter::Write(Options.AnimationPath, keyframes);
      !saved.IsOk()) {
    Tell(saved.GetProblem().Describe(Options.AnimationPath));
    return;
  }
  SavedText = ZELCamAnimationHostHistory::Fingerprint(keyframes);
  QuitAsked = false;
  Tell("Saved " + std::to_string(keyframes.size()) + " keyframes to " + Options.AnimationPath);
}

bool ZELCamAnimationHostEditor::TakeScreenshotRequest() {
  const bool wanted = ScreenshotWanted;
  ScreenshotWanted = false;
  return wanted;
}

bool ZELCamAnimationHostEditor::WriteScreenshot() {
  if (Options.ScreenshotPath.empty()) {
    Tell("No screenshot file: start the program with --screenshot FILE.png");
    return false;
  }
  std::vector<std::uint8_t> bytes;
  try {
    if (ZELFailed(Frame->GetPicture().EncodePNG(bytes, 6))) {
      bytes.clear();
    }
  } catch (const std::bad_alloc&) {
    bytes.clear();
  }
  if (bytes.empty()) {
    Tell(Options.ScreenshotPath + ": the picture cannot be encoded");
    return false;
  }
  ZELCamAnimationHostOutput output(Options.ScreenshotPath);
  auto written = output.Prepare();
  if (written.IsOk()) {
    written = output.Write(bytes);
  }
  if (!written.IsOk()) {
    Tell(written.GetProblem().Describe(Options.ScreenshotPath));
    return false;
  }
  if (Options.Verbose) {
    std::fprintf(Out, "screenshot %s\n", Options.ScreenshotPath.c_str());
    std::fflush(Out);
  }
  return true;
}

void ZELCamAnimationHostEditor::Tell(const std::string& message) {
  Said = message;
  ShowMessage(message);
}

void ZELCamAnimationHostEditor::TellProgress(const std::string& progress) {
  if (Said.empty()) {
    ShowMessage(progress);
    return;
  }
  std::string lower = progress;
  lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
  ShowMessage(Said + "; " + lower);
}

void ZELCamAnimationHostEditor::ShowMessage(const std::string& message) {
  Message = message;
  ShowStatus();
  if (Options.Verbose) {
    std::fprintf(Out, "status %s\n", message.c_str());
    std::fflush(Out);
  }
}

std::string ZELCamAnimationHostEditor::KeysFor(Region region) const {
  const std::string space = Playing ? "Space: stop" : "Space: play";
  switch (region) {
  case Region::View:
    return "drag: orbit, shift-drag: pan, wheel: zoom, [ ] or Alt+wheel: focal length, " + space;
  case Region::Strip:
    if (Dialog->GetWaitingIndex() >= 0) {
      return "click the waiting thumbnail: it takes the view; Escape: cancel";
    }
    return "click: select, Delete: remove, Left/Right: neighbours, wheel, Page Up/Down, "
           "Home/End: scroll, Ctrl+Z: undo";
  case Region::Ruler:
    return "drag: scrub, drag a mark: move its keyframe, K: keyframe here, " + space;
  case Region::Elsewhere:
    break;
  }
  return "Ctrl+S: save, Ctrl+Z / Ctrl+Shift+Z: undo / redo, " + space + ", Ctrl+Q: quit";
}

void ZELCamAnimationHostEditor::ShowStatus() {
  if (!StatusLabel) {
    return;
  }
  const double focal =
      Path::FocalOf(static_cast<double>(Dialog->GetViewer().GetMain3DViewpoint().GetViewAngle()));
  std::string text = Message + "   |   frame " +
                     std::to_string(static_cast<int>(std::lround(CurrentFrame))) + ", " +
                     Millimetres(focal) + "   |   " + KeysFor(PointerRegion);
  if (text != StatusText) {
    StatusText = std::move(text);
    StatusLabel->SetLabel(ZELUnicodeString(StatusText.c_str()));
    if (Frame) {
      Frame->InvalidateStatus();
    }
  }
}

void ZELCamAnimationHostEditor::PrintPlaces() {
  if (!Options.Verbose) {
    return;
  }
  std::vector<std::string> places = Dialog->DescribeLayout();
  const ZELVidRectangle& view = Frame->GetViewRectangle();
  const ZELVidRectangle& strip = Frame->GetStripRectangle();
  places.insert(places.begin(),
                {"View at 0,0 " + std::to_string(static_cast<int>(view.Width)) + " x " +
                     std::to_string(static_cast<int>(view.Height)),
                 "Strip at 0," + std::to_string(static_cast<int>(strip.Y)) + " " +
                     std::to_string(static_cast<int>(strip.Width)) + " x " +
                     std::to_string(static_cast<int>(strip.Height)) + ", scrolled " +
                     std::to_string(static_cast<int>(Frame->GetScroll())) + " of " +
                     std::to_string(static_cast<int>(Frame->GetMaxScroll()))});
  if (places == Places) {
    return;
  }
  Places = std::move(places);
  std::fprintf(Out, "Widgets in the window:\n");
  for (const std::string& line : Places) {
    std::fprintf(Out, "  %s\n", line.c_str());
  }
  std::fflush(Out);
}

int ZELCamAnimationHostEditor::IndexOfFrame(int frame) const {
  for (int i = 0; i < Dialog->GetKeyframeCount(); ++i) {
    if (Dialog->GetFrame(i) == frame) {
      return i;
    }
  }
  return -1;
}

void ZELCamAnimationHostEditor::ThumbnailStarts(ZELCamAnimationThumbnailSnapshot& widget) {
  widget.SetLoadingState(1);
  Frame->InvalidateWidget(&widget);
  if (ShowNow) {
    ShowNow();
  }
}

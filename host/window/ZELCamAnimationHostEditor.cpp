#include "ZELCamAnimationHostEditor.h"

#include "ZELCamAnimationHostAnimationWriter.h"
#include "ZELCamAnimationHostOutput.h"

#include "Image/ZELPixelImage.h"
#include "Vid/ZELVidColor.h"
#include "Vid/ZELVidLayGridConstraints.h"
#include "Vid/ZELVidState.h"
#include "Vis/ZELViewer.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <algorithm>
#include <filesystem>
#include <new>

namespace {

using Input = ZELCamAnimationHostInput;
using Frame = ZELCamAnimationHostWindowFrame;

constexpr ZELVidColor StatusColor(52, 56, 64, 255, 1.0F, 0, 0);
constexpr ZELVidColor StatusText(236, 236, 232, 255, 1.0F, 0, 0);
constexpr ZELVidColor TooltipColor(255, 250, 214, 255, 1.0F, 0, 0);
constexpr ZELVidColor TooltipText(30, 30, 30, 255, 1.0F, 0, 0);
constexpr ZELVidColor Transparent(0, 0, 0, 0, 1.0F, 0, 0);
constexpr float TooltipHeight = 20.0F;
constexpr float TooltipCharWidth = 7.0F; // about the width of a letter of the small font
constexpr float TooltipOffset = 16.0F;   // below and right of the pointer

// The widget's children as the widget names them.
constexpr const char* ThumbnailButton = "ThumbnailSnapshot";
constexpr const char* DeleteButton = "DeleteButton";

// A root grid showing one line of text over its colour.
ZELRefPtr<ZELVidLayGrid> MakeLine(const char* name, const ZELVidColor& colour,
                                  const ZELVidColor& text, ZELVidCtlButton*& label) {
  auto root = ZELRefPtr<ZELVidLayGrid>::Adopt(new ZELVidLayGrid(nullptr, ZELString(name)));
  if (!root) {
    return root;
  }
  root->SetColor(colour);
  label = new ZELVidCtlButton(root.Get(), ZELString("Text"));
  if (label != nullptr) {
    unsigned int left = 0;
    unsigned int middle = 1;
    label->SetTextAlignment(left, middle);
    label->SetTextColor(text, ZELVidState_Normal);
    label->SetBackgroundColor(Transparent);
    root->SetConstraints(label, ZELVidLayGridConstraints(0, 0, 1, 1, 1, 1, 1, 1));
  }
  return root;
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
  StatusRoot = MakeLine("StatusLine", StatusColor, StatusText, StatusLabel);
  TooltipRoot = MakeLine("Tooltip", TooltipColor, TooltipText, TooltipLabel);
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
  Dialog->SetLiveView(true);
  Dialog->SetThumbnailStartCB(
      [this](ZELCamAnimationThumbnailSnapshot& widget) { ThumbnailStarts(widget); });
  SavedText = ZELCamAnimationHostAnimationWriter::Format(Dialog->GetKeyframes());
  Tell("Drag the view to orbit, shift-drag to pan, wheel to zoom; Ctrl+S saves, Ctrl+Q quits");
  PrintPlaces();
  return true;
}

unsigned int ZELCamAnimationHostEditor::PreferredHeight(unsigned int width,
                                                        unsigned int viewHeight) const {
  ZELCamAnimationThumbnailSnapshot* first = Dialog->GetWidget(0);
  const float cellWidth = first != nullptr ? first->ComputeMinimumSize().GetX() : 160.0F;
  const int columnsBefore = Dialog->GetColumns();
  Dialog->SetColumns(Frame::ColumnsFor(static_cast<float>(width) -
                                           2.0F * ZELCamAnimationHostDialog::Margin,
                                       cellWidth));
  const float strip = Dialog->ComputeMinimumSize().GetY() + 2.0F * ZELCamAnimationHostDialog::Margin;
  Dialog->SetColumns(columnsBefore);
  return viewHeight + static_cast<unsigned int>(strip) + Frame::StatusHeight;
}

bool ZELCamAnimationHostEditor::HasUnsavedChanges() const {
  return ZELCamAnimationHostAnimationWriter::Format(Dialog->GetKeyframes()) != SavedText;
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
    Motion(input.X, input.Y, input.Shift);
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
    Wheel(input.WheelSteps);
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

void ZELCamAnimationHostEditor::Tick(double seconds) {
  Now = seconds;
  ZELVidCtlButton* hovered = Pointer->GetHoveredButton();
  if (Frame->IsTooltipShown() || hovered == nullptr || seconds - HoverSince < TooltipDelay) {
    return;
  }
  const ZELUnicodeString& help = hovered->GetTooltipShortHelp();
  if (help.IsEmpty()) {
    return;
  }
  TooltipLabel->SetLabel(help);
  // Below and right of the pointer, kept inside the strip and the status line.
  const ZELVidRectangle& strip = Frame->GetStripRectangle();
  const float width =
      static_cast<float>(help.GetLengthInChar()) * TooltipCharWidth + 4.0F * ZELVidCompositor::TextMargin;
  const float right = strip.X + strip.Width;
  const float bottom = Frame->GetStatusRectangle().Y + Frame->GetStatusRectangle().Height;
  const float x = std::max(strip.X, std::min(LastX + TooltipOffset, right - width));
  const float y = std::max(strip.Y, std::min(LastY + TooltipOffset, bottom - TooltipHeight));
  Frame->ShowTooltip({x, y, width, TooltipHeight});
}

void ZELCamAnimationHostEditor::Motion(float x, float y, bool shift) {
  const float dx = x - LastX;
  const float dy = y - LastY;
  LastX = x;
  LastY = y;
  PointerInside = true;
  if (Dragging) {
    if (shift) {
      Orbit->Pan(static_cast<double>(dx), static_cast<double>(dy),
                 static_cast<double>(Frame->GetViewRectangle().Height));
    } else {
      Orbit->Turn(static_cast<double>(dx), static_cast<double>(dy));
    }
    Frame->InvalidateView();
    return;
  }
  if (InStrip(x, y)) {
    HoverAt(x, y);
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
  Frame->HideTooltip();
  Frame->InvalidateWidget(before);
  Frame->InvalidateWidget(after);
  PrintPlaces();
}

void ZELCamAnimationHostEditor::LeaveStrip() {
  ZELVidCtlButton* before = Pointer->GetHoveredButton();
  if (before == nullptr) {
    return;
  }
  const auto held = ZELRefPtr<ZELVidCtlButton>::Retain(before);
  Pointer->Leave();
  Frame->HideTooltip();
  Frame->InvalidateWidget(before);
  PrintPlaces();
}

void ZELCamAnimationHostEditor::Press(const Input& input) {
  if (input.Which != Input::Button::Primary) {
    return;
  }
  LastX = input.X;
  LastY = input.Y;
  if (InView(input.X, input.Y)) {
    Dragging = true;
    LeaveStrip();
    return;
  }
  if (InStrip(input.X, input.Y)) {
    HoverAt(input.X, input.Y);
    PressedButton = Pointer->GetHoveredButton();
  }
}

void ZELCamAnimationHostEditor::Release(const Input& input) {
  if (input.Which != Input::Button::Primary) {
    return;
  }
  if (Dragging) {
    Dragging = false;
    return;
  }
  ZELVidCtlButton* pressed = PressedButton;
  PressedButton = nullptr;
  if (pressed == nullptr || !InStrip(input.X, input.Y)) {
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

void ZELCamAnimationHostEditor::Wheel(double steps) {
  if (!InView(LastX, LastY)) {
    return;
  }
  Orbit->Zoom(steps);
  Frame->InvalidateView();
}

void ZELCamAnimationHostEditor::Command(ZELCamAnimationHostCommand command) {
  using C = ZELCamAnimationHostCommand;
  const int selected = IndexOfFrame(SelectedFrame);
  switch (command) {
  case C::DeleteSelected:
    if (selected < 0) {
      Tell("Select a keyframe first: click its thumbnail");
    } else if (!PressButtonOf(selected, DeleteButton)) {
      Tell("The last keyframe stays: an animation keeps at least one");
    }
    break;
  case C::SelectLeft:
  case C::SelectRight: {
    const int next = selected < 0 ? 0 : selected + (command == C::SelectLeft ? -1 : 1);
    if (next < 0 || next >= Dialog->GetKeyframeCount()) {
      Tell("No keyframe there");
    } else {
      (void)PressButtonOf(next, ThumbnailButton);
    }
    break;
  }
  case C::Save:
    Save();
    break;
  case C::Quit:
    RequestQuit();
    break;
  case C::Screenshot:
    ScreenshotWanted = true;
    break;
  default:
    break;
  }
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
  if (PointerInside && InStrip(x, y)) {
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
    }
    Tell("Keyframe " + std::to_string(press.Frame) + ": " + press.Action +
         (press.Outcome.empty() ? std::string() : "; " + press.Outcome));
    QuitAsked = false;
  }
  PrintPlaces();
}

void ZELCamAnimationHostEditor::Resize(unsigned int width, unsigned int height) {
  if (!Frame->SetSize(width, height)) {
    Tell("The window's picture cannot be had at that size: out of memory");
    return;
  }
  Pointer->SetRootRectangle(Dialog->GetRectangle());
  PrintPlaces();
}

void ZELCamAnimationHostEditor::RequestQuit() {
  if (HasUnsavedChanges() && !QuitAsked) {
    QuitAsked = true;
    Tell("There are unsaved changes: Ctrl+Q (or closing) again quits without saving, Ctrl+S "
         "saves");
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
  SavedText = ZELCamAnimationHostAnimationWriter::Format(keyframes);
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
  Message = message;
  StatusLabel->SetLabel(ZELUnicodeString(message.c_str()));
  Frame->InvalidateStatus();
  if (Options.Verbose) {
    std::fprintf(Out, "status %s\n", message.c_str());
    std::fflush(Out);
  }
}

void ZELCamAnimationHostEditor::PrintPlaces() {
  if (!Options.Verbose) {
    return;
  }
  std::vector<std::string> places = Dialog->DescribeLayout();
  const ZELVidRectangle& view = Frame->GetViewRectangle();
  places.insert(places.begin(), "View at 0,0 " + std::to_string(static_cast<int>(view.Width)) +
                                    " x " + std::to_string(static_cast<int>(view.Height)));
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

bool ZELCamAnimationHostEditor::InView(float x, float y) const {
  const ZELVidRectangle& view = Frame->GetViewRectangle();
  return x >= view.X && x < view.X + view.Width && y >= view.Y && y < view.Y + view.Height;
}

bool ZELCamAnimationHostEditor::InStrip(float x, float y) const {
  const ZELVidRectangle& strip = Frame->GetStripRectangle();
  return x >= strip.X && x < strip.X + strip.Width && y >= strip.Y && y < strip.Y + strip.Height;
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

/*
 * Runs the strip of keyframe thumbnails around one list, in strip order, that pairs each keyframe
 * with its child widget. Open and AddCopy add through Insert, which connects the widget's
 * notifications to PressCB; PressCB finds the entry, reads the event type, lets a handler act and
 * reports the outcome. Thumbnails are made in ShowThumbnail, either at once or, for new widgets in
 * live view, when MakeThumbnail asks. Adding or removing an entry must be followed by Arrange and
 * UpdateAllowedActions, because grid places and allowed buttons depend on the neighbours.
 */
#include "ZELCamAnimationHostDialog.h"

#include "ZELCamAnimationHostCameraPlacement.h"
#include "ZELCamAnimationHostInterpolation.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Cam/ZELCamViewpointPlacement.h"
#include "Command/ZELNotification.h"
#include "Image/ZELPixelImage.h"
#include "Vid/ZELVidColor.h"
#include "Vid/ZELVidCtlButton.h"
#include "Vid/ZELVidLayGridConstraints.h"
#include "Vid/ZELVidState.h"
#include "Vis/ZELVisPrintSupport.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <new>

namespace {

using Widget = ZELCamAnimationThumbnailSnapshot;
using Source = ZELCamAnimationHostReport::Source;

constexpr ZELVidColor Background(236, 236, 232, 255, 1.0F, 0, 0);
constexpr ZELVidColor TitleColor(40, 44, 52, 255, 1.0F, 0, 0);
constexpr ZELVidColor Transparent(0, 0, 0, 0, 1.0F, 0, 0);

// The codes the widget stores for GetEventType.
enum EventType : int {
  ThumbnailPressed = 1,
  UpdatePressed = 2,
  DeletePressed = 3,
  SwapRightPressed = 4,
  SwapLeftPressed = 5,
  ViewSetPressed = 6,
  AddRightPressed = 7,
  AddLeftPressed = 8,
};

// Uses the steady clock, so a change of the system time during a render cannot distort the figure.
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Which of the widget's getters gives `notification`, as a dialog tells them apart.
const char* GetterOf(Widget& widget, const ZELNotification* notification) {
  const std::array<std::pair<ZELNotification*, const char*>, 7> getters = {{
      {widget.GetPushBActivateNotification(), "GetPushBActivateNotification"},
      {widget.GetUpdateClickNotification(), "GetUpdateClickNotification"},
      {widget.GetDeleteClickNotification(), "GetDeleteClickNotification"},
      {widget.GetSwapRightClickNotification(), "GetSwapRightClickNotification"},
      {widget.GetSwapLeftClickNotification(), "GetSwapLeftClickNotification"},
      {widget.GetAddRightClickNotification(), "GetAddRightClickNotification"},
      {widget.GetAddLeftClickNotification(), "GetAddLeftClickNotification"},
  }};
  for (const auto& [candidate, name] : getters) {
    // Without the null test, a null notification would match the first getter that returns null
    // and be given its name.
    if (candidate == notification && candidate != nullptr) {
      return name;
    }
  }
  return "no getter of the widget";
}

const char* ActionOf(int eventType) {
  switch (eventType) {
  case ThumbnailPressed:
    return "selected";
  case UpdatePressed:
    return "update pressed";
  case DeletePressed:
    return "delete pressed";
  case SwapRightPressed:
    return "swap right pressed";
  case SwapLeftPressed:
    return "swap left pressed";
  case ViewSetPressed:
    return "view set";
  case AddRightPressed:
    return "add right pressed";
  case AddLeftPressed:
    return "add left pressed";
  default:
    return "pressed";
  }
}

std::string ThumbnailOutcome(Source source) {
  switch (source) {
  case Source::Cache:
    return "thumbnail taken from the cache";
  case Source::Rendered:
    return "thumbnail re-rendered";
  case Source::Missing:
    break;
  }
  return "no thumbnail could be made";
}

} // namespace

// The viewer and the camera are retained, but the report is held as a plain reference, so it must
// outlive the dialog.
ZELCamAnimationHostDialog::ZELCamAnimationHostDialog(ZELViewer& viewer, ZELICamera& camera,
                                                     ZELCamAnimationHostReport& report, int columns,
                                                     const ZELUnicodeString& title)
    : ZELVidLayGrid(nullptr, ZELString("ZELCamAnimationEditorDlg")),
      Viewer(ZELRefPtr<ZELViewer>::Retain(&viewer)), Camera(ZELRefPtr<ZELICamera>::Retain(&camera)),
      Report(report), Columns(std::max(1, columns)) {
  SetCellSpacing(Spacing);
  SetColor(Background);
  Title = new ZELVidCtlButton(this, ZELString("Title"));
  if (Title != nullptr) {
    unsigned int left = 0;
    unsigned int middle = 1;
    Title->SetTextAlignment(left, middle);
    Title->SetTextFont(1);
    Title->SetTextColor(TitleColor, ZELVidState_Normal);
    Title->SetBackgroundColor(Transparent);
    Title->SetMinimumDimension(ZELMathPoint2Df(0.0F, TitleHeight));
    Title->SetLabel(title);
  }
}

ZELCamAnimationHostDialog::~ZELCamAnimationHostDialog() = default;

ZELCamAnimationThumbnailSnapshot* ZELCamAnimationHostDialog::GetWidget(int index) const {
  if (index < 0 || index >= GetKeyframeCount()) {
    return nullptr;
  }
  return Keyframes[static_cast<std::size_t>(index)].Widget;
}

int ZELCamAnimationHostDialog::GetFrame(int index) const {
  if (index < 0 || index >= GetKeyframeCount()) {
    return -1;
  }
  return Keyframes[static_cast<std::size_t>(index)].Keyframe.Frame;
}

// Returns the list's size, not -1, for a widget that is not listed; PressCB tests for that value
// before it uses the index.
std::size_t ZELCamAnimationHostDialog::IndexOf(const ZELCommand* widget) const {
  for (std::size_t i = 0; i < Keyframes.size(); ++i) {
    if (Keyframes[i].Widget == widget) {
      return i;
    }
  }
  return Keyframes.size();
}

// Only the grid places change here. The order and the frames stay, so the allowed actions need no
// update.
void ZELCamAnimationHostDialog::SetColumns(int columns) {
  Columns = std::clamp(columns, 1, ZELCamAnimationHostOptions::MaxColumns);
  Arrange();
}

std::vector<ZELCamAnimationHostKeyframe> ZELCamAnimationHostDialog::GetKeyframes() const {
  std::vector<ZELCamAnimationHostKeyframe> keyframes;
  keyframes.reserve(Keyframes.size());
  for (const Entry& entry : Keyframes) {
    keyframes.push_back(entry.Keyframe);
  }
  return keyframes;
}

// Appends to the entries already there, which is why Reopen empties the list first. Layout and
// allowed actions are worked out once, after the last widget, as both depend on the final count; a
// failed insert returns before either.
bool ZELCamAnimationHostDialog::Open(const std::vector<ZELCamAnimationHostKeyframe>& keyframes) {
  for (const ZELCamAnimationHostKeyframe& keyframe : keyframes) {
    if (!Insert(Keyframes.size(), keyframe)) {
      return false;
    }
  }
  Arrange();
  UpdateAllowedActions();
  return true;
}

// Position may equal the list's size, which appends. The caller picks a position that keeps the
// frames ascending, and calls Arrange and UpdateAllowedActions afterwards.
bool ZELCamAnimationHostDialog::Insert(std::size_t position, ZELCamAnimationHostKeyframe keyframe) {
  // The widget, a child of the dialog, which hears every press on it.
  const std::string name = "Keyframe" + std::to_string(keyframe.Frame);
  auto* widget = new Widget(this, ZELString(name.c_str()), 1, 1);
  if (widget == nullptr) {
    return false;
  }
  for (ZELNotification* notification :
       {widget->GetPushBActivateNotification(), widget->GetUpdateClickNotification(),
        widget->GetDeleteClickNotification(), widget->GetSwapRightClickNotification(),
        widget->GetSwapLeftClickNotification(), widget->GetAddRightClickNotification(),
        widget->GetAddLeftClickNotification()}) {
    (void)AddAnalyseNotificationCB(widget, notification, &ZELCamAnimationHostDialog::PressCB,
                                   nullptr);
  }
  // Its place in the list, then its label and thumbnail.
  try {
    Keyframes.insert(Keyframes.begin() + static_cast<std::ptrdiff_t>(position),
                     Entry{widget, std::move(keyframe)});
  } catch (const std::bad_alloc&) {
    // The widget is already a child of the dialog, so without this it would stay there with no
    // entry to reach it by.
    widget->Destroy();
    return false;
  }
  // Taken after the insert, because growing the list can move every entry and leave earlier
  // references dangling.
  Entry& entry = Keyframes[position];
  widget->SetNumberFrame(entry.Keyframe.Frame);
  if (LiveView) {
    entry.Pending = true; // made when the window asks, the widget loading until then
  } else {
    (void)ShowThumbnail(entry);
  }
  return true;
}

int ZELCamAnimationHostDialog::GetPendingCount() const {
  return static_cast<int>(
      std::count_if(Keyframes.begin(), Keyframes.end(), [](const Entry& e) { return e.Pending; }));
}

bool ZELCamAnimationHostDialog::IsPending(int index) const {
  return index >= 0 && index < GetKeyframeCount() &&
         Keyframes[static_cast<std::size_t>(index)].Pending;
}

// ShowThumbnail clears the pending flag, so a second call for the same keyframe does nothing.
void ZELCamAnimationHostDialog::MakeThumbnail(int index) {
  if (IsPending(index)) {
    (void)ShowThumbnail(Keyframes[static_cast<std::size_t>(index)]);
  }
}

// Several keyframes can wait at once, since a pressed update does not end the wait of another; the
// leftmost one is returned.
int ZELCamAnimationHostDialog::GetWaitingIndex() const {
  for (std::size_t i = 0; i < Keyframes.size(); ++i) {
    if (Keyframes[i].Waiting) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Pressing update leaves the keyframe's snapshot alone until SetView writes to it, so there is no
// camera to put back here, only the widget's look.
bool ZELCamAnimationHostDialog::CancelUpdate(int index) {
  if (index < 0 || index >= GetKeyframeCount() ||
      !Keyframes[static_cast<std::size_t>(index)].Waiting) {
    return false;
  }
  Entry& entry = Keyframes[static_cast<std::size_t>(index)];
  entry.Waiting = false;
  entry.Widget->SetWaitingForRefreshState(0, 0);
  entry.Widget->SetNumberFrame(entry.Keyframe.Frame); // leaving the waiting state emptied the label
  (void)ShowThumbnail(entry);                         // the placeholder goes
  return true;
}

// The new entries start fresh: none is waiting for a view, and in live view each thumbnail is
// pending again. The snapshots are shared by reference, so those in the keyframes passed in
// survive the clearing of the list.
bool ZELCamAnimationHostDialog::Reopen(const std::vector<ZELCamAnimationHostKeyframe>& keyframes) {
  for (const Entry& entry : Keyframes) {
    entry.Widget->Destroy();
  }
  Keyframes.clear();
  return Open(keyframes);
}

void ZELCamAnimationHostDialog::CaptureView(ZELCamAnimationSnapShot& snapshot) const {
  // The focal length is derived from the view angle just captured, so it is recomputed only when
  // the capture succeeded.
  if (ZELSucceeded(ZELCamViewpointPlacement::Capture(*Viewer, snapshot))) {
    (void)snapshot.SetFocal(ZELCamAnimationHostInterpolation::FocalOf(snapshot.GetViewAngle()));
  }
}

ZELCamAnimationHostReport::Source ZELCamAnimationHostDialog::ShowThumbnail(Entry& entry) {
  // The dialog shows each keyframe from its own camera; the generator draws
  // what the viewer shows. The live view comes back afterwards.
  entry.Pending = false;
  if (ThumbnailStart) {
    ThumbnailStart(*entry.Widget);
  }
  auto view = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  // The current view has to be saved before the next step moves the viewer. Outside live view
  // nothing is saved, and the viewer stays at this keyframe's camera.
  const bool restore =
      LiveView && view && ZELSucceeded(ZELCamViewpointPlacement::Capture(*Viewer, *view));
  ZELCamAnimationHostCameraPlacement::Apply(*entry.Keyframe.Snapshot, *Viewer);
  // The generator does not say where its image came from, so the count of pictures drawn is
  // compared before and after. With 12 before, an image and 12 after mean the cache, while 13
  // after means a render.
  const std::uint64_t picturesBefore = ZELVisPrintSupport::GetPictureCount();
  const auto start = std::chrono::steady_clock::now();
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(Generator.GetThumbnail(
      Camera.Get(), entry.Keyframe.Snapshot.Get(), entry.Keyframe.Frame, 0, 1));
  const double milliseconds = MillisecondsSince(start);
  Source source = Source::Missing;
  if (image) {
    source =
        ZELVisPrintSupport::GetPictureCount() != picturesBefore ? Source::Rendered : Source::Cache;
  }
  // Without an image the widget is given null, and the report gets the source Missing with a size
  // of 0 by 0.
  entry.Widget->SetThumbnailImage(image.Get());
  if (restore) {
    ZELCamAnimationHostCameraPlacement::Apply(*view, *Viewer);
  }
  Report.Thumbnail(entry.Keyframe.Frame, source, milliseconds, image ? image->GetWidth() : 0,
                   image ? image->GetHeight() : 0);
  return source;
}

void ZELCamAnimationHostDialog::PreviewKeyframe(int index) {
  ZELCamAnimationThumbnailSnapshot* widget = GetWidget(index);
  if (widget == nullptr) {
    return;
  }
  // GetWidget has already refused an index out of range, so this access needs no check of its own.
  const Entry& entry = Keyframes[static_cast<std::size_t>(index)];
  const auto start = std::chrono::steady_clock::now();
  widget->SetSnapshot(entry.Keyframe.Snapshot.Get());
  Report.Preview(entry.Keyframe.Frame, MillisecondsSince(start));
}

void ZELCamAnimationHostDialog::Arrange() {
  const int count = GetKeyframeCount();
  // The grid is no wider than the keyframes fill: 3 keyframes with Columns at 5 give 3 columns,
  // and the title spans those 3. An empty strip still gets one column for the title.
  const int columns = std::max(1, std::min(Columns, count));
  if (Title != nullptr) {
    SetConstraints(Title, ZELVidLayGridConstraints(0, 0, 1, columns, 1, 1, 1, 1));
  }
  for (int i = 0; i < count; ++i) {
    // Row 0 belongs to the title, so keyframes start at row 1. With 4 columns, index 5 goes to row
    // 1 + 5 / 4 = 2 and column 5 % 4 = 1.
    SetConstraints(Keyframes[static_cast<std::size_t>(i)].Widget,
                   ZELVidLayGridConstraints(1 + i / columns, i % columns, 1, 1, 1, 1, 1, 1));
  }
}

void ZELCamAnimationHostDialog::UpdateAllowedActions() {
  // The widgets show the buttons at their next hover; the flags alone change here.
  const std::size_t count = Keyframes.size();
  // Every widget is visited, because one insertion or removal also changes what its neighbours may
  // do.
  for (std::size_t i = 0; i < count; ++i) {
    Widget& widget = *Keyframes[i].Widget;
    const int frame = Keyframes[i].Keyframe.Frame;
    // A gap of 2 is the smallest with a free frame inside: 10 and 12 leave 11, while 10 and 11
    // leave none. AddCopy's halfway frame relies on the same rule.
    const bool roomLeft = i > 0 && frame - Keyframes[i - 1].Keyframe.Frame >= 2;
    const bool roomRight = i + 1 < count && Keyframes[i + 1].Keyframe.Frame - frame >= 2;
    widget.SetAllowDelete(count > 1 ? 1 : 0);
    widget.SetSwapToLeftAllowed(i > 0 ? 1 : 0);
    widget.SetSwapToRightAllowed(i + 1 < count ? 1 : 0);
    widget.SetAddToLeftAllowed(roomLeft ? 1 : 0);
    widget.SetAddToRightAllowed(roomRight ? 1 : 0);
  }
}

ZELVidRectangle ZELCamAnimationHostDialog::GetStripRectangle() const {
  const ZELMathPoint2Df size = ComputeMinimumSize();
  return {Margin, Margin, size.GetX(), size.GetY()};
}

void ZELCamAnimationHostDialog::LayoutInStrip() {
  const ZELVidRectangle rectangle = GetStripRectangle();
  Layout(rectangle.X, rectangle.Y, rectangle.Width, rectangle.Height);
}

std::vector<std::string> ZELCamAnimationHostDialog::DescribeLayout() const {
  std::vector<std::string> lines;
  for (const Entry& entry : Keyframes) {
    const ZELVidRectangle& r = entry.Widget->GetRectangle();
    // snprintf cuts the text at 159 characters, so a long widget name shortens the line instead of
    // overrunning the buffer. The children's names are appended to a string and have no such
    // limit.
    char text[160];
    (void)std::snprintf(text, sizeof text, "%s (frame %d) at %.0f,%.0f %.0f x %.0f",
                        entry.Widget->GetName().CastToCharPtr(), entry.Keyframe.Frame,
                        static_cast<double>(r.X), static_cast<double>(r.Y),
                        static_cast<double>(r.Width), static_cast<double>(r.Height));
    std::string line = text;
    line += ": shows";
    for (int i = 0; i < entry.Widget->GetPlacedCount(); ++i) {
      line += " ";
      line += entry.Widget->GetPlaced(i)->GetName().CastToCharPtr();
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void ZELCamAnimationHostDialog::PressCB(ZELCommand* sender, ZELNotification* notification,
                                        void* /*data*/) {
  const std::size_t index = IndexOf(sender);
  // A sender that is not in the list is ignored: it is neither counted nor reported.
  if (index == Keyframes.size()) {
    return;
  }
  Widget& widget = *Keyframes[index].Widget;
  const int eventType = widget.GetEventType();
  ZELCamAnimationHostReport::PressRecord press;
  // Everything the record needs from the widget and the notification is copied before the switch.
  // Delete destroys the widget, and an insertion to the left shifts the entries, so neither the
  // widget reference nor the index can be relied on afterwards.
  press.Frame = Keyframes[index].Keyframe.Frame;
  press.EventType = eventType;
  press.Action = ActionOf(eventType);
  press.LibraryNames = std::string(notification->GetName().CastToCharPtr()) + " from " +
                       widget.GetName().CastToCharPtr() + ", " + GetterOf(widget, notification) +
                       ", GetEventType " + std::to_string(eventType);
  switch (eventType) {
  case ThumbnailPressed:
    press.Outcome = Select(index);
    break;
  case UpdatePressed:
    widget.SetWaitingForRefreshState(1, -1);
    // SetView or CancelUpdate ends this wait; until then the keyframe keeps its old snapshot.
    Keyframes[index].Waiting = true;
    press.Outcome = "waiting for the new view";
    break;
  case ViewSetPressed:
    press.Outcome = SetView(index);
    break;
  case DeletePressed:
    press.Outcome = Delete(index); // the widget is gone
    break;
  case SwapRightPressed:
    press.Outcome = Swap(index, index + 1);
    break;
  case SwapLeftPressed:
    // For index 0 the subtraction wraps to the largest size_t, which Swap's range test turns away
    // as having no neighbour.
    press.Outcome = Swap(index, index - 1);
    break;
  case AddRightPressed:
  case AddLeftPressed:
    press.Outcome = AddCopy(index, eventType == AddRightPressed);
    break;
  default:
    press.Outcome = "nothing done";
    break;
  }
  // The copy comes first, because the record is moved into the report just below. An unknown event
  // type is kept and counted as well.
  LastPress = press;
  ++PressCount;
  Report.Press(std::move(press));
}

// Sets the flag on every widget, so selecting one deselects the others. The viewer moves in both
// modes; live view changes only the wording of the outcome.
std::string ZELCamAnimationHostDialog::Select(std::size_t index) {
  for (const Entry& entry : Keyframes) {
    entry.Widget->SetSelected(entry.Widget == Keyframes[index].Widget ? 1 : 0, 1);
  }
  ZELCamAnimationHostCameraPlacement::Apply(*Keyframes[index].Keyframe.Snapshot, *Viewer);
  return LiveView ? "the view moves to its camera" : "the viewer shows its camera";
}

std::string ZELCamAnimationHostDialog::SetView(std::size_t index) {
  Entry& entry = Keyframes[index];
  // Writes into the existing snapshot rather than replacing it, so whoever got that snapshot
  // through GetKeyframes sees the new camera too.
  CaptureView(*entry.Keyframe.Snapshot);
  entry.Waiting = false;
  entry.Widget->SetWaitingForRefreshState(0, 0);
  entry.Widget->SetNumberFrame(entry.Keyframe.Frame); // leaving the waiting state emptied the label
  return "the keyframe takes the viewer's camera; " + ThumbnailOutcome(ShowThumbnail(entry));
}

std::string ZELCamAnimationHostDialog::Delete(std::size_t index) {
  Widget* widget = Keyframes[index].Widget;
  // The entry goes before the widget, so the list at no time holds a pointer to a destroyed
  // widget. Later entries move one place left, and index then means the former right neighbour.
  Keyframes.erase(Keyframes.begin() + static_cast<std::ptrdiff_t>(index));
  widget->Destroy();
  Arrange();
  UpdateAllowedActions();
  return "keyframe and widget removed";
}

std::string ZELCamAnimationHostDialog::Swap(std::size_t index, std::size_t other) {
  if (other >= Keyframes.size()) {
    return "no neighbour there";
  }
  // Only the snapshots change places; frames, widgets and flags stay. Cameras A at frame 0 and B
  // at frame 24 become B at 0 and A at 24, so the strip needs no new arrangement. Both thumbnails
  // are made at once, even in live view.
  std::swap(Keyframes[index].Keyframe.Snapshot, Keyframes[other].Keyframe.Snapshot);
  (void)ShowThumbnail(Keyframes[index]);
  (void)ShowThumbnail(Keyframes[other]);
  return "cameras exchanged with keyframe " + std::to_string(Keyframes[other].Keyframe.Frame);
}

std::string ZELCamAnimationHostDialog::AddCopy(std::size_t index, bool right) {
  // To the left of index 0 this wraps to a huge value, so the single test below covers both ends
  // of the strip.
  const std::size_t neighbour = right ? index + 1 : index - 1;
  if (neighbour >= Keyframes.size()) {
    return "no room there";
  }
  const int frame = Keyframes[index].Keyframe.Frame;
  // Integer division rounds towards the pressed keyframe: from 10 to a right neighbour at 15 gives
  // 10 + 5 / 2 = 12, and from 15 to a left one at 10 gives 15 - 2 = 13. Adjacent frames give the
  // pressed frame itself, which is refused.
  const int between = frame + (Keyframes[neighbour].Keyframe.Frame - frame) / 2;
  if (between == frame) {
    return "no free frame there";
  }
  // The new keyframe needs a snapshot of its own, because SetView writes in place and a shared one
  // would change both keyframes.
  auto copy = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(
      new ZELCamAnimationSnapShot(Keyframes[index].Keyframe.Snapshot.Get()));
  if (copy && LiveView) {
    CaptureView(*copy);
  }
  // A copy to the right goes just after the pressed entry; one to the left takes its index and
  // pushes it along. Either way the new frame sits between its neighbours.
  if (!copy || !Insert(right ? index + 1 : index, {between, std::move(copy)})) {
    return "out of memory";
  }
  Arrange();
  UpdateAllowedActions();
  return (LiveView ? "the view added as keyframe " : "copy added as keyframe ") +
         std::to_string(between);
}

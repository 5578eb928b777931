/*
 * Plays a camera-animation dialog around one list, Keyframes, which ties each thumbnail widget to
 * its snapshot and frame. AddKeyframe builds a widget, subscribes PressCB to its notifications and
 * draws its thumbnail; from then on PressCB finds the sender in the list and acts on its event
 * type. Thumbnails go through ShowThumbnail, which moves the viewer's main viewpoint to the
 * keyframe's camera before it asks the generator, so drawing one changes the viewer's camera.
 * UpdateAllowedActions depends on positions in the list and has to run again after keyframes are
 * added or removed.
 */
#include "ZELCamAnimationHostDialog.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Command/ZELNotification.h"
#include "Image/ZELPixelImage.h"
#include "Math/ZELMathDirection.h"
#include "Math/ZELMathPoint.h"
#include "Math/ZELMathTransformation.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisPrintSupport.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <array>
#include <chrono>
#include <string>

namespace {

// The camera of a keyframe: its matrix maps the world into the camera, so its
// inverse holds the camera's axes (the third pointing backwards) and position.
void PlaceAtKeyframe(ZEL3DViewpoint& viewpoint, ZELCamAnimationSnapShot& keyframe) {
  std::array<double, 12> view{};
  (void)keyframe.GetMatrix(view.data());
  ZELMathTransformation camera;
  // A matrix without an inverse leaves the viewpoint where it was. The zeros set above are such a
  // matrix, so a GetMatrix that writes nothing ends here as well.
  if (ZELMathTransformation(view.data(), 12).Inverse(camera) == 0) {
    return;
  }
  std::array<double, 12> c{};
  camera.GetCoef(c.data(), 12);
  // The inverse lists right in c[0..2], up in c[3..5], backwards in c[6..8] and the position in
  // c[9..11]; the sight direction is therefore the third axis negated.
  viewpoint.Place(ZELMathPoint(c[9], c[10], c[11]), ZELMathDirection(-c[6], -c[7], -c[8]),
                  ZELMathDirection(c[3], c[4], c[5]));
  if (keyframe.hasDefined(ZELCamAnimation_ViewAngle) != 0) {
    viewpoint.SetViewAngle(static_cast<float>(keyframe.GetViewAngle()));
  }
}

const char* ActionName(int eventType) {
  switch (eventType) {
  case 1:
    return "select";
  case 2:
    return "update";
  case 3:
    return "delete";
  case 4:
    return "swap right";
  case 5:
    return "swap left";
  case 6:
    return "set view";
  case 7:
    return "add right";
  case 8:
    return "add left";
  default:
    return "none";
  }
}

} // namespace

// The dialog only keeps these pointers: it deletes none of them, and it uses Viewer and Log
// without a null check, so they must be valid and outlive its use.
ZELCamAnimationHostDialog::ZELCamAnimationHostDialog(ZELViewer* viewer, ZELICamera* camera,
                                                     std::FILE* log)
    : ZELCommand(nullptr, ZELString("ZELCamAnimationEditorDlg")), Viewer(viewer), Camera(camera),
      Log(log) {}

ZELCamAnimationHostDialog::~ZELCamAnimationHostDialog() = default;

ZELCamAnimationThumbnailSnapshot* ZELCamAnimationHostDialog::GetWidget(int index) const {
  if (index < 0 || index >= GetWidgetCount()) {
    return nullptr;
  }
  return Keyframes[static_cast<std::size_t>(index)].Widget;
}

// Returns Keyframes.size() when the widget is not in the list, which PressCB takes as a reason to
// ignore the press.
std::size_t ZELCamAnimationHostDialog::IndexOf(const ZELCommand* widget) const {
  for (std::size_t i = 0; i < Keyframes.size(); ++i) {
    if (Keyframes[i].Widget == widget) {
      return i;
    }
  }
  return Keyframes.size();
}

ZELCamAnimationThumbnailSnapshot*
ZELCamAnimationHostDialog::AddKeyframe(ZELCamAnimationSnapShot* keyframe, int frame) {
  const std::string name = "Keyframe" + std::to_string(frame);
  auto* widget = new ZELCamAnimationThumbnailSnapshot(this, ZELString(name.c_str()), 1, 1);
  if (widget == nullptr) {
    return nullptr;
  }
  for (ZELNotification* notification :
       {widget->GetPushBActivateNotification(), widget->GetUpdateClickNotification(),
        widget->GetDeleteClickNotification(), widget->GetSwapRightClickNotification(),
        widget->GetSwapLeftClickNotification(), widget->GetAddRightClickNotification(),
        widget->GetAddLeftClickNotification()}) {
    (void)AddAnalyseNotificationCB(widget, notification, &ZELCamAnimationHostDialog::PressCB,
                                   nullptr);
  }
  widget->SetNumberFrame(frame);
  // The entry holds its own reference to the snapshot, and it has to be in the list before
  // ShowThumbnail reads it from there.
  Keyframes.push_back({widget, ZELRefPtr<ZELCamAnimationSnapShot>::Retain(keyframe), frame});
  ShowThumbnail(Keyframes.back());
  return widget;
}

void ZELCamAnimationHostDialog::ShowThumbnail(const Keyframe& keyframe) {
  // The dialog shows each keyframe from its own camera; the generator draws
  // what the viewer shows.
  ZEL3DViewpoint* viewpoint = Viewer->GetMainViewpoint();
  if (viewpoint != nullptr) {
    PlaceAtKeyframe(*viewpoint, *keyframe.Snapshot);
  }
  // The count of pictures tells a cache hit from a drawing: if it is unchanged after GetThumbnail,
  // the log calls the thumbnail cached.
  const std::uint64_t picturesBefore = ZELVisPrintSupport::GetPictureCount();
  const auto start = std::chrono::steady_clock::now();
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(
      Generator.GetThumbnail(Camera, keyframe.Snapshot.Get(), keyframe.Frame, 0, 1));
  const double milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const bool rendered = ZELVisPrintSupport::GetPictureCount() != picturesBefore;
  if (image) {
    std::fprintf(Log, "  frame %3d: %-8s %ux%u in %7.3f ms\n", keyframe.Frame,
                 rendered ? "rendered" : "cached", image->GetWidth(), image->GetHeight(),
                 milliseconds);
  } else {
    std::fprintf(Log, "  frame %3d: no thumbnail\n", keyframe.Frame);
  }
  keyframe.Widget->SetThumbnailImage(image.Get());
}

void ZELCamAnimationHostDialog::RefreshThumbnails() {
  for (const Keyframe& keyframe : Keyframes) {
    ShowThumbnail(keyframe);
  }
}

void ZELCamAnimationHostDialog::PreviewKeyframe(int index) {
  ZELCamAnimationThumbnailSnapshot* widget = GetWidget(index);
  if (widget == nullptr) {
    return;
  }
  const Keyframe& keyframe = Keyframes[static_cast<std::size_t>(index)];
  const auto start = std::chrono::steady_clock::now();
  widget->SetSnapshot(keyframe.Snapshot.Get());
  const double milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(Log, "  frame %3d: previewed by its widget (SetSnapshot), 160x90 in %7.3f ms\n",
               keyframe.Frame, milliseconds);
}

void ZELCamAnimationHostDialog::UpdateAllowedActions() {
  const std::size_t count = Keyframes.size();
  for (std::size_t i = 0; i < count; ++i) {
    ZELCamAnimationThumbnailSnapshot* widget = Keyframes[i].Widget;
    // With three widgets the first may swap only to the right, the last only to the left and the
    // middle one both ways; a lone widget gets neither.
    widget->SetSwapToLeftAllowed(i > 0 ? 1 : 0);
    widget->SetSwapToRightAllowed(i + 1 < count ? 1 : 0);
    widget->SetAddToLeftAllowed(1);
    widget->SetAddToRightAllowed(1);
    widget->RefreshWidget();
  }
}

void ZELCamAnimationHostDialog::PressCB(ZELCommand* sender, ZELNotification* notification,
                                        void* /*data*/) {
  const std::size_t index = IndexOf(sender);
  if (index == Keyframes.size()) {
    return;
  }
  ZELCamAnimationThumbnailSnapshot* widget = Keyframes[index].Widget;
  const int eventType = widget->GetEventType();
  // Logged before the switch, because the delete case destroys the widget whose name is printed.
  std::fprintf(Log, "  dialog: %s received from %s, event type %d (%s)\n",
               static_cast<ZELNotification*>(notification)->GetName().CastToCharPtr(),
               widget->GetName().CastToCharPtr(), eventType, ActionName(eventType));
  switch (eventType) {
  case 1: // select this keyframe, unselect the others
    for (const Keyframe& keyframe : Keyframes) {
      keyframe.Widget->SetSelected(keyframe.Widget == widget ? 1 : 0, 1);
    }
    break;
  case 2: // the keyframe will take the viewer's camera: wait for the user to set it
    widget->SetWaitingForRefreshState(1, -1);
    break;
  case 6: // the view was set: leave the waiting state and show the thumbnail again
    widget->SetWaitingForRefreshState(0, 0);
    ShowThumbnail(Keyframes[index]);
    break;
  case 3: // delete the keyframe, widget and all, from inside this handler
    // The entry goes first, so the list never holds a destroyed widget; Destroy works on the
    // pointer copied above. The swap buttons are set again afterwards, since another widget may
    // now be first or last.
    Keyframes.erase(Keyframes.begin() + static_cast<std::ptrdiff_t>(index));
    widget->Destroy();
    UpdateAllowedActions();
    break;
  case 4:
  case 5: { // swap with the neighbour
    // For index 0, index - 1 wraps round to the largest std::size_t, so the single test below
    // refuses a swap past either end.
    const std::size_t other = eventType == 4 ? index + 1 : index - 1;
    if (other < Keyframes.size()) {
      // Only the snapshots change places, while widgets and frame numbers stay: with frames 10 and
      // 20, each frame now has the other's camera, so both thumbnails are asked for again.
      std::swap(Keyframes[index].Snapshot, Keyframes[other].Snapshot);
      ShowThumbnail(Keyframes[index]);
      ShowThumbnail(Keyframes[other]);
    }
    break;
  }
  default:
    break;
  }
}

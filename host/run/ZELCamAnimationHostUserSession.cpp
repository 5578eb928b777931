#include "ZELCamAnimationHostUserSession.h"

#include "Vid/ZELVidCtlButton.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELViewer.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <algorithm>

namespace {

// The widget's children as the widget names them.
constexpr const char* Thumbnail = "ThumbnailSnapshot";
constexpr const char* Update = "UpdateButton";
constexpr const char* Delete = "DeleteButton";
constexpr const char* SwapRight = "SwapRightButton";
constexpr const char* AddRight = "AddRightButton";

constexpr float MaxViewAngle = 120.0F;

struct Point {
  float X;
  float Y;
};

Point CentreOf(const ZELVidRectangle& r) { return {r.X + r.Width / 2, r.Y + r.Height / 2}; }

} // namespace

ZELCamAnimationHostUserSession::ZELCamAnimationHostUserSession(ZELCamAnimationHostDialog& dialog)
    : Dialog(ZELRefPtr<ZELCamAnimationHostDialog>::Retain(&dialog)) {}

ZELCamAnimationHostUserSession::~ZELCamAnimationHostUserSession() = default;

bool ZELCamAnimationHostUserSession::Play() {
  Pointer = ZELRefPtr<ZELVidPointer>::Adopt(new ZELVidPointer(Dialog.Get()));
  if (!Pointer) {
    return false;
  }
  // The second keyframe, or the first when the second is the last.
  const int worked = Dialog->GetKeyframeCount() > 2 ? 1 : 0;
  // One keyframe selected, given a new view, swapped and copied.
  (void)Press(worked, Thumbnail);
  if (Press(worked, Update)) {
    WidenView();
    (void)Press(worked, Thumbnail);
  }
  (void)Press(worked, SwapRight);
  (void)Press(worked, AddRight);
  // One left waiting for its view, never the last one.
  const int waiting = worked + 3;
  if (waiting < Dialog->GetKeyframeCount() - 1) {
    (void)Press(waiting, Update);
  }
  // One deleted, between those and the last one.
  const int deleted = Dialog->GetKeyframeCount() - 2;
  if (deleted > waiting) {
    (void)Press(deleted, Delete);
  }
  // The pointer rests on the keyframe worked on.
  RestOn(worked);
  return true;
}

bool ZELCamAnimationHostUserSession::Press(int index, const char* button) {
  ZELCamAnimationThumbnailSnapshot* widget = Dialog->GetWidget(index);
  if (widget == nullptr) {
    return false;
  }
  // Held while the press runs: the dialog may destroy the widget.
  const auto held = ZELRefPtr<ZELCamAnimationThumbnailSnapshot>::Retain(widget);
  RestOn(index); // the entry shows the widget's allowed buttons
  auto* target = dynamic_cast<ZELVidCtlButton*>(widget->FindChildWidget(ZELString(button)));
  if (target == nullptr) {
    return false;
  }
  Pointer->LayoutRoot();
  const Point at = CentreOf(target->GetRectangle());
  if (Pointer->FindButtonAt(at.X, at.Y) != target) {
    return false; // not shown: not allowed here
  }
  Pointer->ClickAt(at.X, at.Y);
  return true;
}

void ZELCamAnimationHostUserSession::RestOn(int index) {
  ZELCamAnimationThumbnailSnapshot* widget = Dialog->GetWidget(index);
  if (widget == nullptr) {
    return;
  }
  Pointer->SetRootRectangle(Dialog->GetStripRectangle());
  Pointer->LayoutRoot();
  const Point at = CentreOf(widget->GetRectangle());
  Pointer->MoveTo(at.X, at.Y);
}

void ZELCamAnimationHostUserSession::WidenView() {
  ZEL3DViewpoint& viewpoint = Dialog->GetViewer().GetMain3DViewpoint();
  const float angle = std::min(MaxViewAngle, viewpoint.GetViewAngle() * ViewWidening);
  viewpoint.SetViewAngle(angle);
  viewpoint.Modified = 1;
  Dialog->GetViewer().RefreshViewpoint(&viewpoint);
}

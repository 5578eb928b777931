/*
 * Turns the state of a widget's grid into plain values that tests can compare, and logs the
 * presses a widget reports. Placement queries first find the child by name among the father's
 * direct children, then ask the grid about it.
 */
#include "widget/ZELWidgetTestSupport.h"

#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <cstring>

std::vector<std::string> PlacedNames(const ZELVidLayGrid& grid) {
  std::vector<std::string> names;
  for (int i = 0; i < grid.GetPlacedCount(); ++i) {
    names.emplace_back(grid.GetPlaced(i)->GetName().CastToCharPtr());
  }
  return names;
}

ZELCommand* ChildNamed(ZELCommand& father, const char* name) {
  for (int i = 0; i < father.GetChildCount(); ++i) {
    ZELCommand* child = father.GetChild(i);
    // With duplicate names the first child wins.
    if (std::strcmp(child->GetName().CastToCharPtr(), name) == 0) {
      return child;
    }
  }
  return nullptr;
}

bool IsPlaced(const ZELVidLayGrid& grid, const char* name, ZELCommand& father) {
  // The cast is unchecked, so the named child must be a ZELVidWidget.
  auto* child = static_cast<ZELVidWidget*>(ChildNamed(father, name));
  return child != nullptr && grid.IsPlaced(child);
}

std::array<int, 4> AttachmentOf(const ZELVidLayGrid& grid, ZELCommand& father, const char* name) {
  auto* child = static_cast<ZELVidWidget*>(ChildNamed(father, name));
  const ZELVidLayGridConstraints* constraints =
      child != nullptr ? grid.GetPlacedConstraints(child) : nullptr;
  // Covers both a missing child and one that is not placed. A delete button placed top right gives
  // {0, 1, 1, 0}.
  if (constraints == nullptr) {
    return {-1, -1, -1, -1};
  }
  return {constraints->GetAttachLeft(), constraints->GetAttachRight(), constraints->GetAttachTop(),
          constraints->GetAttachBottom()};
}

ZELRecordingDialog::ZELRecordingDialog() : ZELCommand(nullptr, ZELString("Dialog")) {}

void ZELRecordingDialog::Listen(ZELCamAnimationThumbnailSnapshot* widget) {
  for (ZELNotification* notification :
       {widget->GetPushBActivateNotification(), widget->GetUpdateClickNotification(),
        widget->GetDeleteClickNotification(), widget->GetSwapRightClickNotification(),
        widget->GetSwapLeftClickNotification(), widget->GetAddRightClickNotification(),
        widget->GetAddLeftClickNotification()}) {
    // The sender is the widget, not the button, because the widget forwards its button's click
    // notification to its father.
    AddAnalyseNotificationCB(widget, notification, &ZELRecordingDialog::PressCB, nullptr);
  }
}

void ZELRecordingDialog::PressCB(ZELCommand* sender, ZELNotification* notification,
                                 void* /*data*/) {
  auto* widget = static_cast<ZELCamAnimationThumbnailSnapshot*>(sender);
  // The code is copied now, as the next press overwrites it. Recording comes before OnPress, which
  // may destroy the widget.
  Received.push_back({sender, notification, widget->GetEventType()});
  if (OnPress) {
    OnPress(widget, notification);
  }
}

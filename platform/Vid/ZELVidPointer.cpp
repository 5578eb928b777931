/*
 * Turns pointer positions into button states and into entry, leave and click notifications. A move
 * lays out the root, hit-tests it and passes the button found, or null, to HoverButton, which
 * compares it with Hovered and signals a crossing only when they differ. Click repeats the last
 * move before it notifies. Handlers may rearrange the widgets, so tree membership is tested again
 * around notifications.
 */
#include "Vid/ZELVidPointer.h"

#include "Command/ZELNotification.h"
#include "Vid/ZELVidCtlButton.h"
#include "Vid/ZELVidWidget.h"

ZEL_DEFINE_CLASS(ZELVidPointer, ZELBaseUnknown, "ZELVid")

ZELVidPointer::ZELVidPointer(ZELVidWidget* root, ZELVidCrossingOrder order)
    : Root(ZELRefPtr<ZELVidWidget>::Retain(root)), Order(order) {}

ZELVidPointer::~ZELVidPointer() = default;

void ZELVidPointer::SetRootRectangle(const ZELVidRectangle& rectangle) {
  RootRectangle = rectangle;
  HasRootRectangle = true;
}

void ZELVidPointer::LayoutRoot() {
  if (!Root) {
    return;
  }
  if (HasRootRectangle) {
    Root->Layout(RootRectangle.X, RootRectangle.Y, RootRectangle.Width, RootRectangle.Height);
    return;
  }
  const ZELMathPoint2Df size = Root->ComputeMinimumSize();
  Root->Layout(0.0F, 0.0F, size.GetX(), size.GetY());
}

ZELVidCtlButton* ZELVidPointer::FindButtonAt(float x, float y) {
  if (!Root) {
    return nullptr;
  }
  LayoutRoot();
  bool caught = false;
  return Root->HitTest(x, y, caught);
}

bool ZELVidPointer::IsInTree(const ZELVidWidget* widget) const {
  // Climbs the father chain until it meets the root or runs out. The root itself counts as inside;
  // a null widget, or a pointer without a root, gives false.
  const ZELCommand* command = widget;
  while (command != nullptr && command != Root.Get()) {
    command = command->GetFather();
  }
  return command != nullptr;
}

void ZELVidPointer::SendEntry(ZELVidCtlButton* button) {
  if (button == nullptr || !IsInTree(button)) {
    return;
  }
  button->SetCurrentState(ZELVidState_Active);
  if (ZELCommand* father = button->GetFather()) {
    button->SendNotification(father, button->GetMouseEntryNotification());
  }
}

void ZELVidPointer::SendLeave(ZELVidCtlButton* button) {
  if (button == nullptr) {
    return;
  }
  // The state is reset before the tree test, so a button already taken out still stops showing as
  // active, though its father hears nothing.
  button->SetCurrentState(ZELVidState_Normal);
  if (!IsInTree(button)) {
    return;
  }
  if (ZELCommand* father = button->GetFather()) {
    button->SendNotification(father, button->GetMouseLeaveNotification());
  }
}

void ZELVidPointer::ForgetDetachedButton() {
  if (Hovered && !IsInTree(Hovered.Get())) {
    Hovered->SetCurrentState(ZELVidState_Normal);
    Hovered.Reset();
  }
}

void ZELVidPointer::HoverButton(ZELVidCtlButton* button) {
  // A hovered button that left the tree is forgotten without a word.
  ForgetDetachedButton();
  if (button == Hovered.Get()) {
    return;
  }
  // Switch first, so a handler that moves the pointer again sees the new
  // state; both buttons stay alive through the local references.
  ZELRefPtr<ZELVidCtlButton> left = std::move(Hovered);
  Hovered = ZELRefPtr<ZELVidCtlButton>::Retain(button);
  const ZELRefPtr<ZELVidCtlButton> entered = Hovered;
  // The crossing notifications, in the chosen order.
  if (Order == ZELVidCrossingOrder::EntryBeforeLeave) {
    SendEntry(entered.Get());
    SendLeave(left.Get());
  } else {
    SendLeave(left.Get());
    SendEntry(entered.Get());
  }
  // Handlers may have destroyed what the pointer is over.
  ForgetDetachedButton();
}

void ZELVidPointer::MoveTo(float x, float y) {
  // Stored before any handler runs, so a Click made from one uses the new position.
  X = x;
  Y = y;
  Inside = true;
  HoverButton(FindButtonAt(x, y));
}

void ZELVidPointer::Leave() {
  // Cleared first, so a Click from the leave handler does nothing.
  Inside = false;
  HoverButton(nullptr);
}

void ZELVidPointer::Click() {
  if (!Inside) {
    return;
  }
  MoveTo(X, Y);
  // Read only after the move, whose handlers may have changed Hovered; the extra reference keeps
  // the button alive through its own click handler.
  const ZELRefPtr<ZELVidCtlButton> button = Hovered;
  if (!button || !IsInTree(button.Get())) {
    return;
  }
  if (ZELCommand* father = button->GetFather()) {
    button->SendNotification(father, button->GetClickNotification());
  }
  ForgetDetachedButton();
}

void ZELVidPointer::ClickAt(float x, float y) {
  MoveTo(x, y);
  Click();
}

#pragma once
// The pointer (mouse) of one root widget. It lays the root out (at the root's
// minimum size, or in the rectangle given), finds the button under the
// pointer and sends the button's notifications from the button to its father:
// pointer entry and leave as the pointer moves, click on Click.
//
// Hit testing walks the placed children of collections from the top of the
// placement order down, into nested collections; a control or a graphic
// primitive with its pick flag set takes the pointer, so nothing beneath is
// hit; graphic primitives with pick flag 0 let it through; only buttons are
// reported. Going straight from one button to another, a toolkit sends the
// leave of the first and the entry of the second in an order of its own; the
// crossing order chooses it, so clients can be tried with both.
//
// Lifetime: the pointer holds a reference on the root and on the button it
// is over, so handlers may destroy either; a button that has left the root's
// tree is forgotten without a notification.
//
//   ZELVidPointer pointer(dialogGrid);
//   pointer.MoveTo(150.0F, 10.0F); // entry of the button there
//   pointer.Click();               // its click

#include "System/ZELBaseUnknown.h"
#include "System/ZELRefPtr.h"
#include "Vid/Forward.h"
#include "Vid/ZELVidRectangle.h"

enum class ZELVidCrossingOrder : int {
  LeaveBeforeEntry = 0,
  EntryBeforeLeave = 1,
};

class ZEL_PLATFORM_EXPORT ZELVidPointer : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELVidPointer)

public:
  explicit ZELVidPointer(ZELVidWidget* root,
                         ZELVidCrossingOrder order = ZELVidCrossingOrder::LeaveBeforeEntry);
  ZELVidPointer(const ZELVidPointer&) = delete;
  ZELVidPointer& operator=(const ZELVidPointer&) = delete;
  ~ZELVidPointer() override;

  void SetCrossingOrder(ZELVidCrossingOrder order) { Order = order; }
  [[nodiscard]] ZELVidCrossingOrder GetCrossingOrder() const { return Order; }

  // The rectangle the root is laid out in before each pointer event;
  // without one, the root's minimum size at (0, 0).
  void SetRootRectangle(const ZELVidRectangle& rectangle);
  void ClearRootRectangle() { HasRootRectangle = false; }
  void LayoutRoot();

  // Moves the pointer; sends leave and entry when the button under it changes.
  void MoveTo(float x, float y);
  // The pointer leaves the root altogether (leave of the hovered button).
  void Leave();
  // A press and release where the pointer is: first the crossing events if
  // what lies under the pointer changed since the last move, then the click
  // of the button under it, if any.
  void Click();
  void ClickAt(float x, float y);

  [[nodiscard]] ZELVidCtlButton* GetHoveredButton() const { return Hovered.Get(); }
  // The button under (x, y) after laying the root out; no notification.
  [[nodiscard]] ZELVidCtlButton* FindButtonAt(float x, float y);
  [[nodiscard]] float GetX() const { return X; }
  [[nodiscard]] float GetY() const { return Y; }

private:
  [[nodiscard]] bool IsInTree(const ZELVidWidget* widget) const;
  void HoverButton(ZELVidCtlButton* button);
  // Drops the hovered button once it has left the root's tree.
  void ForgetDetachedButton();
  void SendEntry(ZELVidCtlButton* button);
  void SendLeave(ZELVidCtlButton* button);

  ZELRefPtr<ZELVidWidget> Root;
  ZELRefPtr<ZELVidCtlButton> Hovered;
  ZELVidCrossingOrder Order;
  ZELVidRectangle RootRectangle;
  bool HasRootRectangle = false;
  bool Inside = false;
  float X = 0.0F;
  float Y = 0.0F;
};

#pragma once
// The base of every widget of the toolkit: a command with a size policy and,
// once laid out, a rectangle in the root widget's coordinates.
//
// Size policy: the minimum dimension belongs to the widget itself, the
// requested minimum dimension is what its owner asks for on top; the widget
// never gets less than the larger of the two (collections also need room for
// their children, see ComputeMinimumSize).
//
// Visibility: a widget is shown while it is placed in its collection and its
// visible flag is set. A hidden placed widget is neither drawn nor hit, and
// it keeps its room in the layout only if its layout-when-unvisible flag is
// set.
//
// Ownership is the command tree's: a widget made with a father belongs to it.

#include "Command/ZELCommand.h"
#include "Math/ZELMathPoint2Df.h"
#include "Vid/Forward.h"
#include "Vid/ZELVidRectangle.h"

#include <string>

class ZELPixelImage;

class ZEL_PLATFORM_EXPORT ZELVidWidget : public ZELCommand {
  ZEL_DECLARE_CLASS(ZELVidWidget)

public:
  ZELVidWidget(ZELCommand* father, const ZELString& name);
  ~ZELVidWidget() override;

  void SetRequestedMinimumDimension(const ZELMathPoint2Df& dimension);
  [[nodiscard]] const ZELMathPoint2Df& GetRequestedMinimumDimension() const {
    return RequestedMinimumDimension;
  }
  void SetMinimumDimension(const ZELMathPoint2Df& dimension);
  [[nodiscard]] const ZELMathPoint2Df& GetMinimumDimension() const { return MinimumDimension; }
  void SetLayoutWhenUnvisibleFlag(unsigned char flag) { LayoutWhenUnvisible = flag; }
  [[nodiscard]] unsigned char GetLayoutWhenUnvisibleFlag() const { return LayoutWhenUnvisible; }
  void SetVisibleFlag(unsigned char flag) { Visible = flag; }
  [[nodiscard]] unsigned char GetVisibleFlag() const { return Visible; }
  // Visible, or hidden but keeping its room.
  [[nodiscard]] bool TakesRoomInLayout() const;

  // The least size the widget can be given: the larger of its minimum and
  // requested minimum dimensions, per axis. Collections add their children's needs.
  [[nodiscard]] virtual ZELMathPoint2Df ComputeMinimumSize() const;
  // Gives the widget its rectangle; collections then lay out their children in it.
  virtual void Layout(float x, float y, float width, float height);
  [[nodiscard]] const ZELVidRectangle& GetRectangle() const { return Rectangle; }

  // The collection whose child this widget is, or null.
  [[nodiscard]] ZELVidLayCollection* GetParentCollection() const;

  // The push button (or other button) under the point, for the pointer.
  // `caught` tells whether this widget or one of its children took the
  // pointer, which then goes no further down; a plain widget lets it through.
  virtual ZELVidCtlButton* HitTest(float x, float y, bool& caught);

  // Paints the widget (and, for collections, its placed children) at its
  // laid-out rectangle into `target`. A plain widget paints nothing.
  virtual void Draw(ZELPixelImage& target) const;

  // Inspection. Describe appends "name class" and the widget's properties
  // as " key=value" pairs; DumpTree gives one line per widget, the placed
  // children of collections indented under them with their constraints.
  virtual void Describe(std::string& text) const;
  [[nodiscard]] std::string DumpTree() const;
  virtual void DumpChildren(std::string& text, int depth) const;

private:
  ZELMathPoint2Df RequestedMinimumDimension;
  ZELMathPoint2Df MinimumDimension;
  unsigned char LayoutWhenUnvisible = 1;
  unsigned char Visible = 1;
  ZELVidRectangle Rectangle;
};

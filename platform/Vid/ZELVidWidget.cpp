/*
 * Supplies the defaults that derived widgets build on: the setters and Layout only store values,
 * while hit testing, drawing and child dumping do nothing. Changing a minimum does not move the
 * widget; its rectangle stays as the last Layout call left it.
 */
#include "Vid/ZELVidWidget.h"

#include "Vid/ZELVidDescribe.h"
#include "Vid/ZELVidLayCollection.h"

#include <algorithm>

ZEL_DEFINE_CLASS(ZELVidWidget, ZELCommand, "ZELVid")

ZELVidWidget::ZELVidWidget(ZELCommand* father, const ZELString& name) : ZELCommand(father, name) {}

ZELVidWidget::~ZELVidWidget() = default;

void ZELVidWidget::SetRequestedMinimumDimension(const ZELMathPoint2Df& dimension) {
  RequestedMinimumDimension = dimension;
}

void ZELVidWidget::SetMinimumDimension(const ZELMathPoint2Df& dimension) {
  MinimumDimension = dimension;
}

// With LayoutWhenUnvisible at its default of 1, hiding a widget leaves its gap; both flags must be
// 0 to give up the room.
bool ZELVidWidget::TakesRoomInLayout() const { return Visible != 0 || LayoutWhenUnvisible != 0; }

ZELMathPoint2Df ZELVidWidget::ComputeMinimumSize() const {
  // Each axis is taken separately and never falls below zero: minimum (40, -5) with requested (25,
  // -1) gives (40, 0).
  return {std::max({0.0F, MinimumDimension.GetX(), RequestedMinimumDimension.GetX()}),
          std::max({0.0F, MinimumDimension.GetY(), RequestedMinimumDimension.GetY()})};
}

void ZELVidWidget::Layout(float x, float y, float width, float height) {
  Rectangle = ZELVidRectangle{x, y, width, height};
}

ZELVidLayCollection* ZELVidWidget::GetParentCollection() const {
  ZELCommand* father = GetFather();
  // This test must come before the static_cast, which checks nothing itself.
  if (father == nullptr || father->IsAKindOf("ZELVidLayCollection") == 0) {
    return nullptr;
  }
  return static_cast<ZELVidLayCollection*>(father);
}

ZELVidCtlButton* ZELVidWidget::HitTest(float /*x*/, float /*y*/, bool& caught) {
  // Written on each call, so a value left from another widget cannot carry over.
  caught = false;
  return nullptr;
}

void ZELVidWidget::Draw(ZELPixelImage& /*target*/) const {}

void ZELVidWidget::Describe(std::string& text) const {
  text += GetName().CastToCharPtr();
  text += ' ';
  text += IsA();
  ZELVidDescribe::Append(text, "rect", Rectangle);
  ZELVidDescribe::Append(text, "min", MinimumDimension);
  ZELVidDescribe::Append(text, "requestedMin", RequestedMinimumDimension);
  ZELVidDescribe::Append(text, "visible", static_cast<int>(Visible));
  ZELVidDescribe::Append(text, "layoutWhenUnvisible", static_cast<int>(LayoutWhenUnvisible));
}

std::string ZELVidWidget::DumpTree() const {
  std::string text;
  Describe(text);
  text += '\n';
  // Depth 1 because this widget's own line stands at depth 0.
  DumpChildren(text, 1);
  return text;
}

void ZELVidWidget::DumpChildren(std::string& /*text*/, int /*depth*/) const {}

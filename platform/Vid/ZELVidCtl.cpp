/*
 * Gives controls their two help texts, held through shared-text holders, and a default answer to
 * the pointer. Describe lets the base class write first, then adds both texts.
 */
#include "Vid/ZELVidCtl.h"

#include "Vid/ZELVidDescribe.h"

ZEL_DEFINE_CLASS(ZELVidCtl, ZELVidWidget, "ZELVid")

ZELVidCtl::ZELVidCtl(ZELCommand* father, const ZELString& name) : ZELVidWidget(father, name) {}

ZELVidCtl::~ZELVidCtl() = default;

void ZELVidCtl::SetTooltipShortHelp(const ZELUnicodeString& text) {
  TooltipShortHelp = ZELVidSharedText(text);
}

const ZELUnicodeString& ZELVidCtl::GetTooltipShortHelp() const { return TooltipShortHelp.Get(); }

void ZELVidCtl::SetTooltipLongHelp(const ZELUnicodeString& text) {
  TooltipLongHelp = ZELVidSharedText(text);
}

const ZELUnicodeString& ZELVidCtl::GetTooltipLongHelp() const { return TooltipLongHelp.Get(); }

// Two answers leave here: `caught` is overwritten on every call, true only for a visible control
// under the point, while the null result says no button was hit.
ZELVidCtlButton* ZELVidCtl::HitTest(float x, float y, bool& caught) {
  caught = GetVisibleFlag() != 0 && GetRectangle().Contains(x, y);
  return nullptr; // a control that is not a button takes the pointer and reports nothing
}

void ZELVidCtl::Describe(std::string& text) const {
  ZELVidWidget::Describe(text);
  ZELVidDescribe::AppendQuoted(text, "tooltip", GetTooltipShortHelp().CastToCharPtr());
  ZELVidDescribe::AppendQuoted(text, "tooltipLong", GetTooltipLongHelp().CastToCharPtr());
}

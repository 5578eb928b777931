#pragma once
// The base of the toolkit's controls: widgets the user acts on. A control
// takes the pointer when it is over it (nothing beneath is hit) and carries
// the short and long help shown in its tooltip.

#include "System/ZELUnicodeString.h"
#include "Vid/ZELVidSharedText.h"
#include "Vid/ZELVidWidget.h"

class ZEL_PLATFORM_EXPORT ZELVidCtl : public ZELVidWidget {
  ZEL_DECLARE_CLASS(ZELVidCtl)

public:
  ZELVidCtl(ZELCommand* father, const ZELString& name);
  ~ZELVidCtl() override;

  // The texts are shared with every control that shows the same (ZELVidSharedText).
  void SetTooltipShortHelp(const ZELUnicodeString& text);
  [[nodiscard]] const ZELUnicodeString& GetTooltipShortHelp() const;
  void SetTooltipLongHelp(const ZELUnicodeString& text);
  [[nodiscard]] const ZELUnicodeString& GetTooltipLongHelp() const;

  ZELVidCtlButton* HitTest(float x, float y, bool& caught) override;
  void Describe(std::string& text) const override;

private:
  ZELVidSharedText TooltipShortHelp;
  ZELVidSharedText TooltipLongHelp;
};

#pragma once
// A graphic primitive: a widget that shows something and is not a control.
// With its pick flag set (the default) it takes the pointer when the pointer
// is over it, so nothing beneath is hit; with the flag at 0 it lets the
// pointer through to what lies below. It is never itself the target of a
// pointer event.

#include "Vid/ZELVidWidget.h"

class ZEL_PLATFORM_EXPORT ZELVidGP : public ZELVidWidget {
  ZEL_DECLARE_CLASS(ZELVidGP)

public:
  ZELVidGP(ZELCommand* father, const ZELString& name);
  ~ZELVidGP() override;

  void SetPickFlag(unsigned char flag) { PickFlag = flag; }
  [[nodiscard]] unsigned char GetPickFlag() const { return PickFlag; }

  ZELVidCtlButton* HitTest(float x, float y, bool& caught) override;
  void Describe(std::string& text) const override;

private:
  unsigned char PickFlag = 1;
};

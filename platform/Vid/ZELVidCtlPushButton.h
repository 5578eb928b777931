#pragma once
// A push button: a button that acts once per click. The option byte chooses
// its look: 0 a flat button, any other value one framed by a one-pixel grey line.
//
//   unsigned char option = 1;
//   auto* button = new ZELVidCtlPushButton(dialog, ZELString("Apply"), option);

#include "Vid/ZELVidCtlButton.h"

class ZEL_PLATFORM_EXPORT ZELVidCtlPushButton : public ZELVidCtlButton {
  ZEL_DECLARE_CLASS(ZELVidCtlPushButton)

public:
  ZELVidCtlPushButton(ZELCommand* father, const ZELString& name, unsigned char& option);
  ~ZELVidCtlPushButton() override;

  [[nodiscard]] unsigned char GetOption() const { return Option; }

  void Draw(ZELPixelImage& target) const override;
  void Describe(std::string& text) const override;

private:
  unsigned char Option;
};

/*
 * Adds an optional frame to the button's drawing and reports the option byte after the base
 * class's description.
 */
#include "Vid/ZELVidCtlPushButton.h"

#include "Vid/ZELVidDescribe.h"
#include "Vid/ZELVidPaint.h"

ZEL_DEFINE_CLASS(ZELVidCtlPushButton, ZELVidCtlButton, "ZELVid")

ZELVidCtlPushButton::ZELVidCtlPushButton(ZELCommand* father, const ZELString& name,
                                         unsigned char& option)
    : ZELVidCtlButton(father, name), Option(option) {}

ZELVidCtlPushButton::~ZELVidCtlPushButton() = default;

// The base draws first, so the frame lies on top of background and icon; it appears even when the
// button has no texture.
void ZELVidCtlPushButton::Draw(ZELPixelImage& target) const {
  ZELVidCtlButton::Draw(target);
  if (Option == 0) {
    return;
  }
  const ZELVidRectangle& r = GetRectangle();
  const ZELVidColor frame(128, 128, 128, 255, 1.0F, 0, 0);
  ZELVidPaint::FillRectangle(target, {r.X, r.Y, r.Width, 1.0F}, frame);                   // top
  ZELVidPaint::FillRectangle(target, {r.X, r.Y + r.Height - 1.0F, r.Width, 1.0F}, frame); // bottom
  // The sides start one pixel down and are two shorter, leaving the corners to the top and bottom
  // lines: at Y 0 and height 20 they run from 1 to 19.
  ZELVidPaint::FillRectangle(target, {r.X, r.Y + 1.0F, 1.0F, r.Height - 2.0F}, frame);    // left
  ZELVidPaint::FillRectangle(target, {r.X + r.Width - 1.0F, r.Y + 1.0F, 1.0F, r.Height - 2.0F},
                             frame); // right
}

void ZELVidCtlPushButton::Describe(std::string& text) const {
  ZELVidCtlButton::Describe(text);
  ZELVidDescribe::Append(text, "option", static_cast<int>(Option));
}

#include "Vid/ZELVidCtlButton.h"

#include "Command/ZELNotification.h"
#include "Image/ZELPixelImage.h"
#include "Vid/ZELVidDescribe.h"
#include "Vid/ZELVidPaint.h"

#include <algorithm>

ZEL_DEFINE_CLASS(ZELVidCtlButton, ZELVidCtlRect, "ZELVid")

namespace {

// Named "<button name>.<what>" when asked, so an inspector can tell the
// objects apart; null when the allocation fails.
ZELRefPtr<ZELNotification> MakeNotification(const ZELString& buttonName, const char* what) {
  return ZELRefPtr<ZELNotification>::Adopt(new ZELNotification(buttonName, what));
}

} // namespace

ZELVidCtlButton::ZELVidCtlButton(ZELCommand* father, const ZELString& name)
    : ZELVidCtlRect(father, name), ClickNotification(MakeNotification(GetName(), "Click")),
      MouseEntryNotification(MakeNotification(GetName(), "MouseEntry")),
      MouseLeaveNotification(MakeNotification(GetName(), "MouseLeave")) {}

ZELVidCtlButton::~ZELVidCtlButton() {
  // The notifications borrow the button's name; one that a receiver still
  // holds keeps a name of its own.
  for (const ZELRefPtr<ZELNotification>* notification :
       {&ClickNotification, &MouseEntryNotification, &MouseLeaveNotification}) {
    if (*notification) {
      (*notification)->ForgetOwner();
    }
  }
}

ZELVidCtlButton* ZELVidCtlButton::HitTest(float x, float y, bool& caught) {
  caught = GetVisibleFlag() != 0 && GetRectangle().Contains(x, y);
  return caught ? this : nullptr;
}

void ZELVidCtlButton::Draw(ZELPixelImage& target) const {
  // 1. Background over the whole button.
  const ZELVidRectangle& rectangle = GetRectangle();
  ZELVidPaint::FillRectangle(target, rectangle, BackgroundColor);
  // 2. The icon of the current state at the icon size, centred; the whole
  //    button when no icon size is set.
  const ZELPixelImage* image = GetTextureImage(GetCurrentState());
  if (image == nullptr) {
    return;
  }
  ZELVidRectangle icon = rectangle;
  if (IconDimension.GetX() > 0.0F && IconDimension.GetY() > 0.0F) {
    icon.Width = std::min(IconDimension.GetX(), rectangle.Width);
    icon.Height = std::min(IconDimension.GetY(), rectangle.Height);
    icon.X = rectangle.X + (rectangle.Width - icon.Width) / 2.0F;
    icon.Y = rectangle.Y + (rectangle.Height - icon.Height) / 2.0F;
  }
  ZELVidPaint::DrawImage(target, icon, *image, 255, false); // nearest: controls take no filter
}

void ZELVidCtlButton::Describe(std::string& text) const {
  ZELVidCtlRect::Describe(text);
  ZELVidDescribe::AppendQuoted(text, "label", Label.CastToCharPtr());
  ZELVidDescribe::Append(text, "background", BackgroundColor);
  ZELVidDescribe::Append(text, "icon", IconDimension);
}

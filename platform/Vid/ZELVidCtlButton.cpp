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
  // Background over the whole button.
  const ZELVidRectangle& rectangle = GetRectangle();
  ZELVidPaint::FillRectangle(target, rectangle, BackgroundColor);
  // The icon of the current state fitted into the icon size, centred; the
  // whole button when no icon size is set.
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
  DrawTexture(target, FitInside(icon, *image));
}

ZELVidRectangle ZELVidCtlButton::FitInside(const ZELVidRectangle& icon,
                                           const ZELPixelImage& image) {
  if (image.IsEmpty()) {
    return icon;
  }
  const auto width = static_cast<float>(image.GetWidth());
  const auto height = static_cast<float>(image.GetHeight());
  // The image's proportions at the largest scale both sides allow; the
  // other side is left to the background, half on each end.
  const float scale = std::min(icon.Width / width, icon.Height / height);
  ZELVidRectangle fitted = icon;
  fitted.Width = std::min(icon.Width, width * scale);
  fitted.Height = std::min(icon.Height, height * scale);
  fitted.X = icon.X + (icon.Width - fitted.Width) / 2.0F;
  fitted.Y = icon.Y + (icon.Height - fitted.Height) / 2.0F;
  return fitted;
}

void ZELVidCtlButton::Describe(std::string& text) const {
  ZELVidCtlRect::Describe(text);
  ZELVidDescribe::AppendQuoted(text, "label", Label.CastToCharPtr());
  ZELVidDescribe::Append(text, "background", BackgroundColor);
  ZELVidDescribe::Append(text, "icon", IconDimension);
}

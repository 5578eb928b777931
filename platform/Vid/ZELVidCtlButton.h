#pragma once
// A button: a rectangular control with a label, a background colour and an
// icon size, which tells its father when it is clicked and when the pointer
// enters or leaves it. Its texture is fitted into the icon with its
// proportions kept and centred; the rest of the icon shows the background.
// Each button owns its three notification objects (the same object on every
// call, distinct from every other button's) and releases them when it goes;
// the toolkit's pointer sends each one from the button to the button's
// father:
//
//   button->SendNotification(button->GetFather(), button->GetClickNotification());
//
// A notification getter answers null only if its object could not be made.

#include "Math/ZELMathPoint2Df.h"
#include "System/ZELRefPtr.h"
#include "Vid/ZELVidCtlRect.h"

class ZEL_PLATFORM_EXPORT ZELVidCtlButton : public ZELVidCtlRect {
  ZEL_DECLARE_CLASS(ZELVidCtlButton)

public:
  ZELVidCtlButton(ZELCommand* father, const ZELString& name);
  ~ZELVidCtlButton() override;

  void SetLabel(const ZELUnicodeString& label) { Label = label; }
  [[nodiscard]] const ZELUnicodeString& GetLabel() const { return Label; }
  void SetBackgroundColor(const ZELVidColor& color) { BackgroundColor = color; }
  [[nodiscard]] const ZELVidColor& GetBackgroundColor() const { return BackgroundColor; }
  void SetIconDimension(const ZELMathPoint2Df& dimension) { IconDimension = dimension; }
  [[nodiscard]] const ZELMathPoint2Df& GetIconDimension() const { return IconDimension; }

  [[nodiscard]] ZELNotification* GetClickNotification() const { return ClickNotification.Get(); }
  [[nodiscard]] ZELNotification* GetMouseEntryNotification() const {
    return MouseEntryNotification.Get();
  }
  [[nodiscard]] ZELNotification* GetMouseLeaveNotification() const {
    return MouseLeaveNotification.Get();
  }

  ZELVidCtlButton* HitTest(float x, float y, bool& caught) override;
  void Draw(ZELPixelImage& target) const override;
  void Describe(std::string& text) const override;

  // Where `image` lands in `icon`: as large as fits with its proportions kept,
  // centred.
  [[nodiscard]] static ZELVidRectangle FitInside(const ZELVidRectangle& icon,
                                                 const ZELPixelImage& image);

private:
  ZELUnicodeString Label;
  ZELVidColor BackgroundColor{0, 0, 0, 0, 1.0F, 0, 0}; // transparent until set
  ZELMathPoint2Df IconDimension;
  ZELRefPtr<ZELNotification> ClickNotification;
  ZELRefPtr<ZELNotification> MouseEntryNotification;
  ZELRefPtr<ZELNotification> MouseLeaveNotification;
};

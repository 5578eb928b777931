/*
 * Lets a primitive stop the pointer without becoming its target: HitTest reports the catch through
 * `caught`, while the button it returns is null in either case.
 */
#include "Vid/ZELVidGP.h"

#include "Vid/ZELVidDescribe.h"

ZEL_DEFINE_CLASS(ZELVidGP, ZELVidWidget, "ZELVid")

ZELVidGP::ZELVidGP(ZELCommand* father, const ZELString& name) : ZELVidWidget(father, name) {}

ZELVidGP::~ZELVidGP() = default;

ZELVidCtlButton* ZELVidGP::HitTest(float x, float y, bool& caught) {
  caught = PickFlag != 0 && GetVisibleFlag() != 0 && GetRectangle().Contains(x, y);
  return nullptr;
}

void ZELVidGP::Describe(std::string& text) const {
  ZELVidWidget::Describe(text);
  ZELVidDescribe::Append(text, "pick", static_cast<int>(PickFlag));
}

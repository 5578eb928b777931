/*
 * Finds widgets by name among a container's direct child commands.
 */
#include "Vid/ZELVidContainer.h"

ZEL_DEFINE_CLASS(ZELVidContainer, ZELVidModelWidget, "ZELVid")

ZELVidContainer::ZELVidContainer(ZELCommand* father, const ZELString& name)
    : ZELVidModelWidget(father, name) {}

ZELVidContainer::~ZELVidContainer() = default;

ZELVidWidget* ZELVidContainer::FindChildWidget(const ZELString& name) const {
  for (int i = 0; i < GetChildCount(); ++i) {
    ZELCommand* child = GetChild(i);
    // The class check makes the cast valid; a child of this name that is no widget is passed over
    // and the search goes on.
    if (child->GetName() == name && child->IsAKindOf("ZELVidWidget") != 0) {
      return static_cast<ZELVidWidget*>(child);
    }
  }
  return nullptr;
}

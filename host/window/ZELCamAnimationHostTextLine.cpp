/*
 * Builds a one-cell grid whose only child is a label that fills it, and hands back both. The root
 * carries the background colour and the label is transparent, so the colour shows through behind
 * the text.
 */
#include "ZELCamAnimationHostTextLine.h"

#include "Vid/ZELVidLayGridConstraints.h"
#include "Vid/ZELVidState.h"

namespace {

constexpr ZELVidColor Transparent(0, 0, 0, 0, 1.0F, 0, 0);

} // namespace

ZELRefPtr<ZELVidLayGrid> ZELCamAnimationHostTextLine::Make(const char* name,
                                                           const ZELVidColor& colour,
                                                           const ZELVidColor& text,
                                                           ZELVidCtlButton*& label,
                                                           Alignment alignment) {
  // Cleared first, so that the early return below leaves the caller no stale pointer.
  label = nullptr;
  auto root = ZELRefPtr<ZELVidLayGrid>::Adopt(new ZELVidLayGrid(nullptr, ZELString(name)));
  if (!root) {
    return root;
  }
  root->SetColor(colour);
  label = new ZELVidCtlButton(root.Get(), ZELString("Text"));
  if (label != nullptr) {
    auto across = static_cast<unsigned int>(alignment);
    unsigned int middle = 1;
    label->SetTextAlignment(across, middle);
    label->SetTextColor(text, ZELVidState_Normal);
    label->SetBackgroundColor(Transparent);
    // The constraints tie the label to the grid, so laying out the root also places the text.
    root->SetConstraints(label, ZELVidLayGridConstraints(0, 0, 1, 1, 1, 1, 1, 1));
  }
  return root;
}

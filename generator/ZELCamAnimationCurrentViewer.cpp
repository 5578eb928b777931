/*
 * Walks from the current layout to its window and viewer afresh on each call, stopping at the
 * first null.
 */
#include "generator/ZELCamAnimationCurrentViewer.h"

#include "Frm/ZELFrmLayout.h"
#include "Frm/ZELFrmWindow.h"

ZELViewer* ZELCamAnimationCurrentViewer() {
  ZELFrmLayout* layout = ZELFrmLayout::GetCurrentLayout();
  if (layout == nullptr) {
    return nullptr;
  }
  ZELFrmWindow* window = layout->GetCurrentWindow();
  if (window == nullptr) {
    return nullptr;
  }
  return window->GetViewer();
}

#pragma once
// A root widget that shows one line of text over a colour, as the window
// draws its status line, its tooltip and the ruler's frame numbers: a grid
// with one label button filling it. The caller holds the root; the label is
// its child, owned by it.
//
//   ZELVidCtlButton* label = nullptr;
//   auto root = ZELCamAnimationHostTextLine::Make("StatusLine", ground, ink, label);
//   label->SetLabel(ZELUnicodeString("Saved")); root->Layout(0, 700, 1280, 24);

#include "System/ZELRefPtr.h"
#include "Vid/ZELVidColor.h"
#include "Vid/ZELVidCtlButton.h"
#include "Vid/ZELVidLayGrid.h"

class ZELCamAnimationHostTextLine {
public:
  // How the text sits in the line: the toolkit's first alignment value.
  enum class Alignment { Left = 0, Centre = 1 };

  ZELCamAnimationHostTextLine() = delete;

  // Null when memory ran out; `label` is then null too, or the root has none.
  [[nodiscard]] static ZELRefPtr<ZELVidLayGrid> Make(const char* name, const ZELVidColor& colour,
                                                     const ZELVidColor& text,
                                                     ZELVidCtlButton*& label,
                                                     Alignment alignment = Alignment::Left);
};

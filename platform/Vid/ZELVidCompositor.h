#pragma once
// Draws a laid-out widget tree into a ZELPixelImage as the toolkit shows it,
// at the rectangles its layout gave (lay the root out first, as ZELVidPointer
// does). Children are drawn in placement order, each over the ones before;
// a control in its current state, an animation at the frame of the time
// given to Compose. How each kind of widget, its label and its animation are
// drawn is told in ZELVidCompositor.cpp; the fonts are ZELVidFontSet's.
//
// A label whose font cannot be loaded is left out, the rest is drawn, and
// Compose says so; GetFontStatus tells which file is missing.
//
// Ownership: the compositor owns its fonts and nothing else; it keeps no
// reference on the tree or on the target. User-interface thread only.
//
//   auto compositor = ZELRefPtr<ZELVidCompositor>::Adopt(new ZELVidCompositor());
//   grid->Layout(0.0F, 0.0F, 160.0F, 90.0F);
//   HRESULT status = compositor->Compose(*grid, *image, 0.25);

#include "System/ZELBaseUnknown.h"
#include "Vid/Forward.h"

#include <memory>
#include <string>

class ZELPixelAnimation;
class ZELPixelImage;
class ZELVidFontSet;

class ZEL_PLATFORM_EXPORT ZELVidCompositor : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELVidCompositor)

public:
  static constexpr float TextMargin = 3.0F;
  static constexpr unsigned int DefaultFramesPerSecond = 10;

  ZELVidCompositor();
  ZELVidCompositor(const ZELVidCompositor&) = delete;
  ZELVidCompositor& operator=(const ZELVidCompositor&) = delete;
  ~ZELVidCompositor() override;

  // Draws `root` and what it shows into `target` as it looks `seconds` into
  // its animations. S_OK when everything was drawn; S_FALSE when a label was
  // left out for want of its font (or of memory for it), or a texture for
  // want of its file (ZELFailureReason names the file); E_INVALIDARG for an
  // empty target, which is left alone; E_OUTOFMEMORY when the fonts could not
  // be had at all (nothing is drawn).
  [[nodiscard]] HRESULT Compose(ZELVidWidget& root, ZELPixelImage& target, double seconds);

  // The folder of the font files; empty goes back to $ZEL_FONT_DIR or the
  // built-in folder. Fonts already loaded are let go.
  void SetFontFolder(const std::string& folder);
  [[nodiscard]] std::string GetFontFolder() const;
  // S_OK when `font` can be drawn; otherwise negative, and `problem` names
  // the file and what is wrong with it.
  [[nodiscard]] HRESULT GetFontStatus(int font, std::string& problem);

  // The frame of `animation` shown `seconds` into it, as Compose chooses it.
  [[nodiscard]] static unsigned int FrameAt(const ZELPixelAnimation& animation, double seconds);

private:
  class Pass;

  std::unique_ptr<ZELVidFontSet> Fonts; // null only when it could not be made
};

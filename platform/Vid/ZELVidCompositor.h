#pragma once
// Draws a laid-out widget tree into a ZELPixelImage as the toolkit shows it,
// at the rectangles its layout gave (lay the root out first, as ZELVidPointer
// does). Children are drawn in placement order, each over the ones before:
//
//   - a collection: its colour over its rectangle, blended by the colour's
//     alpha, then its placed, visible children;
//   - a button: its own drawing (background colour with its alpha; the
//     texture of its current state fitted into the icon dimension with its
//     proportions kept and centred, nearest pixel; a push button's frame),
//     then its label;
//   - a textured primitive (a square): its texture over its rectangle, or
//     centred at its own size for a square with a non-zero option, its alpha
//     multiplied by the texture alpha, bilinear where the texture filter is
//     set and nearest otherwise; an animation shows the frame of the time
//     given to Compose.
//
// A texture drawn smaller than it is shows, instead, the area average of
// its pixels, which its control keeps for the next composition
// (ZELVidScaledTexture).
//
// Choices the toolkit leaves open:
//   - State: a control is drawn in its current state, ZELVidState_Normal, or
//     ZELVidState_Active while the pointer is over it (ZELVidPointer switches
//     it on entry and leave, so a pressed button is Active).
//   - Labels: one line in the control's text font, in the text colour of the
//     Normal state whatever the current state (the Active state changes only
//     the texture). The line box (advance width by ascender plus descender)
//     is aligned inside the control's rectangle less TextMargin pixels on each
//     side: the first alignment value 0 left, 1 centred, 2 right; the second 0
//     top, 1 middle, 2 bottom; any other value counts as 0. It lands on whole
//     pixels. A line wider than that room is shortened to end in an ellipsis;
//     what still overflows the control is cut off at its edges. Each glyph
//     has a halo that keeps it readable on any picture (ZELVidLabelInk).
//   - Fonts: index 0 is DejaVu Sans at 12 pixels per em, index 1 DejaVu Sans
//     Bold at 14; any other index draws as 0. The files are read from the
//     folder given to SetFontFolder, else $ZEL_FONT_DIR, else the folder built
//     in (Debian's /usr/share/fonts/truetype/dejavu unless CMake's
//     ZEL_DEFAULT_FONT_DIR says otherwise). A character they lack comes from
//     another installed face that fontconfig finds, else shows as a box. See
//     ZELVidFontSet.
//   - Animations: frame k shows from k / rate seconds on, looping, where the
//     rate is the animation's ticks per second (one tick per frame;
//     DefaultFramesPerSecond when it gives none); times before 0 show frame 0.
//     Composing moves each animation it draws to the frame of that time, as
//     the toolkit's timer would; one whose animation flag is off stays where
//     it is.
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

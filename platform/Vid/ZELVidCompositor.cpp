// How the compositor draws each kind of widget:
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
//     set and nearest otherwise.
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
//   - Animations: frame k shows from k / rate seconds on, looping, where the
//     rate is the animation's ticks per second (one tick per frame;
//     DefaultFramesPerSecond when it gives none); times before 0 show frame 0.
//     Composing moves each animation it draws to the frame of that time, as
//     the toolkit's timer would; one whose animation flag is off stays where
//     it is.
#include "Vid/ZELVidCompositor.h"

#include "Image/ZELPixelAnimation.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "Vid/ZELVidCtlButton.h"
#include "Vid/ZELVidFontSet.h"
#include "Vid/ZELVidGPTexturedWidget.h"
#include "Vid/ZELVidLabelInk.h"
#include "Vid/ZELVidLayCollection.h"
#include "Vid/ZELVidPaint.h"

#include <algorithm>
#include <cmath>
#include <new>

ZEL_DEFINE_CLASS(ZELVidCompositor, ZELBaseUnknown, "ZELVid")

namespace {

// Where a box of `size` starts inside [start, start + room): 0 at the start,
// 1 centred, 2 at the end, anything else as 0.
float Align(float start, float room, float size, unsigned int alignment) {
  switch (alignment) {
  case 1:
    return start + (room - size) / 2.0F;
  case 2:
    return start + room - size;
  default:
    return start;
  }
}

// The first pixel whose centre lies at or after `edge`, as the painter counts.
int FirstCentreAtOrAfter(float edge) { return static_cast<int>(std::ceil(edge - 0.5F)); }

} // namespace

// One call of Compose: the target, the time, and whether a label was left out.
class ZELVidCompositor::Pass {
public:
  Pass(ZELVidFontSet& fonts, ZELPixelImage& target, double seconds)
      : Fonts(fonts), Target(target), Seconds(seconds) {}

  void Paint(ZELVidWidget& widget);
  [[nodiscard]] bool LeftSomethingOut() const { return TextLeftOut || TextureLeftOut; }

private:
  void ShowFrameOfTime(ZELVidGPTexturedWidget& widget) const;
  void DrawLabel(const ZELVidCtlButton& button);

  ZELVidFontSet& Fonts;
  ZELPixelImage& Target;
  double Seconds;
  bool TextLeftOut = false;
  bool TextureLeftOut = false; // a textured primitive whose file did not load
};

void ZELVidCompositor::Pass::Paint(ZELVidWidget& widget) {
  if (widget.GetVisibleFlag() == 0) {
    return;
  }
  // A collection: its colour, then its placed children bottom to top.
  if (widget.IsAKindOf("ZELVidLayCollection") != 0) {
    auto& collection = static_cast<ZELVidLayCollection&>(widget);
    ZELVidPaint::FillRectangle(Target, collection.GetRectangle(), collection.GetColor());
    for (int i = 0; i < collection.GetPlacedCount(); ++i) {
      Paint(*collection.GetPlaced(i));
    }
    return;
  }
  // Any other widget draws itself, an animation at the frame of the time,
  // and a button's label goes over its drawing.
  if (widget.IsAKindOf("ZELVidGPTexturedWidget") != 0) {
    auto& textured = static_cast<ZELVidGPTexturedWidget&>(widget);
    ShowFrameOfTime(textured);
    TextureLeftOut = TextureLeftOut || (!textured.IsTextureLoaded() && !textured.GetTextureName().IsEmpty());
  }
  widget.Draw(Target);
  if (widget.IsAKindOf("ZELVidCtlButton") != 0) {
    DrawLabel(static_cast<const ZELVidCtlButton&>(widget));
  }
}

void ZELVidCompositor::Pass::ShowFrameOfTime(ZELVidGPTexturedWidget& widget) const {
  const ZELPixelAnimation* animation = widget.GetTextureAnimation();
  const unsigned int count = widget.GetFrameCount();
  if (animation == nullptr || widget.GetAnimationOnFlag() == 0 || count == 0) {
    return;
  }
  // The widget only steps forwards, looping: as many steps as reach the frame.
  const unsigned int wanted = FrameAt(*animation, Seconds);
  for (unsigned int steps = (wanted + count - widget.GetCurrentFrame() % count) % count; steps > 0;
       --steps) {
    widget.AdvanceAnimation();
  }
}

void ZELVidCompositor::Pass::DrawLabel(const ZELVidCtlButton& button) {
  if (button.GetLabel().IsEmpty()) {
    return;
  }
  // The line, shortened to the control less its margins.
  const ZELVidRectangle& r = button.GetRectangle();
  const float room = r.Width - 2.0F * TextMargin;
  ZELVidFontSet::Line line;
  if (ZELFailed(Fonts.RenderLine(button.GetLabel().CastToCharPtr(), button.GetTextFont(),
                                 static_cast<int>(std::floor(std::clamp(room, 0.0F, 1.0e9F))), line))) {
    TextLeftOut = true;
    return;
  }
  // The line box aligned inside that room, on whole pixels.
  const float boxX = Align(r.X + TextMargin, room, static_cast<float>(line.Advance),
                           button.GetTextAlignmentFirst());
  const float boxY =
      Align(r.Y + TextMargin, r.Height - 2.0F * TextMargin,
            static_cast<float>(line.Ascender + line.Descender), button.GetTextAlignmentSecond());
  const int penX = static_cast<int>(std::lround(boxX));
  const int baseline = static_cast<int>(std::lround(boxY)) + line.Ascender;
  // The ink with its halo, cut to the control's pixels.
  const ZELVidLabelInk ink(line, button.GetTextColor(ZELVidState_Normal));
  const int inkX = penX + ink.GetX();
  const int inkY = baseline + ink.GetY();
  const int left = std::max(inkX, FirstCentreAtOrAfter(r.X));
  const int top = std::max(inkY, FirstCentreAtOrAfter(r.Y));
  const int right = std::min(inkX + ink.GetWidth(), FirstCentreAtOrAfter(r.X + r.Width));
  const int bottom = std::min(inkY + ink.GetHeight(), FirstCentreAtOrAfter(r.Y + r.Height));
  if (left >= right || top >= bottom) {
    return;
  }
  // Laid over by the painter.
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(ink.Paint(left - inkX, top - inkY,
                                                         static_cast<unsigned int>(right - left),
                                                         static_cast<unsigned int>(bottom - top)));
  if (!image) {
    TextLeftOut = true;
    return;
  }
  ZELVidPaint::DrawImage(Target,
                         ZELVidRectangle{static_cast<float>(left), static_cast<float>(top),
                                         static_cast<float>(right - left),
                                         static_cast<float>(bottom - top)},
                         *image, 255, false);
}

ZELVidCompositor::ZELVidCompositor() : Fonts(new (std::nothrow) ZELVidFontSet()) {}

ZELVidCompositor::~ZELVidCompositor() = default;

HRESULT ZELVidCompositor::Compose(ZELVidWidget& root, ZELPixelImage& target, double seconds) {
  if (target.IsEmpty()) {
    return E_INVALIDARG;
  }
  if (!Fonts) {
    return E_OUTOFMEMORY;
  }
  Pass pass(*Fonts, target, seconds);
  pass.Paint(root);
  return pass.LeftSomethingOut() ? S_FALSE : S_OK;
}

void ZELVidCompositor::SetFontFolder(const std::string& folder) {
  if (Fonts) {
    Fonts->SetFolder(folder);
  }
}

std::string ZELVidCompositor::GetFontFolder() const {
  return Fonts ? Fonts->GetFolder() : std::string();
}

HRESULT ZELVidCompositor::GetFontStatus(int font, std::string& problem) {
  if (!Fonts) {
    problem = "the fonts could not be had: out of memory";
    return E_OUTOFMEMORY;
  }
  return Fonts->GetFontStatus(font, problem);
}

unsigned int ZELVidCompositor::FrameAt(const ZELPixelAnimation& animation, double seconds) {
  const unsigned int count = animation.GetFrameCount();
  const unsigned int rate =
      animation.GetTicksPerSecond() != 0 ? animation.GetTicksPerSecond() : DefaultFramesPerSecond;
  const double shown = std::floor(seconds * static_cast<double>(rate)); // frames since time 0
  if (count == 0 || !std::isfinite(shown) || shown <= 0.0) {
    return 0;
  }
  return static_cast<unsigned int>(std::fmod(shown, static_cast<double>(count)));
}

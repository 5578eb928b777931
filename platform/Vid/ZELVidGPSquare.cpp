/*
 * Chooses the rectangle a texture is drawn into and leaves the drawing to the base class. The
 * base's Draw stretches it over the whole widget; DrawTexture gets a centred rectangle instead.
 */
#include "Vid/ZELVidGPSquare.h"

#include "Image/ZELPixelImage.h"
#include "Vid/ZELVidDescribe.h"

ZEL_DEFINE_CLASS(ZELVidGPSquare, ZELVidGPTexturedWidget, "ZELVid")

ZELVidGPSquare::ZELVidGPSquare(ZELCommand* father, const ZELString& name, unsigned char option)
    : ZELVidGPTexturedWidget(father, name), Option(option) {}

ZELVidGPSquare::~ZELVidGPSquare() = default;

void ZELVidGPSquare::Draw(ZELPixelImage& target) const {
  const ZELPixelImage* image = GetTextureImage();
  if (Option == 0 || image == nullptr) {
    ZELVidGPTexturedWidget::Draw(target);
    return;
  }
  const ZELVidRectangle& r = GetRectangle();
  const auto width = static_cast<float>(image->GetWidth());
  const auto height = static_cast<float>(image->GetHeight());
  // One side too large is enough to fall back to stretching.
  if (width > r.Width || height > r.Height) {
    ZELVidGPTexturedWidget::Draw(target);
    return;
  }
  // A 40x30 image in a 100x50 rectangle at (10, 20) lands at (40, 30).
  const ZELVidRectangle centred{r.X + (r.Width - width) / 2.0F, r.Y + (r.Height - height) / 2.0F,
                                width, height};
  DrawTexture(target, centred);
}

void ZELVidGPSquare::Describe(std::string& text) const {
  ZELVidGPTexturedWidget::Describe(text);
  ZELVidDescribe::Append(text, "option", static_cast<int>(Option));
}

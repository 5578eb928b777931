/*
 * Chooses between painting a texture directly and painting a reduced copy of it. Draw sizes the
 * copy by the pixels the rectangle covers, and PictureOf returns the kept one only if image
 * address, width and height all match.
 */
#include "Vid/ZELVidScaledTexture.h"

#include "Image/ZELPixelImage.h"
#include "Vid/ZELVidPaint.h"

ZELVidScaledTexture::ZELVidScaledTexture() = default;

ZELVidScaledTexture::~ZELVidScaledTexture() = default;

void ZELVidScaledTexture::Reset() {
  Picture.Reset();
  Source = nullptr;
}

const ZELPixelImage* ZELVidScaledTexture::PictureOf(const ZELPixelImage& image, unsigned int width,
                                                    unsigned int height) {
  if (Picture && Source == &image && Picture->GetWidth() == width &&
      Picture->GetHeight() == height) {
    return Picture.Get();
  }
  // Releases the old picture before the new one is made, so pointers borrowed from an earlier call
  // end here.
  Reset();
  Picture = ZELRefPtr<ZELPixelImage>::Adopt(ZELVidPaint::AreaAverage(image, width, height));
  Source = Picture ? &image : nullptr;
  return Picture.Get();
}

void ZELVidScaledTexture::Draw(ZELPixelImage& target, const ZELVidRectangle& rectangle,
                               const ZELPixelImage& image, unsigned char alpha, bool filter) {
  const ZELVidPaint::PixelBox box = ZELVidPaint::Covered(rectangle);
  if (box.Width <= 0 || box.Height <= 0 || image.IsEmpty()) {
    return;
  }
  const auto width = static_cast<unsigned int>(box.Width);
  const auto height = static_cast<unsigned int>(box.Height);
  // Both sides must be large enough: a 64x32 image over 100x16 pixels fails on height and is
  // averaged to 100x16.
  if (width >= image.GetWidth() && height >= image.GetHeight()) {
    ZELVidPaint::DrawImage(target, rectangle, image, alpha, filter);
    return;
  }
  if (const ZELPixelImage* picture = PictureOf(image, width, height)) {
    // Whole pixels, one to one: nearest picks each pixel itself.
    ZELVidPaint::DrawImage(target,
                           ZELVidRectangle{static_cast<float>(box.X), static_cast<float>(box.Y),
                                           static_cast<float>(box.Width),
                                           static_cast<float>(box.Height)},
                           *picture, alpha, false);
  }
}

#pragma once
// Draws a control's texture, keeping the smaller picture it was drawn as,
// private to the Vid framework. Drawn at its own size or larger, a texture
// goes through the painter as it is (nearest pixel, or bilinear with the
// filter). Drawn smaller on either side, it is first area-averaged to the
// pixels its rectangle covers (ZELVidPaint::AreaAverage) and that picture is
// copied one to one; it is kept, and drawing the same image at the same size
// again reuses it.
//
// The owner (a control) holds one and calls Reset whenever its texture
// changes: the kept picture knows its image only by address. It holds its own
// reference on the picture it made and none on the image.
//
//   mutable ZELVidScaledTexture Scaled; // in the control
//   Scaled.Draw(target, GetRectangle(), *image, 255, false);

#include "System/ZELRefPtr.h"
#include "Vid/ZELVidRectangle.h"

class ZELPixelImage;

class ZELVidScaledTexture {
public:
  ZELVidScaledTexture();
  ZELVidScaledTexture(const ZELVidScaledTexture&) = delete;
  ZELVidScaledTexture& operator=(const ZELVidScaledTexture&) = delete;
  ~ZELVidScaledTexture();

  // Draws `image` over `rectangle` of `target`, its alpha multiplied by
  // `alpha` / 255. A picture that cannot be had for want of memory leaves the
  // texture undrawn.
  void Draw(ZELPixelImage& target, const ZELVidRectangle& rectangle, const ZELPixelImage& image,
            unsigned char alpha, bool filter);
  // Lets the kept picture go.
  void Reset();

  // The kept picture (borrowed) or null, for inspection.
  [[nodiscard]] const ZELPixelImage* GetPicture() const { return Picture.Get(); }

private:
  // The picture of `image` at width x height, made unless it is the one kept.
  [[nodiscard]] const ZELPixelImage* PictureOf(const ZELPixelImage& image, unsigned int width,
                                               unsigned int height);

  const ZELPixelImage* Source = nullptr; // the image the picture was made from, by address only
  ZELRefPtr<ZELPixelImage> Picture;      // or null
};

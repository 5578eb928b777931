#pragma once
// The toolkit's software painter, private to the Vid framework: fills and
// image copies into a ZELPixelImage, clipped to it, blended "source over",
// and the area average that makes a smaller picture of an image. A target
// pixel is painted when its centre lies inside the rectangle.

#include "Vid/ZELVidColor.h"
#include "Vid/ZELVidRectangle.h"

class ZELPixelImage;

namespace ZELVidPaint {

// Whole pixels, the right and bottom edges excluded.
struct PixelBox {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

// The pixels whose centres lie inside `rectangle`, not clipped to any image.
[[nodiscard]] PixelBox Covered(const ZELVidRectangle& rectangle);

void FillRectangle(ZELPixelImage& target, const ZELVidRectangle& rectangle,
                   const ZELVidColor& color);
// Scales `image` onto `rectangle`, its alpha multiplied by `alpha` / 255:
// nearest pixel, or with `filter` a bilinear blend of the four nearest.
void DrawImage(ZELPixelImage& target, const ZELVidRectangle& rectangle, const ZELPixelImage& image,
               unsigned char alpha, bool filter);
// A new RGBA32 image of width x height with one reference, each pixel the
// exact mean of the part of `image` it covers when `image` is stretched over
// it: source pixels cut by a pixel's edge count by the share they have in it.
// Colours are averaged weighted by their alpha (premultiplied), so a
// transparent pixel lends no colour. Null for an empty image or a size that
// cannot be had.
[[nodiscard]] ZELPixelImage* AreaAverage(const ZELPixelImage& image, unsigned int width,
                                         unsigned int height);

} // namespace ZELVidPaint

#pragma once
// The toolkit's software painter, private to the Vid framework: fills and
// image copies into a ZELPixelImage, clipped to it, blended "source over".
// A target pixel is painted when its centre lies inside the rectangle.

#include "Vid/ZELVidColor.h"
#include "Vid/ZELVidRectangle.h"

class ZELPixelImage;

namespace ZELVidPaint {

void FillRectangle(ZELPixelImage& target, const ZELVidRectangle& rectangle,
                   const ZELVidColor& color);
// Scales `image` onto `rectangle`, its alpha multiplied by `alpha` / 255:
// nearest pixel, or with `filter` a bilinear blend of the four nearest.
void DrawImage(ZELPixelImage& target, const ZELVidRectangle& rectangle, const ZELPixelImage& image,
               unsigned char alpha, bool filter);

} // namespace ZELVidPaint

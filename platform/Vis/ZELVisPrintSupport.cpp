/*
 * Renders a drawing support into a new image for the caller, checking size, allocation and drawing
 * in turn; each failure records its own thumbnail reason and returns null.
 */
#include "Vis/ZELVisPrintSupport.h"

#include "Image/ZELPixelImage.h"
#include "System/ZELFailureReason.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZELSupport.h"

ZEL_DEFINE_CLASS(ZELVisPrintSupport, ZELBaseUnknown, "ZELVis")

namespace {

// One count shared by all instances, so a reset clears it for the whole process.
std::uint64_t pictureCount = 0;

} // namespace

ZELVisPrintSupport::ZELVisPrintSupport() = default;

ZELVisPrintSupport::~ZELVisPrintSupport() = default;

// The area is multiplied in 64 bits, so that two large sides cannot wrap round to a small product.
ZELPixelImage* ZELVisPrintSupport::GeneratePicture(ZELSupport& support, unsigned int width,
                                                   unsigned int height) {
  // Refuse sizes that cannot make a picture.
  if (width == 0 || height == 0 || width > MaxPictureSide || height > MaxPictureSide ||
      std::uint64_t{width} * height > MaxPictureArea) {
    ZELFailureReason::SetThumbnailReason("the render failed: the viewer's size makes no picture");
    return nullptr;
  }
  // The image, then the drawing into it, which makes its pixels; either
  // may run out of memory.
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(width, height, ZELPixelImage_RGBA32));
  if (!image || image->IsEmpty()) {
    ZELFailureReason::SetThumbnailReason("the render failed: no memory for the picture");
    return nullptr;
  }
  // On failure the smart pointer drops its reference on return, so no half-drawn picture reaches
  // the caller.
  if (ZELFailed(support.DrawPicture(*image, OnlyMainViewpoint))) {
    ZELFailureReason::SetThumbnailReason("the render failed: the scene could not be drawn");
    return nullptr;
  }
  // Only finished pictures count; Detach then passes the reference on without releasing it.
  ++pictureCount;
  return image.Detach();
}

std::uint64_t ZELVisPrintSupport::GetPictureCount() { return pictureCount; }

void ZELVisPrintSupport::ResetPictureCount() { pictureCount = 0; }

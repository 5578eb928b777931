/*
 * Turns toolkit rectangles into whole pixels and paints such pixel areas directly in a picture's
 * memory. Of cuts its result to the picture's size, and Fill cuts again against the picture it is
 * given, so hand-made areas that stick out can be passed to it.
 */
#include "ZELCamAnimationHostPixelArea.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The first pixel whose centre lies at or after `edge`, as the toolkit's painter counts.
int FirstCentreAtOrAfter(float edge) { return static_cast<int>(std::ceil(edge - 0.5F)); }

} // namespace

ZELCamAnimationHostPixelArea ZELCamAnimationHostPixelArea::Of(const ZELVidRectangle& r,
                                                              unsigned int width,
                                                              unsigned int height) {
  // Both edges are rounded by the same rule, so rectangles that share an edge neither overlap nor
  // leave a gap. X 10.4 and Width 2.2 give left 10 and right 13, three pixels.
  const int left = std::clamp(FirstCentreAtOrAfter(r.X), 0, static_cast<int>(width));
  const int top = std::clamp(FirstCentreAtOrAfter(r.Y), 0, static_cast<int>(height));
  const int right = std::clamp(FirstCentreAtOrAfter(r.X + r.Width), left, static_cast<int>(width));
  const int bottom =
      std::clamp(FirstCentreAtOrAfter(r.Y + r.Height), top, static_cast<int>(height));
  return {left, top, right - left, bottom - top};
}

void ZELCamAnimationHostPixelArea::Fill(ZELPixelImage& picture, ZELCamAnimationHostPixelArea area,
                                        const Colour& colour) {
  const int width = static_cast<int>(picture.GetWidth());
  const int height = static_cast<int>(picture.GetHeight());
  const int left = std::clamp(area.X, 0, width);
  // The lower bound is `left`, so a negative width gives an empty span.
  const int right = std::clamp(area.X + area.Width, left, width);
  const int top = std::clamp(area.Y, 0, height);
  const int bottom = std::clamp(area.Y + area.Height, top, height);
  std::uint8_t* pixels = picture.GetPixels();
  if (pixels == nullptr || left == right) {
    return;
  }
  for (int y = top; y < bottom; ++y) {
    std::uint8_t* row = pixels + static_cast<std::size_t>(y) * picture.GetRowStride();
    for (int x = left; x < right; ++x) {
      std::memcpy(row + static_cast<std::size_t>(x) * 4, colour.data(), 4);
    }
  }
}

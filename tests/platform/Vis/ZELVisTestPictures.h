#pragma once
// Small helpers of the Vis tests: pixels of pictures, picture comparison and
// the making of pictures of a scene from one viewpoint.

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELSupport.h"
#include "Vis/ZELVisPrintSupport.h"
#include "Vis/ZELVisScene.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace zelvistest {

using Rgba = std::array<std::uint8_t, 4>;

inline Rgba PixelAt(const ZELPixelImage& image, unsigned int x, unsigned int y) {
  Rgba rgba{};
  image.GetPixel(x, y, rgba.data());
  return rgba;
}

// Pixels whose RGBA differ; the images must have one size.
inline unsigned int CountDifferingPixels(const ZELPixelImage& a, const ZELPixelImage& b) {
  unsigned int differing = 0;
  for (unsigned int y = 0; y < a.GetHeight(); ++y) {
    for (unsigned int x = 0; x < a.GetWidth(); ++x) {
      differing += PixelAt(a, x, y) != PixelAt(b, x, y) ? 1U : 0U;
    }
  }
  return differing;
}

inline bool SameBytes(const ZELPixelImage& a, const ZELPixelImage& b) {
  return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
         a.GetFormat() == b.GetFormat() &&
         std::memcmp(a.GetPixels(), b.GetPixels(), a.GetByteSize()) == 0;
}

// A picture of `scene` through `viewpoint` alone, as a print support draws it.
inline ZELRefPtr<ZELPixelImage> Picture(ZELVisScene* scene, ZEL3DViewpoint* viewpoint,
                                        unsigned int width, unsigned int height) {
  ZELSupport support;
  support.SetScene(scene);
  support.SetMainViewpoint(viewpoint);
  (void)support.AddViewpoint(viewpoint, ZELViewerPlacement_Front);
  ZELVisPrintSupport printSupport;
  printSupport.ShowOnlyMainViewpoint(1);
  return ZELRefPtr<ZELPixelImage>::Adopt(printSupport.GeneratePicture(support, width, height));
}

inline ZELRefPtr<ZEL3DViewpoint> MakeViewpoint(const ZELMathPoint& origin,
                                               const ZELMathDirection& sight,
                                               const ZELMathDirection& up, float viewAngle) {
  auto viewpoint = ZELRefPtr<ZEL3DViewpoint>::Adopt(new ZEL3DViewpoint());
  if (viewpoint) {
    viewpoint->Place(origin, sight, up);
    viewpoint->SetViewAngle(viewAngle);
  }
  return viewpoint;
}

} // namespace zelvistest

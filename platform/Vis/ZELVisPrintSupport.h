#pragma once
// Off-screen pictures of a drawing support, for printing and thumbnails. Made
// on the stack for one call:
//
//   ZELVisPrintSupport printSupport;
//   printSupport.ShowOnlyMainViewpoint(1);
//   auto picture = ZELRefPtr<ZELPixelImage>::Adopt( // a new image with one reference, or null
//       printSupport.GeneratePicture(viewer->GetSupport(), 1280, 720));
//
// A picture may have up to MaxPictureSide pixels per side and MaxPictureArea
// pixels in all (ZELImagePictureLimits).

#include "System/ZELBaseUnknown.h"
#include "Vis/Forward.h"

#include "Image/Forward.h"
#include "Image/ZELImagePictureLimits.h"

#include <cstdint>

class ZEL_PLATFORM_EXPORT ZELVisPrintSupport : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELVisPrintSupport)

public:
  static constexpr unsigned int MaxPictureSide = ZELImagePictureLimits::MaxSide;
  static constexpr std::uint64_t MaxPictureArea = ZELImagePictureLimits::MaxArea;

  ZELVisPrintSupport();
  ZELVisPrintSupport(const ZELVisPrintSupport&) = delete;
  ZELVisPrintSupport& operator=(const ZELVisPrintSupport&) = delete;
  ~ZELVisPrintSupport() override;

  // Non-zero: pictures show the support's main viewpoint alone, without the
  // insets of its other viewpoints. Zero (the default): as the support shows.
  void ShowOnlyMainViewpoint(int onlyMain) { OnlyMainViewpoint = onlyMain; }
  [[nodiscard]] int GetShowOnlyMainViewpoint() const { return OnlyMainViewpoint; }

  // A new RGBA image (ZELPixelImage_RGBA32) of exactly width x height with one
  // reference for the caller, holding the support's scene as its viewpoints
  // show it, opaque. Null for a zero side, a size beyond the bounds above,
  // or when memory runs out.
  [[nodiscard]] ZELPixelImage* GeneratePicture(ZELSupport& support, unsigned int width,
                                               unsigned int height);

  // Pictures that GeneratePicture has handed out in this process.
  [[nodiscard]] static std::uint64_t GetPictureCount();
  static void ResetPictureCount();

private:
  int OnlyMainViewpoint = 0;
};

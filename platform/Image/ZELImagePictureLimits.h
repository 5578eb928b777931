#pragma once
// The bounds of the platform's pictures: the off-screen pictures a drawing
// support renders (ZELVisPrintSupport) and those the image store keeps in
// its folder (ZELRbaImageStore) may have at most MaxSide pixels a side and
// MaxArea pixels in all. Said here once, so that what is rendered is what can
// be stored. Any image (ZELPixelImage::MaxSide) may be larger.

#include <cstdint>

struct ZELImagePictureLimits {
  static constexpr unsigned int MaxSide = 8192;
  static constexpr std::uint64_t MaxArea = std::uint64_t{8192} * 4096;
};

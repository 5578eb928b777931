#pragma once
// Pixel formats of ZELPixelImage. Every format stores 8 bits per channel,
// rows top to bottom without padding.

enum ZELPixelImageFormat : int {
  ZELPixelImage_L8 = 0,     // one grey byte per pixel
  ZELPixelImage_RGB24 = 1,  // red, green, blue
  ZELPixelImage_RGBA32 = 2, // red, green, blue, alpha (straight, not premultiplied)
};

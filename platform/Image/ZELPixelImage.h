#pragma once
// A reference-counted raster image: width x height pixels in one
// ZELPixelImageFormat, rows top to bottom. Whoever makes an image, or
// receives one with a reference, releases it once; a holder that keeps an
// image takes its own reference.
//
// `new ZELPixelImage(w, h, format)` may yield null (allocation failure), and an
// image whose pixel buffer cannot be had (a zero side, a side beyond MaxSide,
// too little memory) is empty: IsEmpty() is true and it has no pixels.
// Create() refuses such sizes outright and gives null instead.
//
//   ZELPixelImage* image = ZELPixelImage::Create(160, 90, ZELPixelImage_RGBA32);
//   ...
//   image->Release();

#include "Image/ZELPixelImageFormat.h"
#include "System/ZELBaseUnknown.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ZEL_PLATFORM_EXPORT ZELPixelImage : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELPixelImage)

public:
  static constexpr unsigned int MaxSide = 16384;

  ZELPixelImage(unsigned int width, unsigned int height, ZELPixelImageFormat format);
  ZELPixelImage(const ZELPixelImage&) = delete;
  ZELPixelImage& operator=(const ZELPixelImage&) = delete;
  ~ZELPixelImage() override;

  // A new image with one reference, or null for a size that cannot be had.
  [[nodiscard]] static ZELPixelImage* Create(unsigned int width, unsigned int height,
                                             ZELPixelImageFormat format);

  [[nodiscard]] unsigned int GetWidth() const { return Width; }
  [[nodiscard]] unsigned int GetHeight() const { return Height; }
  [[nodiscard]] ZELPixelImageFormat GetFormat() const { return Format; }
  [[nodiscard]] unsigned int GetBytesPerPixel() const;
  [[nodiscard]] std::size_t GetRowStride() const;
  [[nodiscard]] bool IsEmpty() const { return Pixels == nullptr; }
  [[nodiscard]] std::uint8_t* GetPixels() { return Pixels; }
  [[nodiscard]] const std::uint8_t* GetPixels() const { return Pixels; }
  [[nodiscard]] std::size_t GetByteSize() const;

  // Pixel access as RGBA, whatever the format (grey reads as r = g = b,
  // formats without alpha read alpha 255 and ignore it on write). Out-of-range
  // coordinates read as transparent black and are not written.
  void GetPixel(unsigned int x, unsigned int y, std::uint8_t rgba[4]) const;
  void SetPixel(unsigned int x, unsigned int y, const std::uint8_t rgba[4]);
  void Fill(const std::uint8_t rgba[4]);

  // Duotone recolouring: each pixel's luminance L (0-255) selects the colour
  // dark + (light - dark) * L / 255, and the pixel becomes opaque. A fresh
  // image is all zero, so it becomes plain `dark`, fully opaque.
  void ModifyColor(std::uint8_t darkRed, std::uint8_t darkGreen, std::uint8_t darkBlue,
                   std::uint8_t lightRed, std::uint8_t lightGreen, std::uint8_t lightBlue);

  // PNG. Reading gives a new image with one reference and a non-negative
  // status, or null and a negative status for a missing, truncated, corrupted
  // or non-PNG input or a size beyond MaxSide. Never crashes on bad input.
  [[nodiscard]] static HRESULT ReadPNGFile(const char* path, ZELPixelImage** image);
  [[nodiscard]] static HRESULT DecodePNG(const std::uint8_t* bytes, std::size_t length,
                                         ZELPixelImage** image);
  // compressionLevel is zlib's 0 (none) to 9 (best); -1 is zlib's default.
  [[nodiscard]] HRESULT WritePNGFile(const char* path, int compressionLevel = -1) const;
  [[nodiscard]] HRESULT EncodePNG(std::vector<std::uint8_t>& bytes,
                                  int compressionLevel = -1) const;

private:
  unsigned int Width = 0;
  unsigned int Height = 0;
  ZELPixelImageFormat Format;
  std::uint8_t* Pixels = nullptr; // owned; null for an empty image
};

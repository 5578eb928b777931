#include "Image/ZELPixelImage.h"

#include "System/ZELAllocator.h"

#include <cstring>
#include <limits>

ZEL_DEFINE_CLASS(ZELPixelImage, ZELBaseUnknown, "ZELImage")

namespace {

unsigned int BytesPerPixelOf(ZELPixelImageFormat format) {
  switch (format) {
  case ZELPixelImage_L8:
    return 1;
  case ZELPixelImage_RGB24:
    return 3;
  case ZELPixelImage_RGBA32:
    return 4;
  }
  return 0;
}

// Rec. 601 weights in 8-bit fixed point; they sum to 256, so white stays 255.
std::uint8_t LuminanceOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<std::uint8_t>((77U * red + 150U * green + 29U * blue + 128U) >> 8U);
}

// dark + (light - dark) * level / 255, rounded to nearest.
std::uint8_t Blend(std::uint8_t dark, std::uint8_t light, std::uint8_t level) {
  const int span = (static_cast<int>(light) - static_cast<int>(dark)) * level;
  const int offset = span >= 0 ? (span + 127) / 255 : -((-span + 127) / 255);
  return static_cast<std::uint8_t>(dark + offset);
}

} // namespace

bool ZELPixelImage::IsPossibleSize(unsigned int width, unsigned int height,
                                   ZELPixelImageFormat format) {
  const unsigned int bytesPerPixel = BytesPerPixelOf(format);
  if (width == 0 || height == 0 || width > MaxSide || height > MaxSide || bytesPerPixel == 0) {
    return false;
  }
  // Within MaxSide the product fits easily; the check keeps that true should
  // MaxSide ever grow.
  const std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(width) <= maxBytes / height / bytesPerPixel;
}

ZELPixelImage::ZELPixelImage(unsigned int width, unsigned int height, ZELPixelImageFormat format)
    : Format(format) {
  if (!IsPossibleSize(width, height, format)) {
    return;
  }
  const std::size_t byteSize = static_cast<std::size_t>(width) * height * BytesPerPixelOf(format);
  Pixels = static_cast<std::uint8_t*>(ZELAllocator::Allocate(byteSize));
  if (Pixels == nullptr) {
    return;
  }
  std::memset(Pixels, 0, byteSize);
  Width = width;
  Height = height;
}

ZELPixelImage::~ZELPixelImage() { ZELAllocator::Free(Pixels); }

ZELPixelImage* ZELPixelImage::Create(unsigned int width, unsigned int height,
                                     ZELPixelImageFormat format) {
  if (!IsPossibleSize(width, height, format)) {
    return nullptr;
  }
  auto* image = new ZELPixelImage(width, height, format);
  if (image != nullptr && image->IsEmpty()) {
    image->Release();
    return nullptr;
  }
  return image;
}

unsigned int ZELPixelImage::GetBytesPerPixel() const { return BytesPerPixelOf(Format); }

std::size_t ZELPixelImage::GetRowStride() const {
  return static_cast<std::size_t>(Width) * GetBytesPerPixel();
}

std::size_t ZELPixelImage::GetByteSize() const { return GetRowStride() * Height; }

void ZELPixelImage::GetPixel(unsigned int x, unsigned int y, std::uint8_t rgba[4]) const {
  if (x >= Width || y >= Height) {
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    return;
  }
  const std::uint8_t* pixel = Pixels + y * GetRowStride() + std::size_t{x} * GetBytesPerPixel();
  switch (Format) {
  case ZELPixelImage_L8:
    rgba[0] = rgba[1] = rgba[2] = pixel[0];
    rgba[3] = 255;
    break;
  case ZELPixelImage_RGB24:
    std::memcpy(rgba, pixel, 3);
    rgba[3] = 255;
    break;
  case ZELPixelImage_RGBA32:
    std::memcpy(rgba, pixel, 4);
    break;
  }
}

void ZELPixelImage::SetPixel(unsigned int x, unsigned int y, const std::uint8_t rgba[4]) {
  if (x >= Width || y >= Height) {
    return;
  }
  std::uint8_t* pixel = Pixels + y * GetRowStride() + std::size_t{x} * GetBytesPerPixel();
  switch (Format) {
  case ZELPixelImage_L8:
    pixel[0] = LuminanceOf(rgba[0], rgba[1], rgba[2]);
    break;
  case ZELPixelImage_RGB24:
    std::memcpy(pixel, rgba, 3);
    break;
  case ZELPixelImage_RGBA32:
    std::memcpy(pixel, rgba, 4);
    break;
  }
}

void ZELPixelImage::Fill(const std::uint8_t rgba[4]) {
  if (IsEmpty()) {
    return;
  }
  // 1. Encode the colour once in the image's format.
  const unsigned int bytesPerPixel = GetBytesPerPixel();
  std::uint8_t encoded[4] = {};
  if (Format == ZELPixelImage_L8) {
    encoded[0] = LuminanceOf(rgba[0], rgba[1], rgba[2]);
  } else {
    std::memcpy(encoded, rgba, bytesPerPixel);
  }
  // 2. Copy it into every pixel.
  const std::size_t byteSize = GetByteSize();
  for (std::size_t offset = 0; offset < byteSize; offset += bytesPerPixel) {
    std::memcpy(Pixels + offset, encoded, bytesPerPixel);
  }
}

void ZELPixelImage::ModifyColor(std::uint8_t darkRed, std::uint8_t darkGreen, std::uint8_t darkBlue,
                                std::uint8_t lightRed, std::uint8_t lightGreen,
                                std::uint8_t lightBlue) {
  // Every pixel's new colour depends only on its luminance: tabulate the 256
  // colours once, then map the pixels through the table.
  std::uint8_t table[256][4];
  for (unsigned int level = 0; level < 256; ++level) {
    const auto l = static_cast<std::uint8_t>(level);
    table[level][0] = Blend(darkRed, lightRed, l);
    table[level][1] = Blend(darkGreen, lightGreen, l);
    table[level][2] = Blend(darkBlue, lightBlue, l);
    table[level][3] = 255;
  }
  for (unsigned int y = 0; y < Height; ++y) {
    for (unsigned int x = 0; x < Width; ++x) {
      std::uint8_t rgba[4];
      GetPixel(x, y, rgba);
      SetPixel(x, y, table[LuminanceOf(rgba[0], rgba[1], rgba[2])]);
    }
  }
}

#include "Image/ZELPixelImage.h"

#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"

#include <algorithm>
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

// The colour each luminance maps to, as RGBA.
using LevelColours = std::uint8_t[256][4];

// A grey pixel is its own luminance; it stores the chosen colour's.
void MapGreyPixels(std::uint8_t* pixel, std::size_t pixelCount, const LevelColours& table) {
  std::uint8_t grey[256];
  for (unsigned int level = 0; level < 256; ++level) {
    grey[level] = LuminanceOf(table[level][0], table[level][1], table[level][2]);
  }
  for (std::size_t i = 0; i < pixelCount; ++i) {
    pixel[i] = grey[pixel[i]];
  }
}

// Neighbouring pixels are often alike: a pixel equal to the one before takes
// the colour found for it without looking it up again.
void MapRgbPixels(std::uint8_t* pixel, std::size_t pixelCount, const LevelColours& table) {
  std::uint8_t last[3] = {};
  const std::uint8_t* lastColour = table[0]; // black's luminance is 0
  for (std::size_t i = 0; i < pixelCount; ++i, pixel += 3) {
    if (std::memcmp(pixel, last, 3) != 0) {
      std::memcpy(last, pixel, 3);
      lastColour = table[LuminanceOf(pixel[0], pixel[1], pixel[2])];
    }
    std::memcpy(pixel, lastColour, 3);
  }
}

// As MapRgbPixels, whole pixels at a time; the mask keeps the colour bytes
// and drops alpha, which does not count, whatever the byte order.
void MapRgbaPixels(std::uint8_t* pixel, std::size_t pixelCount, const LevelColours& table) {
  const std::uint8_t maskBytes[4] = {0xFF, 0xFF, 0xFF, 0x00};
  std::uint32_t mask = 0;
  std::memcpy(&mask, maskBytes, 4);
  std::uint32_t lastKey = 0;
  std::uint32_t lastColour = 0;
  std::memcpy(&lastColour, table[0], 4); // black's luminance is 0
  for (std::size_t i = 0; i < pixelCount; ++i, pixel += 4) {
    std::uint32_t word = 0;
    std::memcpy(&word, pixel, 4);
    if ((word & mask) != lastKey) {
      lastKey = word & mask;
      std::memcpy(&lastColour, table[LuminanceOf(pixel[0], pixel[1], pixel[2])], 4);
    }
    std::memcpy(pixel, &lastColour, 4);
  }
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
  if (IsPossibleSize(width, height, format)) {
    Width = width;
    Height = height;
  }
}

ZELPixelImage::~ZELPixelImage() { ZELAllocator::FreeBuffer(Pixels); }

ZELPixelImage* ZELPixelImage::Create(unsigned int width, unsigned int height,
                                     ZELPixelImageFormat format) {
  if (!IsPossibleSize(width, height, format)) {
    return nullptr;
  }
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(width, height, format));
  if (!image || image->MakePixels() == nullptr) {
    return nullptr; // the object or its pixels could not be had
  }
  return image.Detach();
}

ZELPixelImage* ZELPixelImage::CreateUnfilled(unsigned int width, unsigned int height,
                                             ZELPixelImageFormat format) {
  if (!IsPossibleSize(width, height, format)) {
    return nullptr;
  }
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(width, height, format));
  if (!image || image->IsEmpty()) {
    return nullptr;
  }
  image->Pixels = static_cast<std::uint8_t*>(ZELAllocator::AllocateBuffer(image->GetByteSize()));
  return image->Pixels != nullptr ? image.Detach() : nullptr;
}

std::uint8_t* ZELPixelImage::MakePixels(Making making) const {
  if (IsEmpty()) {
    return nullptr;
  }
  auto* pixels = static_cast<std::uint8_t*>(ZELAllocator::AllocateBuffer(GetByteSize()));
  if (pixels == nullptr) {
    return nullptr; // stays uniform
  }
  if (making == Making::Filled) {
    FillBuffer(pixels, Uniform);
  }
  Pixels = pixels;
  return Pixels;
}

void ZELPixelImage::FillBuffer(std::uint8_t* pixels, const std::uint8_t stored[4]) const {
  const std::size_t pixelCount = std::size_t{Width} * Height;
  const unsigned int bytesPerPixel = GetBytesPerPixel();
  if (bytesPerPixel == 1 ||
      std::all_of(stored, stored + bytesPerPixel,
                  [stored](std::uint8_t byte) { return byte == stored[0]; })) {
    std::memset(pixels, stored[0], pixelCount * bytesPerPixel); // one byte value throughout
    return;
  }
  if (bytesPerPixel == 4) {
    std::uint32_t word = 0;
    std::memcpy(&word, stored, 4); // the bytes in memory order, whatever the endianness
    for (std::size_t i = 0; i < pixelCount; ++i) {
      std::memcpy(pixels + i * 4, &word, 4);
    }
    return;
  }
  // One row by pixels, then every further row copied from the first.
  const std::size_t stride = GetRowStride();
  for (std::size_t x = 0; x < Width; ++x) {
    std::memcpy(pixels + x * bytesPerPixel, stored, bytesPerPixel);
  }
  for (std::size_t y = 1; y < Height; ++y) {
    std::memcpy(pixels + y * stride, pixels, stride);
  }
}

void ZELPixelImage::ToStored(const std::uint8_t rgba[4], std::uint8_t stored[4]) const {
  switch (Format) {
  case ZELPixelImage_L8:
    stored[0] = LuminanceOf(rgba[0], rgba[1], rgba[2]);
    break;
  case ZELPixelImage_RGB24:
    std::memcpy(stored, rgba, 3);
    break;
  case ZELPixelImage_RGBA32:
    std::memcpy(stored, rgba, 4);
    break;
  }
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
  const std::uint8_t* pixel =
      Pixels != nullptr ? Pixels + (std::size_t{y} * Width + x) * GetBytesPerPixel() : Uniform;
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
  const unsigned int bytesPerPixel = GetBytesPerPixel();
  std::uint8_t stored[4] = {0, 0, 0, 0};
  ToStored(rgba, stored);
  // The uniform colour written again changes nothing: no buffer for it.
  if (Pixels == nullptr && std::memcmp(stored, Uniform, bytesPerPixel) == 0) {
    return;
  }
  std::uint8_t* pixels = GetPixels();
  if (pixels == nullptr) {
    return; // no memory for the buffer: the image keeps its colour
  }
  std::memcpy(pixels + (std::size_t{y} * Width + x) * bytesPerPixel, stored, bytesPerPixel);
}

void ZELPixelImage::Fill(const std::uint8_t rgba[4]) {
  if (IsEmpty()) {
    return;
  }
  if (Pixels == nullptr) {
    ToStored(rgba, Uniform);
    return;
  }
  std::uint8_t stored[4] = {0, 0, 0, 0};
  ToStored(rgba, stored);
  FillBuffer(Pixels, stored);
}

void ZELPixelImage::ModifyColor(std::uint8_t darkRed, std::uint8_t darkGreen, std::uint8_t darkBlue,
                                std::uint8_t lightRed, std::uint8_t lightGreen,
                                std::uint8_t lightBlue) {
  if (IsEmpty()) {
    return;
  }
  // A uniform image maps its one colour and keeps no buffer.
  if (Pixels == nullptr) {
    std::uint8_t rgba[4];
    GetPixel(0, 0, rgba);
    const std::uint8_t level = LuminanceOf(rgba[0], rgba[1], rgba[2]); // grey: its own level
    const std::uint8_t colour[4] = {Blend(darkRed, lightRed, level),
                                    Blend(darkGreen, lightGreen, level),
                                    Blend(darkBlue, lightBlue, level), 255};
    ToStored(colour, Uniform);
    return;
  }
  // Every pixel's new colour depends only on its luminance: the 256 colours
  // are tabulated once.
  LevelColours table;
  for (unsigned int level = 0; level < 256; ++level) {
    const auto l = static_cast<std::uint8_t>(level);
    table[level][0] = Blend(darkRed, lightRed, l);
    table[level][1] = Blend(darkGreen, lightGreen, l);
    table[level][2] = Blend(darkBlue, lightBlue, l);
    table[level][3] = 255;
  }
  // Every pixel mapped through the table, straight over the bytes.
  const std::size_t pixelCount = std::size_t{Width} * Height;
  switch (Format) {
  case ZELPixelImage_L8:
    MapGreyPixels(Pixels, pixelCount, table);
    break;
  case ZELPixelImage_RGB24:
    MapRgbPixels(Pixels, pixelCount, table);
    break;
  case ZELPixelImage_RGBA32:
    MapRgbaPixels(Pixels, pixelCount, table);
    break;
  }
}

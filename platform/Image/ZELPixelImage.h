#pragma once
// A reference-counted raster image: width x height pixels in one
// ZELPixelImageFormat, rows top to bottom. Whoever makes an image, or
// receives one with a reference, releases it once; a holder that keeps an
// image takes its own reference. An image made with `new` is uniform (one
// colour, no pixel buffer) until its pixels are needed one by one; Create()
// makes the buffer at once. Both may yield null (allocation failure), and a
// size that cannot be had (a zero side, a side beyond MaxSide, an unknown
// format) gives an empty image: IsEmpty() is true, it has no pixels and
// reports 0 x 0.
//
//   auto image =
//       ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(160, 90, ZELPixelImage_RGBA32));
//   if (image) {
//     image->SetPixel(0, 0, rgba); // released when `image` goes
//   }

#include "Image/ZELPixelImageFormat.h"
#include "System/ZELBaseUnknown.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ZEL_PLATFORM_EXPORT ZELPixelImage : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELPixelImage)

public:
  static constexpr unsigned int MaxSide = 16384;
  // The largest PNG or MNG file read: beyond what a picture of MaxSide x
  // MaxSide needs even stored without compression at 16 bits a sample.
  static constexpr std::uint64_t MaxFileBytes = std::uint64_t{4} << 30U;

  // A uniform image: one colour for all its pixels (transparent black at
  // first) and no pixel buffer. Fill and ModifyColor change that colour,
  // GetPixel reads it, and it costs the object alone. The buffer is made,
  // holding the colour in every pixel, the first time the pixels are needed
  // one by one: SetPixel, or GetPixels for writing into them or for reading
  // them in bulk (PNG writing, copies). Once made, the buffer stays for the
  // image's life. Making it can fail for want of memory: GetPixels then
  // gives null, SetPixel changes nothing, and the image stays uniform and
  // usable. Like every allocation of the object model, making the buffer
  // belongs to the user-interface thread: an image handed to another thread
  // for reading has its pixels made first.
  ZELPixelImage(unsigned int width, unsigned int height, ZELPixelImageFormat format);
  ZELPixelImage(const ZELPixelImage&) = delete;
  ZELPixelImage& operator=(const ZELPixelImage&) = delete;
  ~ZELPixelImage() override;

  // A new image with one reference and its zeroed pixel buffer, or null for a
  // size or a buffer that cannot be had. The buffer, like the object, comes
  // from ZELAllocator, so a failure injected with
  // ZELAllocator::FailNthAllocation reaches it too: Create is two
  // allocations, the object first, then its pixels. Buffers of released
  // images are recycled (ZELAllocator::AllocateBuffer), so a new image of a
  // size seen before finds its memory already mapped.
  [[nodiscard]] static ZELPixelImage* Create(unsigned int width, unsigned int height,
                                             ZELPixelImageFormat format);

  [[nodiscard]] unsigned int GetWidth() const { return Width; }
  [[nodiscard]] unsigned int GetHeight() const { return Height; }
  [[nodiscard]] ZELPixelImageFormat GetFormat() const { return Format; }
  [[nodiscard]] unsigned int GetBytesPerPixel() const;
  [[nodiscard]] std::size_t GetRowStride() const;
  [[nodiscard]] bool IsEmpty() const { return Width == 0; }
  // True while every pixel is one colour kept without a buffer.
  [[nodiscard]] bool IsUniform() const { return Width != 0 && Pixels == nullptr; }
  // The buffer, GetRowStride() bytes per row, made from the uniform colour if
  // there is none yet; null for an empty image or when it cannot be made.
  [[nodiscard]] std::uint8_t* GetPixels() { return Pixels != nullptr ? Pixels : MakePixels(); }
  [[nodiscard]] const std::uint8_t* GetPixels() const {
    return Pixels != nullptr ? Pixels : MakePixels();
  }
  // The buffer for a writer that sets every pixel: as GetPixels, but a
  // buffer made now holds no defined colour.
  [[nodiscard]] std::uint8_t* GetPixelsToOverwrite() {
    return Pixels != nullptr ? Pixels : MakePixels(Making::Unfilled);
  }
  // Bytes of all pixels (GetRowStride() * GetHeight()), buffer made or not.
  [[nodiscard]] std::size_t GetByteSize() const;

  // Pixel access as RGBA, whatever the format (grey reads as r = g = b and
  // stores the luminance (77 r + 150 g + 29 b) / 256 on write; formats without
  // alpha read alpha 255 and ignore it on write). Out-of-range coordinates
  // read as transparent black and are not written. Fill sets every pixel as
  // SetPixel would; on a uniform image it only changes the colour.
  void GetPixel(unsigned int x, unsigned int y, std::uint8_t rgba[4]) const;
  void SetPixel(unsigned int x, unsigned int y, const std::uint8_t rgba[4]);
  void Fill(const std::uint8_t rgba[4]);

  // Duotone recolouring: each pixel's luminance L (0-255, as above, alpha
  // ignored) selects the colour dark + (light - dark) * L / 255, rounded to
  // nearest, and the pixel becomes opaque. A fresh image is all zero, so it
  // becomes plain `dark`, fully opaque (and stays uniform, without a buffer).
  // A grey image keeps the luminance of the chosen colour.
  void ModifyColor(std::uint8_t darkRed, std::uint8_t darkGreen, std::uint8_t darkBlue,
                   std::uint8_t lightRed, std::uint8_t lightGreen, std::uint8_t lightBlue);

  // PNG. Reading gives a new RGBA32 image with one reference and a
  // non-negative status, or null and a negative status for a missing,
  // truncated, corrupted or non-PNG input or a size beyond MaxSide: E_POINTER
  // for a null argument, E_OUTOFMEMORY when the image cannot be had, E_FAIL
  // for bad data or a file that cannot be read (ReadPNGFile reads a regular
  // file of at most MaxFileBytes, through a symbolic link too, never a FIFO
  // or a device). Before any pixel is
  // allocated, every chunk must lie within the input and the image data must
  // be able to hold the declared size (deflate shrinks at best 1032 to 1); no
  // ancillary chunk is decompressed into more than the input's size or 1 MiB,
  // whichever is larger (it is skipped). Every PNG kind is accepted
  // (palette, grey, 1 to 16 bits, interlaced, with or without transparency);
  // 16-bit samples keep their high byte. Bad CRCs, also of ancillary chunks,
  // are refused. Never crashes on bad input and never writes to stderr.
  [[nodiscard]] static HRESULT ReadPNGFile(const char* path, ZELPixelImage** image);
  [[nodiscard]] static HRESULT DecodePNG(const std::uint8_t* bytes, std::size_t length,
                                         ZELPixelImage** image);
  // Both take the image store's cache files (EncodeCachePNG) of RGBA
  // pictures on a path of their own: their bands are inflated on several
  // threads straight into the new image's pixels, every chunk's CRC and the
  // zlib checksum checked; such a file that fails a check is refused
  // (E_FAIL) like any damaged PNG. Every other PNG goes through libpng.
  // ReadPNGFromDescriptor reads the `size` bytes of an open file from its
  // start (pread: the file's offset stays) and decodes them so.
  [[nodiscard]] static HRESULT ReadPNGFromDescriptor(int fileDescriptor, std::uint64_t size,
                                                     ZELPixelImage** image);
  // Writing stores the image in its own format (grey, RGB or RGBA, 8 bits).
  // compressionLevel is zlib's 0 (none) to 9 (best); -1 is zlib's default.
  // Level 0 stores each row, unfiltered, in a deflate block of its own within
  // one IDAT chunk, for rows of up to 65534 bytes (wider ones are stored
  // through libpng, over several blocks); level 1 skips row filtering, 2 and 3
  // use the cheap Sub filter, and higher levels let libpng choose a filter per
  // row. An empty image or a level outside -1..9 gives E_INVALIDARG, a
  // uniform image whose buffer cannot be made E_OUTOFMEMORY, a failed write
  // E_FAIL. WritePNGFile replaces the file whole (ZELAtomicOutputFile): a
  // reader sees the old file or the new one, and a failure leaves the old.
  [[nodiscard]] HRESULT WritePNGFile(const char* path, int compressionLevel = -1) const;
  [[nodiscard]] HRESULT EncodePNG(std::vector<std::uint8_t>& bytes,
                                  int compressionLevel = -1) const;
  // The image store's cache file: a standard PNG in the image's own format
  // whose rows are compressed in eight bands (fewer for pictures under
  // eight rows), each on its own, with a table of them in a private chunk
  // that other readers skip, so that the readers above inflate the bands
  // of an RGBA picture in parallel. compressionLevel is zlib's 1 to 9 or -1
  // for its default; 0 writes EncodePNG's level 0 (a stored block per row,
  // read through libpng). Errors as EncodePNG.
  [[nodiscard]] HRESULT EncodeCachePNG(std::vector<std::uint8_t>& bytes,
                                       int compressionLevel = 1) const;

private:
  friend class ZELImageBandedPNG;
  // An image whose buffer is made but not filled: for a decoder that writes
  // every pixel before anyone reads one, which saves a pass over the memory.
  [[nodiscard]] static ZELPixelImage* CreateUnfilled(unsigned int width, unsigned int height,
                                                     ZELPixelImageFormat format);
  [[nodiscard]] static bool IsPossibleSize(unsigned int width, unsigned int height,
                                           ZELPixelImageFormat format);
  // Makes the buffer of a uniform image, every pixel its colour unless
  // Unfilled; null when the image is empty or the memory cannot be had.
  enum class Making { Filled, Unfilled };
  std::uint8_t* MakePixels(Making making = Making::Filled) const;
  // Every pixel of `pixels`, a buffer of this image's size, set to `stored`.
  void FillBuffer(std::uint8_t* pixels, const std::uint8_t stored[4]) const;
  // `rgba` as this format stores it (see SetPixel).
  void ToStored(const std::uint8_t rgba[4], std::uint8_t stored[4]) const;

  unsigned int Width = 0;
  unsigned int Height = 0;
  ZELPixelImageFormat Format;
  // Owned; null for an empty or a uniform image. Making it from the uniform
  // colour changes no pixel, so const readers may make it too.
  mutable std::uint8_t* Pixels = nullptr;
  // While there is no buffer: every pixel's bytes as the format stores them.
  std::uint8_t Uniform[4] = {0, 0, 0, 0};
};

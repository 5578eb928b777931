/*
 * Decode compares the leading bytes with two signatures and passes PNG data to ZELPixelImage and
 * JPEG data to DecodeJpeg, which reads the header, checks the size and only then allocates and
 * decodes. A Decompressor owns the turbojpeg handle for one call, so the early returns free it
 * too. Failures come back as a Problem with a message, never as a half-decoded image.
 */
#include "ZELCamAnimationHostPicture.h"

#include <turbojpeg.h>

#include <cstring>
#include <string>

namespace {

using Problem = ZELCamAnimationHostProblem;
using Result = ZELCamAnimationHostResult<ZELRefPtr<ZELPixelImage>>;

// Frees the decompressor it holds.
class Decompressor {
public:
  Decompressor() : Handle(tjInitDecompress()) {}
  // A copy would hold the same handle and destroy it a second time.
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  ~Decompressor() {
    if (Handle != nullptr) {
      (void)tjDestroy(Handle);
    }
  }
  [[nodiscard]] tjhandle Get() const { return Handle; }

private:
  tjhandle Handle;
};

Result DecodeJpeg(const std::uint8_t* bytes, std::size_t size) {
  const Decompressor jpeg;
  // The constructor cannot report a failed tjInitDecompress, so the null handle is caught here,
  // before its first use.
  if (jpeg.Get() == nullptr) {
    return Problem{0, "out of memory"};
  }
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colours = 0;
  if (tjDecompressHeader3(jpeg.Get(), bytes, static_cast<unsigned long>(size), &width, &height,
                          &subsampling, &colours) != 0) {
    return Problem{0, std::string("is no JPEG picture that can be read: ") +
                          tjGetErrorStr2(jpeg.Get())};
  }
  // The signs are tested first, as a negative side cast to unsigned would turn into a huge one.
  // The test stands before the allocation, so a header claiming enormous sides costs no memory.
  if (width <= 0 || height <= 0 || static_cast<unsigned int>(width) > ZELPixelImage::MaxSide ||
      static_cast<unsigned int>(height) > ZELPixelImage::MaxSide) {
    return Problem{0, "is a JPEG picture of " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels, beyond " +
                          std::to_string(ZELPixelImage::MaxSide) + " a side"};
  }
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(
      static_cast<unsigned int>(width), static_cast<unsigned int>(height), ZELPixelImage_RGBA32));
  std::uint8_t* pixels = image ? image->GetPixelsToOverwrite() : nullptr;
  if (pixels == nullptr) {
    return Problem{0, "out of memory"};
  }
  // The stride tells where each row starts, which need not be width * 4 bytes after the last one.
  if (tjDecompress2(jpeg.Get(), bytes, static_cast<unsigned long>(size), pixels, width,
                    static_cast<int>(image->GetRowStride()), height, TJPF_RGBA,
                    TJFLAG_ACCURATEDCT) != 0) {
    return Problem{0, std::string("is no JPEG picture that can be read: ") +
                          tjGetErrorStr2(jpeg.Get())};
  }
  return image;
}

} // namespace

Result ZELCamAnimationHostPicture::Decode(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::uint8_t PngMark[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  constexpr std::uint8_t JpegMark[3] = {0xFF, 0xD8, 0xFF};
  // The size is tested before memcmp, so input shorter than the mark, even empty, is not read past
  // its end.
  if (size >= sizeof PngMark && std::memcmp(bytes, PngMark, sizeof PngMark) == 0) {
    ZELPixelImage* decoded = nullptr;
    const HRESULT status = ZELPixelImage::DecodePNG(bytes, size, &decoded);
    // Adopted before the status is looked at, so each return below releases whatever was decoded.
    auto image = ZELRefPtr<ZELPixelImage>::Adopt(decoded);
    if (status == E_OUTOFMEMORY) {
      return Problem{0, "out of memory"};
    }
    if (ZELFailed(status) || !image) {
      return Problem{0, "is no PNG picture that can be read (damaged, or beyond " +
                            std::to_string(ZELPixelImage::MaxSide) + " pixels a side)"};
    }
    return image;
  }
  if (size >= sizeof JpegMark && std::memcmp(bytes, JpegMark, sizeof JpegMark) == 0) {
    return DecodeJpeg(bytes, size);
  }
  return Problem{0, "is neither a PNG nor a JPEG picture"};
}

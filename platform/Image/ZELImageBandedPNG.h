#pragma once
// The image store's cache files: standard PNG files (any viewer, libpng or a
// plain zlib inflate reads them) laid out so that this reader inflates the
// bands of one picture on several cores at once, straight into the image's
// pixels. Not exported; ZELPixelImage::EncodeCachePNG writes them and its
// PNG readers take them through Decode first. Every chunk's CRC and the zlib
// checksum are checked on every read, and a file whose band table is present
// but that breaks the layout (told where it is written and read) is
// corrupt. RGBA files are decoded here; anything else is left to the
// general PNG reader.

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "System/ZELTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ZELImageBandedPNG {
public:
  enum class Outcome {
    Decoded,     // the image holds the file's pixels
    OtherLayout, // no band table after IHDR, or not RGBA: for the general reader
    Corrupt,     // the file fails a check
    OutOfMemory, // the image or a band's buffers could not be had
  };

  // Replaces `bytes` with the file of `image`, whose pixels must be made;
  // `compressionLevel` is zlib's 1 to 9, or -1 for its default. S_OK,
  // E_INVALIDARG for an empty image or another level, E_OUTOFMEMORY.
  [[nodiscard]] static HRESULT Encode(const ZELPixelImage& image, int compressionLevel,
                                      std::vector<std::uint8_t>& bytes);
  // Decodes `bytes` into a new RGBA image in `image` when the outcome is
  // Decoded; `image` is left null otherwise.
  [[nodiscard]] static Outcome Decode(const std::uint8_t* bytes, std::size_t length,
                                      ZELRefPtr<ZELPixelImage>& image);
};

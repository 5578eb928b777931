// PNG decoding (the image cache's files, the textures) on any bytes, with
// their chunks repaired as the first byte says (ZELFuzzChunks.h): a decoded
// image is a whole RGBA32 image within the size limit that survives
// an encode and decode unchanged; a refusal carries a failing status and no
// image; nothing leaks.

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "ZELFuzzBytes.h"
#include "ZELFuzzCheck.h"
#include "ZELFuzzChunks.h"
#include "ZELFuzzLeakCheck.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZELFuzzBytes bytes(data, size);
  const std::vector<std::uint8_t> file = ZELFuzzTakeRepairedChunks(bytes);
  const ZELFuzzLeakCheck leaks;
  {
    ZELRefPtr<ZELPixelImage> image;
    const HRESULT status = ZELPixelImage::DecodePNG(file.data(), file.size(), image.Out());
    ZEL_FUZZ_CHECK(ZELSucceeded(status) == static_cast<bool>(image));
    if (image) {
      ZEL_FUZZ_CHECK(!image->IsEmpty());
      ZEL_FUZZ_CHECK(image->GetFormat() == ZELPixelImage_RGBA32);
      ZEL_FUZZ_CHECK(image->GetWidth() >= 1 && image->GetWidth() <= ZELPixelImage::MaxSide);
      ZEL_FUZZ_CHECK(image->GetHeight() >= 1 && image->GetHeight() <= ZELPixelImage::MaxSide);

      std::vector<std::uint8_t> encoded;
      ZEL_FUZZ_CHECK(ZELSucceeded(image->EncodePNG(encoded, 1)));
      ZELRefPtr<ZELPixelImage> again;
      ZEL_FUZZ_CHECK(
          ZELSucceeded(ZELPixelImage::DecodePNG(encoded.data(), encoded.size(), again.Out())));
      ZEL_FUZZ_CHECK(again->GetWidth() == image->GetWidth());
      ZEL_FUZZ_CHECK(again->GetHeight() == image->GetHeight());
      ZEL_FUZZ_CHECK(std::memcmp(again->GetPixels(), image->GetPixels(), image->GetByteSize()) ==
                     0);
    }
  }
  leaks.Verify();
  return 0;
}

// MNG decoding (the loading animation and any other animated texture) on any
// bytes, with their chunks repaired as the first byte says (ZELFuzzChunks.h):
// a decoded animation has at least one frame, every frame a whole
// RGBA32 image within the size limit, and the header's size within it too;
// a refusal carries a failing status and no animation; nothing leaks.

#include "Image/ZELPixelAnimation.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "ZELFuzzBytes.h"
#include "ZELFuzzCheck.h"
#include "ZELFuzzChunks.h"
#include "ZELFuzzLeakCheck.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZELFuzzBytes bytes(data, size);
  const std::vector<std::uint8_t> file = ZELFuzzTakeRepairedChunks(bytes);
  const ZELFuzzLeakCheck leaks;
  {
    ZELRefPtr<ZELPixelAnimation> animation;
    const HRESULT status = ZELPixelAnimation::DecodeMNG(file.data(), file.size(), animation.Out());
    ZEL_FUZZ_CHECK(ZELSucceeded(status) == static_cast<bool>(animation));
    if (animation) {
      ZEL_FUZZ_CHECK(animation->GetFrameCount() >= 1);
      ZEL_FUZZ_CHECK(animation->GetWidth() >= 1 && animation->GetWidth() <= ZELPixelImage::MaxSide);
      ZEL_FUZZ_CHECK(animation->GetHeight() >= 1 &&
                     animation->GetHeight() <= ZELPixelImage::MaxSide);
      std::size_t totalBytes = 0;
      for (unsigned int i = 0; i < animation->GetFrameCount(); ++i) {
        const ZELPixelImage* frame = animation->GetFrame(i);
        ZEL_FUZZ_CHECK(frame != nullptr && !frame->IsEmpty());
        ZEL_FUZZ_CHECK(frame->GetFormat() == ZELPixelImage_RGBA32);
        totalBytes += frame->GetByteSize();
      }
      ZEL_FUZZ_CHECK(totalBytes <= ZELPixelAnimation::MaxTotalBytes);
      ZEL_FUZZ_CHECK(animation->GetFrame(animation->GetFrameCount()) == nullptr);
    }
  }
  leaks.Verify();
  return 0;
}

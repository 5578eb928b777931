// GetThumbnail fed a run of keyframes whose properties come from the input
// (any doubles, any subset defined, null keyframes, with and without a
// camera, rendering allowed or not), into one generator, in input order.
// Per call the input holds a control byte (bit 0: render on a miss, bit 1:
// with the camera, bit 2: a null keyframe instead of one read from the
// input), the two integers, and the keyframe (ZELFuzzKeyframe.h).
//
// Every rendered thumbnail is a picture of the viewer's size; the key is a
// function of what was accumulated: asking again without a keyframe finds
// the same image in the cache; nothing leaks.

#include "Cam/ZELCamCamera.h"
#include "Image/ZELPixelImage.h"
#include "Rba/ZELRbaImageStore.h"
#include "System/ZELRefPtr.h"
#include "ZELFuzzBytes.h"
#include "ZELFuzzCheck.h"
#include "ZELFuzzKeyframe.h"
#include "ZELFuzzLeakCheck.h"
#include "ZELFuzzScene.h"
#include "generator/ZELCamAnimationThumbnailGenerator.h"

#include <cstdint>

namespace {

constexpr unsigned int ViewerWidth = 64;
constexpr unsigned int ViewerHeight = 36;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ZELFuzzScene scene(ViewerWidth, ViewerHeight);
  ZELFuzzBytes bytes(data, size);
  const ZELFuzzLeakCheck leaks;
  {
    ZELCamAnimationThumbnailGenerator generator;
    auto camera = ZELRefPtr<ZELCamCamera>::Adopt(new ZELCamCamera("Camera.1"));
    ZEL_FUZZ_CHECK(camera);
    while (!bytes.IsEmpty()) {
      const std::uint8_t control = bytes.TakeByte();
      const bool render = (control & 1U) != 0;
      ZELICamera* seenBy = (control & 2U) != 0 ? camera.Get() : nullptr;
      const int first = static_cast<std::int8_t>(bytes.TakeByte());
      const int second = static_cast<std::int8_t>(bytes.TakeByte());
      ZELRefPtr<ZELCamAnimationSnapShot> keyframe;
      if ((control & 4U) == 0) {
        keyframe = ZELFuzzTakeKeyframe(bytes);
        ZEL_FUZZ_CHECK(keyframe);
      }

      auto image = ZELRefPtr<ZELPixelImage>::Adopt(generator.GetThumbnail(
          seenBy, keyframe.Get(), first, second, static_cast<unsigned char>(render)));
      if (render) {
        ZEL_FUZZ_CHECK(image);
      }
      if (image) {
        ZEL_FUZZ_CHECK(image->GetWidth() == ViewerWidth && image->GetHeight() == ViewerHeight);
        auto again =
            ZELRefPtr<ZELPixelImage>::Adopt(generator.GetThumbnail(seenBy, nullptr, 0, 0, 0));
        ZEL_FUZZ_CHECK(again.Get() == image.Get());
      }
    }
  }
  ZELRbaImageStore::GetProcessStore().Clear();
  leaks.Verify();
  return 0;
}

// SetSnapshot fed a run of keyframes whose properties come from the input
// (any doubles, any subset defined, null keyframes), on one widget of a
// dialog, in input order, with a fresh scene per input. Per call the input
// holds a control byte (bit 0: a null keyframe instead of one read from the
// input, bit 1: enter the waiting-for-refresh state first) and the keyframe
// (ZELFuzzKeyframe.h).
//
// Whatever the camera, the preview is a whole 160 x 90 picture shown by the
// thumbnail button (unless the widget waits for a refresh); nothing leaks.

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Command/ZELCommand.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "Vid/ZELVidCtlPushButton.h"
#include "Vid/ZELVidState.h"
#include "ZELFuzzBytes.h"
#include "ZELFuzzCheck.h"
#include "ZELFuzzKeyframe.h"
#include "ZELFuzzLeakCheck.h"
#include "ZELFuzzScene.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZELFuzzBytes bytes(data, size);
  const ZELFuzzLeakCheck leaks;
  {
    const ZELFuzzScene scene(64, 36);
    auto dialog = ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("Dialog")));
    ZEL_FUZZ_CHECK(dialog);
    auto* widget = new ZELCamAnimationThumbnailSnapshot(dialog.Get(), ZELString("Keyframe1"), 1, 1);
    ZEL_FUZZ_CHECK(widget != nullptr);
    auto* button =
        static_cast<ZELVidCtlPushButton*>(widget->FindChild(ZELString("ThumbnailSnapshot")));
    ZEL_FUZZ_CHECK(button != nullptr);
    bool waiting = false;
    while (!bytes.IsEmpty()) {
      const std::uint8_t control = bytes.TakeByte();
      ZELRefPtr<ZELCamAnimationSnapShot> keyframe;
      if ((control & 1U) == 0) {
        keyframe = ZELFuzzTakeKeyframe(bytes);
        ZEL_FUZZ_CHECK(keyframe);
      }
      if ((control & 2U) != 0 && !waiting) {
        widget->SetWaitingForRefreshState(1, -1);
        waiting = true;
      }
      ZELPixelImage* before = button->GetTextureImage(ZELVidState_Normal);

      widget->SetSnapshot(keyframe.Get());

      ZELPixelImage* shown = button->GetTextureImage(ZELVidState_Normal);
      if (waiting) {
        ZEL_FUZZ_CHECK(shown == before);
      } else {
        ZEL_FUZZ_CHECK(shown != nullptr && shown != before && !shown->IsEmpty());
        ZEL_FUZZ_CHECK(shown->GetWidth() == 160 && shown->GetHeight() == 90);
        ZEL_FUZZ_CHECK(button->GetTextureImage(ZELVidState_Active) == shown);
      }
    }
    dialog.Reset(); // takes the widget with it
  }
  leaks.Verify();
  return 0;
}

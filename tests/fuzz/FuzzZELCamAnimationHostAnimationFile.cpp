// The host program's animation files (NAME.keyframes) holding any text: the
// parser gives 1 to MaxKeyframes keyframes in rising frame order, each with a
// snapshot that defines its matrix, which the writer, nothing having
// changed, gives back as the very text; or a problem on a line of the text;
// nothing leaks.

#include "ZELCamAnimationHostAnimationFile.h"
#include "ZELCamAnimationHostAnimationWriter.h"
#include "ZELFuzzCheck.h"
#include "ZELFuzzHostProblem.h"
#include "ZELFuzzLeakCheck.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ZELFuzzLeakCheck leaks;
  {
    const auto parsed = ZELCamAnimationHostAnimationFile::Parse(text);
    if (parsed.IsOk()) {
      const ZELCamAnimationHostAnimationFile::Keyframes& keyframes = parsed.GetValue();
      ZEL_FUZZ_CHECK(!keyframes.empty());
      ZEL_FUZZ_CHECK(keyframes.size() <= ZELCamAnimationHostAnimationFile::MaxKeyframes);
      int previous = -1;
      for (const ZELCamAnimationHostKeyframe& keyframe : keyframes) {
        ZEL_FUZZ_CHECK(keyframe.Frame > previous);
        previous = keyframe.Frame;
        ZEL_FUZZ_CHECK(keyframe.Snapshot);
        ZEL_FUZZ_CHECK(keyframe.Snapshot->hasDefined(ZELCamAnimation_Matrix) != 0);
      }
      ZEL_FUZZ_CHECK(ZELCamAnimationHostAnimationWriter::Format(keyframes) == text);
    } else {
      ZELFuzzCheckHostProblem(parsed.GetProblem(), text);
    }
  }
  leaks.Verify();
  return 0;
}

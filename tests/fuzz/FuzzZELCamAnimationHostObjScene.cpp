// The host program's OBJ scenes holding any text. The input is the OBJ text,
// then, after the first NUL byte, the material library "fuzz.mtl" that it may
// name (written beside it). The loader gives a scene of at least one
// triangle whose subject is finite, or a problem on a line of the OBJ text;
// nothing leaks.

#include "ZELCamAnimationHostObjScene.h"
#include "ZELFuzzCheck.h"
#include "ZELFuzzFolder.h"
#include "ZELFuzzHostProblem.h"
#include "ZELFuzzLeakCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

const ZELFuzzFolder& Folder() {
  static const ZELFuzzFolder folder;
  return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = std::min(input.find('\0'), input.size());
  const std::string_view obj = input.substr(0, split);
  Folder().WriteFile("fuzz.mtl", input.substr(std::min(split + 1, input.size())));
  const ZELFuzzLeakCheck leaks;
  {
    const auto loaded = ZELCamAnimationHostObjScene::Parse(obj, Folder().GetPath());
    if (loaded.IsOk()) {
      ZEL_FUZZ_CHECK(loaded.GetValue().Scene);
      ZEL_FUZZ_CHECK(loaded.GetValue().TriangleCount >= 1);
      const ZELCamAnimationHostSubject& subject = loaded.GetValue().Subject;
      ZEL_FUZZ_CHECK(std::isfinite(subject.Centre.GetX()) && std::isfinite(subject.Centre.GetY()) &&
                     std::isfinite(subject.Centre.GetZ()));
      ZEL_FUZZ_CHECK(std::isfinite(subject.Radius) && subject.Radius >= 0);
    } else {
      ZELFuzzCheckHostProblem(loaded.GetProblem(), obj);
    }
  }
  leaks.Verify();
  return 0;
}

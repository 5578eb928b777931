// The host program's glTF scenes and camera animations from any bytes: a
// .gltf text or a .glb, its buffers and images only as data: URIs or the
// .glb's own chunk (the fuzz folder holds no other file; a name outside it
// must be refused, never read). The reader gives a scene of at least one
// triangle whose subject is finite, or a problem on no line; the camera
// animation of the same bytes gives keyframes or a problem; nothing leaks,
// nothing hangs, and the memory it counts stays under its limit.

#include "ZELCamAnimationHostGltfAnimation.h"
#include "ZELCamAnimationHostGltfFile.h"
#include "ZELCamAnimationHostGltfScene.h"
#include "ZELFuzzCheck.h"
#include "ZELFuzzFolder.h"
#include "ZELFuzzLeakCheck.h"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

const ZELFuzzFolder& Folder() {
  static const ZELFuzzFolder folder;
  return folder;
}

// Small enough that no input makes the fuzzer run out of memory.
constexpr std::uint64_t MemoryLimit = std::uint64_t{256} << 20U;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const ZELFuzzLeakCheck leaks;
  {
    const auto loaded = ZELCamAnimationHostGltfScene::Parse(input, Folder().GetPath(), MemoryLimit);
    if (loaded.IsOk()) {
      ZEL_FUZZ_CHECK(loaded.GetValue().Scene);
      ZEL_FUZZ_CHECK(loaded.GetValue().TriangleCount >= 1);
      ZEL_FUZZ_CHECK(loaded.GetValue().Bytes <= MemoryLimit);
      const ZELCamAnimationHostSubject& subject = loaded.GetValue().Subject;
      ZEL_FUZZ_CHECK(std::isfinite(subject.Centre.GetX()) && std::isfinite(subject.Centre.GetY()) &&
                     std::isfinite(subject.Centre.GetZ()));
      ZEL_FUZZ_CHECK(std::isfinite(subject.Radius) && subject.Radius >= 0);
    } else {
      ZEL_FUZZ_CHECK(loaded.GetProblem().Line == 0 && !loaded.GetProblem().Reason.empty());
    }
    ZELCamAnimationHostSceneMemory memory(MemoryLimit);
    try {
      const auto file = ZELCamAnimationHostGltfFile::Parse(input, Folder().GetPath(), memory);
      if (file.IsOk()) {
        const auto animation = ZELCamAnimationHostGltfAnimation::Make(file.GetValue(), {});
        ZEL_FUZZ_CHECK(!animation.IsOk() || !animation.GetValue().Keyframes.empty());
      }
    } catch (const ZELCamAnimationHostSceneMemory::Exceeded&) {
      // The limit stops the reading; the scene reader above told it.
    }
  }
  leaks.Verify();
  return 0;
}

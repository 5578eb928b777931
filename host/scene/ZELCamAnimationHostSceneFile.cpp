/*
 * Picks the reader by the file's name and returns its scene with an optional camera animation. On
 * the glTF path the scene reader is handed `file`, and the animation is then made from that same
 * object, so the scene has to be read first. The OBJ path does not look at the camera choice and
 * gives no animation.
 */
#include "ZELCamAnimationHostSceneFile.h"

#include "ZELCamAnimationHostGltfFile.h"
#include "ZELCamAnimationHostGltfScene.h"
#include "ZELCamAnimationHostObjScene.h"

#include <new>

namespace {

using Contents = ZELCamAnimationHostSceneFile::Contents;
using Memory = ZELCamAnimationHostSceneMemory;

ZELCamAnimationHostResult<Contents>
ReadGltf(const std::string& path, std::uint64_t memoryLimit,
         const ZELCamAnimationHostGltfAnimation::Choice& camera) {
  Memory memory(memoryLimit);
  // The counter is declared outside the work because Guarded still needs its limit for the message
  // after the work has thrown.
  return memory.Guarded([&]() -> ZELCamAnimationHostResult<Contents> {
    ZELCamAnimationHostGltfFile file;
    auto scene = ZELCamAnimationHostGltfScene::Read(path, memory, file);
    if (!scene.IsOk()) {
      return scene.GetProblem();
    }
    Contents contents{std::move(scene.GetValue()), std::nullopt};
    // Without a camera name, a file that has no animated camera is no failure. With a name Make is
    // always asked, and its problem fails the whole read, scene included.
    if (!camera.Camera.empty() || ZELCamAnimationHostGltfAnimation::HasAnimatedCamera(file)) {
      auto animation = ZELCamAnimationHostGltfAnimation::Make(file, camera);
      if (!animation.IsOk()) {
        return animation.GetProblem();
      }
      contents.Animation = std::move(animation.GetValue());
    }
    return contents;
  });
}

} // namespace

ZELCamAnimationHostResult<Contents>
ZELCamAnimationHostSceneFile::Read(const std::string& path, std::uint64_t memoryLimit,
                                   const ZELCamAnimationHostGltfAnimation::Choice& camera) {
  if (ZELCamAnimationHostGltfFile::IsGltfName(path)) {
    return ReadGltf(path, memoryLimit, camera);
  }
  auto scene = ZELCamAnimationHostObjScene::Read(path, memoryLimit);
  if (!scene.IsOk()) {
    return scene.GetProblem();
  }
  return Contents{std::move(scene.GetValue()), std::nullopt};
}

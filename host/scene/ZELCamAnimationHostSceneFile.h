#pragma once
// A scene file of either kind the host program reads, told apart by its
// name: .gltf and .glb are glTF 2.0 (ZELCamAnimationHostGltfScene), every
// other name is OBJ (ZELCamAnimationHostObjScene). A glTF file is read once
// for both its scene and, when it holds an animated camera or a camera is
// asked for by name, its camera animation (ZELCamAnimationHostGltfAnimation).
//
//   auto contents = ZELCamAnimationHostSceneFile::Read(path, limit, {"", 24});

#include "ZELCamAnimationHostGltfAnimation.h"
#include "ZELCamAnimationHostLoadedScene.h"
#include "ZELCamAnimationHostResult.h"

#include <cstdint>
#include <optional>
#include <string>

class ZELCamAnimationHostSceneFile {
public:
  struct Contents {
    ZELCamAnimationHostLoadedScene Scene;
    std::optional<ZELCamAnimationHostGltfAnimation::Animation> Animation;
  };

  ZELCamAnimationHostSceneFile() = delete;

  [[nodiscard]] static ZELCamAnimationHostResult<Contents>
  Read(const std::string& path, std::uint64_t memoryLimit,
       const ZELCamAnimationHostGltfAnimation::Choice& camera);
};

#pragma once
// A scene file of either kind the host program reads, told apart by its
// name: .gltf and .glb are glTF 2.0 (ZELCamAnimationHostGltfScene), every
// other name is OBJ (ZELCamAnimationHostObjScene).
//
//   auto loaded = ZELCamAnimationHostSceneFile::Read(path, limit);

#include "ZELCamAnimationHostLoadedScene.h"
#include "ZELCamAnimationHostResult.h"

#include <cstdint>
#include <string>

class ZELCamAnimationHostSceneFile {
public:
  ZELCamAnimationHostSceneFile() = delete;

  [[nodiscard]] static ZELCamAnimationHostResult<ZELCamAnimationHostLoadedScene>
  Read(const std::string& path, std::uint64_t memoryLimit);
};

#include "ZELCamAnimationHostSceneFile.h"

#include "ZELCamAnimationHostGltfFile.h"
#include "ZELCamAnimationHostGltfScene.h"
#include "ZELCamAnimationHostObjScene.h"

ZELCamAnimationHostResult<ZELCamAnimationHostLoadedScene>
ZELCamAnimationHostSceneFile::Read(const std::string& path, std::uint64_t memoryLimit) {
  if (ZELCamAnimationHostGltfFile::IsGltfName(path)) {
    return ZELCamAnimationHostGltfScene::Read(path, memoryLimit);
  }
  return ZELCamAnimationHostObjScene::Read(path, memoryLimit);
}

#pragma once
// Scenes from glTF 2.0 files (.gltf with embedded or external buffers and
// images, or .glb), for the viewer to draw in place of the built-in scene.
// The file is read by tinygltf through ZELCamAnimationHostGltfFile (which
// keeps to the scene's folder); everything it gives is checked before use.
//
//   auto loaded = ZELCamAnimationHostGltfScene::Read("shot.glb");

#include "ZELCamAnimationHostLoadedScene.h"
#include "ZELCamAnimationHostResult.h"
#include "ZELCamAnimationHostSceneMemory.h"

#include <cstdint>
#include <string>
#include <string_view>

class ZELCamAnimationHostGltfFile;

// What is drawn: the default scene (else the first), its nodes' meshes at
// their nodes' transforms (a matrix, or translation, rotation and scale,
// down the hierarchy), every triangle primitive, strip and fan, indexed by
// unsigned bytes, shorts or ints or not indexed; points and lines are
// skipped with one warning. One mesh per material and set of vertex
// attributes (NORMAL, the material's TEXCOORD_n, COLOR_0): the material's
// base colour (sRGB in the mesh colour, its alpha in the material), texture
// and sampler, alpha mode and cutoff, and sidedness (doubleSided); white and
// one-sided without a material. The ground and sky are those of the OBJ
// scenes (ZELCamAnimationHostSceneBuilder). glTF is y-up; the scene is z-up,
// so a point (x, y, z) of the file stands at (x, -z, y), and normals turn
// with their nodes.
//
// What is refused, as "FILE: /part/N: reason": indices or accessors out of
// range, node cycles and nodes of two parents, NaN or infinite positions,
// missing buffers or images, wrong JSON types, no scene, a required
// extension, names of files outside the scene's folder; reading stops at
// `memoryLimit`.
class ZELCamAnimationHostGltfScene {
public:
  using Loaded = ZELCamAnimationHostLoadedScene;

  ZELCamAnimationHostGltfScene() = delete;

  [[nodiscard]] static ZELCamAnimationHostResult<Loaded>
  Read(const std::string& path,
       std::uint64_t memoryLimit = ZELCamAnimationHostSceneMemory::NoLimit);
  // Reads the bytes of a .gltf or .glb file whose buffers and images lie in `folder`.
  [[nodiscard]] static ZELCamAnimationHostResult<Loaded>
  Parse(std::string_view bytes, const std::string& folder,
        std::uint64_t memoryLimit = ZELCamAnimationHostSceneMemory::NoLimit);
  // The scene of the file at `path`, counted in `memory`, drawn beside the
  // digest of its bytes (ZELCamAnimationHostGltfFile::Alongside); the file
  // goes to `file` for its other uses (its camera animation).
  [[nodiscard]] static ZELCamAnimationHostResult<Loaded>
  Read(const std::string& path, ZELCamAnimationHostSceneMemory& memory,
       ZELCamAnimationHostGltfFile& file);
  // The scene of a file read already, its bytes counted in `memory`.
  [[nodiscard]] static ZELCamAnimationHostResult<Loaded>
  Build(const ZELCamAnimationHostGltfFile& file, ZELCamAnimationHostSceneMemory& memory);
};

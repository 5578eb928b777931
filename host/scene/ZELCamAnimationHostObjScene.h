#pragma once
// Scenes from Wavefront OBJ files, for the viewer to draw in place of the
// built-in scene. The text is read once: the process's thread pool reads
// its pieces (cut at line ends) into records of their lines, numbers
// converted, beside the file's digest, while the caller takes the records
// in file order, as a reading line by line would: every statement is
// checked as it comes, strictly, so that each mistake is told with its
// line (the first in the file), and every index is checked against the
// elements before it; the material libraries are read where the OBJ names
// them (looked up beside it, ZELCamAnimationHostMaterials), and each face
// goes to the scene at once.
//
//   auto loaded = ZELCamAnimationHostObjScene::Read("examples/tower.obj");
//   viewer->SetScene(loaded.GetValue().Scene.Get());

#include "ZELCamAnimationHostLoadedScene.h"
#include "ZELCamAnimationHostResult.h"
#include "ZELCamAnimationHostSceneMemory.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What is drawn: every face with all its corners, cut into triangles by ear
// clipping (ZELCamAnimationHostPolygon: concave faces keep their shape), one
// mesh per material in the material's diffuse colour (faces without a
// material take a colour per object, "o" or "g", objects of one colour
// sharing a mesh; faces whose vertices all carry colours, "v x y z r g b",
// take their mean), on a plain ground under the model, lit by the light of
// the built-in scene under its sky. Faces whose corners all name texture
// coordinates ("vt") or normals ("vn") carry them, and a material's diffuse
// map (map_Kd, PNG or JPEG, read from the scene's folder only) textures
// them, times its colour. A material is looked up in the libraries named
// before the "usemtl" that names it. OBJ files are y-up; the scene is z-up,
// so a point (x, y, z) of the file stands at (x, -z, y). The model's
// bounding box gives the subject that the built-in animation circles.
//
// What is checked: vertices ("v") take 3, 4, 6 or 7 numbers; faces ("f") at
// least three corners "v", "v/t", "v//n" or "v/t/n" whose indices refer to
// elements that come before them (negative ones count back); every number is
// finite and decimal; statements other than OBJ's own are unknown; a file
// needs at least one face. The file is bytes: names and comments may be in
// any encoding; only control characters are junk, and UTF-16 is told as
// such. What the scene keeps is counted as it is read, with the text and
// the records of its lines, and reading stops beyond `memoryLimit`
// (ZELCamAnimationHostSceneMemory). A material library that cannot be read
// as one, and a material that no library holds, are warnings: those faces
// take the colours of their objects. So are a map that cannot be read and
// a scene too small or too far out to frame.
class ZELCamAnimationHostObjScene {
public:
  using Loaded = ZELCamAnimationHostLoadedScene;

  static constexpr std::size_t MaxFileBytes = std::size_t{64} << 20U;

  ZELCamAnimationHostObjScene() = delete;

  // Reads the file at `path`; material libraries are looked up in its folder.
  [[nodiscard]] static ZELCamAnimationHostResult<Loaded>
  Read(const std::string& path,
       std::uint64_t memoryLimit = ZELCamAnimationHostSceneMemory::NoLimit);
  // Reads OBJ text; material libraries are looked up in `folder`.
  [[nodiscard]] static ZELCamAnimationHostResult<Loaded>
  Parse(std::string_view text, const std::string& folder,
        std::uint64_t memoryLimit = ZELCamAnimationHostSceneMemory::NoLimit);
};

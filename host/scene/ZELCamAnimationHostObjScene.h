#pragma once
// Scenes from Wavefront OBJ files, for the viewer to draw in place of the
// built-in scene. The file is checked line by line first, strictly, so that
// every mistake is told with its line; tinyobjloader then reads it, with the
// material libraries it names (looked up beside the OBJ file).
//
// What is drawn: every face, cut into triangles by ear clipping (so concave
// faces keep their shape), one mesh per material in the material's diffuse
// colour (faces without a material take a colour per object; faces whose
// vertices carry colours, "v x y z r g b", take their mean), on a plain
// ground under the model, lit by the light of the built-in scene under its
// sky. Texture maps are not drawn, and said so. OBJ files are y-up; the scene is z-up, so a
// point (x, y, z) of the file stands at (x, -z, y). The model's bounding box
// gives the subject that the built-in animation circles.
//
// What is checked: vertices ("v") take 3, 4, 6 or 7 numbers; faces ("f") at
// least three corners "v", "v/t", "v//n" or "v/t/n" whose indices refer to
// elements that come before them (negative ones count back); every number is
// finite and decimal; statements other than OBJ's own are unknown; a file
// needs at least one face. The file is bytes: names and comments may be in
// any encoding; only control characters are junk, and UTF-16 is told as
// such. A material library that cannot be read as one, and a material that
// no library holds, are warnings: those faces take the colours of their
// objects (ZELCamAnimationHostMaterials). So is a scene too small or too far
// out to frame.
//
//   auto loaded = ZELCamAnimationHostObjScene::Read("examples/tower.obj");
//   viewer->SetScene(loaded.GetValue().Scene.Get());

#include "ZELCamAnimationHostResult.h"
#include "ZELCamAnimationHostSubject.h"

#include "System/ZELRefPtr.h"
#include "Vis/ZELVisScene.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class ZELCamAnimationHostObjScene {
public:
  struct Loaded {
    ZELRefPtr<ZELVisScene> Scene;
    ZELCamAnimationHostSubject Subject;
    std::size_t TriangleCount = 0;
    // ZELCamAnimationHostSceneDigest of the OBJ text and of each material
    // library it names, as read.
    std::string Digest;
    // Things a person should know that did not stop the reading, with the
    // OBJ line they concern (0: none).
    std::vector<ZELCamAnimationHostProblem> Warnings;
  };

  static constexpr std::size_t MaxFileBytes = std::size_t{64} << 20U;
  // Scenes whose points lie farther from the origin, or closer together
  // than this share of their distance from it, are warned of: the drawing
  // cannot frame them.
  static constexpr double MaxCoordinate = 1e9;
  static constexpr double MinExtent = 1e-9;

  ZELCamAnimationHostObjScene() = delete;

  // Reads the file at `path`; material libraries are looked up in its folder.
  [[nodiscard]] static ZELCamAnimationHostResult<Loaded> Read(const std::string& path);
  // Reads OBJ text; material libraries are looked up in `folder`.
  [[nodiscard]] static ZELCamAnimationHostResult<Loaded> Parse(std::string_view text,
                                                               const std::string& folder);
};

#pragma once
// Scenes from Wavefront OBJ files, for the viewer to draw in place of the
// built-in scene. The file is checked line by line first, strictly, so that
// every mistake is told with its line; tinyobjloader then reads it, with the
// material libraries it names (looked up beside the OBJ file).
//
// What is drawn: every face, triangulated, one mesh per material in the
// material's diffuse colour (faces without a material take a colour per
// object), on a plain ground under the model, lit by the light of the
// built-in scene under its sky. OBJ files are y-up; the scene is z-up, so a
// point (x, y, z) of the file stands at (x, -z, y). The model's bounding box
// gives the subject that the built-in animation circles.
//
// What is checked: vertices ("v") take 3, 4, 6 or 7 numbers; faces ("f") at
// least three corners "v", "v/t", "v//n" or "v/t/n" whose indices refer to
// elements that come before them (negative ones count back); every number is
// finite and decimal; statements other than OBJ's own are unknown; a file
// needs at least one face. A material library that cannot be read is a
// warning: its faces are drawn in the colours of their objects.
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
    // Things a person should know that did not stop the reading, each
    // "LINE: text" or plain text.
    std::vector<std::string> Warnings;
  };

  static constexpr std::size_t MaxFileBytes = std::size_t{64} << 20U;

  ZELCamAnimationHostObjScene() = delete;

  // Reads the file at `path`; material libraries are looked up in its folder.
  [[nodiscard]] static ZELCamAnimationHostResult<Loaded> Read(const std::string& path);
  // Reads OBJ text; material libraries are looked up in `folder`.
  [[nodiscard]] static ZELCamAnimationHostResult<Loaded> Parse(std::string_view text,
                                                               const std::string& folder);
};

#pragma once
// What a viewer shows: a list of meshes, a background and one directional
// light with an ambient share. Reference counted; viewers and drawing
// supports hold a reference on the scene they show.
//
// Scene axes: z is up and the ground is the plane z = 0; x and y span the
// ground. The light is given by the direction in which it travels.
//
//   auto scene = ZELRefPtr<ZELVisScene>::Adopt(ZELVisScene::CreateDefaultScene()); // or null
//   viewer->SetScene(scene.Get()); // the viewer takes its own reference

#include "Math/ZELMathDirection.h"
#include "System/ZELBaseUnknown.h"
#include "Vis/ZELVisColor.h"
#include "Vis/ZELVisMesh.h"

#include <cstddef>
#include <vector>

class ZEL_PLATFORM_EXPORT ZELVisScene : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELVisScene)

public:
  // Empty: no mesh, a plain grey background, light from above.
  ZELVisScene();
  ZELVisScene(const ZELVisScene&) = delete;
  ZELVisScene& operator=(const ZELVisScene&) = delete;
  ~ZELVisScene() override;

  // A new scene with one reference, or null when memory runs out: a checker
  // ground of 12 x 12 unit cells centred on the origin, a red cube, a green
  // pyramid, a blue sphere and a yellow pillar standing on it, under a sky
  // gradient.
  [[nodiscard]] static ZELVisScene* CreateDefaultScene();
  // The default scene textured and smooth-shaded, or null when memory runs
  // out: the ground one quad under a checker texture of the same cells,
  // the cube and the pillar boxes whose faces share one tile texture, the
  // sphere with a normal at each point; the pyramid stays flat.
  [[nodiscard]] static ZELVisScene* CreateTexturedScene();

  // Keeps a copy of the mesh, its shape classified (ZELVisMesh::ClassifyShape)
  // unless it is known or memory runs out; E_OUTOFMEMORY leaves the scene
  // unchanged.
  HRESULT AddMesh(const ZELVisMesh& mesh);
  // The same, taking the mesh's arrays instead of copying them; `mesh` is
  // left empty, or unchanged on E_OUTOFMEMORY.
  HRESULT AddMesh(ZELVisMesh&& mesh);
  void RemoveAllMeshes();
  [[nodiscard]] std::size_t GetMeshCount() const { return Meshes.size(); }
  // Null for an index out of range.
  [[nodiscard]] const ZELVisMesh* GetMesh(std::size_t index) const;

  // The background runs from the top colour at the first row to the bottom
  // colour at the last; one colour makes it plain.
  void SetBackgroundColor(const ZELVisColor& color);
  void SetBackgroundGradient(const ZELVisColor& top, const ZELVisColor& bottom);
  [[nodiscard]] const ZELVisColor& GetBackgroundTop() const { return BackgroundTop; }
  [[nodiscard]] const ZELVisColor& GetBackgroundBottom() const { return BackgroundBottom; }

  // The direction in which the light travels (towards the scene).
  [[nodiscard]] const ZELMathDirection& GetLightDirection() const { return LightDirection; }
  void SetLightDirection(const ZELMathDirection& direction) { LightDirection = direction; }
  // Share of the colour that every face gets whatever its orientation, 0 to 1;
  // the rest is the Lambert share. Values outside are clamped.
  [[nodiscard]] float GetAmbient() const { return Ambient; }
  void SetAmbient(float ambient);

private:
  std::vector<ZELVisMesh> Meshes;
  ZELVisColor BackgroundTop{128, 128, 128};
  ZELVisColor BackgroundBottom{128, 128, 128};
  ZELMathDirection LightDirection{0.0, 0.0, -1.0};
  float Ambient = 0.3F;
};

#include "Vis/ZELVisScene.h"

#include "System/ZELRefPtr.h"

#include <cmath>
#include <new>

ZEL_DEFINE_CLASS(ZELVisScene, ZELBaseUnknown, "ZELVis")

ZELVisScene::ZELVisScene() = default;

ZELVisScene::~ZELVisScene() = default;

namespace {

// Adds the checker ground: cells of one unit on z = 0, two meshes of two greys.
HRESULT AddGround(ZELVisScene& scene, int halfCells) {
  ZELVisMesh light(ZELVisColor{205, 205, 200});
  ZELVisMesh dark(ZELVisColor{150, 152, 158});
  for (int i = -halfCells; i < halfCells; ++i) {
    for (int j = -halfCells; j < halfCells; ++j) {
      ZELVisMesh& cells = ((i + j) & 1) == 0 ? light : dark;
      const auto base = static_cast<unsigned int>(cells.GetVertexCount());
      const double x = i;
      const double y = j;
      HRESULT status = cells.AddVertex({x, y, 0.0});
      status = ZELSucceeded(status) ? cells.AddVertex({x + 1.0, y, 0.0}) : status;
      status = ZELSucceeded(status) ? cells.AddVertex({x + 1.0, y + 1.0, 0.0}) : status;
      status = ZELSucceeded(status) ? cells.AddVertex({x, y + 1.0, 0.0}) : status;
      status = ZELSucceeded(status) ? cells.AddQuad(base, base + 1, base + 2, base + 3) : status;
      if (ZELFailed(status)) {
        return status;
      }
    }
  }
  const HRESULT status = scene.AddMesh(light);
  return ZELFailed(status) ? status : scene.AddMesh(dark);
}

} // namespace

ZELVisScene* ZELVisScene::CreateDefaultScene() {
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  if (!scene) {
    return nullptr;
  }
  // 1. Sky above, haze at the horizon; the light comes from above, behind the
  //    default camera's left shoulder.
  scene->SetBackgroundGradient({88, 120, 172}, {206, 214, 228});
  scene->SetLightDirection(ZELMathDirection(0.45, 0.65, -1.0));
  scene->SetAmbient(0.3F);
  // 2. The ground, then the solids on it. A solid that fails to build is an
  //    empty mesh, so the scene checks each addition and each mesh.
  if (ZELFailed(AddGround(*scene, 6))) {
    return nullptr;
  }
  const ZELVisMesh solids[] = {
      ZELVisMesh::MakeBox({-2.5, -0.5, 0.0}, {-1.5, 0.5, 1.0}, {210, 52, 40}),
      ZELVisMesh::MakePyramid({0.0, 0.0, 0.0}, 0.6, 1.3, {62, 170, 72}),
      ZELVisMesh::MakeSphere({2.0, 0.0, 0.7}, 0.7, 12, 24, {52, 92, 212}),
      ZELVisMesh::MakeBox({-0.4, 2.1, 0.0}, {0.4, 2.9, 2.2}, {226, 196, 58}),
  };
  for (const ZELVisMesh& solid : solids) {
    if (solid.IsEmpty() || ZELFailed(scene->AddMesh(solid))) {
      return nullptr;
    }
  }
  return scene.Detach();
}

HRESULT ZELVisScene::AddMesh(const ZELVisMesh& mesh) {
  try {
    Meshes.push_back(mesh);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void ZELVisScene::RemoveAllMeshes() { Meshes.clear(); }

const ZELVisMesh* ZELVisScene::GetMesh(std::size_t index) const {
  return index < Meshes.size() ? &Meshes[index] : nullptr;
}

void ZELVisScene::SetBackgroundColor(const ZELVisColor& color) {
  BackgroundTop = color;
  BackgroundBottom = color;
}

void ZELVisScene::SetBackgroundGradient(const ZELVisColor& top, const ZELVisColor& bottom) {
  BackgroundTop = top;
  BackgroundBottom = bottom;
}

void ZELVisScene::SetAmbient(float ambient) {
  if (std::isnan(ambient)) {
    return;
  }
  Ambient = ambient < 0.0F ? 0.0F : (ambient > 1.0F ? 1.0F : ambient);
}

#include "Vis/ZELVisScene.h"

#include "System/ZELRefPtr.h"
#include "Vis/ZELVisTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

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

// Sky above, haze at the horizon; the light comes from above, behind the
// default camera's left shoulder.
void UseDefaultSky(ZELVisScene& scene) {
  scene.SetBackgroundGradient({88, 120, 172}, {206, 214, 228});
  scene.SetLightDirection(ZELMathDirection(0.45, 0.65, -1.0));
  scene.SetAmbient(0.3F);
}

// A square texture of side `size` from a function of the texel giving its colour.
template <typename Shade> ZELRefPtr<ZELVisTexture> MakeTexture(unsigned int size, Shade shade) {
  try {
    std::vector<std::uint8_t> rgba(std::size_t{size} * size * 4);
    for (unsigned int y = 0; y < size; ++y) {
      for (unsigned int x = 0; x < size; ++x) {
        const ZELVisColor color = shade(x, y);
        std::uint8_t* texel = &rgba[(std::size_t{y} * size + x) * 4];
        texel[0] = color.Red;
        texel[1] = color.Green;
        texel[2] = color.Blue;
        texel[3] = 255;
      }
    }
    return ZELRefPtr<ZELVisTexture>::Adopt(
        ZELVisTexture::Create(size, size, rgba.data(), std::size_t{size} * 4));
  } catch (const std::bad_alloc&) {
    return {};
  }
}

// The ground as one white quad whose texture repeats 2 x 2 cells of the
// default scene's greys, so that each unit cell matches the default's.
HRESULT AddTexturedGround(ZELVisScene& scene, int halfCells) {
  const ZELRefPtr<ZELVisTexture> checker = MakeTexture(64, [](unsigned int x, unsigned int y) {
    return ((x / 32 + y / 32) & 1U) == 0 ? ZELVisColor{205, 205, 200} : ZELVisColor{150, 152, 158};
  });
  if (!checker) {
    return E_OUTOFMEMORY;
  }
  const double side = halfCells;
  ZELVisMesh ground =
      ZELVisMesh::MakeQuad({-side, -side, 0.0}, {side, -side, 0.0}, {side, side, 0.0},
                           {-side, side, 0.0}, ZELVisColor{255, 255, 255});
  // The first cell (-side, -side) is light as in the default ground when
  // halfCells is even; v grows as y falls, so the texture's rows run north to south.
  const auto repeats = static_cast<float>(halfCells);
  const ZELMathPoint2Df corners[4] = {{0.0F, repeats}, {repeats, repeats}, {repeats, 0.0F}, {}};
  ZELVisMaterial material;
  material.SetTexture(checker.Get());
  ground.SetMaterial(material);
  if (ground.IsEmpty() || ZELFailed(ground.SetTextureCoordinates(corners))) {
    return E_OUTOFMEMORY;
  }
  return scene.AddMesh(ground);
}

} // namespace

ZELVisScene* ZELVisScene::CreateTexturedScene() {
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  if (!scene) {
    return nullptr;
  }
  UseDefaultSky(*scene);
  // Light tiles with darker joints every 32 texels, which the box colours tint.
  const ZELRefPtr<ZELVisTexture> tiles = MakeTexture(128, [](unsigned int x, unsigned int y) {
    const bool joint = x % 32 < 3 || y % 32 < 3;
    return joint ? ZELVisColor{120, 120, 120} : ZELVisColor{255, 250, 240};
  });
  if (!tiles || ZELFailed(AddTexturedGround(*scene, 6))) {
    return nullptr;
  }
  ZELVisMaterial tiled;
  tiled.SetTexture(tiles.Get());
  ZELVisMesh solids[] = {
      ZELVisMesh::MakeTexturedBox({-2.5, -0.5, 0.0}, {-1.5, 0.5, 1.0}, {210, 52, 40}),
      ZELVisMesh::MakePyramid({0.0, 0.0, 0.0}, 0.6, 1.3, {62, 170, 72}),
      ZELVisMesh::MakeSmoothSphere({2.0, 0.0, 0.7}, 0.7, 12, 24, {52, 92, 212}),
      ZELVisMesh::MakeTexturedBox({-0.4, 2.1, 0.0}, {0.4, 2.9, 2.2}, {226, 196, 58}),
  };
  solids[0].SetMaterial(tiled);
  solids[3].SetMaterial(tiled);
  for (const ZELVisMesh& solid : solids) {
    if (solid.IsEmpty() || ZELFailed(scene->AddMesh(solid))) {
      return nullptr;
    }
  }
  return scene.Detach();
}

ZELVisScene* ZELVisScene::CreateDefaultScene() {
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  if (!scene) {
    return nullptr;
  }
  UseDefaultSky(*scene);
  // The ground, then the solids on it. A solid that fails to build is an
  // empty mesh, so the scene checks each addition and each mesh.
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
    ZELVisMesh copy(mesh);
    return AddMesh(std::move(copy));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ZELVisScene::AddMesh(ZELVisMesh&& mesh) {
  // Room first, growing twofold, so that a failure leaves `mesh` as it was.
  try {
    if (Meshes.size() == Meshes.capacity()) {
      Meshes.reserve(std::max<std::size_t>(4, 2 * Meshes.size()));
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  Meshes.push_back(std::move(mesh));
  mesh = ZELVisMesh();
  // A mesh that cannot be classified for want of memory is drawn as one of
  // unknown shape, which is never wrong.
  static_cast<void>(Meshes.back().ClassifyShape());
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

#include "Vis/ZELViewer.h"

#include "System/ZELRefPtr.h"
#include "Vis/ZELVisScene.h"

#include <algorithm>

ZEL_DEFINE_CLASS(ZELViewer, ZELBaseUnknown, "ZELVis")

namespace {

// Above and in front of the origin, looking slightly down at the solids.
void PlaceDefault(ZEL3DViewpoint& viewpoint) {
  viewpoint.LookAt({6.5, -8.5, 5.0}, {0.0, 0.3, 0.6}, ZELMathDirection(0.0, 0.0, 1.0));
  viewpoint.SetViewAngle(40.0F);
}

} // namespace

ZELViewer::ZELViewer() : ZELViewer(nullptr, nullptr) {
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(ZELVisScene::CreateDefaultScene());
  SetScene(scene.Get());
}

ZELViewer::ZELViewer(ZELVisScene* scene, ZEL3DViewpoint* mainViewpoint) {
  if (mainViewpoint != nullptr) {
    mainViewpoint->AddRef();
    MainViewpoint = mainViewpoint;
  } else {
    PlaceDefault(OwnViewpoint);
    MainViewpoint = &OwnViewpoint;
  }
  Support.SetScene(scene);
  Support.SetMainViewpoint(MainViewpoint);
  (void)Support.AddViewpoint(MainViewpoint, ZELViewerPlacement_Front);
  Support.SetSize(DefaultWidth, DefaultHeight);
}

ZELViewer::~ZELViewer() {
  // The support lets go of the viewpoints first, then the given main viewpoint goes.
  Support.RemoveAllViewpoints();
  Support.SetMainViewpoint(nullptr);
  if (MainViewpoint != &OwnViewpoint) {
    MainViewpoint->Release();
  }
}

void ZELViewer::SetScene(ZELVisScene* scene) { Support.SetScene(scene); }

HRESULT ZELViewer::AddViewpoint(ZEL3DViewpoint* viewpoint, ZELViewerPlacement placement) {
  if (viewpoint == nullptr) {
    return E_POINTER;
  }
  return Support.AddViewpoint(viewpoint, placement);
}

HRESULT ZELViewer::RemoveViewpoint(ZEL3DViewpoint* viewpoint) {
  return viewpoint != nullptr ? Support.RemoveViewpoint(viewpoint) : S_FALSE;
}

void ZELViewer::RefreshViewpoint(ZEL3DViewpoint* viewpoint) {
  const std::vector<ZEL3DViewpoint*>& listed = Support.GetViewpoints();
  if (viewpoint == nullptr || viewpoint->Modified == 0 ||
      std::find(listed.begin(), listed.end(), viewpoint) == listed.end()) {
    return;
  }
  ++RefreshCount;
  viewpoint->Modified = 0;
}

void ZELViewer::GetGraphicSize(float* width, float* height) const {
  Support.GetSize(width, height);
}

void ZELViewer::SetGraphicSize(float width, float height) { Support.SetSize(width, height); }

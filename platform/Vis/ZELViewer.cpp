/*
 * Ties a scene, a main viewpoint and a drawing support together. The scene, the viewpoint list and
 * the graphic size live in the support, and the methods here mostly forward to it, adding null
 * checks and the count of refreshes.
 */
#include "Vis/ZELViewer.h"

#include "System/ZELRefPtr.h"
#include "Vis/ZELVisScene.h"

ZEL_DEFINE_CLASS(ZELViewer, ZELBaseUnknown, "ZELVis")

namespace {

// Above and in front of the origin, looking slightly down at the solids.
void PlaceDefault(ZEL3DViewpoint& viewpoint) {
  // The sight runs along (-6.5, 8.8, -4.4). Up is +z here, unlike the +y of a new viewpoint.
  viewpoint.LookAt({6.5, -8.5, 5.0}, {0.0, 0.3, 0.6}, ZELMathDirection(0.0, 0.0, 1.0));
  viewpoint.SetViewAngle(40.0F);
}

} // namespace

ZELViewer::ZELViewer() : ZELViewer(nullptr, nullptr) {
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(ZELVisScene::CreateDefaultScene());
  // The support takes its own reference, so the scene outlives the local pointer.
  SetScene(scene.Get());
}

ZELViewer::ZELViewer(ZELVisScene* scene, ZEL3DViewpoint* mainViewpoint)
    : MainViewpoint(ZELRefPtr<ZEL3DViewpoint>::Retain(mainViewpoint != nullptr ? mainViewpoint
                                                                               : &OwnViewpoint)) {
  // OwnViewpoint is declared before MainViewpoint, so it is already constructed when its address
  // is taken above. A given viewpoint keeps its placement.
  if (mainViewpoint == nullptr) {
    PlaceDefault(OwnViewpoint);
  }
  Support.SetScene(scene);
  Support.SetMainViewpoint(MainViewpoint.Get());
  (void)Support.AddViewpoint(MainViewpoint.Get(), ZELViewerPlacement_Front);
  Support.SetSize(DefaultWidth, DefaultHeight);
}

// The support lets go of its references first, then the main viewpoint goes,
// then the viewer's own viewpoint: the reverse of their declaration.
ZELViewer::~ZELViewer() = default;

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
  // An unlisted viewpoint keeps its mark, so a refresh after it has been added still counts.
  if (viewpoint == nullptr || viewpoint->Modified == 0 || !Support.IsListed(viewpoint)) {
    return;
  }
  ++RefreshCount;
  viewpoint->Modified = 0;
}

void ZELViewer::GetGraphicSize(float* width, float* height) const {
  Support.GetSize(width, height);
}

void ZELViewer::SetGraphicSize(float width, float height) { Support.SetSize(width, height); }

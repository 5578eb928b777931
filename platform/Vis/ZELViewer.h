#pragma once
// A 3-D viewer: it shows a scene (it holds a reference on it) through an
// ordered list of viewpoints, the first of which is normally its main
// viewpoint, at a graphic size, in an environment named by its infinite
// environment root name. Its drawing support (GetSupport) always reflects
// these; pictures of the viewer are drawn from that support.
//
// The main viewpoint belongs to the viewer and lives exactly as long as it:
// either the viewer's own, or one given at construction (the viewer then
// holds a reference on it). Holders may add and drop references on it in
// pairs but must not keep it beyond the viewer.
//
// A default viewer shows ZELVisScene::CreateDefaultScene() from above and
// in front of the origin, at DefaultWidth x DefaultHeight, in the
// environment DefaultEnvironmentName. When the default scene cannot be made
// the viewer shows no scene (a plain grey background).
//
//   viewer->GetMain3DViewpoint().SetPositionAndOrientation(origin, sight, up);
//   viewer->GetMain3DViewpoint().Modified = 1;
//   viewer->AddViewpoint(&viewer->GetMain3DViewpoint(), ZELViewerPlacement_Front);
//   viewer->RefreshViewpoint(&viewer->GetMain3DViewpoint());

#include "System/ZELBaseUnknown.h"
#include "System/ZELRefPtr.h"
#include "System/ZELString.h"
#include "Vis/Forward.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELSupport.h"
#include "Vis/ZELViewerPlacement.h"

#include <vector>

class ZEL_PLATFORM_EXPORT ZELViewer : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELViewer)

public:
  static constexpr float DefaultWidth = 1280.0F;
  static constexpr float DefaultHeight = 720.0F;
  static constexpr const char* DefaultEnvironmentName = "Studio";

  ZELViewer();
  // Shows `scene` (may be null) through `mainViewpoint`, or through its own
  // viewpoint placed as in a default viewer when that is null.
  explicit ZELViewer(ZELVisScene* scene, ZEL3DViewpoint* mainViewpoint = nullptr);
  ZELViewer(const ZELViewer&) = delete;
  ZELViewer& operator=(const ZELViewer&) = delete;
  ~ZELViewer() override;

  // Borrowed; SetScene takes a reference and drops the old one.
  [[nodiscard]] ZELVisScene* GetScene() const { return Support.GetScene(); }
  void SetScene(ZELVisScene* scene);

  // The main viewpoint, never null.
  [[nodiscard]] ZEL3DViewpoint* GetMainViewpoint() const { return MainViewpoint.Get(); }
  [[nodiscard]] ZEL3DViewpoint& GetMain3DViewpoint() const { return *MainViewpoint; }

  // A copy of the ordered viewpoint list (borrowed pointers), as in the support.
  [[nodiscard]] std::vector<ZEL3DViewpoint*> GetViewpoints() const {
    return Support.GetViewpoints();
  }
  // Lists `viewpoint` with a reference, or moves it there when it is already
  // listed. E_POINTER for null, E_OUTOFMEMORY when the list cannot grow.
  HRESULT AddViewpoint(ZEL3DViewpoint* viewpoint, ZELViewerPlacement placement);
  // S_FALSE when `viewpoint` is not listed.
  HRESULT RemoveViewpoint(ZEL3DViewpoint* viewpoint);
  // Takes the change of a listed viewpoint into account: when the viewpoint
  // is marked Modified the viewer counts one redraw and clears the mark.
  // Viewpoints that are not listed, or not marked, change nothing.
  virtual void RefreshViewpoint(ZEL3DViewpoint* viewpoint);
  [[nodiscard]] unsigned int GetRefreshCount() const { return RefreshCount; }

  // Width and height in pixels; negative or non-finite sides count as 0.
  void GetGraphicSize(float* width, float* height) const;
  void SetGraphicSize(float width, float height);

  [[nodiscard]] ZELString GetInfiniteEnvironmentRootName() const { return EnvironmentName; }
  void SetInfiniteEnvironmentRootName(const ZELString& name) { EnvironmentName = name; }

  // The viewer's own drawing support; it lives as long as the viewer, which
  // owns it: callers never release it.
  [[nodiscard]] ZELSupport& GetSupport() const { return Support; }

private:
  // Declared before Support, which holds references on them and goes first.
  ZEL3DViewpoint OwnViewpoint;
  ZELRefPtr<ZEL3DViewpoint> MainViewpoint; // OwnViewpoint or the given one
  mutable ZELSupport Support;
  ZELString EnvironmentName{DefaultEnvironmentName};
  unsigned int RefreshCount = 0;
};

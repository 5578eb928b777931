#pragma once
// The application around the dialog, as far as the library sees it: a
// viewer showing the scene at the chosen size in the current window of the
// current frame layout, a root product whose reference carries the scene's
// alias, and the camera whose keyframes the dialog shows. Made for one run;
// its destructor takes the layout and the root product away again.
//
//   auto application = ZELCamAnimationHostApplication::Start(scene, 1280, 720, "tower.obj");
//   application->GetViewer().GetMain3DViewpoint() ...

#include "Cam/ZELCamCamera.h"
#include "Frm/ZELFrmLayout.h"
#include "Frm/ZELFrmWindow.h"
#include "Prd/ZELPrdProduct.h"
#include "System/ZELRefPtr.h"
#include "System/ZELUnicodeString.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisScene.h"

#include <memory>

class ZELCamAnimationHostApplication {
public:
  ZELCamAnimationHostApplication(const ZELCamAnimationHostApplication&) = delete;
  ZELCamAnimationHostApplication& operator=(const ZELCamAnimationHostApplication&) = delete;
  ~ZELCamAnimationHostApplication();

  // Null when memory runs out.
  [[nodiscard]] static std::unique_ptr<ZELCamAnimationHostApplication>
  Start(ZELVisScene& scene, unsigned int width, unsigned int height,
        const ZELUnicodeString& sceneAlias);

  [[nodiscard]] ZELViewer& GetViewer() const { return *Viewer; }
  [[nodiscard]] ZELICamera& GetCamera() const { return *Camera; }

private:
  ZELCamAnimationHostApplication() = default;

  ZELRefPtr<ZELViewer> Viewer;
  ZELRefPtr<ZELFrmWindow> Window;
  ZELRefPtr<ZELFrmLayout> Layout;
  ZELRefPtr<ZELPrdProduct> Reference;
  ZELRefPtr<ZELPrdProduct> Root;
  ZELRefPtr<ZELCamCamera> Camera;
};

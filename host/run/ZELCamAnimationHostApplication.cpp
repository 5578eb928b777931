/*
 * Wires a viewer, window, frame layout, product pair and camera together for one run, and
 * publishes two of them process-wide: the current layout and the root product. Start makes each
 * part first and returns null if one is missing. The object owns the parts through its references,
 * and its destructor clears the two process-wide pointers, also when Start gives up after the
 * object exists.
 */
#include "ZELCamAnimationHostApplication.h"

#include "Rba/ZELRbaPLMServices.h"

#include <new>

std::unique_ptr<ZELCamAnimationHostApplication>
ZELCamAnimationHostApplication::Start(ZELVisScene& scene, unsigned int width, unsigned int height,
                                      const ZELUnicodeString& sceneAlias) {
  std::unique_ptr<ZELCamAnimationHostApplication> application(new (std::nothrow)
                                                                  ZELCamAnimationHostApplication());
  if (!application) {
    return nullptr;
  }
  ZELCamAnimationHostApplication& a = *application;
  a.Viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer(&scene));
  a.Layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
  a.Reference = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Scene"));
  a.Root = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Scene.1"));
  a.Camera = ZELRefPtr<ZELCamCamera>::Adopt(new ZELCamCamera("Camera.1"));
  if (!a.Viewer || !a.Layout || !a.Reference || !a.Root || !a.Camera) {
    return nullptr;
  }
  a.Window = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow(a.Viewer.Get()));
  if (!a.Window || ZELFailed(a.Reference->SetAlias(sceneAlias))) {
    return nullptr;
  }
  a.Viewer->SetGraphicSize(static_cast<float>(width), static_cast<float>(height));
  (void)a.Layout->AddWindow(a.Window.Get());
  a.Layout->SetCurrentWindow(a.Window.Get());
  // Process-wide state changes only from here on, once no step can return null any more.
  ZELFrmLayout::SetCurrentLayout(a.Layout.Get());
  a.Root->SetReferenceObject(a.Reference.Get());
  ZELRbaPLMServices::SetRootProduct(a.Root.Get());
  return application;
}

ZELCamAnimationHostApplication::~ZELCamAnimationHostApplication() {
  // Another layout may have become current meanwhile, and that one is left in place.
  if (ZELFrmLayout::GetCurrentLayout() == Layout.Get()) {
    ZELFrmLayout::SetCurrentLayout(nullptr);
  }
  ZELRbaPLMServices::SetRootProduct(nullptr);
}

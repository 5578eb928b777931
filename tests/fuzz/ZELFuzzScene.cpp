#include "ZELFuzzScene.h"

#include "Frm/ZELFrmWindow.h"
#include "Rba/ZELRbaSettingManager.h"
#include "System/ZELString.h"
#include "Vis/ZELVisScene.h"
#include "ZELFuzzCheck.h"

ZELFuzzScene::ZELFuzzScene(float width, float height) {
  // No thumbnail reaches the disk: the cache folder setting is empty.
  (void)ZELRbaSettingManager::GetManager()->SetSettingValue(
      ZELString(ZELRbaSettingManager::ThumbnailCacheFolder.Name), ZELString(""));
  // The default scene in a viewer of the given size, in the current window.
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(ZELVisScene::CreateDefaultScene());
  Viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer(scene.Get()));
  auto window = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow(Viewer.Get()));
  Layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
  ZEL_FUZZ_CHECK(scene && Viewer && window && Layout);
  Viewer->SetGraphicSize(width, height);
  Layout->SetCurrentWindow(window.Get());
  ZELFrmLayout::SetCurrentLayout(Layout.Get());
}

ZELFuzzScene::~ZELFuzzScene() { ZELFrmLayout::SetCurrentLayout(nullptr); }

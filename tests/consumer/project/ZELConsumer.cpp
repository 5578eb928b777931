// A program outside the project, built against an installed
// ZELCamAnimationThumbnail: it plays a tiny dialog that makes a generator and
// a widget, asks a thumbnail of the current viewer and hands it to the
// widget, and calls the marker. It also checks that the installed platform
// found its resources in the installation.
//
//   ZELConsumer <expected resource folder>
//
// Exits 0 when everything answered as expected; otherwise prints what did not.

#include "generator/ZELCamAnimationThumbnailGenerator.h"
#include "module/ZELCamAnimationThumbnailModule.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Cam/ZELCamCamera.h"
#include "Command/ZELCommand.h"
#include "Frm/ZELFrmLayout.h"
#include "Frm/ZELFrmWindow.h"
#include "Image/ZELPixelImage.h"
#include "Msg/ZELMsgCatalog.h"
#include "System/ZELRefPtr.h"
#include "System/ZELResourceLocator.h"
#include "Vis/ZELViewer.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

int Failures = 0;

void Expect(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "ZELConsumer: %s\n", what);
    ++Failures;
  }
}

// Makes a layout current whose window shows a 64 x 36 viewer.
ZELRefPtr<ZELFrmLayout> ShowViewer() {
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto window = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow(viewer.Get()));
  auto layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
  if (!viewer || !window || !layout) {
    return {};
  }
  viewer->SetGraphicSize(64, 36);
  layout->SetCurrentWindow(window.Get());
  ZELFrmLayout::SetCurrentLayout(layout.Get());
  return layout;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <expected resource folder>\n", argv[0]);
    return 2;
  }

  std::error_code error;
  Expect(std::filesystem::equivalent(ZELResourceLocator::GetResourceDirectory(), argv[1], error),
         "the resources are not looked up in the installation's data folder");
  const ZELUnicodeString tooltip = ZELMsgCatalog::BuildMessage(
      ZELString("ZELCamAnimationPlayerDlg"), ZELString("Thumbnail.Main.Tooltip"), nullptr, 0,
      ZELUnicodeString("(missing)"), nullptr);
  Expect(!(tooltip == "(missing)"), "the installed message catalog was not found");

  Expect(NORVALE_OXA2_INTERNAL_ZELCamAnimationThumbnail() == 1, "the marker does not answer 1");

  {
    ZELRefPtr<ZELFrmLayout> layout = ShowViewer();
    auto dialog = ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("Dialog")));
    auto camera = ZELRefPtr<ZELCamCamera>::Adopt(new ZELCamCamera("Camera.1"));
    auto keyframe = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
    Expect(layout && dialog && camera && keyframe, "the scene could not be made");
    if (layout && dialog && camera && keyframe) {
      auto* widget = new ZELCamAnimationThumbnailSnapshot(dialog.Get(), ZELString("Key1"), 1, 1);
      Expect(widget != nullptr, "no widget");

      ZELCamAnimationThumbnailGenerator generator;
      auto image = ZELRefPtr<ZELPixelImage>::Adopt(
          generator.GetThumbnail(camera.Get(), keyframe.Get(), 0, 0, 1));
      Expect(image && image->GetWidth() == 64 && image->GetHeight() == 36,
             "no 64 x 36 thumbnail of the viewer");
      if (widget != nullptr) {
        widget->SetNumberFrame(12);
        widget->SetThumbnailImage(image.Get());
        Expect(std::strcmp(widget->IsA(), "ZELCamAnimationThumbnailSnapshot") == 0,
               "the widget does not answer its class name");
      }
      Expect(generator.IsAKindOf("ZELBaseUnknown") != 0,
             "the generator is not a kind of ZELBaseUnknown");
    }
    ZELFrmLayout::SetCurrentLayout(nullptr);
  }

  if (Failures == 0) {
    std::printf("ZELConsumer: the installed library works\n");
  }
  return Failures == 0 ? 0 : 1;
}

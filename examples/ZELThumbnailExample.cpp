// A dialog's life with one keyframe, as a host application lives it:
//
//   1. a viewer on the current window, and a keyframe looking at the scene;
//   2. the viewer placed at the keyframe's camera, and the keyframe's
//      thumbnail made by the generator (rendered, since the cache is empty);
//   3. a keyframe widget showing the thumbnail and the frame number;
//   4. a press on the thumbnail, which reaches the dialog as a notification;
//   5. the widget drawn as the toolkit shows it and written as a PNG file.
//
// It exits 1 when a step fails, and also when a resource file (an icon, the
// loading animation, a message catalog) could not be loaded: the picture is
// written, but it is not the one the dialog shows.
//
//   ZELThumbnailExample <picture.png>

#include "generator/ZELCamAnimationThumbnailGenerator.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Cam/ZELCamCamera.h"
#include "Cam/ZELCamViewpointPlacement.h"
#include "Command/ZELCommand.h"
#include "Command/ZELNotification.h"
#include "Frm/ZELFrmLayout.h"
#include "Frm/ZELFrmWindow.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELFailureReason.h"
#include "System/ZELRefPtr.h"
#include "System/ZELResourceLocator.h"
#include "Vid/ZELVidCompositor.h"
#include "Vid/ZELVidPointer.h"
#include "Vis/ZELViewer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// The owning dialog: it hears the widget's presses.
class ExampleDialog : public ZELCommand {
public:
  ExampleDialog() : ZELCommand(nullptr, ZELString("ExampleDialog")) {}

  void Listen(ZELCamAnimationThumbnailSnapshot& widget) {
    Widget = &widget;
    (void)AddAnalyseNotificationCB(&widget, widget.GetPushBActivateNotification(),
                                   &ExampleDialog::PressCB, nullptr);
  }
  [[nodiscard]] int GetPressCount() const { return Presses; }

private:
  void PressCB(ZELCommand* /*sender*/, ZELNotification* notification, void* /*data*/) {
    ++Presses;
    std::printf("pressed: %s, event type %d\n", notification->GetName().CastToCharPtr(),
                Widget->GetEventType());
  }

  ZELCamAnimationThumbnailSnapshot* Widget = nullptr; // a child, owned through its father
  int Presses = 0;
};

int Fail(const char* what) {
  std::fprintf(stderr, "ZELThumbnailExample: %s\n", what);
  if (const char* reason = ZELFailureReason::GetThumbnailReason(); reason != nullptr) {
    std::fprintf(stderr, "  the last thumbnail failed because: %s\n", reason);
  }
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <picture.png>\n", argv[0]);
    return 2;
  }
  // 1. The current viewer (160 x 90, the default scene) and a keyframe
  //    looking at the scene from the front right and above.
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto window = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow(viewer.Get()));
  auto layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
  auto camera = ZELRefPtr<ZELCamCamera>::Adopt(new ZELCamCamera("Camera.1"));
  auto keyframe = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  auto dialog = ZELRefPtr<ExampleDialog>::Adopt(new ExampleDialog());
  if (!viewer || !window || !layout || !camera || !keyframe || !dialog) {
    return Fail("out of memory");
  }
  viewer->SetGraphicSize(160, 90);
  layout->SetCurrentWindow(window.Get());
  ZELFrmLayout::SetCurrentLayout(layout.Get());
  const auto matrix = ZELCamViewpointPlacement::LookAt(ZELMathPoint(6, -8, 5), ZELMathPoint(0, 0, 0),
                                                       ZELMathDirection(0, 0, 1));
  (void)keyframe->SetMatrix(matrix.data());
  (void)keyframe->SetViewAngle(40.0);

  // 2. The viewer at the keyframe's camera, then the thumbnail of what it shows.
  if (ZELFailed(ZELCamViewpointPlacement::Place(*viewer, *keyframe))) {
    return Fail("the keyframe's camera cannot be placed");
  }
  ZELCamAnimationThumbnailGenerator generator;
  auto thumbnail = ZELRefPtr<ZELPixelImage>::Adopt(
      generator.GetThumbnail(camera.Get(), keyframe.Get(), 0, 0, 1));
  if (!thumbnail) {
    return Fail("no thumbnail");
  }
  std::printf("thumbnail: %u x %u\n", thumbnail->GetWidth(), thumbnail->GetHeight());

  // 3. The widget, a child of the dialog, showing the thumbnail of frame 24.
  auto* widget = new ZELCamAnimationThumbnailSnapshot(dialog.Get(), ZELString("Keyframe24"), 1, 1);
  if (widget == nullptr) {
    return Fail("no widget");
  }
  dialog->Listen(*widget);
  widget->SetNumberFrame(24);
  widget->SetThumbnailImage(thumbnail.Get());

  // 4. A press in the middle of the widget, on its thumbnail button.
  auto pointer = ZELRefPtr<ZELVidPointer>::Adopt(new ZELVidPointer(widget));
  if (!pointer) {
    return Fail("out of memory");
  }
  pointer->LayoutRoot();
  const ZELVidRectangle area = widget->GetRectangle();
  pointer->ClickAt(area.X + area.Width / 2, area.Y + area.Height / 2);
  if (dialog->GetPressCount() != 1) {
    return Fail("the press did not reach the dialog");
  }

  // 5. The widget as the toolkit draws it, written as a PNG file.
  auto picture = ZELRefPtr<ZELPixelImage>::Adopt(
      ZELPixelImage::Create(static_cast<unsigned int>(std::ceil(area.X + area.Width)),
                            static_cast<unsigned int>(std::ceil(area.Y + area.Height)),
                            ZELPixelImage_RGBA32));
  auto compositor = ZELRefPtr<ZELVidCompositor>::Adopt(new ZELVidCompositor());
  if (!picture || !compositor || ZELFailed(compositor->Compose(*widget, *picture, 0.0))) {
    return Fail("the widget cannot be drawn");
  }
  if (ZELFailed(picture->WritePNGFile(argv[1]))) {
    return Fail("the picture cannot be written");
  }
  std::printf("written: %s (%u x %u)\n", argv[1], picture->GetWidth(), picture->GetHeight());

  pointer.Reset(); // lets go of the widget before its father goes
  widget->Destroy();
  ZELFrmLayout::SetCurrentLayout(nullptr);

  // A widget drawn without its icons is told, not passed off as the real one.
  if (const std::uint64_t missing = ZELFailureReason::GetFailedResourceCount(); missing != 0) {
    std::fprintf(stderr,
                 "ZELThumbnailExample: %llu resource files could not be loaded, the last %s "
                 "(resources looked for in %s)\n",
                 static_cast<unsigned long long>(missing),
                 ZELFailureReason::GetFailedResource().c_str(),
                 ZELResourceLocator::GetResourceDirectory().c_str());
    return 1;
  }
  return 0;
}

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

// The walkthrough's objects, made step by step.
struct Walkthrough {
  ZELRefPtr<ZELViewer> Viewer;
  ZELRefPtr<ZELFrmWindow> Window;
  ZELRefPtr<ZELFrmLayout> Layout;
  ZELRefPtr<ZELCamCamera> Camera;
  ZELRefPtr<ZELCamAnimationSnapShot> Keyframe;
  ZELRefPtr<ExampleDialog> Dialog;
  ZELRefPtr<ZELPixelImage> Thumbnail;
  ZELCamAnimationThumbnailSnapshot* Widget = nullptr; // a child, owned through its father
  ZELRefPtr<ZELVidPointer> Pointer;
};

// Each step gives what went wrong, or null.

// 1. The current viewer (160 x 90, the default scene) and a keyframe
//    looking at the scene from the front right and above.
const char* MakeScene(Walkthrough& w) {
  w.Viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  w.Window = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow(w.Viewer.Get()));
  w.Layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
  w.Camera = ZELRefPtr<ZELCamCamera>::Adopt(new ZELCamCamera("Camera.1"));
  w.Keyframe = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  w.Dialog = ZELRefPtr<ExampleDialog>::Adopt(new ExampleDialog());
  if (!w.Viewer || !w.Window || !w.Layout || !w.Camera || !w.Keyframe || !w.Dialog) {
    return "out of memory";
  }
  w.Viewer->SetGraphicSize(160, 90);
  w.Layout->SetCurrentWindow(w.Window.Get());
  ZELFrmLayout::SetCurrentLayout(w.Layout.Get());
  const auto matrix = ZELCamViewpointPlacement::LookAt(ZELMathPoint(6, -8, 5), ZELMathPoint(0, 0, 0),
                                                       ZELMathDirection(0, 0, 1));
  (void)w.Keyframe->SetMatrix(matrix.data());
  (void)w.Keyframe->SetViewAngle(40.0);
  return nullptr;
}

// 2. The viewer at the keyframe's camera, then the thumbnail of what it shows.
const char* MakeThumbnail(Walkthrough& w) {
  if (ZELFailed(ZELCamViewpointPlacement::Place(*w.Viewer, *w.Keyframe))) {
    return "the keyframe's camera cannot be placed";
  }
  ZELCamAnimationThumbnailGenerator generator;
  w.Thumbnail = ZELRefPtr<ZELPixelImage>::Adopt(
      generator.GetThumbnail(w.Camera.Get(), w.Keyframe.Get(), 0, 0, 1));
  if (!w.Thumbnail) {
    return "no thumbnail";
  }
  std::printf("thumbnail: %u x %u\n", w.Thumbnail->GetWidth(), w.Thumbnail->GetHeight());
  return nullptr;
}

// 3. The widget, a child of the dialog, showing the thumbnail of frame 24.
const char* ShowThumbnail(Walkthrough& w) {
  w.Widget = new ZELCamAnimationThumbnailSnapshot(w.Dialog.Get(), ZELString("Keyframe24"), 1, 1);
  if (w.Widget == nullptr) {
    return "no widget";
  }
  w.Dialog->Listen(*w.Widget);
  w.Widget->SetNumberFrame(24);
  w.Widget->SetThumbnailImage(w.Thumbnail.Get());
  return nullptr;
}

// 4. A press in the middle of the widget, on its thumbnail button.
const char* Press(Walkthrough& w) {
  w.Pointer = ZELRefPtr<ZELVidPointer>::Adopt(new ZELVidPointer(w.Widget));
  if (!w.Pointer) {
    return "out of memory";
  }
  w.Pointer->LayoutRoot();
  const ZELVidRectangle area = w.Widget->GetRectangle();
  w.Pointer->ClickAt(area.X + area.Width / 2, area.Y + area.Height / 2);
  return w.Dialog->GetPressCount() == 1 ? nullptr : "the press did not reach the dialog";
}

// 5. The widget as the toolkit draws it, written as a PNG file.
const char* WritePicture(const Walkthrough& w, const char* path) {
  const ZELVidRectangle area = w.Widget->GetRectangle();
  auto picture = ZELRefPtr<ZELPixelImage>::Adopt(
      ZELPixelImage::Create(static_cast<unsigned int>(std::ceil(area.X + area.Width)),
                            static_cast<unsigned int>(std::ceil(area.Y + area.Height)),
                            ZELPixelImage_RGBA32));
  auto compositor = ZELRefPtr<ZELVidCompositor>::Adopt(new ZELVidCompositor());
  if (!picture || !compositor || ZELFailed(compositor->Compose(*w.Widget, *picture, 0.0))) {
    return "the widget cannot be drawn";
  }
  if (ZELFailed(picture->WritePNGFile(path))) {
    return "the picture cannot be written";
  }
  std::printf("written: %s (%u x %u)\n", path, picture->GetWidth(), picture->GetHeight());
  return nullptr;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <picture.png>\n", argv[0]);
    return 2;
  }
  Walkthrough walkthrough;
  for (const auto step : {MakeScene, MakeThumbnail, ShowThumbnail, Press}) {
    if (const char* problem = step(walkthrough)) {
      return Fail(problem);
    }
  }
  if (const char* problem = WritePicture(walkthrough, argv[1])) {
    return Fail(problem);
  }
  walkthrough.Pointer.Reset(); // lets go of the widget before its father goes
  walkthrough.Widget->Destroy();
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

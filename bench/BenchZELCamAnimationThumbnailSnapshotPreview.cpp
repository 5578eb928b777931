// The widget's own keyframe preview against the generator's off-screen
// rendering: one SetSnapshot on the default scene (viewpoint moved, 160 x 90
// preview drawn and shown) and one 1280 x 720 picture of the same viewer.

#include "ZELBenchRatio.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Command/ZELCommand.h"
#include "Frm/ZELFrmLayout.h"
#include "Frm/ZELFrmWindow.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "System/ZELString.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisPrintSupport.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

namespace {

// The default viewer in the current window of the current layout, for the
// life of one benchmark.
class CurrentViewer {
public:
  CurrentViewer() {
    Viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
    auto window = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow(Viewer.Get()));
    auto layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
    if (Viewer && window && layout) {
      layout->SetCurrentWindow(window.Get());
      ZELFrmLayout::SetCurrentLayout(layout.Get());
    }
  }
  CurrentViewer(const CurrentViewer&) = delete;
  CurrentViewer& operator=(const CurrentViewer&) = delete;
  ~CurrentViewer() { ZELFrmLayout::SetCurrentLayout(nullptr); }

  ZELRefPtr<ZELViewer> Viewer;
};

// A keyframe looking at the scene from where the default viewer stands.
ZELRefPtr<ZELCamAnimationSnapShot> MakeKeyframe() {
  auto keyframe = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  if (keyframe) {
    // Camera axes (right, up, back) and position, as the world-to-camera
    // matrix that a keyframe holds: its inverse places the camera.
    const double matrix[12] = {0.8,      0.6,       0.0, -0.24, 0.32, 0.916515,
                               0.549909, -0.733212, 0.4, -1.5,  4.2,  -7.5};
    (void)keyframe->SetMatrix(matrix);
    (void)keyframe->SetViewAngle(40.0);
  }
  return keyframe;
}

void BM_SetSnapshot(benchmark::State& state) {
  CurrentViewer current;
  auto dialog = ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("Dialog")));
  auto keyframe = MakeKeyframe();
  if (!current.Viewer || !dialog || !keyframe) {
    state.SkipWithError("no viewer, dialog or keyframe");
    return;
  }
  auto* widget = new ZELCamAnimationThumbnailSnapshot(dialog.Get(), ZELString("Keyframe"), 1, 1);
  if (widget == nullptr) {
    state.SkipWithError("no widget");
    return;
  }
  for (auto _ : state) {
    widget->SetSnapshot(keyframe.Get());
    benchmark::ClobberMemory();
  }
}

void BM_Render1280x720(benchmark::State& state) {
  CurrentViewer current;
  if (!current.Viewer) {
    state.SkipWithError("no viewer");
    return;
  }
  for (auto _ : state) {
    ZELVisPrintSupport printSupport;
    printSupport.ShowOnlyMainViewpoint(1);
    auto picture = ZELRefPtr<ZELPixelImage>::Adopt(
        printSupport.GeneratePicture(current.Viewer->GetSupport(), 1280, 720));
    if (!picture) {
      state.SkipWithError("no picture");
      return;
    }
    benchmark::DoNotOptimize(picture->GetPixels());
  }
}

} // namespace

BENCHMARK(BM_SetSnapshot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Render1280x720)->Unit(benchmark::kMicrosecond);

ZEL_BENCHMARK_RATIO_MAIN({"SetSnapshot / render 1280 x 720", "BM_SetSnapshot", "BM_Render1280x720",
                          0.02, ZELRatioTarget::AtMost})

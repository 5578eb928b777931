// The widget's own keyframe preview against its render alone: one
// SetSnapshot on the default scene (viewpoint moved, 160 x 90 preview drawn
// and shown) and the same 160 x 90 picture, with the preview's drawing
// options, drawn alone on one core, so that the ratio is what the widget
// adds to the render. A render of another
// size would not do: a 160 x 90 picture is bound by triangles, a large one by
// pixels, and machines weigh the two differently.

#include "ZELBenchCores.h"
#include "ZELBenchRatio.h"
#include "ZELBenchRender.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Command/ZELCommand.h"
#include "Frm/ZELFrmLayout.h"
#include "Frm/ZELFrmWindow.h"
#include "Image/ZELPixelImage.h"
#include "Math/ZELMathDirection.h"
#include "Math/ZELMathPoint.h"
#include "Math/ZELMathTransformation.h"
#include "System/ZELRefPtr.h"
#include "System/ZELString.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELSupport.h"
#include "Vis/ZELViewer.h"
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

// A keyframe whose camera is the default viewer's, so that the preview and
// the render show the same view: the camera's axes (right, up, back) and
// position placed as a transformation, whose inverse, the world as the
// camera sees it, is the keyframe's matrix.
ZELRefPtr<ZELCamAnimationSnapShot> MakeKeyframe(const ZEL3DViewpoint& camera) {
  const ZELMathDirection& s = camera.GetSightDirection();
  const ZELMathDirection& u = camera.GetUpDirection();
  const ZELMathDirection right(s.GetY() * u.GetZ() - s.GetZ() * u.GetY(),
                               s.GetZ() * u.GetX() - s.GetX() * u.GetZ(),
                               s.GetX() * u.GetY() - s.GetY() * u.GetX());
  const ZELMathDirection up(right.GetY() * s.GetZ() - right.GetZ() * s.GetY(),
                            right.GetZ() * s.GetX() - right.GetX() * s.GetZ(),
                            right.GetX() * s.GetY() - right.GetY() * s.GetX());
  const ZELMathPoint& o = camera.GetOrigin();
  const double placement[12] = {right.GetX(), right.GetY(), right.GetZ(), up.GetX(),
                                up.GetY(),    up.GetZ(),    -s.GetX(),    -s.GetY(),
                                -s.GetZ(),    o.GetX(),     o.GetY(),     o.GetZ()};
  double matrix[12];
  ZELMathTransformation view;
  if (ZELMathTransformation(placement, 12).Inverse(view) == 0) {
    return {};
  }
  view.GetCoef(matrix, 12);
  auto keyframe = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  if (keyframe) {
    (void)keyframe->SetMatrix(matrix);
    (void)keyframe->SetViewAngle(static_cast<double>(camera.GetViewAngle()));
  }
  return keyframe;
}

void BM_SetSnapshot(benchmark::State& state) {
  CurrentViewer current;
  auto dialog = ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("Dialog")));
  if (!current.Viewer) {
    state.SkipWithError("no viewer");
    return;
  }
  auto keyframe = MakeKeyframe(current.Viewer->GetMain3DViewpoint());
  if (!dialog || !keyframe) {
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

// The picture the widget draws, drawn alone: the main viewpoint into a new
// 160 x 90 image with the preview's options (the scene's light, a plain
// background, anti-aliasing, no highlight), on one core.
void BM_Render160x90OneCore(benchmark::State& state) {
  ZELBenchThreads threads(state, ZELBenchThreads::OneCore);
  CurrentViewer current;
  if (!current.Viewer) {
    state.SkipWithError("no viewer");
    return;
  }
  for (auto _ : state) {
    auto image = ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(160, 90, ZELPixelImage_RGBA32));
    auto support =
        image
            ? ZELRefPtr<ZELSupport>::Adopt(createSupport(current.Viewer->GetSupport(), image.Get()))
            : ZELRefPtr<ZELSupport>();
    if (!support) {
      state.SkipWithError("no picture");
      return;
    }
    support->LightIntensity = 1.0F;
    (void)support->SetOption(ZELSupportOption_HideInsets, 1);
    (void)support->SetOption(ZELSupportOption_PlainBackground, 1);
    (void)support->SetOption(ZELSupportOption_Antialias, 1);
    (void)support->SetOption(ZELSupportOption_NoHighlight, 1);
    (void)support->Draw();
    benchmark::DoNotOptimize(image->GetPixels());
  }
}

} // namespace

BENCHMARK(BM_SetSnapshot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Render160x90OneCore)->Unit(benchmark::kMicrosecond);

ZEL_BENCHMARK_RATIO_MAIN({"SetSnapshot / render of the same 160 x 90 view alone, one core",
                          "BM_SetSnapshot", "BM_Render160x90OneCore", 1.3, ZELRatioTarget::AtMost})

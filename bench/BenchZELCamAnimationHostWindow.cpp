// What the editor's window costs to draw at a 1280 x 720 view over a strip
// of 24 keyframes: the whole window, the cells a hover change touched, a
// frame while orbiting (the view alone) and a frame while playing (the view,
// the ruler and the status line). The window keeps what is still right, so a
// hover costs a small part of a whole drawing, and orbiting or playing no
// more than one. Then what a person waits for with 60 keyframes at 1920 x
// 1080 of a heavy scene (a sphere of 1.6 million triangles) and an empty
// cache: the window on screen, its first picture drawn, against every
// thumbnail rendered; the window comes first, the thumbnails after.

#include "ZELBenchRatio.h"

#include "ZELHostTestEditor.h"
#include "ZELHostTestInputs.h"

#include "Rba/ZELRbaImageStore.h"
#include "System/ZELResourceLocator.h"
#include "Vis/ZELVisMesh.h"
#include "Vis/ZELVisScene.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <benchmark/benchmark.h>

namespace {

using Input = ZELCamAnimationHostInput;

constexpr unsigned int Width = 1280;
constexpr unsigned int ViewHeight = 720;
constexpr int Keyframes = 24;
constexpr unsigned int HeavyWidth = 1920;
constexpr unsigned int HeavyHeight = 1080;
constexpr unsigned int ScreenHeight = 1136; // the window on a 1920 x 1200 screen, frame aside
constexpr int HeavyKeyframes = 60;

// Builds a pointer motion that already names the primary button, so a press at the same spot only
// needs its Type changed, as BM_OrbitFrame does.
Input Motion(float x, float y) {
  Input input;
  input.Type = Input::Kind::Motion;
  input.X = x;
  input.Y = y;
  input.Which = Input::Button::Primary;
  return input;
}

// The toolkit's resources, found before the window is made.
struct Resources {
  Resources() { ZELResourceLocator::SetResourceDirectory(ZEL_BENCH_RESOURCE_DIR); }
};

// The editor's window drawn once; Ready() says whether it could be made, and
// skips the benchmark when not.
struct Window {
  Window() : Bench(Width, ViewHeight, {}, Keyframes) {
    if (Bench.Ready) {
      MakeAllThumbnails(*Bench.Editor, *Bench.Dialog);
      (void)Bench.Editor->GetFrame().Draw(0.0);
    }
  }
  static void MakeAllThumbnails(ZELCamAnimationHostEditor& editor,
                                ZELCamAnimationHostDialog& dialog) {
    while (dialog.GetPendingCount() > 0) {
      editor.Tick(0.0);
    }
  }
  [[nodiscard]] bool Ready(benchmark::State& state) const {
    if (!Bench.Ready) {
      state.SkipWithError("the window could not be made");
    }
    return Bench.Ready;
  }
  Resources Found;
  ZELHostTestEditor Bench;
};

void BM_FullRedraw(benchmark::State& state) {
  Window window;
  if (!window.Ready(state)) {
    return;
  }
  ZELCamAnimationHostWindowFrame& frame = window.Bench.Editor->GetFrame();
  for (auto _ : state) {
    frame.InvalidateView();
    frame.InvalidateStrip();
    frame.InvalidateStatus();
    benchmark::DoNotOptimize(frame.Draw(0.0));
  }
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

void BM_HoverRedraw(benchmark::State& state) {
  Window window;
  if (!window.Ready(state)) {
    return;
  }
  ZELCamAnimationHostEditor& editor = *window.Bench.Editor;
  const ZELVidRectangle a = window.Bench.Dialog->GetWidget(3)->GetRectangle();
  const ZELVidRectangle b = window.Bench.Dialog->GetWidget(4)->GetRectangle();
  bool onA = false;
  for (auto _ : state) {
    onA = !onA;
    const ZELVidRectangle& r = onA ? a : b;
    editor.Handle(Motion(r.X + r.Width / 2, r.Y + r.Height / 2), 0.0);
    benchmark::DoNotOptimize(editor.GetFrame().Draw(0.0));
  }
}
BENCHMARK(BM_HoverRedraw)->Unit(benchmark::kMillisecond);

void BM_OrbitFrame(benchmark::State& state) {
  Window window;
  if (!window.Ready(state)) {
    return;
  }
  ZELCamAnimationHostEditor& editor = *window.Bench.Editor;
  Input press = Motion(640, 360);
  press.Type = Input::Kind::Press;
  editor.Handle(Motion(640, 360), 0.0);
  editor.Handle(press, 0.0);
  float x = 640;
  for (auto _ : state) {
    x = x > 900 ? 640 : x + 4;
    editor.Handle(Motion(x, 360), 0.0);
    benchmark::DoNotOptimize(editor.GetFrame().Draw(0.0));
  }
}
BENCHMARK(BM_OrbitFrame)->Unit(benchmark::kMillisecond);

void BM_PlayFrame(benchmark::State& state) {
  Window window;
  if (!window.Ready(state)) {
    return;
  }
  ZELCamAnimationHostEditor& editor = *window.Bench.Editor;
  Input play;
  play.Type = Input::Kind::Command;
  play.Command = ZELCamAnimationHostCommand::Play;
  editor.Handle(play, 0.0);
  double seconds = 0.0;
  for (auto _ : state) {
    seconds += 1.0 / 24.0;
    editor.Tick(seconds);
    benchmark::DoNotOptimize(editor.GetFrame().Draw(seconds));
  }
}
BENCHMARK(BM_PlayFrame)->Unit(benchmark::kMillisecond);

// A sphere of 800 rings of 1,000 quads round the animation's centre.
ZELRefPtr<ZELVisScene> HeavyScene() {
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  if (scene && ZELFailed(scene->AddMesh(ZELVisMesh::MakeSphere({0.1, 1.1, 1.0}, 1.4, 800, 1000,
                                                               ZELVisColor{52, 92, 212})))) {
    scene.Reset();
  }
  return scene;
}

// The window of 60 keyframes over the heavy scene, with an empty cache, on
// the screen and drawn once; `all` goes on until every thumbnail is made.
bool OpenHeavyWindow(ZELVisScene& scene, bool all) {
  ZELHostTestEditor bench(HeavyWidth, HeavyHeight, {}, HeavyKeyframes, &scene, "Heavy sphere");
  if (!bench.Ready) {
    return false;
  }
  bench.Editor->Handle(ZELHostTestInputs::ResizeInput(HeavyWidth, ScreenHeight), 0.0);
  benchmark::DoNotOptimize(bench.Editor->GetFrame().Draw(0.0));
  if (all) {
    Window::MakeAllThumbnails(*bench.Editor, *bench.Dialog);
  }
  return true;
}

void HeavyWindow(benchmark::State& state, bool all) {
  Resources found;
  const ZELRefPtr<ZELVisScene> scene = HeavyScene();
  if (!scene) {
    state.SkipWithError("the scene could not be made");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    ZELRbaImageStore::GetProcessStore().Clear(); // nothing found: every thumbnail rendered
    state.ResumeTiming();
    if (!OpenHeavyWindow(*scene, all)) {
      state.SkipWithError("the window could not be made");
      return;
    }
  }
}

void BM_FirstWindowHeavy(benchmark::State& state) { HeavyWindow(state, false); }
BENCHMARK(BM_FirstWindowHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AllThumbnailsHeavy(benchmark::State& state) { HeavyWindow(state, true); }
BENCHMARK(BM_AllThumbnailsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

ZEL_BENCHMARK_RATIO_MAIN({"redraw after a hover change / full redraw", "BM_HoverRedraw",
                          "BM_FullRedraw", 0.2, ZELRatioTarget::AtMost},
                         {"frame while orbiting / full redraw", "BM_OrbitFrame", "BM_FullRedraw",
                          1.2, ZELRatioTarget::AtMost},
                         {"frame while playing / full redraw", "BM_PlayFrame", "BM_FullRedraw", 1.2,
                          ZELRatioTarget::AtMost},
                         {"first window on screen / all thumbnails rendered",
                          "BM_FirstWindowHeavy/real_time",
                          "BM_AllThumbnailsHeavy/iterations:2/real_time", 0.1,
                          ZELRatioTarget::AtMost})

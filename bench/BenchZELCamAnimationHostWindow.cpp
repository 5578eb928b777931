// What the editor's window costs to draw at a 1280 x 720 view over a strip
// of 24 keyframes: the whole window, the cells a hover change touched, and
// a frame while orbiting (the view alone). The window keeps what is still
// right, so a hover costs a small part of a whole drawing, and orbiting no
// more than one.

#include "ZELBenchRatio.h"

#include "ZELHostTestEditor.h"

#include "System/ZELResourceLocator.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <benchmark/benchmark.h>

namespace {

using Input = ZELCamAnimationHostInput;

constexpr unsigned int Width = 1280;
constexpr unsigned int ViewHeight = 720;
constexpr int Keyframes = 24;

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

struct Window {
  Window() : Bench(Width, ViewHeight, {}, Keyframes) {
    // One drawing before any timing, so the loops start from a window that has been drawn once and
    // a hover measures only what changed. When Ready is false nothing is drawn, and each benchmark
    // must check it before using Editor.
    if (Bench.Ready) {
      (void)Bench.Editor->GetFrame().Draw(0.0);
    }
  }
  ZELHostTestEditor Bench;
};

void BM_FullRedraw(benchmark::State& state) {
  ZELResourceLocator::SetResourceDirectory(ZEL_BENCH_RESOURCE_DIR);
  Window window;
  if (!window.Bench.Ready) {
    state.SkipWithError("the window could not be made");
    return;
  }
  ZELCamAnimationHostWindowFrame& frame = window.Bench.Editor->GetFrame();
  for (auto _ : state) {
    // Draw keeps the parts that are still right, so all three must be invalidated in each
    // iteration; otherwise only the first one would redraw everything.
    frame.InvalidateView();
    frame.InvalidateStrip();
    frame.InvalidateStatus();
    benchmark::DoNotOptimize(frame.Draw(0.0));
  }
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

void BM_HoverRedraw(benchmark::State& state) {
  ZELResourceLocator::SetResourceDirectory(ZEL_BENCH_RESOURCE_DIR);
  Window window;
  if (!window.Bench.Ready) {
    state.SkipWithError("the window could not be made");
    return;
  }
  ZELCamAnimationHostEditor& editor = *window.Bench.Editor;
  const ZELVidRectangle a = window.Bench.Dialog->GetWidget(3)->GetRectangle();
  const ZELVidRectangle b = window.Bench.Dialog->GetWidget(4)->GetRectangle();
  bool onA = false;
  for (auto _ : state) {
    // Flipping before use sends the first motion to a, the next to b, and so on. The hovered cell
    // therefore changes in each iteration; a pointer resting on one cell would leave nothing new
    // to redraw.
    onA = !onA;
    const ZELVidRectangle& r = onA ? a : b;
    editor.Handle(Motion(r.X + r.Width / 2, r.Y + r.Height / 2), 0.0);
    benchmark::DoNotOptimize(editor.GetFrame().Draw(0.0));
  }
}
BENCHMARK(BM_HoverRedraw)->Unit(benchmark::kMillisecond);

void BM_OrbitFrame(benchmark::State& state) {
  ZELResourceLocator::SetResourceDirectory(ZEL_BENCH_RESOURCE_DIR);
  Window window;
  if (!window.Bench.Ready) {
    state.SkipWithError("the window could not be made");
    return;
  }
  ZELCamAnimationHostEditor& editor = *window.Bench.Editor;
  // The press lands at half of Width and half of ViewHeight, after a motion to the same point. No
  // release follows, so the motions in the loop arrive with the button still held.
  Input press = Motion(640, 360);
  press.Type = Input::Kind::Press;
  editor.Handle(Motion(640, 360), 0.0);
  editor.Handle(press, 0.0);
  float x = 640;
  for (auto _ : state) {
    // Runs 644, 648 and so on up to 904, the first value above 900, then jumps back to 640. No two
    // successive positions are equal, so each frame has a movement to show.
    x = x > 900 ? 640 : x + 4;
    editor.Handle(Motion(x, 360), 0.0);
    benchmark::DoNotOptimize(editor.GetFrame().Draw(0.0));
  }
}
BENCHMARK(BM_OrbitFrame)->Unit(benchmark::kMillisecond);

} // namespace

ZEL_BENCHMARK_RATIO_MAIN({"redraw after a hover change / full redraw", "BM_HoverRedraw",
                          "BM_FullRedraw", 0.2, ZELRatioTarget::AtMost},
                         {"frame while orbiting / full redraw", "BM_OrbitFrame", "BM_FullRedraw",
                          1.2, ZELRatioTarget::AtMost})

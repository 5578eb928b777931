#pragma once
// The benchmarks' off-screen render: the main viewpoint of a viewer drawn as
// one picture per iteration, as the generator renders a thumbnail that the
// cache does not hold.
//
//   ZELBenchRenderPictures(state, *viewer, 1280, 720);

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisPrintSupport.h"

#include <benchmark/benchmark.h>

inline void ZELBenchRenderPictures(benchmark::State& state, ZELViewer& viewer, unsigned int width,
                                   unsigned int height) {
  for (auto _ : state) {
    ZELVisPrintSupport printSupport;
    printSupport.ShowOnlyMainViewpoint(1);
    auto picture = ZELRefPtr<ZELPixelImage>::Adopt(
        printSupport.GeneratePicture(viewer.GetSupport(), width, height));
    if (!picture) {
      state.SkipWithError("no picture");
      return;
    }
    benchmark::DoNotOptimize(picture->GetPixels());
  }
}

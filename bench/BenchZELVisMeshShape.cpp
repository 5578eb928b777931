// Closed-mesh detection of the million-triangle sphere read as a plain mesh,
// against a render of it on one core at 1280 x 720: finding the shape once,
// when the mesh is loaded, costs well under a picture of it.

#include "ZELBenchCores.h"
#include "ZELBenchRatio.h"
#include "ZELBenchScenes.h"

namespace {

void BenchClassify(benchmark::State& state) {
  ZELVisMesh mesh = ZELBenchPlainCopy(ZELBenchMillionSphere());
  if (mesh.IsEmpty()) {
    state.SkipWithError("no mesh");
    return;
  }
  for (auto _ : state) {
    // A degenerate triangle makes the shape unknown again without changing it.
    state.PauseTiming();
    static_cast<void>(mesh.AddTriangle(0, 0, 0));
    state.ResumeTiming();
    if (ZELFailed(mesh.ClassifyShape()) || !mesh.IsClosed()) {
      state.SkipWithError("not classified closed");
      return;
    }
  }
}

void BenchRender(benchmark::State& state) {
  ZELBenchRenderOnThreads(state, ZELBenchMillionSphereViewer(ZELBenchSphere::PlainMesh), 1280, 720);
}

} // namespace

BENCHMARK(BenchClassify)->Name("BM_ClassifyMillion")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchRender)
    ->Name("BM_RenderMillionPlain")
    ->Arg(ZELBenchThreads::OneCore)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

ZEL_BENCHMARK_RATIO_MAIN({"classify 1M triangles / render them on one core",
                          "BM_ClassifyMillion/real_time", "BM_RenderMillionPlain/1/real_time", 0.5,
                          ZELRatioTarget::AtMost})

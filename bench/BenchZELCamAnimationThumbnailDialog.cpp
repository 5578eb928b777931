// Opening the dialog of a 1,000-keyframe animation whose thumbnails are all
// in the memory cache, as the dialog does it: per keyframe one widget made,
// one GetThumbnail hit and one SetThumbnailImage; against one 1280 x 720
// render of the default scene, in this one binary. Closing the dialog is not
// part of the opening and is left out of the time.
// Not timed either: the thumbnails' renders into the cache, made once before
// the dialog first opens.

#include "ZELBenchRatio.h"
#include "ZELBenchRender.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Cam/ZELCamCamera.h"
#include "Command/ZELCommand.h"
#include "Frm/ZELFrmLayout.h"
#include "Frm/ZELFrmWindow.h"
#include "Image/ZELPixelImage.h"
#include "Prd/ZELPrdProduct.h"
#include "Rba/ZELRbaImageStore.h"
#include "Rba/ZELRbaPLMServices.h"
#include "Rba/ZELRbaSettingManager.h"
#include "System/ZELRefPtr.h"
#include "System/ZELString.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisPrintSupport.h"
#include "generator/ZELCamAnimationThumbnailGenerator.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace {

constexpr std::size_t KeyframeCount = 1000;

const std::array<double, 12> Matrix = {0.936, -0.121, 0.33,  0.2,  0.95,  -0.24,
                                       -0.29, 0.28,   0.915, 12.5, -3.75, 48.125};

// The dialog's scene: the default viewer, showing thumbnails at the widget's
// 160 x 90, a root product with an alias and a camera; 1,000 keyframes, each
// with a focal of its own, whose thumbnails the memory cache holds.
class Animation {
public:
  Animation() {
    ZELRbaSettingManager::GetManager()->SetSettingValue(ZELString("ThumbnailCacheFolder"),
                                                        ZELString(""));
    Viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
    auto window = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow(Viewer.Get()));
    auto layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
    auto reference = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Engine"));
    auto root = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Engine.1"));
    Camera = ZELRefPtr<ZELCamCamera>::Adopt(new ZELCamCamera("Camera.1"));
    if (!Viewer || !window || !layout || !reference || !root || !Camera) {
      return;
    }
    Viewer->SetGraphicSize(160, 90);
    layout->SetCurrentWindow(window.Get());
    ZELFrmLayout::SetCurrentLayout(layout.Get());
    (void)reference->SetAlias(ZELUnicodeString("Engine V8"));
    root->SetReferenceObject(reference.Get());
    ZELRbaPLMServices::SetRootProduct(root.Get());

    // Every keyframe's thumbnail rendered once and cached.
    for (std::size_t i = 0; i < KeyframeCount; ++i) {
      auto keyframe = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
      if (!keyframe) {
        return;
      }
      (void)keyframe->SetMatrix(Matrix.data());
      (void)keyframe->SetFocal(10.0 + 0.5 * static_cast<double>(i));
      ZELPixelImage* thumbnail = Generator.GetThumbnail(Camera.Get(), keyframe.Get(), 0, 0, 1);
      if (thumbnail == nullptr) {
        return;
      }
      thumbnail->Release();
      Keyframes.push_back(keyframe);
      Names.emplace_back(("Keyframe" + std::to_string(i)).c_str());
    }
    Ready = true;
  }
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;
  ~Animation() {
    ZELRbaImageStore::GetProcessStore().Clear();
    ZELFrmLayout::SetCurrentLayout(nullptr);
    ZELRbaPLMServices::SetRootProduct(nullptr);
    ZELRbaSettingManager::GetManager()->ResetAllSettings();
  }

  // The dialog's opening: a widget per keyframe, showing its cached thumbnail.
  void Open(ZELCommand* dialog) {
    for (std::size_t i = 0; i < Keyframes.size(); ++i) {
      auto* widget = new ZELCamAnimationThumbnailSnapshot(dialog, Names[i], 1, 1);
      ZELPixelImage* thumbnail = Generator.GetThumbnail(Camera.Get(), Keyframes[i].Get(), 0, 0, 1);
      if (widget != nullptr) {
        widget->SetThumbnailImage(thumbnail);
      }
      if (thumbnail != nullptr) {
        thumbnail->Release();
      }
    }
  }

  bool Ready = false;
  ZELRefPtr<ZELViewer> Viewer;

private:
  ZELRefPtr<ZELCamCamera> Camera;
  ZELCamAnimationThumbnailGenerator Generator;
  std::vector<ZELRefPtr<ZELCamAnimationSnapShot>> Keyframes;
  std::vector<ZELString> Names;
};

// The same render as the preview benchmark's: the default viewer's main
// viewpoint, off-screen at 1280 x 720. It runs first, in the state a process
// starts in, as there: after the dialog, whose thumbnails leave the heap
// grown, the render's buffers (some 11 MB) would be had without page faults
// and the render would take about a quarter of its time.
void BM_Render1280x720(benchmark::State& state) {
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  if (!viewer) {
    state.SkipWithError("no viewer");
    return;
  }
  ZELBenchRenderPictures(state, *viewer, 1280, 720);
}
BENCHMARK(BM_Render1280x720)->Unit(benchmark::kMillisecond);

void BM_OpenDialog1000Keyframes(benchmark::State& state) {
  Animation animation;
  if (!animation.Ready) {
    state.SkipWithError("the animation could not be made");
    return;
  }
  ZELRbaImageStore& store = ZELRbaImageStore::GetProcessStore();
  const ZELRbaImageStore::Statistics before = store.GetStatistics();
  const std::uint64_t picturesBefore = ZELVisPrintSupport::GetPictureCount();
  std::uint64_t opened = 0;
  for (auto _ : state) {
    auto dialog = ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("Dialog")));
    animation.Open(dialog.Get());
    state.PauseTiming();
    dialog.Reset(); // closes it, with its widgets
    ++opened;
    state.ResumeTiming();
  }
  // Every thumbnail came from memory: no miss, no render.
  const ZELRbaImageStore::Statistics after = store.GetStatistics();
  const auto perOpening = [opened](std::uint64_t count) {
    return opened == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(opened);
  };
  state.counters["hits"] = perOpening(after.MemoryHits - before.MemoryHits);
  state.counters["misses"] = perOpening(after.Misses - before.Misses);
  state.counters["renders"] = perOpening(ZELVisPrintSupport::GetPictureCount() - picturesBefore);
}
BENCHMARK(BM_OpenDialog1000Keyframes)->Unit(benchmark::kMillisecond);

} // namespace

ZEL_BENCHMARK_RATIO_MAIN({"open 1,000-keyframe dialog / render 1280 x 720",
                          "BM_OpenDialog1000Keyframes", "BM_Render1280x720", 2.0,
                          ZELRatioTarget::AtMost})

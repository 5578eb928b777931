// Opening the dialog of a 1,000-keyframe animation whose thumbnails are all
// in the memory cache, as the dialog does it: per keyframe one widget made,
// one GetThumbnail hit and one SetThumbnailImage; against its parts each
// timed alone, 1,000 widgets made and then 1,000 hits, so that the ratio is
// what showing the thumbnails and interleaving the two add. Closing the
// dialog is not part of the opening and is left out of the time.
// Not timed either: the thumbnails' renders into the cache, made once before
// the dialog first opens.
// Then the dialog of 100 keyframes whose viewer is 1280 x 720, far more
// pictures than the memory budget: opened again while the first one's
// buttons still show their thumbnails (as the dialog rebuilds its widgets),
// against its first opening, which renders every thumbnail.

#include "ZELBenchRatio.h"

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
constexpr std::size_t LargeKeyframeCount = 100;

const std::array<double, 12> Matrix = {0.936, -0.121, 0.33,  0.2,  0.95,  -0.24,
                                       -0.29, 0.28,   0.915, 12.5, -3.75, 48.125};

// The dialog's scene: the default viewer at the given size (the widget's
// 160 x 90 unless told), a root product with an alias and a camera; 1,000
// keyframes unless told, each with a focal of its own, whose thumbnails the
// memory cache holds when `cached`.
class Animation {
public:
  explicit Animation(std::size_t count = KeyframeCount, unsigned int width = 160,
                     unsigned int height = 90, bool cached = true) {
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
    Viewer->SetGraphicSize(static_cast<float>(width), static_cast<float>(height));
    layout->SetCurrentWindow(window.Get());
    ZELFrmLayout::SetCurrentLayout(layout.Get());
    (void)reference->SetAlias(ZELUnicodeString("Engine V8"));
    root->SetReferenceObject(reference.Get());
    ZELRbaPLMServices::SetRootProduct(root.Get());

    // Every keyframe's thumbnail rendered once and cached, when asked.
    for (std::size_t i = 0; i < count; ++i) {
      auto keyframe = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
      if (!keyframe) {
        return;
      }
      (void)keyframe->SetMatrix(Matrix.data());
      (void)keyframe->SetFocal(10.0 + 0.5 * static_cast<double>(i));
      if (cached) {
        ZELPixelImage* thumbnail = Generator.GetThumbnail(Camera.Get(), keyframe.Get(), 0, 0, 1);
        if (thumbnail == nullptr) {
          return;
        }
        thumbnail->Release();
      }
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

  // The opening's two parts alone: a widget per keyframe, showing nothing;
  // a cache hit per keyframe, its thumbnail released at once.
  void MakeWidgets(ZELCommand* dialog) {
    for (const ZELString& name : Names) {
      benchmark::DoNotOptimize(new ZELCamAnimationThumbnailSnapshot(dialog, name, 1, 1));
    }
  }
  void ReadThumbnails() {
    for (const ZELRefPtr<ZELCamAnimationSnapShot>& keyframe : Keyframes) {
      ZELPixelImage* thumbnail = Generator.GetThumbnail(Camera.Get(), keyframe.Get(), 0, 0, 1);
      benchmark::DoNotOptimize(thumbnail);
      if (thumbnail != nullptr) {
        thumbnail->Release();
      }
    }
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

ZELRefPtr<ZELCommand> NewDialog() {
  return ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("Dialog")));
}

// `count` events over `opened` openings, per opening.
double PerOpening(std::uint64_t count, std::uint64_t opened) {
  return opened == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(opened);
}

void CountRenders(benchmark::State& state, std::uint64_t picturesBefore, std::uint64_t opened) {
  state.counters["renders"] =
      PerOpening(ZELVisPrintSupport::GetPictureCount() - picturesBefore, opened);
}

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
    auto dialog = NewDialog();
    animation.Open(dialog.Get());
    state.PauseTiming();
    dialog.Reset(); // closes it, with its widgets
    ++opened;
    state.ResumeTiming();
  }
  // Every thumbnail came from memory: no miss, no render.
  const ZELRbaImageStore::Statistics after = store.GetStatistics();
  state.counters["hits"] = PerOpening(after.MemoryHits - before.MemoryHits, opened);
  state.counters["misses"] = PerOpening(after.Misses - before.Misses, opened);
  CountRenders(state, picturesBefore, opened);
}
BENCHMARK(BM_OpenDialog1000Keyframes)->Unit(benchmark::kMillisecond);

// 1,000 widgets made, closed out of the time, then 1,000 hits.
void BM_MakeWidgetsThenHits1000(benchmark::State& state) {
  Animation animation;
  if (!animation.Ready) {
    state.SkipWithError("the animation could not be made");
    return;
  }
  for (auto _ : state) {
    auto dialog = NewDialog();
    animation.MakeWidgets(dialog.Get());
    state.PauseTiming();
    dialog.Reset();
    state.ResumeTiming();
    animation.ReadThumbnails();
  }
}
BENCHMARK(BM_MakeWidgetsThenHits1000)->Unit(benchmark::kMillisecond);

// Every thumbnail missed, rendered and stored; the cache is emptied between
// openings, out of the time.
void BM_FirstOpenDialog100At1280x720(benchmark::State& state) {
  Animation animation(LargeKeyframeCount, 1280, 720, false);
  if (!animation.Ready) {
    state.SkipWithError("the animation could not be made");
    return;
  }
  const std::uint64_t picturesBefore = ZELVisPrintSupport::GetPictureCount();
  std::uint64_t opened = 0;
  for (auto _ : state) {
    auto dialog = NewDialog();
    animation.Open(dialog.Get());
    state.PauseTiming();
    dialog.Reset();
    ZELRbaImageStore::GetProcessStore().Clear();
    ++opened;
    state.ResumeTiming();
  }
  CountRenders(state, picturesBefore, opened);
}
BENCHMARK(BM_FirstOpenDialog100At1280x720)->Unit(benchmark::kMillisecond)->Iterations(5);

// The dialog opened again while the one before still shows its thumbnails;
// the one before closes out of the time.
void BM_ReopenDialog100At1280x720(benchmark::State& state) {
  Animation animation(LargeKeyframeCount, 1280, 720, false);
  if (!animation.Ready) {
    state.SkipWithError("the animation could not be made");
    return;
  }
  ZELRefPtr<ZELCommand> shown = NewDialog();
  animation.Open(shown.Get()); // the first opening, untimed
  const std::uint64_t picturesBefore = ZELVisPrintSupport::GetPictureCount();
  std::uint64_t opened = 0;
  for (auto _ : state) {
    auto dialog = NewDialog();
    animation.Open(dialog.Get());
    state.PauseTiming();
    shown = dialog; // the one before closes
    ++opened;
    state.ResumeTiming();
  }
  CountRenders(state, picturesBefore, opened);
}
BENCHMARK(BM_ReopenDialog100At1280x720)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

ZEL_BENCHMARK_RATIO_MAIN(ZELBenchRatio{"open 1,000-keyframe dialog / 1,000 widgets made and "
                                       "1,000 cache hits, each timed alone",
                                       "BM_OpenDialog1000Keyframes", "BM_MakeWidgetsThenHits1000",
                                       1.2, ZELRatioTarget::AtMost},
                         ZELBenchRatio{"reopen 100-keyframe dialog at 1280 x 720 / first open",
                                       "BM_ReopenDialog100At1280x720/iterations:5",
                                       "BM_FirstOpenDialog100At1280x720/iterations:5", 0.05,
                                       ZELRatioTarget::AtMost})

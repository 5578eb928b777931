// What a thumbnail costs the dialog: a cache hit against the bare work of
// formatting and hashing its key descriptor, against a rendered miss at
// 1280 x 720, and a rendered miss with the persistent cache folder on against
// the same miss in memory only.

#include "ZELBenchRatio.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Cam/ZELCamCamera.h"
#include "Frm/ZELFrmLayout.h"
#include "Frm/ZELFrmWindow.h"
#include "Image/ZELPixelImage.h"
#include "Prd/ZELPrdProduct.h"
#include "Rba/ZELRbaImageStore.h"
#include "Rba/ZELRbaPLMServices.h"
#include "Rba/ZELRbaSettingManager.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZELViewer.h"
#include "generator/ZELCamAnimationThumbnailGenerator.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

const std::array<double, 12> Matrix = {0.936, -0.121, 0.33,  0.2,  0.95,  -0.24,
                                       -0.29, 0.28,   0.915, 12.5, -3.75, 48.125};
// Kept apart from Scalars because it is four numbers under one label in the descriptor.
const std::array<double, 4> WhitePoint = {0.95, 1.0, 1.089, 1.0};
// Focal to Version, the scalars in index order (Matrix and WhitePoint apart).
const std::array<double, 15> Scalars = {35.5, 0.004, 2.8,  400, 0.065, -0.01, 0.15, 0.05,
                                        0.9,  2.2,   1.05, 3.2, 0.012, 39.6,  2};

// The scene of the dialog: a 1280 x 720 viewer, a root product with an alias,
// a camera and a keyframe that defines all seventeen properties.
class Scene {
public:
  // Sets up process-wide state: the cache folder setting, the current layout and the root product.
  // Thumbnail passes only the camera and the keyframe, so the viewer and the product have to be in
  // place here before the first call.
  explicit Scene(const std::string& cacheFolder) {
    ZELRbaSettingManager::GetManager()->SetSettingValue(ZELString("ThumbnailCacheFolder"),
                                                        ZELString(cacheFolder.c_str()));
    auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
    viewer->SetGraphicSize(1280, 720);
    viewer->SetInfiniteEnvironmentRootName(ZELString("Studio"));
    auto window = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow(viewer.Get()));
    auto layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
    layout->SetCurrentWindow(window.Get());
    ZELFrmLayout::SetCurrentLayout(layout.Get());

    auto reference = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Engine"));
    (void)reference->SetAlias(ZELUnicodeString("Engine V8"));
    auto root = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Engine.1"));
    root->SetReferenceObject(reference.Get());
    ZELRbaPLMServices::SetRootProduct(root.Get());

    Camera = ZELRefPtr<ZELCamCamera>::Adopt(new ZELCamCamera("Camera.1"));
    Keyframe = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
    (void)Keyframe->SetMatrix(Matrix.data());
    (void)Keyframe->SetWhitePoint(WhitePoint.data());
    // The indices from here to 14 follow the order of Scalars, which the labels in
    // BM_BareDescriptorAndHash follow too. Reordering one without the others would pair a label
    // with another property's value.
    SetFocal(Scalars[0]);
    (void)Keyframe->SetShutterTime(Scalars[1]);
    (void)Keyframe->SetFNumber(Scalars[2]);
    (void)Keyframe->SetFilmIso(Scalars[3]);
    (void)Keyframe->SetStereoOffsetX(Scalars[4]);
    (void)Keyframe->SetStereoOffsetY(Scalars[5]);
    (void)Keyframe->SetVignetting(Scalars[6]);
    (void)Keyframe->SetCrushBlacks(Scalars[7]);
    (void)Keyframe->SetBurnHighlights(Scalars[8]);
    (void)Keyframe->SetGamma(Scalars[9]);
    (void)Keyframe->SetSaturation(Scalars[10]);
    (void)Keyframe->SetLensFocus(Scalars[11]);
    (void)Keyframe->SetLensRadius(Scalars[12]);
    (void)Keyframe->SetViewAngle(Scalars[13]);
    (void)Keyframe->SetVersion(Scalars[14]);
  }
  // Not copyable, because the destructor resets process-wide state: destroying one copy would take
  // the layout, product and settings from the other.
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  // The store is flushed and then emptied while the cache folder setting still holds; the settings
  // are reset last. The next scene thus starts with no thumbnails left in memory by this one.
  ~Scene() {
    Store().Flush();
    Store().Clear();
    ZELFrmLayout::SetCurrentLayout(nullptr);
    ZELRbaPLMServices::SetRootProduct(nullptr);
    ZELRbaSettingManager::GetManager()->ResetAllSettings();
  }

  void SetFocal(double focal) { (void)Keyframe->SetFocal(focal); }
  // The caller owns one reference to the returned image and must release it, as the loops below
  // do.
  ZELPixelImage* Thumbnail(unsigned char generate) {
    return Generator.GetThumbnail(Camera.Get(), Keyframe.Get(), 0, 0, generate);
  }
  static ZELRbaImageStore& Store() { return ZELRbaImageStore::GetProcessStore(); }

private:
  ZELRefPtr<ZELCamCamera> Camera;
  ZELRefPtr<ZELCamAnimationSnapShot> Keyframe;
  ZELCamAnimationThumbnailGenerator Generator;
};

void BM_GetThumbnailHit(benchmark::State& state) {
  Scene scene("");
  // Fills the cache before timing, so that the loop meets only hits. The reference is adopted and
  // dropped at once; the image needed later is the one the store holds.
  ZELRefPtr<ZELPixelImage>::Adopt(scene.Thumbnail(1)).Reset();
  for (auto _ : state) {
    ZELPixelImage* image = scene.Thumbnail(1);
    benchmark::DoNotOptimize(image);
    image->Release();
  }
}
BENCHMARK(BM_GetThumbnailHit);

// The same descriptor formatted and hashed, and nothing else.
void BM_BareDescriptorAndHash(benchmark::State& state) {
  // Parallel to Scalars, entry by entry: index 0 gives "Focal=" with 35.5, index 14 "Version="
  // with 2. Both must keep the same length, since the loop below is bounded by Scalars alone.
  static const char* const labels[] = {
      "Focal=",      "ShutterTime=", "FNumber=",     "FilmISO=",        "StereoX=",
      "StereoY=",    "Vignetting=",  "CrushBlacks=", "BurnHighlights=", "Gamma=",
      "Saturation=", "LensFocus=",   "LensRadius=",  "ViewAngle=",      "Version="};
  for (auto _ : state) {
    ZELUnicodeString descriptor;
    // Room is reserved once per descriptor so the appends need not keep growing it. It stays
    // inside the loop because building the string afresh belongs to the cost measured; number is
    // reused from field to field.
    descriptor.Reserve(640);
    ZELUnicodeString number;
    // These texts repeat what Scene sets up: the product's alias, the environment name with an
    // extension, and the camera's name. Change them together, or the two benchmarks will format
    // different descriptors.
    descriptor += "Engine V8";
    descriptor += "Studio.hdr";
    descriptor += "Camera.1";
    descriptor += "Matrix=";
    for (const double value : Matrix) {
      number.BuildFromNum(value, "%g");
      descriptor += number;
    }
    for (std::size_t i = 0; i < Scalars.size(); ++i) {
      // The white point goes between Saturation (index 10) and LensFocus (index 11), which is why
      // Scalars leaves it out. With the values above this stretch reads
      // "Saturation=1.05WhitePoint=0.9511.0891LensFocus=3.2", as nothing separates the numbers.
      if (i == 11) {
        descriptor += "WhitePoint=";
        for (const double value : WhitePoint) {
          number.BuildFromNum(value, "%g");
          descriptor += number;
        }
      }
      descriptor += labels[i];
      number.BuildFromNum(Scalars[i], "%g");
      descriptor += number;
    }
    // The key is the descriptor's hash written as unsigned decimal text, so this last formatting
    // is part of the baseline as well.
    ZELUnicodeString key;
    key.BuildFromNum(descriptor.ComputeHashKey(), "%u");
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_BareDescriptorAndHash);

// A miss every time: each iteration's keyframe has a focal of its own.
void RunMisses(benchmark::State& state, const std::string& folder) {
  Scene scene(folder);
  double focal = 10;
  for (auto _ : state) {
    scene.SetFocal(focal += 0.5);
    ZELPixelImage* image = scene.Thumbnail(1);
    benchmark::DoNotOptimize(image);
    image->Release();
  }
  const ZELRbaImageStore::Statistics statistics = Scene::Store().GetStatistics();
  state.counters["disk_writes"] = static_cast<double>(statistics.DiskWrites);
  // Writes that found every pending place taken: back to back, the renders
  // outrun the one writer thread, and the caller waits for its files.
  state.counters["waits_for_room"] = static_cast<double>(statistics.WaitsForRoom);
}

void BM_GetThumbnailMissMemoryOnly(benchmark::State& state) { RunMisses(state, ""); }
// Wall-clock time also covers waiting and work on other threads, which the main thread's CPU time
// would leave out. It adds "/real_time" to the benchmark's name, and the ratios at the end must
// use that longer name.
BENCHMARK(BM_GetThumbnailMissMemoryOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Back to back, as here, a miss lasts as long as the writer thread takes to
// encode and write a file once the pending places are taken (waits_for_room
// counts those writes): the render's threads outrun the one niced writer.
void BM_GetThumbnailMissPersistent(benchmark::State& state) {
  // The process id in the name keeps two runs at the same time from sharing a folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zel-bench-cache-" + std::to_string(::getpid()));
  // The scene lives inside this call, so its store is flushed and the folder setting reset before
  // the folder is removed.
  RunMisses(state, folder.string());
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_GetThumbnailMissPersistent)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Each ratio divides the first benchmark's time by the second's. For a hit of 20 microseconds, the
// second ratio asks for a miss of at least 2 milliseconds; the other two set upper limits. A name
// must match its registered benchmark exactly, suffix included.
ZEL_BENCHMARK_RATIO_MAIN(
    ZELBenchRatio{"hit / bare descriptor and hash", "BM_GetThumbnailHit",
                  "BM_BareDescriptorAndHash", 3.0, ZELRatioTarget::AtMost},
    ZELBenchRatio{"miss at 1280 x 720 / hit", "BM_GetThumbnailMissMemoryOnly/real_time",
                  "BM_GetThumbnailHit", 100.0, ZELRatioTarget::AtLeast},
    ZELBenchRatio{"persistent miss / memory-only miss", "BM_GetThumbnailMissPersistent/real_time",
                  "BM_GetThumbnailMissMemoryOnly/real_time", 1.5, ZELRatioTarget::AtMost})

// A thumbnail read from the cache folder by a fresh store (a disk hit, the
// file in the page cache) against rendering it: the default scene at
// 1280 x 720. The file is the one the store writes with its default
// settings; the same picture as files of earlier versions (libpng, zlib
// level 1) shows what those still cost.

#include "ZELBenchRatio.h"

#include "Image/ZELPixelImage.h"
#include "Rba/ZELRbaImageStore.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisPrintSupport.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr unsigned int width = 1280;
constexpr unsigned int height = 720;
constexpr const char* animation = ".animation";
constexpr const char* key = "1";

ZELRefPtr<ZELPixelImage> RenderDefaultScene(ZELViewer& viewer) {
  ZELVisPrintSupport printSupport;
  printSupport.ShowOnlyMainViewpoint(1);
  return ZELRefPtr<ZELPixelImage>::Adopt(
      printSupport.GeneratePicture(viewer.GetSupport(), width, height));
}

// A cache folder holding the default scene's picture under `key`, removed
// at the end.
class CacheFolder {
public:
  enum class Files { Current, Earlier };

  explicit CacheFolder(Files files) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ZELDiskHit.XXXXXX").string();
    auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
    if (::mkdtemp(pattern.data()) == nullptr || !viewer) {
      return;
    }
    Path = pattern;
    const ZELRefPtr<ZELPixelImage> picture = RenderDefaultScene(*viewer);
    if (!picture) {
      return;
    }
    ZELRbaImageStore store(Path);
    File = store.GetFilePath(key, animation);
    if (files == Files::Earlier) {
      Ready = ZELSucceeded(picture->WritePNGFile(File.c_str(), 1));
      return;
    }
    (void)store.Write(picture.Get(), key, animation);
    store.Flush();
    Ready = store.GetStatistics().DiskWrites == 1;
  }
  CacheFolder(const CacheFolder&) = delete;
  CacheFolder& operator=(const CacheFolder&) = delete;
  ~CacheFolder() {
    std::error_code error;
    std::filesystem::remove_all(Path, error);
  }

  [[nodiscard]] bool IsReady() const { return Ready; }
  [[nodiscard]] const std::string& Get() const { return Path; }
  [[nodiscard]] const std::string& GetFile() const { return File; }

private:
  std::string Path;
  std::string File;
  bool Ready = false;
};

void DiskHit(benchmark::State& state, CacheFolder::Files files) {
  const CacheFolder folder(files);
  if (!folder.IsReady()) {
    state.SkipWithError("no cache folder");
    return;
  }
  std::error_code error;
  state.counters["file_bytes"] =
      static_cast<double>(std::filesystem::file_size(folder.GetFile(), error));
  for (auto _ : state) {
    // A fresh store whose folder is listed: the read below is its first
    // look at the file.
    state.PauseTiming();
    auto store = std::make_unique<ZELRbaImageStore>(folder.Get());
    ZELRefPtr<ZELPixelImage>::Adopt(store->Read("2", animation)).Reset();
    state.ResumeTiming();

    auto image = ZELRefPtr<ZELPixelImage>::Adopt(store->Read(key, animation));
    if (!image || image->GetWidth() != width) {
      state.SkipWithError("no disk hit");
      break;
    }
    benchmark::DoNotOptimize(image->GetPixels());
    image.Reset();

    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
}

void BM_DiskHit(benchmark::State& state) { DiskHit(state, CacheFolder::Files::Current); }
void BM_DiskHitEarlierFile(benchmark::State& state) { DiskHit(state, CacheFolder::Files::Earlier); }

void BM_Render1280x720(benchmark::State& state) {
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  if (!viewer) {
    state.SkipWithError("no viewer");
    return;
  }
  for (auto _ : state) {
    const ZELRefPtr<ZELPixelImage> picture = RenderDefaultScene(*viewer);
    if (!picture) {
      state.SkipWithError("no picture");
      return;
    }
    benchmark::DoNotOptimize(picture->GetPixels());
  }
}

} // namespace

BENCHMARK(BM_DiskHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiskHitEarlierFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Render1280x720)->Unit(benchmark::kMicrosecond);

ZEL_BENCHMARK_RATIO_MAIN({"disk hit / render 1280 x 720", "BM_DiskHit", "BM_Render1280x720", 0.1,
                          ZELRatioTarget::AtMost})

// A thumbnail read from the cache folder by a fresh store (a disk hit, the
// file in the page cache) against what its pixels cost at the least (a copy
// of them into a warm buffer) and against libpng decoding the same file:
// the default scene at 1280 x 720. The file is the one the store writes
// with its default settings, and its bytes are held against the stored rows
// of earlier versions; the same picture as files of earlier versions still
// (libpng, zlib level 1) shows what those cost.

#include "ZELBenchRatio.h"

#include "Image/ZELPixelImage.h"
#include "Rba/ZELRbaImageStore.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisPrintSupport.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// The default scene's picture, rendered once for the cases below.
const ZELPixelImage* DefaultPicture() {
  static const ZELRefPtr<ZELPixelImage> picture = [] {
    auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
    return viewer ? RenderDefaultScene(*viewer) : ZELRefPtr<ZELPixelImage>();
  }();
  return picture.Get();
}

// The picture encoded as the store writes it, or as stored rows; the bytes
// of the file as a counter.
void EncodeFile(benchmark::State& state, bool cacheFile) {
  const ZELPixelImage* picture = DefaultPicture();
  if (picture == nullptr) {
    state.SkipWithError("no picture");
    return;
  }
  std::vector<std::uint8_t> bytes;
  for (auto _ : state) {
    const HRESULT status = cacheFile ? picture->EncodeCachePNG(bytes, ZELRbaImageStore::DefaultCompressionLevel)
                                     : picture->EncodePNG(bytes, 0);
    if (ZELFailed(status)) {
      state.SkipWithError("encoding failed");
      return;
    }
    benchmark::DoNotOptimize(bytes.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_CacheFile(benchmark::State& state) { EncodeFile(state, true); }
void BM_StoredRows(benchmark::State& state) { EncodeFile(state, false); }

// What a hit costs at the least: the decoded pixels copied into a buffer
// that is already in use.
void BM_CopyPixels(benchmark::State& state) {
  const ZELPixelImage* picture = DefaultPicture();
  if (picture == nullptr) {
    state.SkipWithError("no picture");
    return;
  }
  std::vector<std::uint8_t> warm(picture->GetByteSize(), 1);
  for (auto _ : state) {
    std::memcpy(warm.data(), picture->GetPixels(), warm.size());
    benchmark::DoNotOptimize(warm.data());
    benchmark::ClobberMemory();
  }
}

// libpng alone decoding the bytes of the store's file into a warm buffer.
void BM_LibpngDecode(benchmark::State& state) {
  const ZELPixelImage* picture = DefaultPicture();
  std::vector<std::uint8_t> file;
  if (picture == nullptr ||
      ZELFailed(picture->EncodeCachePNG(file, ZELRbaImageStore::DefaultCompressionLevel))) {
    state.SkipWithError("no file");
    return;
  }
  std::vector<std::uint8_t> pixels(picture->GetByteSize());
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
      state.SkipWithError("libpng refuses the file");
      return;
    }
    image.format = PNG_FORMAT_RGBA;
    if (PNG_IMAGE_SIZE(image) != pixels.size() ||
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
      png_image_free(&image);
      state.SkipWithError("libpng cannot decode the file");
      return;
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}

} // namespace

BENCHMARK(BM_DiskHit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DiskHitEarlierFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyPixels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CacheFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoredRows)->Unit(benchmark::kMillisecond);

ZEL_BENCHMARK_RATIO_MAIN({"cache file bytes / stored rows bytes", "BM_CacheFile:bytes",
                          "BM_StoredRows:bytes", 0.05, ZELRatioTarget::AtMost},
                         {"disk hit / copy of its pixels", "BM_DiskHit", "BM_CopyPixels", 4.0,
                          ZELRatioTarget::AtMost},
                         {"disk hit / libpng decode of the same file", "BM_DiskHit",
                          "BM_LibpngDecode", 0.2, ZELRatioTarget::AtMost})

// The image cache's cost in the caller's thread: a miss followed by a write
// of a viewer-sized (1280 x 720 RGBA) image, in memory only and with a cache
// folder, and what the PNG files cost to encode and decode at zlib levels 0,
// 1 and 6.
//
// Each measured batch holds MaxPendingWrites misses and writes on a fresh
// store whose folder is listed and whose writer thread is running; between
// batches (not measured) the store writes its files and is replaced, and
// every case then idles for the same 20 ms, as a render would. The "Sustained" case
// writes without pause and shows the caller waiting for the writer; the
// "InCallerThread" case shows what a write costs where it is made. The ratio
// printed at the end compares the caller's cost with a folder to its cost in
// memory only, each the median batch's time per miss and write ("median_us",
// by the steady clock around the batch): a batch lasts a few microseconds, so
// the mean of a hundred is the odd batch in which the machine ran something
// else, and the time column also holds the timer's own pause and resume.

#include "ZELBenchRatio.h"

#include "Image/ZELPixelImage.h"
#include "Rba/ZELRbaImageStore.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned int width = 1280;
constexpr unsigned int height = 720;
constexpr std::size_t batch = ZELRbaImageStore::MaxPendingWrites;
constexpr const char* animation = ".animation";
// What a render takes between two batches of thumbnails, in every case alike.
constexpr auto renderTime = std::chrono::milliseconds(20);

// Something like a rendered view: smooth gradients, a few shapes, a little noise.
ZELPixelImage* MakeViewerImage() {
  ZELPixelImage* image = ZELPixelImage::Create(width, height, ZELPixelImage_RGBA32);
  if (image == nullptr) {
    return nullptr;
  }
  std::uint32_t noise = 12345;
  for (unsigned int y = 0; y < height; ++y) {
    for (unsigned int x = 0; x < width; ++x) {
      noise = noise * 1664525U + 1013904223U;
      const double dx = x - 640.0;
      const double dy = y - 360.0;
      const bool sphere = dx * dx + dy * dy < 200.0 * 200.0;
      const auto shade =
          static_cast<std::uint8_t>(sphere ? 255.0 - std::sqrt(dx * dx + dy * dy) : 40.0 + y * 0.2);
      const std::uint8_t rgba[4] = {static_cast<std::uint8_t>(shade + (noise >> 30)),
                                    static_cast<std::uint8_t>(shade / 2 + x % 7),
                                    static_cast<std::uint8_t>(sphere ? 60 : 120), 255};
      image->SetPixel(x, y, rgba);
    }
  }
  return image;
}

struct Fixture {
  ZELPixelImage* Image = MakeViewerImage();
  std::string Folder;
  Fixture() {
    std::string pattern = "/tmp/ZELRbaBench.XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) {
      Folder = pattern;
    }
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
  ~Fixture() {
    if (Image != nullptr) {
      Image->Release();
    }
    std::error_code error;
    std::filesystem::remove_all(Folder, error);
  }
  // An empty store ready for a batch: folder listed, writer started, files gone.
  std::unique_ptr<ZELRbaImageStore> FreshStore(bool useFolder, ZELRbaImageStore::WriteMode mode,
                                               int level) {
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(Folder, error)) {
      std::filesystem::remove(item.path(), error);
    }
    auto store = std::make_unique<ZELRbaImageStore>(useFolder ? Folder : std::string());
    store->SetWriteMode(mode);
    store->SetCompressionLevel(level);
    ZELPixelImage* warm = store->Read("0", animation); // lists the folder
    if (warm != nullptr) {
      warm->Release();
    }
    store->Write(Image, "0", animation); // starts the writer
    store->Flush();
    return store;
  }
};

void MissThenWrite(benchmark::State& state, bool useFolder, ZELRbaImageStore::WriteMode mode) {
  Fixture fixture;
  if (fixture.Image == nullptr || fixture.Folder.empty()) {
    state.SkipWithError("no image or no temporary folder");
    return;
  }
  const int level = static_cast<int>(state.range(0));
  std::unique_ptr<ZELRbaImageStore> store;
  unsigned int key = 0;
  std::vector<std::string> keys;
  for (std::size_t i = 1; i <= batch; ++i) {
    keys.push_back(std::to_string(i));
  }
  std::vector<double> batchTimes; // microseconds
  batchTimes.reserve(static_cast<std::size_t>(state.max_iterations) / batch + 1);
  std::chrono::steady_clock::time_point batchStart;
  for (auto _ : state) {
    if (key % batch == 0) {
      state.PauseTiming();
      store.reset();
      store = fixture.FreshStore(useFolder, mode, level);
      std::this_thread::sleep_for(renderTime);
      state.ResumeTiming();
      batchStart = std::chrono::steady_clock::now();
    }
    const ZELUnicodeString cacheKey(keys[key % batch].c_str());
    ZELPixelImage* found = store->Read(cacheKey, animation);
    benchmark::DoNotOptimize(found);
    store->Write(fixture.Image, cacheKey, animation);
    if (++key % batch == 0) {
      batchTimes.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - batchStart)
              .count());
    }
  }
  store.reset(); // after the measured loop: writes what is left
  if (!batchTimes.empty()) {
    const auto middle = batchTimes.begin() + static_cast<std::ptrdiff_t>(batchTimes.size() / 2);
    std::nth_element(batchTimes.begin(), middle, batchTimes.end());
    state.counters["median_us"] = *middle / static_cast<double>(batch);
  }
}

void BM_MissThenWrite_MemoryOnly(benchmark::State& state) {
  MissThenWrite(state, false, ZELRbaImageStore::WriteMode::Background);
}
void BM_MissThenWrite_FolderWriteBehind(benchmark::State& state) {
  MissThenWrite(state, true, ZELRbaImageStore::WriteMode::Background);
}
void BM_MissThenWrite_FolderInCallerThread(benchmark::State& state) {
  MissThenWrite(state, true, ZELRbaImageStore::WriteMode::InCallerThread);
}

void BM_MissThenWrite_FolderWriteBehindSustained(benchmark::State& state) {
  Fixture fixture;
  if (fixture.Image == nullptr || fixture.Folder.empty()) {
    state.SkipWithError("no image or no temporary folder");
    return;
  }
  auto store = fixture.FreshStore(true, ZELRbaImageStore::WriteMode::Background, 1);
  unsigned int key = 1;
  for (auto _ : state) {
    const ZELUnicodeString cacheKey(std::to_string(key++).c_str());
    ZELPixelImage* found = store->Read(cacheKey, animation);
    benchmark::DoNotOptimize(found);
    store->Write(fixture.Image, cacheKey, animation);
  }
  store.reset(); // after the measured loop: writes what is left
}

void BM_EncodePNG(benchmark::State& state) {
  ZELPixelImage* image = MakeViewerImage();
  if (image == nullptr) {
    state.SkipWithError("no image");
    return;
  }
  std::vector<std::uint8_t> bytes;
  for (auto _ : state) {
    if (ZELFailed(image->EncodePNG(bytes, static_cast<int>(state.range(0))))) {
      state.SkipWithError("encoding failed");
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
  image->Release();
}

// A viewer-sized cache file at the default level, encoded on a thread of the
// process's priority (0: its bands share the thread pool) or on one niced as
// the store's writer is (1: the pool leaves its work on it, at its priority).
void BM_EncodeCachePNG(benchmark::State& state) {
  ZELPixelImage* image = MakeViewerImage();
  if (image == nullptr) {
    state.SkipWithError("no image");
    return;
  }
  std::vector<std::uint8_t> bytes;
  std::thread([&] {
    if (state.range(0) != 0) {
      (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
    }
    for (auto _ : state) {
      if (ZELFailed(image->EncodeCachePNG(bytes, ZELRbaImageStore::DefaultCompressionLevel))) {
        state.SkipWithError("encoding failed");
        break;
      }
    }
  }).join();
  state.counters["bytes"] = static_cast<double>(bytes.size());
  image->Release();
}

void BM_DecodePNG(benchmark::State& state) {
  ZELPixelImage* image = MakeViewerImage();
  if (image == nullptr) {
    state.SkipWithError("no image");
    return;
  }
  std::vector<std::uint8_t> bytes;
  if (ZELFailed(image->EncodePNG(bytes, static_cast<int>(state.range(0))))) {
    state.SkipWithError("encoding failed");
  }
  image->Release();
  for (auto _ : state) {
    ZELPixelImage* decoded = nullptr;
    if (ZELFailed(ZELPixelImage::DecodePNG(bytes.data(), bytes.size(), &decoded))) {
      state.SkipWithError("decoding failed");
      break;
    }
    decoded->Release();
  }
}

} // namespace

// Fixed iteration counts: every batch writes real files between measurements.
BENCHMARK(BM_MissThenWrite_MemoryOnly)->Arg(1)->Iterations(800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MissThenWrite_FolderWriteBehind)
    ->Arg(1)
    ->Iterations(800)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MissThenWrite_FolderInCallerThread)
    ->Arg(0)
    ->Arg(1)
    ->Arg(6)
    ->Iterations(80)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MissThenWrite_FolderWriteBehindSustained)
    ->Iterations(64)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodePNG)->Arg(0)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePNG)->Arg(0)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeCachePNG)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Writing behind the caller's back must keep a write with a folder close to
// one in memory only: what the caller pays is handing the picture over. The
// write itself, now fast at level 1, is no yardstick for it.
ZEL_BENCHMARK_RATIO_MAIN(ZELBenchRatio{
    "write-behind / memory only", "BM_MissThenWrite_FolderWriteBehind/1/iterations:800:median_us",
    "BM_MissThenWrite_MemoryOnly/1/iterations:800:median_us", 5.0, ZELRatioTarget::AtMost})

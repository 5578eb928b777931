// The platform's one reset point: every piece of process-wide state is made
// to differ from its default, then ZELFrmProcessState::Reset must bring each
// back, and release everything the process held.

#include "Frm/ZELFrmProcessState.h"

#include "Frm/ZELFrmLayout.h"
#include "Image/ZELPixelImage.h"
#include "Msg/ZELMsgCatalog.h"
#include "Prd/ZELPrdProduct.h"
#include "Rba/ZELRbaImageStore.h"
#include "Rba/ZELRbaLiveUIServices.h"
#include "Rba/ZELRbaPLMServices.h"
#include "Rba/ZELRbaSettingManager.h"
#include "System/ZELAllocator.h"
#include "System/ZELFailureReason.h"
#include "System/ZELRefPtr.h"
#include "System/ZELResourceLocator.h"
#include "Vid/ZELVidTextureFile.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisPrintSupport.h"
#include "Vis/ZELVisRenderPool.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Sets an environment variable for the test and puts the old value back.
class ScopedEnvironment {
public:
  // The copy in Old is taken before setenv runs, because the pointer from getenv may no longer be
  // valid once the variable changes.
  ScopedEnvironment(const char* name, const char* value) : Name(name) {
    if (const char* old = std::getenv(name); old != nullptr) {
      Old = old;
    }
    ::setenv(name, value, 1);
  }
  // Not copyable: a second object would restore the variable a second time, perhaps after another
  // test had set it.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment() {
    // An empty Old means the variable did not exist before, which differs from existing with an
    // empty value, so it is removed rather than set to "".
    if (Old) {
      ::setenv(Name.c_str(), Old->c_str(), 1);
    } else {
      ::unsetenv(Name.c_str());
    }
  }

private:
  std::string Name;
  std::optional<std::string> Old;
};

// Returns "unknown" when the manager writes no value. The result code is dropped, so that word is
// how the settings check below recognises a setting that is gone.
ZELString Setting(const char* name) {
  ZELString value("unknown");
  (void)ZELRbaSettingManager::GetManager()->GetSettingValue(name, value);
  return value;
}

// The reference taken through Out() ends with this function, so asking does not keep the root
// product alive past a reset.
bool HasRootProduct() {
  ZELRefPtr<ZELIPrdObject> root;
  (void)ZELRbaPLMServices::GetRootProduct(root.Out());
  return static_cast<bool>(root);
}

// "none" survives when the lookup writes no dome. The ambiences check needs both answers:
// "Studio.hdr" for the entry it removed and "none" for the "Moon" entry it added.
ZELString DomeImageOf(const char* environment) {
  ZELString ambience;
  ZELString dome("none");
  (void)ZELRbaLiveUIServices::RetrieveAssociatedAmbience(environment, ambience, dome);
  return dome;
}

// The bytes of a 320 x 240 picture of a default viewer: large enough to be
// drawn in bands on the render pool.
std::vector<std::uint8_t> RenderBandedPicture() {
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  ZELVisPrintSupport print;
  auto picture =
      ZELRefPtr<ZELPixelImage>::Adopt(print.GeneratePicture(viewer->GetSupport(), 320, 240));
  // An empty vector stands for a failed picture, so callers must rule it out before comparing two
  // results.
  if (!picture || picture->GetPixels() == nullptr) {
    return {};
  }
  const std::uint8_t* pixels = picture->GetPixels();
  // Copies whole rows, stride times height, since the picture is released on return. Starting the
  // product with size_t keeps it from being computed in a narrower type.
  return {pixels, pixels + std::size_t{picture->GetRowStride()} * picture->GetHeight()};
}

} // namespace

TEST(ZELFrmProcessState, ResetEndsTheRenderPoolAndTheNextRenderStartsItAgain) {
  // Clears what earlier tests in the same process may have left, so the thread counts below start
  // from a known state.
  ZELFrmProcessState::Reset();
  // The same reference is used after each reset, so Reset has to stop the pool's threads and leave
  // the pool object itself in place.
  ZELVisRenderPool& pool = ZELVisRenderPool::GetPool();
  // hardware_concurrency may answer 0 when it cannot tell. Raising that to 1 keeps cores - 1 at 0
  // below instead of wrapping around to a huge unsigned number.
  const unsigned int cores = std::max(1U, std::thread::hardware_concurrency());
  pool.SetThreadLimit(3);
  const std::vector<std::uint8_t> before = RenderBandedPicture();
  // Without this, two failed renders would compare as equal empty vectors further down.
  ASSERT_FALSE(before.empty());
  // One fewer than the limit is expected to run: a limit of 3 gives 2 threads.
  EXPECT_EQ(pool.GetRunningThreadCount(), 2U);

  ZELFrmProcessState::Reset();
  EXPECT_EQ(pool.GetRunningThreadCount(), 0U);
  // The limit of 3 must be forgotten too, not just the threads ended.
  EXPECT_EQ(pool.GetThreadCount(), cores);

  // Started again, as many as the machine has cores, drawing the same picture.
  EXPECT_EQ(RenderBandedPicture(), before);
  // On a machine with 8 cores this is 7, where the old limit would have given 2.
  EXPECT_EQ(pool.GetRunningThreadCount(), cores - 1);
  ZELFrmProcessState::Reset();
}

TEST(ZELFrmProcessState, ResetBringsEveryPieceOfProcessStateBackToItsDefault) {
  // The default cache folder comes from the environment: one that is never
  // written to, since every store entry below stays in memory.
  const ScopedEnvironment folder("ZEL_THUMBNAIL_CACHE_DIR", "/tmp/ZELFrmResetNeverWritten");
  // Runs after the variable is set, so that the store's default folder is the one named above,
  // which the folder check expects.
  ZELFrmProcessState::Reset();
  // Read after the reset and before any piece is changed, so it is the default that the resource
  // folder check compares with.
  const std::string resourceFolder = ZELResourceLocator::GetResourceDirectory();
  ZELRbaImageStore& store = ZELRbaImageStore::GetProcessStore();

  ZELLiveObjectGuard guard; // whatever the process held goes with the reset
  // One row per piece of state. IsDefault is asked right after Dirty, where it must be false, and
  // again after the reset, where it must be true. It has to read the state without changing it, or
  // the second answer would say nothing about Reset.
  struct Piece {
    const char* Name;
    std::function<void()> Dirty;
    std::function<bool()> IsDefault;
  };
  const Piece pieces[] = {
      // First: the checks after it read getters that record what they miss.
      {"failure reasons",
       [] {
         ZELFailureReason::SetThumbnailReason("no current layout");
         ZELFailureReason::SetFailedResource("I_Missing.png");
       },
       [] {
         return ZELFailureReason::GetThumbnailReason() == nullptr &&
                ZELFailureReason::GetFailedResourceCount() == 0;
       }},
      {"current layout",
       [] {
         auto layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
         // The local reference ends with this step, so what remains of the layout is what the
         // process itself holds, and the reset has to let go of it.
         ZELFrmLayout::SetCurrentLayout(layout.Get());
       },
       [] { return ZELFrmLayout::GetCurrentLayout() == nullptr; }},
      {"root product",
       [] {
         auto root = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Root"));
         ZELRbaPLMServices::SetRootProduct(root.Get());
       },
       [] { return !HasRootProduct(); }},
      {"settings",
       [] {
         ZELRbaSettingManager* manager = ZELRbaSettingManager::GetManager();
         (void)manager->SetSettingValue("DomeImage", "Moon.hdr");
         (void)manager->SetSettingValue("HostSetting", "42");
       },
       [] {
         // The two settings cover two cases: "DomeImage" has a built-in value that must return,
         // while "HostSetting" exists only because it was set and must disappear.
         return Setting("DomeImage") == "ZELDefaultDome.hdr" && Setting("HostSetting") == "unknown";
       }},
      {"image store's folder", [&store] { store.SetCacheFolder("/tmp/ZELFrmResetElsewhere"); },
       [&store] { return store.GetCacheFolder() == "/tmp/ZELFrmResetNeverWritten"; }},
      {"image store's entries and counters",
       [&store] {
         auto image =
             ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(4, 4, ZELPixelImage_RGBA32));
         (void)store.Write(image.Get(), "kept in memory", ".only");
         // Reading an absent entry raises the miss counter. Whatever comes back is adopted and
         // released at once.
         ZELRefPtr<ZELPixelImage>::Adopt(store.Read("absent", ".only")).Reset();
       },
       [&store] {
         // One snapshot serves all four comparisons, so they describe the same moment.
         const ZELRbaImageStore::Statistics statistics = store.GetStatistics();
         return statistics.EntriesInMemory == 0 && statistics.BytesInMemory == 0 &&
                statistics.Writes == 0 && statistics.Misses == 0;
       }},
      {"image store's settings",
       [&store] {
         store.SetMemoryBudget(1000);
         store.SetWriteMode(ZELRbaImageStore::WriteMode::InCallerThread);
         store.SetFileSync(ZELRbaImageStore::FileSync::On);
         store.SetCompressionLevel(9);
       },
       [&store] {
         // A single changed value makes this false, but after the reset all four must be back.
         return store.GetMemoryBudget() == ZELRbaImageStore::DefaultMemoryBudget &&
                store.GetWriteMode() == ZELRbaImageStore::WriteMode::Background &&
                store.GetFileSync() == ZELRbaImageStore::FileSync::Off &&
                store.GetCompressionLevel() == ZELRbaImageStore::DefaultCompressionLevel;
       }},
      {"ambiences",
       [] {
         (void)ZELRbaLiveUIServices::SetAssociatedAmbience("Moon", "MoonAmbience", "Moon.hdr");
         (void)ZELRbaLiveUIServices::RemoveAssociatedAmbience("Studio");
       },
       [] { return DomeImageOf("Studio") == "Studio.hdr" && DomeImageOf("Moon") == "none"; }},
      {"picture count",
       [] {
         auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
         ZELVisPrintSupport print;
         // The picture itself is dropped; what stays behind is the count, read without any print
         // support object.
         ZELRefPtr<ZELPixelImage>::Adopt(print.GeneratePicture(viewer->GetSupport(), 8, 8)).Reset();
       },
       [] { return ZELVisPrintSupport::GetPictureCount() == 0; }},
      {"texture cache",
       [] {
         ZELRefPtr<ZELPixelImage> image;
         (void)ZELVidTextureFile::LoadImage("I_CameraCreate.png", image.Out());
         // One byte less is enough to differ from the default.
         ZELVidTextureFile::SetCacheByteLimit(ZELVidTextureFile::DefaultCacheByteLimit - 1);
       },
       [] {
         return ZELVidTextureFile::GetCacheStatistics().Entries == 0 &&
                ZELVidTextureFile::GetCacheByteLimit() == ZELVidTextureFile::DefaultCacheByteLimit;
       }},
      {"resource folder", [] { ZELResourceLocator::SetResourceDirectory("/tmp/ZELFrmResetNone"); },
       [&resourceFolder] { return ZELResourceLocator::GetResourceDirectory() == resourceFolder; }},
      {"message catalogs", // after the resource folder: the catalog is missing there
       [] {
         ZELMsgCatalog::SetDiagnosticEcho(ZELMsgCatalog::DiagnosticEcho::Stderr);
         (void)ZELMsgCatalog::BuildMessage("Missing", "Key", nullptr, 0, ZELUnicodeString(),
                                           nullptr);
       },
       [] {
         return ZELMsgCatalog::GetDiagnostics().empty() &&
                ZELMsgCatalog::GetDiagnosticEcho() == ZELMsgCatalog::DiagnosticEcho::Off;
       }},
      {"allocation failure", [] { ZELAllocator::FailNthAllocation(1); },
       [] {
         // Armed, the next allocation fails; the check itself must not make one before.
         auto product = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Probe"));
         // Disarms whatever is left, so that no armed failure reaches the code that follows. A
         // product that could not be allocated is null and gives false.
         ZELAllocator::CancelFailure();
         return static_cast<bool>(product);
       }},
  };
  // Each piece is dirty after its step, so the checks below can fail.
  for (const Piece& piece : pieces) {
    // Steps run in table order and each is checked before the next one starts. The allocation
    // failure stands last so that no later step's allocation can use it up.
    piece.Dirty();
    if (std::string(piece.Name) != "allocation failure") { // checking it would disarm it
      EXPECT_FALSE(piece.IsDefault()) << piece.Name << " was not changed";
    }
  }
  // A single reset with every piece changed at once, so the pieces are also tested against each
  // other.
  ZELFrmProcessState::Reset();
  for (const Piece& piece : pieces) {
    // EXPECT rather than ASSERT, so one run names every piece that did not come back.
    EXPECT_TRUE(piece.IsDefault()) << piece.Name << " is not back to its default";
  }
}

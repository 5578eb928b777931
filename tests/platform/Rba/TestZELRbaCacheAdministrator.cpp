#include "Rba/ZELRbaCacheAdministrator.h"

#include "Frm/ZELFrmProcessState.h"
#include "Rba/ZELRbaImageStore.h"
#include "Rba/ZELRbaSettingManager.h"
#include "System/ZELAllocator.h"
#include "ZELRbaTestSupport.h"
#include "support/ZELAllocationSweep.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

constexpr const char* animation = ".animation";

// Every case runs on the process store in memory only, unless it sets a
// folder itself, and leaves the process as it found it.
class ZELRbaCacheAdministratorTest : public ::testing::Test {
protected:
  void SetUp() override { ZELFrmProcessState::Reset(); }
  void TearDown() override { ZELFrmProcessState::Reset(); }

  static ZELRefPtr<ZELRbaCacheAdministrator> MakeCache() {
    return ZELRefPtr<ZELRbaCacheAdministrator>::Adopt(new ZELRbaCacheAdministrator());
  }

  // Memory only even when the tests are run by hand, outside CTest.
  ZELRbaScopedEnvironment MemoryOnly{"ZEL_THUMBNAIL_CACHE_DIR", std::string()};
  ZELLiveObjectGuard Guard; // checked after TearDown emptied the store
};

} // namespace

TEST_F(ZELRbaCacheAdministratorTest, MissThenWriteThenHit) {
  auto image = MakeTestImage(1280, 720, 1);
  ASSERT_TRUE(image);
  {
    auto cache = MakeCache();
    ASSERT_TRUE(cache);
    EXPECT_EQ(&cache->GetStore(), &ZELRbaImageStore::GetProcessStore());
    EXPECT_EQ(cache->ReadImageFromCache("123", animation), nullptr);
    EXPECT_EQ(cache->WriteImageToCache(image.Get(), "123", animation), S_OK);
    EXPECT_EQ(image->GetRefCount(), 2U); // the write took its own reference
  }
  // A later administrator (a later call) finds it; the caller gets a reference.
  auto cache = MakeCache();
  ASSERT_TRUE(cache);
  ZELPixelImage* found = cache->ReadImageFromCache("123", animation);
  EXPECT_EQ(found, image.Get());
  EXPECT_EQ(image->GetRefCount(), 3U);
  if (found != nullptr) {
    found->Release();
  }
  EXPECT_EQ(image->GetRefCount(), 2U);
  EXPECT_EQ(cache->ReadImageFromCache("123", ".other"), nullptr);
  const ZELRbaImageStore::Statistics statistics = cache->GetStore().GetStatistics();
  EXPECT_EQ(statistics.Misses, 2U);
  EXPECT_EQ(statistics.MemoryHits, 1U);
  EXPECT_EQ(statistics.Writes, 1U);
}

TEST_F(ZELRbaCacheAdministratorTest, EntryOutlivesTheWritersReference) {
  auto cache = MakeCache();
  ASSERT_TRUE(cache);
  {
    auto image = MakeTestImage(64, 36, 7);
    ASSERT_TRUE(image);
    cache->WriteImageToCache(image.Get(), "9", animation);
  } // the writer released its own reference
  auto found = ZELRefPtr<ZELPixelImage>::Adopt(cache->ReadImageFromCache("9", animation));
  ASSERT_TRUE(found);
  auto expected = MakeTestImage(64, 36, 7);
  ASSERT_TRUE(expected);
  EXPECT_TRUE(SamePixels(*found, *expected));
  EXPECT_EQ(found->GetRefCount(), 2U); // the reader's and the store's
}

TEST_F(ZELRbaCacheAdministratorTest, NullWriteIsAcceptedAndCounted) {
  auto cache = MakeCache();
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->WriteImageToCache(nullptr, "1", animation), S_OK);
  EXPECT_EQ(cache->ReadImageFromCache("1", animation), nullptr);
  EXPECT_EQ(cache->GetStore().GetStatistics().NullWrites, 1U);
  EXPECT_EQ(cache->GetStore().GetStatistics().Writes, 0U);
}

TEST_F(ZELRbaCacheAdministratorTest, AdministratorThatCannotBeMadeIsNull) {
  ZELAllocator::FailNthAllocation(1);
  ZELRbaCacheAdministrator* cache = new ZELRbaCacheAdministrator();
  ZELAllocator::CancelFailure();
  EXPECT_EQ(cache, nullptr);
}

TEST_F(ZELRbaCacheAdministratorTest, ProcessStoreFollowsTheFolderSetting) {
  ZELRbaTemporaryFolder root;
  ASSERT_FALSE(root.Get().empty());
  const std::string folder = root / "thumbs";
  ZELRbaSettingManager::GetManager()->SetSettingValue("ThumbnailCacheFolder", folder.c_str());
  auto image = MakeTestImage(32, 18, 1);
  ASSERT_TRUE(image);
  {
    auto cache = MakeCache();
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->GetStore().GetCacheFolder(), folder);
    cache->WriteImageToCache(image.Get(), "4242", animation);
    cache->GetStore().Flush();
  }
  EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"4242.animation.png"});
  // Back to the default, which the fixture's environment turns off.
  ZELRbaSettingManager::GetManager()->ResetSettingValue("ThumbnailCacheFolder");
  auto cache = MakeCache();
  ASSERT_TRUE(cache);
  EXPECT_EQ(cache->GetStore().GetCacheFolder(), "");
}

// An administrator is made for every call: making one must not undo a folder
// that the store was given, whatever the setting or the environment say.
TEST_F(ZELRbaCacheAdministratorTest, MakingAnAdministratorLeavesTheProcessStoresFolderAlone) {
  ZELRbaTemporaryFolder root;
  ASSERT_FALSE(root.Get().empty());
  ZELRbaImageStore& store = ZELRbaImageStore::GetProcessStore();
  const std::string chosen = root / "chosen";
  const ZELRbaScopedEnvironment environment("ZEL_THUMBNAIL_CACHE_DIR", root / "environment");
  store.SetCacheFolder(chosen);
  for (int call = 0; call < 3; ++call) {
    auto cache = MakeCache();
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->GetStore().GetCacheFolder(), chosen) << call;
  }
}

TEST_F(ZELRbaCacheAdministratorTest, AdministratorOverItsOwnStoreLeavesItsFolderAlone) {
  ZELRbaImageStore store;
  auto cache = ZELRefPtr<ZELRbaCacheAdministrator>::Adopt(new ZELRbaCacheAdministrator(store));
  ASSERT_TRUE(cache);
  EXPECT_EQ(&cache->GetStore(), &store);
  auto image = MakeTestImage(8, 8, 1);
  ASSERT_TRUE(image);
  cache->WriteImageToCache(image.Get(), "1", animation);
  EXPECT_EQ(ZELRbaImageStore::GetProcessStore().GetStatistics().Writes, 0U);
  EXPECT_EQ(store.GetStatistics().Writes, 1U);
  store.Clear();
}

// ---------------------------------------------------------------------------
// Allocation failure, with a folder: the cache of a process that restarts

// A read that fails for memory (the administrator, the image or its pixels)
// is a miss, never a corrupted file: the file stays known and the next read
// finds it whole.
TEST_F(ZELRbaCacheAdministratorTest, ReadThatRunsOutOfMemoryIsAMissAndTheFileStaysReadable) {
  ZELRbaTemporaryFolder folder;
  ASSERT_FALSE(folder.Get().empty());
  auto image = MakeTestImage(16, 9, 3);
  ASSERT_TRUE(image);
  {
    ZELRbaImageStore writer(folder.Get());
    writer.SetWriteMode(ZELRbaImageStore::WriteMode::InCallerThread);
    (void)writer.Write(image.Get(), "77", animation);
    ASSERT_EQ(writer.GetStatistics().DiskWrites, 1U);
  }
  std::optional<ZELRbaImageStore> store;
  ZELRefPtr<ZELPixelImage> read;
  const std::uint64_t points =
      ZELAllocationSweep("ZELRbaCacheAdministrator::ReadImageFromCache from the folder")
          .Prepare([&] { store.emplace(folder.Get()); }) // a new process: the file only
          .Run([&] {
            auto cache =
                ZELRefPtr<ZELRbaCacheAdministrator>::Adopt(new ZELRbaCacheAdministrator(*store));
            if (cache) {
              read = ZELRefPtr<ZELPixelImage>::Adopt(cache->ReadImageFromCache("77", animation));
            }
          })
          .Check([&](const ZELAllocationStep& step) {
            EXPECT_EQ(static_cast<bool>(read), !step.Failed);
            EXPECT_EQ(store->GetStatistics().CorruptFiles, 0U);
            read.Reset();
            auto again = ZELRefPtr<ZELPixelImage>::Adopt(store->Read("77", animation));
            ASSERT_TRUE(again) << "the file was forgotten";
            EXPECT_TRUE(SamePixels(*again, *image));
          })
          .Cleanup([&] { store.reset(); })
          .Sweep();
  EXPECT_EQ(points, 3U); // the administrator, the image, its pixels
}

// A write whose administrator cannot be had stores nothing; every other write
// keeps the image in memory and puts the whole file in the folder.
TEST_F(ZELRbaCacheAdministratorTest, WriteThatRunsOutOfMemoryStoresNothingOrEverything) {
  ZELRbaTemporaryFolder folder;
  ASSERT_FALSE(folder.Get().empty());
  auto image = MakeTestImage(16, 9, 4);
  ASSERT_TRUE(image);
  std::optional<ZELRbaImageStore> store;
  bool written = false;
  const std::uint64_t points =
      ZELAllocationSweep("ZELRbaCacheAdministrator::WriteImageToCache to the folder")
          .Prepare([&] {
            std::filesystem::remove(folder / "78.animation.png");
            store.emplace(folder.Get());
          })
          .Run([&] {
            auto cache =
                ZELRefPtr<ZELRbaCacheAdministrator>::Adopt(new ZELRbaCacheAdministrator(*store));
            written = cache && cache->WriteImageToCache(image.Get(), "78", animation) == S_OK;
            store->Flush();
          })
          .Check([&](const ZELAllocationStep& step) {
            EXPECT_EQ(written, !step.Failed);
            auto inMemory = ZELRefPtr<ZELPixelImage>::Adopt(store->Read("78", animation));
            EXPECT_EQ(inMemory.Get(), written ? image.Get() : nullptr);
            ZELRbaImageStore restarted(folder.Get());
            auto onDisk = ZELRefPtr<ZELPixelImage>::Adopt(restarted.Read("78", animation));
            EXPECT_EQ(static_cast<bool>(onDisk), written);
            if (onDisk) {
              EXPECT_TRUE(SamePixels(*onDisk, *image));
            }
          })
          .Cleanup([&] { store.reset(); })
          .Sweep();
  EXPECT_EQ(points, 1U); // the administrator; the file is written without the allocator
}

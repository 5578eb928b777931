// The store's writer on its own: files written in the caller's thread or
// behind it, pending images found for their folder only, newer images merged
// into a queued file, and the folders it wrote to.

#include "Rba/ZELRbaImageWriter.h"

#include "Rba/ZELRbaImageStore.h"
#include "ZELRbaTestSupport.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

using Writer = ZELRbaImageWriter;

constexpr ZELRbaCacheFolder::Limits limits{ZELRbaImageStore::MaxPictureSide,
                                           ZELRbaImageStore::MaxPictureArea,
                                           ZELRbaImageStore::MaxFileBytes};

Writer::Job JobOf(const std::string& key, const Writer::Folder& folder, ZELPixelImage* image,
                  int level = 0) {
  return Writer::Job{key,
                     folder,
                     ZELRefPtr<ZELPixelImage>::Retain(image),
                     level,
                     ZELRbaCacheFolder::Sync::Off,
                     std::nullopt};
}

class ZELRbaImageWriterTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_FALSE(Root.Get().empty()); }
  ZELLiveObjectGuard Guard;
  ZELRbaTemporaryFolder Root;
  Writer::Folder Cache = std::make_shared<ZELRbaCacheFolder>(Root / "cache", limits);
  Writer::Folder Other = std::make_shared<ZELRbaCacheFolder>(Root / "other", limits);
  std::mutex Mutex;
};

} // namespace

TEST_F(ZELRbaImageWriterTest, InCallerThreadModeWritesBeforeReturning) {
  auto image = MakeTestImage(20, 20, 1);
  ASSERT_TRUE(image);
  Writer writer(Mutex);
  Writer::Lock lock(Mutex);
  writer.SetMode(Writer::Mode::InCallerThread, lock);
  writer.Write(JobOf("5", Cache, image.Get()), lock);
  EXPECT_EQ(ListFolder(Cache->GetPath().string()), std::vector<std::string>{"5.animation.png"});
  EXPECT_EQ(writer.GetCounters().DiskWrites, 1U);
  EXPECT_EQ(writer.GetPendingCount(), 0U);
  EXPECT_EQ(writer.GetFoldersWritten(), std::vector<Writer::Folder>{Cache});
  EXPECT_EQ(image->GetRefCount(), 1U);
}

// A queued file is found only for the record it will be written with. The
// test holds the store's lock, so the thread cannot take the job meanwhile.
TEST_F(ZELRbaImageWriterTest, PendingImagesAreFoundOnlyForTheirRecord) {
  auto image = MakeTestImage(20, 20, 3);
  ASSERT_TRUE(image);
  const ZELRbaCacheRecord record("PRDFocal=35", 20, 20);
  Writer writer(Mutex);
  Writer::Lock lock(Mutex);
  Writer::Job job = JobOf("7", Cache, image.Get());
  job.Record = record;
  writer.Write(std::move(job), lock);
  EXPECT_EQ(writer.FindPending("7", Cache, record), image.Get());
  EXPECT_EQ(writer.FindPending("7", Cache, ZELRbaCacheRecord("PRDFocal=50", 20, 20)), nullptr);
  EXPECT_EQ(writer.FindPending("7", Cache, ZELRbaCacheRecord("PRDFocal=35", 40, 40)), nullptr);
  EXPECT_EQ(writer.FindPending("7", Cache), nullptr);
  writer.WaitIdle(lock);
  writer.ReleaseFinished();
  lock.unlock();
  ZELRefPtr<ZELPixelImage> read;
  EXPECT_EQ(Cache->ReadFile("7", read, record), ZELRbaCacheFolder::FileRead::Decoded);
}

TEST_F(ZELRbaImageWriterTest, PendingImagesAreFoundForTheirFolderAndTheNewestIsWritten) {
  // Slow files first, so that the later ones wait in the queue.
  std::vector<ZELRefPtr<ZELPixelImage>> slow;
  for (int i = 0; i < 3; ++i) {
    slow.push_back(MakeNoiseImage(256, 256, static_cast<std::uint32_t>(i)));
    ASSERT_TRUE(slow.back());
  }
  auto older = MakeTestImage(20, 20, 1);
  auto newer = MakeTestImage(20, 20, 2);
  ASSERT_TRUE(older && newer);
  {
    Writer writer(Mutex);
    Writer::Lock lock(Mutex);
    for (int i = 0; i < 3; ++i) {
      writer.Write(
          JobOf(std::to_string(100 + i), Other, slow[static_cast<std::size_t>(i)].Get(), 9), lock);
    }
    writer.Write(JobOf("7", Cache, older.Get()), lock);
    writer.Write(JobOf("7", Cache, newer.Get()), lock); // merged while queued, or queued after
    ZELPixelImage* pending = writer.FindPending("7", Cache);
    EXPECT_TRUE(pending == nullptr || pending == newer.Get());
    EXPECT_EQ(writer.FindPending("7", Other), nullptr);
    writer.WaitIdle(lock);
    writer.ReleaseFinished();
    EXPECT_EQ(writer.GetPendingCount(), 0U);
    EXPECT_EQ(writer.FindPending("7", Cache), nullptr);
    EXPECT_GE(writer.GetCounters().DiskWrites, 4U);
  }
  ZELRefPtr<ZELPixelImage> read;
  ASSERT_EQ(Cache->ReadFile("7", read), ZELRbaCacheFolder::FileRead::Decoded);
  EXPECT_TRUE(SamePixels(*read, *newer));
  EXPECT_EQ(older->GetRefCount(), 1U);
  EXPECT_EQ(newer->GetRefCount(), 1U);
}

// The queue's places come round again once more files than places have
// passed through. Every call is made with the lock held, so the thread takes
// files only while a write waits for room: each key's newer image must merge
// into its older one's queued job wherever that job sits, be the image found
// pending, and be the only file written for the key.
TEST_F(ZELRbaImageWriterTest, EachKeysNewerImageMergesAndIsWrittenOnceAsTheQueueComesRound) {
  constexpr unsigned int keys = 3 * Writer::MaxPendingWrites + 1;
  std::vector<ZELRefPtr<ZELPixelImage>> older;
  std::vector<ZELRefPtr<ZELPixelImage>> newer;
  for (unsigned int i = 0; i < keys; ++i) {
    older.push_back(MakeTestImage(20, 20, 2 * i));
    newer.push_back(MakeTestImage(20, 20, 2 * i + 1));
    ASSERT_TRUE(older.back() && newer.back());
  }
  {
    Writer writer(Mutex);
    Writer::Lock lock(Mutex);
    for (unsigned int i = 0; i < keys; ++i) {
      const std::string key = std::to_string(i);
      writer.Write(JobOf(key, Cache, older[i].Get()), lock);
      writer.Write(JobOf(key, Cache, newer[i].Get()), lock);
      EXPECT_EQ(writer.FindPending(key, Cache), newer[i].Get()) << key;
      EXPECT_LE(writer.GetPendingCount(), Writer::MaxPendingWrites);
      for (unsigned int earlier = 0; earlier < i; ++earlier) {
        ZELPixelImage* pending = writer.FindPending(std::to_string(earlier), Cache);
        EXPECT_TRUE(pending == nullptr || pending == newer[earlier].Get()) << earlier;
      }
    }
    writer.WaitIdle(lock);
    writer.ReleaseFinished();
    EXPECT_EQ(writer.GetPendingCount(), 0U);
    EXPECT_EQ(writer.GetCounters().DiskWrites, keys);
  }
  for (unsigned int i = 0; i < keys; ++i) {
    ZELRefPtr<ZELPixelImage> read;
    ASSERT_EQ(Cache->ReadFile(std::to_string(i), read), ZELRbaCacheFolder::FileRead::Decoded);
    EXPECT_TRUE(SamePixels(*read, *newer[i])) << i;
    EXPECT_EQ(older[i]->GetRefCount(), 1U);
    EXPECT_EQ(newer[i]->GetRefCount(), 1U);
  }
}

// The store's writer on its own: files written in the caller's thread or
// behind it, pending images found for their folder only, newer images merged
// into a queued file, the folders it wrote to, and files queued after a
// quiet spell written without a flush.

#include "Rba/ZELRbaImageWriter.h"

#include "Rba/ZELRbaImageStore.h"
#include "ZELRbaTestSupport.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// Hands the job over as the store does: with the store's lock held, let go
// while the write waits for its turn or for room.
void Write(Writer& writer, Writer::Job job, std::unique_lock<std::mutex>& lock) {
  Writer::Ticket ticket = writer.TakeTurn();
  while (!writer.TryWrite(job, ticket)) {
    lock.unlock();
    writer.AwaitRoom(ticket);
    lock.lock();
  }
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
  Writer writer;
  std::unique_lock lock(Mutex);
  writer.SetMode(Writer::Mode::InCallerThread);
  Write(writer, JobOf("5", Cache, image.Get()), lock);
  EXPECT_EQ(ListFolder(Cache->GetPath().string()), std::vector<std::string>{"5.animation.png"});
  EXPECT_EQ(writer.GetCounters().DiskWrites, 1U);
  EXPECT_EQ(writer.GetPendingCount(), 0U);
  EXPECT_EQ(writer.GetFoldersWritten(), std::vector<Writer::Folder>{Cache});
  EXPECT_EQ(image->GetRefCount(), 1U);
}

// A pending file is found only for the record it will be written with. A
// slow file goes first, so that the one asked about is still pending.
TEST_F(ZELRbaImageWriterTest, PendingImagesAreFoundOnlyForTheirRecord) {
  auto image = MakeTestImage(20, 20, 3);
  ASSERT_TRUE(image);
  const ZELRbaCacheRecord record("PRDFocal=35", 20, 20);
  auto slow = MakeNoiseImage(1024, 1024, 5);
  ASSERT_TRUE(slow);
  Writer writer;
  std::unique_lock lock(Mutex);
  Write(writer, JobOf("100", Other, slow.Get(), 9), lock);
  Writer::Job job = JobOf("7", Cache, image.Get());
  job.Record = record;
  Write(writer, std::move(job), lock);
  EXPECT_EQ(writer.FindPending("7", Cache, record), image.Get());
  EXPECT_EQ(writer.FindPending("7", Cache, ZELRbaCacheRecord("PRDFocal=50", 20, 20)), nullptr);
  EXPECT_EQ(writer.FindPending("7", Cache, ZELRbaCacheRecord("PRDFocal=35", 40, 40)), nullptr);
  EXPECT_EQ(writer.FindPending("7", Cache), nullptr);
  lock.unlock();
  writer.WaitIdle();
  writer.ReleaseFinished();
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
    Writer writer;
    std::unique_lock lock(Mutex);
    for (int i = 0; i < 3; ++i) {
      Write(writer,
            JobOf(std::to_string(100 + i), Other, slow[static_cast<std::size_t>(i)].Get(), 9),
            lock);
    }
    Write(writer, JobOf("7", Cache, older.Get()), lock);
    Write(writer, JobOf("7", Cache, newer.Get()), lock); // merged while queued, or queued after
    ZELPixelImage* pending = writer.FindPending("7", Cache);
    EXPECT_TRUE(pending == nullptr || pending == newer.Get());
    EXPECT_EQ(writer.FindPending("7", Other), nullptr);
    lock.unlock();
    writer.WaitIdle();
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
// passed through, while the thread takes files as it pleases: each key's
// newer image must merge into its older one's queued job wherever that job
// sits, or follow it, be the image found pending until written, and be the
// file the key ends with.
TEST_F(ZELRbaImageWriterTest, EachKeysNewerImageIsWrittenLastAsTheQueueComesRound) {
  constexpr unsigned int keys = 3 * Writer::MaxPendingWrites + 1;
  std::vector<ZELRefPtr<ZELPixelImage>> older;
  std::vector<ZELRefPtr<ZELPixelImage>> newer;
  for (unsigned int i = 0; i < keys; ++i) {
    older.push_back(MakeTestImage(20, 20, 2 * i));
    newer.push_back(MakeTestImage(20, 20, 2 * i + 1));
    ASSERT_TRUE(older.back() && newer.back());
  }
  {
    Writer writer;
    std::unique_lock lock(Mutex);
    for (unsigned int i = 0; i < keys; ++i) {
      const std::string key = std::to_string(i);
      Write(writer, JobOf(key, Cache, older[i].Get()), lock);
      Write(writer, JobOf(key, Cache, newer[i].Get()), lock);
      EXPECT_LE(writer.GetPendingCount(), Writer::MaxPendingWrites);
      for (unsigned int earlier = 0; earlier <= i; ++earlier) {
        ZELPixelImage* pending = writer.FindPending(std::to_string(earlier), Cache);
        EXPECT_TRUE(pending == nullptr || pending == newer[earlier].Get()) << earlier;
      }
    }
    lock.unlock();
    writer.WaitIdle();
    writer.ReleaseFinished();
    EXPECT_EQ(writer.GetPendingCount(), 0U);
    EXPECT_GE(writer.GetCounters().DiskWrites, keys);
    EXPECT_LE(writer.GetCounters().DiskWrites, 2 * keys);
  }
  for (unsigned int i = 0; i < keys; ++i) {
    ZELRefPtr<ZELPixelImage> read;
    ASSERT_EQ(Cache->ReadFile(std::to_string(i), read), ZELRbaCacheFolder::FileRead::Decoded);
    EXPECT_TRUE(SamePixels(*read, *newer[i])) << i;
    EXPECT_EQ(older[i]->GetRefCount(), 1U);
    EXPECT_EQ(newer[i]->GetRefCount(), 1U);
  }
}

// A write that finds the queue full waits without the store's lock, while
// another caller holds it to look for pending images; every file is written
// once and every image released.
TEST_F(ZELRbaImageWriterTest, AWriteThatFindsTheQueueFullWaitsAndIsWritten) {
  std::vector<ZELRefPtr<ZELPixelImage>> slow;
  for (unsigned int i = 0; i <= Writer::MaxPendingWrites; ++i) {
    slow.push_back(MakeNoiseImage(256, 256, i));
    ASSERT_TRUE(slow.back());
  }
  Writer writer;
  std::atomic<bool> done = false;
  std::thread writing([&] {
    std::unique_lock lock(Mutex);
    for (unsigned int i = 0; i <= Writer::MaxPendingWrites; ++i) {
      Write(writer, JobOf(std::to_string(i), Cache, slow[i].Get(), 9), lock);
    }
    done = true;
  });
  while (!done) {
    const std::lock_guard lock(Mutex);
    EXPECT_LE(writer.GetPendingCount(), Writer::MaxPendingWrites);
    ZELPixelImage* pending = writer.FindPending("0", Cache);
    EXPECT_TRUE(pending == nullptr || pending == slow[0].Get());
  }
  writing.join();
  writer.WaitIdle();
  const std::lock_guard lock(Mutex);
  writer.ReleaseFinished();
  EXPECT_EQ(writer.GetCounters().DiskWrites, Writer::MaxPendingWrites + 1);
  EXPECT_LE(writer.GetCounters().WaitsForRoom, 1U); // only the last can find no room
  for (const auto& image : slow) {
    EXPECT_EQ(image->GetRefCount(), 1U);
  }
}

namespace {

// Waits, without a flush, until the writer has written `count` files; false
// after five seconds.
bool AwaitDiskWrites(Writer& writer, std::mutex& mutex, std::uint64_t count) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    {
      const std::lock_guard lock(mutex);
      if (writer.GetCounters().DiskWrites >= count) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

struct QuietCase {
  const char* Name;
  std::chrono::milliseconds Quiet; // between the first file written and the second queued
};

class ZELRbaImageWriterQuiet : public ZELRbaImageWriterTest,
                               public ::testing::WithParamInterface<QuietCase> {};

} // namespace

// A file queued while the thread still looks for work is found by it, and
// one queued once it sleeps wakes it: neither waits for a flush.
TEST_P(ZELRbaImageWriterQuiet, AFileQueuedAfterAQuietSpellIsWrittenWithoutAFlush) {
  auto image = MakeTestImage(20, 20, 2);
  ASSERT_TRUE(image);
  Writer writer;
  std::unique_lock lock(Mutex);
  Write(writer, JobOf("1", Cache, image.Get()), lock);
  lock.unlock();
  ASSERT_TRUE(AwaitDiskWrites(writer, Mutex, 1));
  std::this_thread::sleep_for(GetParam().Quiet);
  lock.lock();
  Write(writer, JobOf("2", Cache, image.Get()), lock);
  lock.unlock();
  EXPECT_TRUE(AwaitDiskWrites(writer, Mutex, 2));
  writer.WaitIdle();
  lock.lock();
  writer.ReleaseFinished();
  EXPECT_EQ(ListFolder(Cache->GetPath().string()),
            (std::vector<std::string>{"1.animation.png", "2.animation.png"}));
  EXPECT_EQ(image->GetRefCount(), 1U);
}

const QuietCase QuietCases[] = {
    {"WhileTheThreadLooksForWork", std::chrono::milliseconds(5)},
    {"OnceTheThreadSleeps", std::chrono::milliseconds(300)},
};

INSTANTIATE_TEST_SUITE_P(ZELRbaImageWriter, ZELRbaImageWriterQuiet, ::testing::ValuesIn(QuietCases),
                         [](const ::testing::TestParamInfo<QuietCase>& param) {
                           return std::string(param.param.Name);
                         });

#include "Rba/ZELRbaImageStore.h"

#include "Vis/ZELVisPrintSupport.h"
#include "ZELRbaTestSupport.h"
#include "platform/Image/ZELImageTestBytes.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace {

using Store = ZELRbaImageStore;

// The store takes every picture that the platform can draw, and no larger.
static_assert(Store::MaxPictureSide == ZELVisPrintSupport::MaxPictureSide);
static_assert(Store::MaxPictureArea == ZELVisPrintSupport::MaxPictureArea);
constexpr const char* animation = ".animation";

// Small images: 100 x 100 RGBA is 40 000 bytes.
constexpr unsigned int side = 100;
constexpr std::size_t imageBytes = std::size_t{side} * side * 4;

ZELRefPtr<ZELPixelImage> Read(Store& store, const char* key, const char* text = animation) {
  return ZELRefPtr<ZELPixelImage>::Adopt(store.Read(key, text));
}

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::string& path) {
  const std::string bytes = ReadAll(path);
  return {bytes.begin(), bytes.end()};
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  WriteAll(path, std::string(bytes.begin(), bytes.end()));
}

// The store's files at the default level: the signature, IHDR, the IDAT
// chunk's length and type and the zlib header; then each row in a stored
// deflate block of its own (a 5-byte header, the filter byte, the pixels);
// then adler32, the chunk's CRC and IEND.
struct StoredFile {
  static constexpr std::size_t HeaderChunk = 8; // IHDR's offset
  static constexpr std::size_t DataChunk = 33;  // IDAT's offset
  static constexpr std::size_t ZlibHeader = 41; // the start of IDAT's data
  static constexpr std::size_t Head = 43;
  static constexpr std::size_t RowPrefix = 6;
  static constexpr std::size_t Trailer = 4 + 4 + 12;
  std::size_t RowBytes;
  std::size_t Height;

  [[nodiscard]] std::size_t BlockOf(std::size_t y) const {
    return Head + y * (RowPrefix + RowBytes);
  }
  [[nodiscard]] std::size_t FilterOf(std::size_t y) const { return BlockOf(y) + 5; }
  [[nodiscard]] std::size_t PixelsOf(std::size_t y) const { return BlockOf(y) + RowPrefix; }
  [[nodiscard]] std::size_t Adler() const { return BlockOf(Height); }
  [[nodiscard]] std::size_t Size() const { return Adler() + Trailer; }

  // Makes the zlib checksum and the chunk's CRC match the rows again.
  void Reseal(Bytes& bytes) const {
    uLong adler = adler32(0L, Z_NULL, 0);
    for (std::size_t y = 0; y < Height; ++y) {
      adler = adler32(adler, bytes.data() + FilterOf(y), static_cast<uInt>(1 + RowBytes));
    }
    ZELWriteBigEndian32(bytes, Adler(), static_cast<std::uint32_t>(adler));
    ZELFixChunkCrc(bytes, DataChunk);
  }
};

// The 100 x 100 RGBA pictures of the disk tests.
constexpr StoredFile sideFile{std::size_t{side} * 4, side};

// What a change of a stored file's byte is made to pass: nothing, the IDAT
// chunk's CRC, or the pixels' checksum and the CRC.
enum class Seal { None, Crc, ChecksumAndCrc };

void ChangeByte(const std::string& file, std::size_t offset, std::uint8_t mask, Seal seal) {
  Bytes bytes = ReadBytes(file);
  bytes.at(offset) ^= mask;
  if (seal == Seal::ChecksumAndCrc) {
    sideFile.Reseal(bytes);
  } else if (seal == Seal::Crc) {
    ZELFixChunkCrc(bytes, StoredFile::DataChunk);
  }
  WriteBytes(file, bytes);
}

// Writes a new picture under `key` and lets go of it, so that only the
// store holds it; the picture's address, for comparison only.
ZELPixelImage* WriteUnheld(Store& store, const char* key, unsigned int seed,
                           unsigned int width = side, unsigned int height = side) {
  auto image = MakeTestImage(width, height, seed);
  if (!image || store.Write(image.Get(), key, animation) != S_OK) {
    ADD_FAILURE() << "no picture for " << key;
  }
  return image.Get();
}

} // namespace

// ---------------------------------------------------------------------------
// Memory

TEST(ZELRbaImageStore, ReadGivesTheStoredImageWithAReferenceForTheCaller) {
  ZELLiveObjectGuard guard;
  Store store;
  auto image = MakeTestImage(side, side, 1);
  ASSERT_TRUE(image);
  EXPECT_FALSE(Read(store, "1"));
  EXPECT_EQ(store.Write(image.Get(), "1", animation), S_OK);
  EXPECT_EQ(image->GetRefCount(), 2U); // the caller's and the store's
  {
    auto found = Read(store, "1");
    EXPECT_EQ(found.Get(), image.Get());
    EXPECT_EQ(image->GetRefCount(), 3U);
  }
  EXPECT_EQ(image->GetRefCount(), 2U);
  const Store::Statistics statistics = store.GetStatistics();
  EXPECT_EQ(statistics.Misses, 1U);
  EXPECT_EQ(statistics.MemoryHits, 1U);
  EXPECT_EQ(statistics.Writes, 1U);
  EXPECT_EQ(statistics.BytesInMemory, imageBytes);
  EXPECT_EQ(statistics.EntriesInMemory, 1U);
  store.Clear();
  EXPECT_EQ(image->GetRefCount(), 1U);
  EXPECT_FALSE(Read(store, "1"));
}

TEST(ZELRbaImageStore, KeyAndTextTogetherNameAnEntry) {
  ZELLiveObjectGuard guard;
  Store store;
  struct Row {
    const char* Key;
    const char* Text;
    unsigned int Seed;
  };
  // "1" + "2.animation" and "12" + ".animation" concatenate alike, yet differ.
  const Row rows[] = {{"12", ".animation", 1},
                      {"1", "2.animation", 2},
                      {"12", ".other", 3},
                      {"12", "", 4},
                      {"", "12.animation", 5}};
  std::vector<ZELRefPtr<ZELPixelImage>> images;
  for (const Row& row : rows) {
    images.push_back(MakeTestImage(4, 4, row.Seed));
    ASSERT_TRUE(images.back());
    ASSERT_EQ(store.Write(images.back().Get(), row.Key, row.Text), S_OK);
  }
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(Read(store, rows[i].Key, rows[i].Text).Get(), images[i].Get())
        << rows[i].Key << " + " << rows[i].Text;
  }
}

TEST(ZELRbaImageStore, RewriteReplacesTheImageAndDropsTheOldReference) {
  ZELLiveObjectGuard guard;
  Store store;
  auto first = MakeTestImage(side, side, 1);
  auto second = MakeTestImage(side, side, 2);
  ASSERT_TRUE(first && second);
  store.Write(first.Get(), "7", animation);
  store.Write(first.Get(), "7", animation); // the same image again: still one reference
  EXPECT_EQ(first->GetRefCount(), 2U);
  store.Write(second.Get(), "7", animation);
  EXPECT_EQ(first->GetRefCount(), 1U);
  EXPECT_EQ(Read(store, "7").Get(), second.Get());
  EXPECT_EQ(store.GetStatistics().BytesInMemory, imageBytes);
}

TEST(ZELRbaImageStore, NullWriteIsCountedAndChangesNothing) {
  ZELLiveObjectGuard guard;
  Store store;
  auto image = MakeTestImage(side, side, 1);
  ASSERT_TRUE(image);
  store.Write(image.Get(), "5", animation);
  EXPECT_EQ(store.Write(nullptr, "5", animation), S_OK);
  EXPECT_EQ(store.Write(nullptr, "6", animation), S_OK);
  EXPECT_EQ(Read(store, "5").Get(), image.Get());
  EXPECT_FALSE(Read(store, "6"));
  const Store::Statistics statistics = store.GetStatistics();
  EXPECT_EQ(statistics.NullWrites, 2U);
  EXPECT_EQ(statistics.Writes, 1U);
  EXPECT_EQ(statistics.EntriesInMemory, 1U);
}

// The budget bounds what the store alone keeps alive: these cases write
// pictures and let go of them, so that only the store's entries hold them
// (a writer is taken to let go of its picture when it writes it).
TEST(ZELRbaImageStore, EvictsLeastRecentlyUsedFirstByBytes) {
  ZELLiveObjectGuard guard;
  Store store;
  store.SetMemoryBudget(3 * imageBytes);
  WriteUnheld(store, "1", 1);
  WriteUnheld(store, "2", 2);
  WriteUnheld(store, "3", 3);
  EXPECT_TRUE(Read(store, "1")); // a becomes the most recent: b is now the oldest
  WriteUnheld(store, "4", 4);
  EXPECT_EQ(store.GetStatistics().Evictions, 1U);
  EXPECT_EQ(guard.GetExtraObjects(), 3); // the store let go of b
  EXPECT_FALSE(Read(store, "2"));
  EXPECT_TRUE(Read(store, "1"));
  EXPECT_TRUE(Read(store, "3"));
  EXPECT_TRUE(Read(store, "4"));
  EXPECT_EQ(store.GetStatistics().BytesInMemory, 3 * imageBytes);
}

TEST(ZELRbaImageStore, BytesNotEntriesDecide) {
  ZELLiveObjectGuard guard;
  Store store;
  store.SetMemoryBudget(imageBytes + 100);
  WriteUnheld(store, "1", 1);       // 40 000 bytes
  WriteUnheld(store, "2", 2, 5, 5); // 100 bytes each
  EXPECT_EQ(store.GetStatistics().Evictions, 0U); // exactly at the budget
  WriteUnheld(store, "3", 3, 5, 5); // over: the big one is the oldest
  EXPECT_EQ(store.GetStatistics().Evictions, 1U);
  EXPECT_FALSE(Read(store, "1"));
  EXPECT_TRUE(Read(store, "2"));
  EXPECT_EQ(store.GetStatistics().BytesInMemory, 200U);
}

TEST(ZELRbaImageStore, ImageLargerThanTheBudgetIsNotKeptAndPushesNothingOut) {
  ZELLiveObjectGuard guard;
  Store store;
  store.SetMemoryBudget(imageBytes - 1);
  auto small = MakeTestImage(10, 10, 1); // 400 bytes
  auto large = MakeTestImage(side, side, 2);
  ASSERT_TRUE(small && large);
  EXPECT_EQ(store.Write(small.Get(), "1", animation), S_OK);
  EXPECT_EQ(store.Write(large.Get(), "1", animation), S_OK); // replaces, but cannot stay
  EXPECT_EQ(store.Write(small.Get(), "2", animation), S_OK);
  EXPECT_EQ(store.Write(large.Get(), "3", animation), S_OK);
  EXPECT_EQ(large->GetRefCount(), 1U);
  EXPECT_FALSE(Read(store, "1")); // the older, smaller image went too
  EXPECT_FALSE(Read(store, "3"));
  EXPECT_EQ(Read(store, "2").Get(), small.Get());
  const Store::Statistics statistics = store.GetStatistics();
  EXPECT_EQ(statistics.Evictions, 0U);
  EXPECT_EQ(statistics.EntriesInMemory, 1U);
  EXPECT_EQ(statistics.BytesInMemory, 400U);
}

TEST(ZELRbaImageStore, SmallerBudgetEvictsAtOnce) {
  ZELLiveObjectGuard guard;
  Store store;
  WriteUnheld(store, "1", 1);
  WriteUnheld(store, "2", 2);
  store.SetMemoryBudget(imageBytes);
  EXPECT_EQ(store.GetMemoryBudget(), imageBytes);
  EXPECT_EQ(store.GetStatistics().Evictions, 1U);
  EXPECT_FALSE(Read(store, "1"));
  EXPECT_TRUE(Read(store, "2"));
}

// What a widget shows stays: whatever the budget, an entry whose image is
// held elsewhere is never evicted and costs nothing against the budget.
TEST(ZELRbaImageStore, HeldEntriesAreNeverEvicted) {
  const struct {
    const char* What;
    std::size_t Budget;
  } rows[] = {
      {"room for one unheld picture", imageBytes},
      {"room for ten unheld pictures", 10 * imageBytes},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    ZELLiveObjectGuard guard;
    Store store;
    store.SetMemoryBudget(row.Budget);
    std::vector<ZELRefPtr<ZELPixelImage>> shown;
    for (unsigned int i = 0; i < 40; ++i) {
      shown.push_back(MakeTestImage(side, side, i));
      ASSERT_TRUE(shown.back());
      store.Write(shown.back().Get(), std::to_string(i).c_str(), animation);
      WriteUnheld(store, std::to_string(1000 + i).c_str(), 1000 + i); // pushes against the budget
    }
    for (unsigned int i = 0; i < 40; ++i) {
      EXPECT_EQ(Read(store, std::to_string(i).c_str()).Get(), shown[i].Get()) << i;
    }
    const Store::Statistics statistics = store.GetStatistics();
    EXPECT_EQ(statistics.BytesHeldElsewhere, 40 * imageBytes);
    EXPECT_LE(statistics.BytesInMemory - statistics.BytesHeldElsewhere, row.Budget);
    EXPECT_EQ(statistics.Evictions, 40 - (statistics.EntriesInMemory - 40));
    // Let go of, they count again from the next trim on.
    shown.clear();
    WriteUnheld(store, "5000", 5000);
    EXPECT_LE(store.GetStatistics().BytesInMemory, row.Budget);
  }
}

// The dialog's pass: 100 pictures of 1280 x 720 (far more than the budget)
// that their buttons still show are all answered from memory.
TEST(ZELRbaImageStore, HundredShownPicturesOf1280x720AllAnswerFromMemory) {
  ZELLiveObjectGuard guard;
  Store store;
  std::vector<ZELRefPtr<ZELPixelImage>> shown;
  for (unsigned int i = 0; i < 100; ++i) {
    shown.push_back(
        ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(1280, 720, ZELPixelImage_RGBA32)));
    ASSERT_TRUE(shown.back());
    store.Write(shown.back().Get(), std::to_string(i).c_str(), animation);
  }
  unsigned int answered = 0;
  for (unsigned int i = 0; i < 100; ++i) {
    answered += Read(store, std::to_string(i).c_str()).Get() == shown[i].Get() ? 1U : 0U;
  }
  EXPECT_EQ(answered, 100U);
  EXPECT_EQ(store.GetStatistics().MemoryHits, 100U);
}

// ---------------------------------------------------------------------------
// Folder rules

TEST(ZELRbaImageStore, DefaultFolderFollowsTheEnvironment) {
  struct Row {
    const char* What;
    std::optional<std::string> Override;
    std::optional<std::string> Xdg;
    std::optional<std::string> Home;
    const char* Expected;
  };
  const Row rows[] = {
      {"explicit folder", "/srv/thumbs", "/x/cache", "/home/u", "/srv/thumbs"},
      {"explicit empty: memory only", "", "/x/cache", "/home/u", ""},
      {"XDG cache", std::nullopt, "/x/cache", "/home/u", "/x/cache/ZELCamAnimationThumbnail"},
      {"relative XDG is ignored", std::nullopt, "rel/cache", "/home/u",
       "/home/u/.cache/ZELCamAnimationThumbnail"},
      {"home", std::nullopt, std::nullopt, "/home/u", "/home/u/.cache/ZELCamAnimationThumbnail"},
      {"nothing known", std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const Row& row : rows) {
    ZELRbaScopedEnvironment folder("ZEL_THUMBNAIL_CACHE_DIR", row.Override);
    ZELRbaScopedEnvironment xdg("XDG_CACHE_HOME", row.Xdg);
    ZELRbaScopedEnvironment home("HOME", row.Home);
    EXPECT_EQ(Store::GetDefaultCacheFolder(), row.Expected) << row.What;
  }
}

TEST(ZELRbaImageStore, FolderIsAbsoluteOrTakenFromTheCurrentFolderOrNone) {
  const std::string current = std::filesystem::current_path().string();
  const struct {
    const char* Given;
    std::string InUse;
  } rows[] = {
      {"", ""},
      {"/srv/thumbs", "/srv/thumbs"},
      {"/srv/thumbs/", "/srv/thumbs"},
      {"/srv//a/../thumbs", "/srv/thumbs"},
      {"relative/folder", current + "/relative/folder"},
      {"./x", current + "/x"},
      {"x/", current + "/x"},
  };
  for (const auto& row : rows) {
    Store store(row.Given);
    EXPECT_EQ(store.GetCacheFolder(), row.InUse) << row.Given;
    EXPECT_EQ(store.GetFilePath("1", animation),
              row.InUse.empty() ? "" : row.InUse + "/1.animation.png")
        << row.Given;
  }
}

TEST(ZELRbaImageStore, OnlyDigitKeysWithTheAnimationTextReachTheDisk) {
  struct Row {
    const char* Key;
    const char* Text;
    bool Disk;
  };
  const Row rows[] = {
      {"0", animation, true},
      {"1", animation, true},
      {"4294967295", animation, true},
      {"0000000000", animation, true},
      {"", animation, false},
      {"12345678901", animation, false},
      {"12a", animation, false},
      {"../x", animation, false},
      {"1/2", animation, false},
      {"key\n", animation, false},
      {" 12", animation, false},
      {"-1", animation, false},
      {"1.5", animation, false},
      {"\xd9\xa1", animation, false}, // an Arabic-Indic digit is not a decimal digit here
      {"12", "", false},
      {"12", ".png", false},
      {"12", ".animation/../../x", false},
      {"12", ".Animation", false},
  };
  ZELRbaTemporaryFolder folder;
  ASSERT_FALSE(folder.Get().empty());
  Store store(folder.Get());
  for (const Row& row : rows) {
    EXPECT_EQ(Store::IsDiskEntry(row.Key, row.Text), row.Disk) << row.Key << row.Text;
    const std::string path = store.GetFilePath(row.Key, row.Text);
    if (row.Disk) {
      EXPECT_EQ(path, folder / (std::string(row.Key) + ".animation.png"));
    } else {
      EXPECT_EQ(path, "") << row.Key << row.Text;
    }
  }
}

// ---------------------------------------------------------------------------
// Disk

class ZELRbaImageStoreDisk : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_FALSE(Root.Get().empty()); }

  ZELLiveObjectGuard Guard;
  ZELRbaTemporaryFolder Root;
  const std::string Folder = Root / "cache"; // made by the store
};

TEST_F(ZELRbaImageStoreDisk, ImagesSurviveARestart) {
  auto image = MakeTestImage(side, side, 9);
  ASSERT_TRUE(image);
  {
    Store first(Folder);
    ASSERT_EQ(first.Write(image.Get(), "12345", animation), S_OK);
    first.Flush();
    EXPECT_EQ(first.GetStatistics().DiskWrites, 1U);
    EXPECT_EQ(first.GetStatistics().PendingWrites, 0U);
  }
  EXPECT_EQ(image->GetRefCount(), 1U);
  EXPECT_EQ(ListFolder(Folder), std::vector<std::string>{"12345.animation.png"});

  Store second(Folder);
  auto found = Read(second, "12345");
  ASSERT_TRUE(found);
  EXPECT_NE(found.Get(), image.Get());
  EXPECT_TRUE(SamePixels(*found, *image));
  EXPECT_EQ(found->GetRefCount(), 2U); // the reader's and the memory entry's
  EXPECT_EQ(second.GetStatistics().DiskHits, 1U);
  EXPECT_EQ(Read(second, "12345").Get(), found.Get()); // now from memory
  EXPECT_EQ(second.GetStatistics().MemoryHits, 1U);
  EXPECT_FALSE(Read(second, "54321"));
  EXPECT_EQ(second.GetStatistics().Misses, 1U);
}

TEST_F(ZELRbaImageStoreDisk, FolderIsPrivateAndFilesTooThenNoTemporaryFileRemains) {
  auto image = MakeTestImage(side, side, 1);
  ASSERT_TRUE(image);
  const std::string deep = Folder + "/nested/deeper";
  Store store(deep);
  store.Write(image.Get(), "1", animation);
  store.Write(image.Get(), "2", animation);
  store.Flush();
  EXPECT_EQ(ModeOf(Folder), 0700U);
  EXPECT_EQ(ModeOf(deep), 0700U);
  EXPECT_EQ(ModeOf(deep + "/1.animation.png"), 0600U);
  EXPECT_EQ(ModeOf(deep + "/2.animation.png"), 0600U);
  EXPECT_EQ(ListFolder(deep), (std::vector<std::string>{"1.animation.png", "2.animation.png"}));
}

TEST_F(ZELRbaImageStoreDisk, DestructionWritesWhatIsPending) {
  auto image = MakeTestImage(side, side, 3);
  ASSERT_TRUE(image);
  {
    Store store(Folder);
    for (const char* key : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}) {
      store.Write(image.Get(), key, animation);
    }
  } // no Flush: the destructor must write them all
  EXPECT_EQ(image->GetRefCount(), 1U);
  EXPECT_EQ(ListFolder(Folder).size(), 12U);
  Store restarted(Folder);
  auto found = Read(restarted, "12");
  ASSERT_TRUE(found);
  EXPECT_TRUE(SamePixels(*found, *image));
}

TEST_F(ZELRbaImageStoreDisk, PendingWritesStayWithinTheQueueBound) {
  std::vector<ZELRefPtr<ZELPixelImage>> images;
  Store store(Folder);
  const std::size_t count = 3 * Store::MaxPendingWrites;
  for (std::size_t i = 0; i < count; ++i) {
    images.push_back(MakeTestImage(side, side, static_cast<unsigned int>(i)));
    ASSERT_TRUE(images.back());
    store.Write(images.back().Get(), std::to_string(i + 1).c_str(), animation);
    EXPECT_LE(store.GetStatistics().PendingWrites, Store::MaxPendingWrites);
  }
  store.Flush();
  EXPECT_EQ(store.GetStatistics().DiskWrites, count);
  EXPECT_EQ(store.GetStatistics().PendingWrites, 0U);
  EXPECT_EQ(ListFolder(Folder).size(), count);
  // Every image is back to its creator's reference and the memory entry's.
  for (const auto& image : images) {
    EXPECT_EQ(image->GetRefCount(), 2U);
  }
}

TEST_F(ZELRbaImageStoreDisk, TheLastWriteOfAnEntryWins) {
  auto first = MakeTestImage(side, side, 1);
  auto second = MakeTestImage(side, side, 2);
  ASSERT_TRUE(first && second);
  {
    Store store(Folder);
    store.Write(first.Get(), "42", animation);
    store.Write(second.Get(), "42", animation);
  }
  Store restarted(Folder);
  auto found = Read(restarted, "42");
  ASSERT_TRUE(found);
  EXPECT_TRUE(SamePixels(*found, *second));
}

// The fault: with every pending place taken, two threads writing one entry
// both waited for room and queued a file each, in whichever order they woke;
// the older picture could reach the disk last, so that memory held the new
// thumbnail and a restart showed the old one. Each round fills the queue with
// slow files, lets two threads write the entry at once and checks that the
// file holds what memory holds, after one disk write of the entry.
TEST_F(ZELRbaImageStoreDisk, FullQueueLetTheOlderOfTwoThreadsImagesReachTheDiskLast) {
  constexpr int rounds = 20;
  // Noise at level 9: milliseconds per file even when its bands are deflated
  // on every core, so that the queue is still full when both threads write.
  constexpr unsigned int fillerSide = 512;
  std::vector<ZELRefPtr<ZELPixelImage>> fillers;
  for (std::size_t i = 0; i < Store::MaxPendingWrites; ++i) {
    fillers.push_back(MakeNoiseImage(fillerSide, fillerSide, static_cast<std::uint32_t>(i)));
    ASSERT_TRUE(fillers.back());
  }
  auto older = MakeTestImage(side, side, 11);
  auto newer = MakeTestImage(side, side, 12);
  ASSERT_TRUE(older && newer);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    const ZELRbaDeadline deadline("round " + std::to_string(round), std::chrono::seconds(60));
    const std::string folder = Root / ("round" + std::to_string(round));
    ZELRefPtr<ZELPixelImage> inMemory;
    {
      Store store(folder);
      store.SetCompressionLevel(9);
      for (std::size_t i = 0; i < fillers.size(); ++i) {
        store.Write(fillers[i].Get(), std::to_string(100 + i).c_str(), animation);
      }
      // Both threads start together, while the writer is busy with the fillers.
      std::mutex mutex;
      std::condition_variable go;
      bool started = false;
      const auto writeOnce = [&](ZELPixelImage* image) {
        std::unique_lock<std::mutex> lock(mutex);
        go.wait(lock, [&] { return started; });
        lock.unlock();
        store.Write(image, "42", animation);
      };
      std::thread first(writeOnce, older.Get());
      std::thread second(writeOnce, newer.Get());
      {
        const std::lock_guard<std::mutex> lock(mutex);
        started = true;
      }
      go.notify_all();
      first.join();
      second.join();
      store.Flush();
      const Store::Statistics statistics = store.GetStatistics();
      ASSERT_EQ(statistics.WaitsForRoom, 2U) << "the queue was not full: the round shows nothing";
      EXPECT_EQ(statistics.DiskWrites, fillers.size() + 1) << "the entry was written twice";
      // Whichever thread came second wrote the newest image: memory has it.
      inMemory = Read(store, "42");
      ASSERT_TRUE(inMemory);
    }
    Store restarted(folder);
    auto onDisk = Read(restarted, "42");
    ASSERT_TRUE(onDisk);
    EXPECT_TRUE(SamePixels(*onDisk, *inMemory)) << "the restart shows the older image";
  }
}

TEST_F(ZELRbaImageStoreDisk, EvictedImageIsReadBackWhetherPendingOrWritten) {
  auto image = MakeTestImage(side, side, 5);
  ASSERT_TRUE(image);
  Store store(Folder);
  store.SetMemoryBudget(0); // nothing stays in memory
  store.Write(image.Get(), "77", animation);
  auto found = Read(store, "77"); // from the queue or from the file
  ASSERT_TRUE(found);
  EXPECT_TRUE(SamePixels(*found, *image));
  store.Flush();
  EXPECT_EQ(store.GetStatistics().DiskWrites, 1U);
}

TEST_F(ZELRbaImageStoreDisk, InCallerThreadModeWritesBeforeReturning) {
  auto image = MakeTestImage(side, side, 5);
  ASSERT_TRUE(image);
  Store store(Folder);
  store.SetWriteMode(Store::WriteMode::InCallerThread);
  store.SetFileSync(Store::FileSync::On);
  store.SetCompressionLevel(6);
  EXPECT_EQ(store.GetWriteMode(), Store::WriteMode::InCallerThread);
  EXPECT_EQ(store.GetFileSync(), Store::FileSync::On);
  EXPECT_EQ(store.GetCompressionLevel(), 6);
  store.Write(image.Get(), "8", animation);
  EXPECT_EQ(ModeOf(Folder + "/8.animation.png"), 0600U);
  EXPECT_EQ(store.GetStatistics().DiskWrites, 1U);
  EXPECT_EQ(image->GetRefCount(), 2U);
  store.SetCompressionLevel(42);
  EXPECT_EQ(store.GetCompressionLevel(), 9);
}

TEST_F(ZELRbaImageStoreDisk, PendingFilesGoToTheFolderTheyWereWrittenFor) {
  auto image = MakeTestImage(side, side, 5);
  ASSERT_TRUE(image);
  const std::string other = Root / "other";
  Store store(Folder);
  store.Write(image.Get(), "1", animation);
  store.SetCacheFolder(other);
  store.Write(image.Get(), "2", animation);
  store.Flush();
  EXPECT_EQ(ListFolder(Folder), std::vector<std::string>{"1.animation.png"});
  EXPECT_EQ(ListFolder(other), std::vector<std::string>{"2.animation.png"});
  EXPECT_EQ(store.GetCacheFolder(), other);
}

// What a cache folder may hold under a cache file's name, or beside it, after
// a crash, a bad disk or someone's mischief. Every case runs under a time
// limit (a pipe or a device must not hang the reader), reads a miss or the
// right picture, and ends with a restarted store getting a disk hit on the
// picture written after it.
TEST_F(ZELRbaImageStoreDisk, HostileOrDamagedFolderNeverHangsAndIsRepairedByTheNextWrite) {
  enum class Outcome { Corrupt, Refused, Hit };
  using Damage = void (*)(const std::string& folder, const std::string& file);
  struct Row {
    const char* What;
    Damage Apply;
    Outcome Read;
    std::vector<std::string> FolderAfterwards = {}; // empty: just the cache file
    std::uint64_t StaleFiles = 0;
  };
  const Row rows[] = {
      {"truncated to half",
       [](const std::string&, const std::string& file) {
         const std::string bytes = ReadAll(file);
         WriteAll(file, bytes.substr(0, bytes.size() / 2));
       },
       Outcome::Corrupt},
      {"truncated to the signature",
       [](const std::string&, const std::string& file) {
         WriteAll(file, ReadAll(file).substr(0, 8));
       },
       Outcome::Corrupt},
      {"empty", [](const std::string&, const std::string& file) { WriteAll(file, ""); },
       Outcome::Corrupt},
      {"garbage",
       [](const std::string&, const std::string& file) {
         WriteAll(file, std::string(ReadAll(file).size(), '\x5a'));
       },
       Outcome::Corrupt},
      {"body flipped",
       [](const std::string&, const std::string& file) {
         std::string damaged = ReadAll(file);
         for (std::size_t i = 64; i < damaged.size(); i += 3) {
           damaged[i] = static_cast<char>(damaged[i] ^ 0x55);
         }
         WriteAll(file, damaged);
       },
       Outcome::Corrupt},
      {"a pipe, which nobody writes to",
       [](const std::string&, const std::string& file) {
         ASSERT_EQ(::unlink(file.c_str()), 0);
         ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
       },
       Outcome::Refused},
      {"a link to an endless device",
       [](const std::string&, const std::string& file) {
         ASSERT_EQ(::unlink(file.c_str()), 0);
         ASSERT_EQ(::symlink("/dev/zero", file.c_str()), 0);
       },
       Outcome::Refused},
      {"a link to a valid picture elsewhere",
       [](const std::string& folder, const std::string& file) {
         const std::string elsewhere = folder + "/../elsewhere.png";
         ASSERT_EQ(::rename(file.c_str(), elsewhere.c_str()), 0);
         ASSERT_EQ(::symlink(elsewhere.c_str(), file.c_str()), 0);
       },
       Outcome::Refused},
      {"larger than the file of the largest picture",
       [](const std::string&, const std::string& file) {
         std::filesystem::resize_file(file, Store::MaxFileBytes + 1); // sparse: costs no disk
       },
       Outcome::Refused},
      {"a valid picture of 16384 x 16384",
       [](const std::string&, const std::string& file) {
         ASSERT_TRUE(WriteBlackPNG(file, 16384, 16384));
       },
       Outcome::Refused},
      {"a valid picture one pixel wider than the bounds",
       [](const std::string&, const std::string& file) {
         ASSERT_TRUE(WriteBlackPNG(file, Store::MaxPictureSide + 1, 1));
       },
       Outcome::Refused},
      {"a valid picture within the sides but of too many pixels",
       [](const std::string&, const std::string& file) {
         ASSERT_TRUE(WriteBlackPNG(file, Store::MaxPictureSide,
                                   Store::MaxPictureArea / Store::MaxPictureSide + 1));
       },
       Outcome::Refused},
      {"a folder with a file in it",
       [](const std::string&, const std::string& file) {
         ASSERT_EQ(::unlink(file.c_str()), 0);
         ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
         WriteAll(file + "/inside", "x");
       },
       Outcome::Refused},
      {"temporary files of a writer that was killed",
       [](const std::string& folder, const std::string&) {
         const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
         for (const char* name : {".99.animation.png.Ab12Cd", ".7.animation.png.Zz99Yy", "notes"}) {
           WriteAll(folder + "/" + name, "partial");
           std::filesystem::last_write_time(folder + "/" + name, old);
         }
         WriteAll(folder + "/.5.animation.png.Qq11Ww", "a live writer's"); // too young to go
       },
       Outcome::Hit,
       std::vector<std::string>{".5.animation.png.Qq11Ww", "99.animation.png", "notes"}, 2},
      // Damage to the stored rows of level 0 (and of earlier versions) that
      // the reader must see by itself: where the chunk's CRC is made to
      // match, only the pixels' checksum or the deflate blocks can tell.
      {"a pixel changed",
       [](const std::string&, const std::string& file) {
         ChangeByte(file, sideFile.PixelsOf(side / 2) + 17, 0x01, Seal::Crc);
       },
       Outcome::Corrupt},
      {"the pixels' checksum changed",
       [](const std::string&, const std::string& file) {
         ChangeByte(file, sideFile.Adler() + 3, 0x80, Seal::Crc);
       },
       Outcome::Corrupt},
      {"a row's block length changed",
       [](const std::string&, const std::string& file) {
         ChangeByte(file, sideFile.BlockOf(3) + 1, 0x04, Seal::Crc);
       },
       Outcome::Corrupt},
      {"a row's filter byte changed to none there is",
       [](const std::string&, const std::string& file) {
         ChangeByte(file, sideFile.FilterOf(side - 1), 0x09, Seal::ChecksumAndCrc);
       },
       Outcome::Corrupt},
      {"IEND damaged",
       [](const std::string&, const std::string& file) {
         ChangeByte(file, sideFile.Size() - 1, 0x01, Seal::None);
       },
       Outcome::Corrupt},
      {"a stored file declaring a picture beyond the bounds",
       [](const std::string&, const std::string& file) {
         Bytes bytes = ReadBytes(file);
         ZELWriteBigEndian32(bytes, StoredFile::HeaderChunk + 8, Store::MaxPictureSide + 1);
         ZELFixChunkCrc(bytes, StoredFile::HeaderChunk);
         WriteBytes(file, bytes);
       },
       Outcome::Refused},
      // Every CRC is checked on every read: a CRC damaged alone is refused
      // too, though the pixels' checksum still matches.
      {"only the chunk's CRC damaged",
       [](const std::string&, const std::string& file) {
         ChangeByte(file, sideFile.Adler() + 4, 0x01, Seal::None);
       },
       Outcome::Corrupt},
  };
  auto original = MakeTestImage(side, side, 1);
  auto replacement = MakeTestImage(side, side, 2);
  ASSERT_TRUE(original && replacement);
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    const ZELRbaDeadline deadline(row.What, std::chrono::seconds(20));
    const std::string folder = Root / ("case" + std::to_string(++round));
    const std::string file = folder + "/99.animation.png";
    {
      Store writer(folder);
      writer.SetCompressionLevel(0); // stored rows, whose bytes the rows above change
      writer.Write(original.Get(), "99", animation);
    }
    row.Apply(folder, file);
    {
      Store reader(folder);
      auto found = Read(reader, "99");
      const Store::Statistics statistics = reader.GetStatistics();
      if (row.Read == Outcome::Hit) {
        ASSERT_TRUE(found);
        EXPECT_TRUE(SamePixels(*found, *original));
      } else {
        EXPECT_FALSE(found);
        EXPECT_EQ(statistics.Misses, 1U);
        EXPECT_EQ(statistics.CorruptFiles, row.Read == Outcome::Corrupt ? 1U : 0U);
        EXPECT_EQ(statistics.RefusedFiles, row.Read == Outcome::Refused ? 1U : 0U);
        EXPECT_FALSE(Read(reader, "99")); // forgotten: not looked at again
        EXPECT_EQ(reader.GetStatistics().CorruptFiles + reader.GetStatistics().RefusedFiles, 1U);
      }
      reader.Write(replacement.Get(), "99", animation);
      reader.Flush(); // the writer thread's upkeep, the sweep among it, done too
      EXPECT_EQ(reader.GetStatistics().DiskWrites, 1U);
      EXPECT_EQ(reader.GetStatistics().StaleFilesRemoved, row.StaleFiles);
    }
    Store restarted(folder);
    auto found = Read(restarted, "99");
    ASSERT_TRUE(found);
    EXPECT_TRUE(SamePixels(*found, *replacement));
    EXPECT_EQ(restarted.GetStatistics().DiskHits, 1U);
    EXPECT_EQ(ListFolder(folder), row.FolderAfterwards.empty()
                                      ? std::vector<std::string>{"99.animation.png"}
                                      : row.FolderAfterwards);
  }
}

TEST_F(ZELRbaImageStoreDisk, PictureBeyondTheBoundsStaysInMemoryOnly) {
  const struct {
    unsigned int Width;
    unsigned int Height;
    bool Disk;
  } rows[] = {
      {Store::MaxPictureSide, 1, true},
      {Store::MaxPictureSide + 1, 1, false},
      {1, Store::MaxPictureSide + 1, false},
      {Store::MaxPictureSide, Store::MaxPictureArea / Store::MaxPictureSide, true},
      {Store::MaxPictureSide, Store::MaxPictureArea / Store::MaxPictureSide + 1, false},
  };
  Store store(Folder);
  store.SetWriteMode(Store::WriteMode::InCallerThread);
  store.SetCompressionLevel(0);
  store.SetMemoryBudget(0); // only the file can answer
  unsigned int key = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.Width << " x " << row.Height);
    auto image = ZELRefPtr<ZELPixelImage>::Adopt(
        ZELPixelImage::Create(row.Width, row.Height, ZELPixelImage_L8));
    ASSERT_TRUE(image);
    const std::string name = std::to_string(++key);
    const Store::Statistics before = store.GetStatistics();
    store.Write(image.Get(), name.c_str(), animation);
    image.Reset(); // held, it would stay in memory whatever the budget
    const Store::Statistics after = store.GetStatistics();
    EXPECT_EQ(after.DiskWrites - before.DiskWrites, row.Disk ? 1U : 0U);
    EXPECT_EQ(after.DiskRefusals - before.DiskRefusals, row.Disk ? 0U : 1U);
    EXPECT_EQ(static_cast<bool>(Read(store, name.c_str())), row.Disk);
  }
}

// "--cache-folder thumbs", run twice from the same folder: the second run
// finds the first one's files. The folder is fixed when it is set, so a later
// change of the current folder moves nothing.
TEST_F(ZELRbaImageStoreDisk, RelativeFolderIsTakenFromTheCurrentFolderWhenSet) {
  const std::filesystem::path before = std::filesystem::current_path();
  struct Back { // the current folder is the process's: it goes back at the end
    std::filesystem::path Folder;
    ~Back() {
      std::error_code error;
      std::filesystem::current_path(Folder, error);
    }
  } back{before};
  auto first = MakeTestImage(side, side, 6);
  auto second = MakeTestImage(side, side, 7);
  ASSERT_TRUE(first && second);
  std::filesystem::current_path(Root.Get());
  {
    Store run("thumbs");
    EXPECT_EQ(run.GetCacheFolder(), Root / "thumbs");
    run.Write(first.Get(), "3", animation);
    std::filesystem::current_path(before);
    run.Write(second.Get(), "4", animation);
  }
  EXPECT_EQ(ListFolder(Root / "thumbs"),
            (std::vector<std::string>{"3.animation.png", "4.animation.png"}));
  std::filesystem::current_path(Root.Get());
  Store next("thumbs");
  auto found = Read(next, "3");
  ASSERT_TRUE(found);
  EXPECT_TRUE(SamePixels(*found, *first));
  EXPECT_EQ(next.GetStatistics().DiskHits, 1U);
}

TEST_F(ZELRbaImageStoreDisk, MissingFileIsAPlainMiss) {
  auto image = MakeTestImage(side, side, 1);
  ASSERT_TRUE(image);
  {
    Store writer(Folder);
    writer.Write(image.Get(), "5", animation);
  }
  Store reader(Folder);
  EXPECT_FALSE(Read(reader, "6")); // lists the folder
  ASSERT_EQ(::unlink((Folder + "/5.animation.png").c_str()), 0);
  EXPECT_FALSE(Read(reader, "5"));
  EXPECT_EQ(reader.GetStatistics().CorruptFiles, 0U);
  EXPECT_EQ(reader.GetStatistics().Misses, 2U);
}

TEST_F(ZELRbaImageStoreDisk, UnwritableFolderLeavesMemoryOnly) {
  // A path under a regular file cannot be made, not even by root.
  const std::string file = Root / "plain-file";
  WriteAll(file, "x");
  struct Row {
    const char* What;
    std::string Folder;
    bool NeedsUnprivileged; // root ignores permission bits
  };
  const std::string readOnly = Root / "read-only";
  ASSERT_EQ(::mkdir(readOnly.c_str(), 0500), 0);
  const Row rows[] = {
      {"under a regular file", file + "/sub", false},
      {"read-only folder", readOnly, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    if (row.NeedsUnprivileged && ::geteuid() == 0) {
      continue; // cannot be shown as root
    }
    auto image = MakeTestImage(side, side, 1);
    ASSERT_TRUE(image);
    Store store(row.Folder);
    EXPECT_EQ(store.Write(image.Get(), "1", animation), S_OK);
    store.Flush();
    const Store::Statistics statistics = store.GetStatistics();
    EXPECT_EQ(statistics.DiskWriteFailures, 1U);
    EXPECT_EQ(statistics.DiskWrites, 0U);
    EXPECT_EQ(Read(store, "1").Get(), image.Get()); // memory still serves
    EXPECT_TRUE(ListFolder(row.Folder).empty());
    EXPECT_EQ(image->GetRefCount(), 2U);
  }
  EXPECT_EQ(ModeOf(readOnly), 0500U);
}

TEST_F(ZELRbaImageStoreDisk, HostileKeysNeverMakeFiles) {
  const std::pair<const char*, const char*> rows[] = {
      {"../x", animation},
      {"1/2", animation},
      {"", animation},
      {"12a", animation},
      {"12345678901", animation},
      {"key\n", animation},
      {"..", animation},
      {"/etc/passwd", animation},
      {"12", "/../../escape"},
      {"12", ".png"},
      {"12", ""},
      {"12", ".animation/x"},
  };
  auto image = MakeTestImage(side, side, 1);
  ASSERT_TRUE(image);
  Store store(Folder);
  for (const auto& [key, text] : rows) {
    EXPECT_EQ(store.Write(image.Get(), key, text), S_OK) << key << text;
  }
  store.Flush();
  // Nothing anywhere under the test's root: the cache folder was never even made.
  EXPECT_TRUE(ListFolder(Root.Get()).empty());
  const Store::Statistics statistics = store.GetStatistics();
  EXPECT_EQ(statistics.DiskRefusals, std::size(rows));
  EXPECT_EQ(statistics.DiskWrites, 0U);
  // They are still kept in memory.
  for (const auto& [key, text] : rows) {
    EXPECT_EQ(Read(store, key, text).Get(), image.Get()) << key << text;
  }
}

TEST_F(ZELRbaImageStoreDisk, FilesLeftByAnEarlierProcessAreFound) {
  ASSERT_EQ(::mkdir(Folder.c_str(), 0700), 0);
  auto image = MakeTestImage(side, side, 4);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->WritePNGFile((Folder + "/31.animation.png").c_str()), S_OK);
  Store store(Folder);
  auto found = Read(store, "31");
  ASSERT_TRUE(found);
  EXPECT_TRUE(SamePixels(*found, *image));
  EXPECT_EQ(store.GetStatistics().DiskHits, 1U);
}

// ---------------------------------------------------------------------------
// Files

struct StoredCase {
  const char* Name;
  unsigned int Width;
  unsigned int Height;
  ZELPixelImageFormat Format;
};

class ZELRbaImageStoreStoredFile : public ZELRbaImageStoreDisk,
                                   public testing::WithParamInterface<StoredCase> {};

// What the store writes at its default level is a PNG file that the PNG
// decoder opens, holds its rows in bands listed right after the header, and
// comes back from a restarted store as the decoder reads it: the very
// pixels, for RGBA. (That libpng reads these files alike is shown with the
// codec.)
TEST_P(ZELRbaImageStoreStoredFile, IsAStandardPNGReadBackPixelForPixel) {
  const StoredCase& row = GetParam();
  auto image = MakeTestImage(row.Width, row.Height, 3, row.Format);
  ASSERT_TRUE(image);
  {
    Store writer(Folder);
    ASSERT_EQ(writer.Write(image.Get(), "7", animation), S_OK);
  }
  const Bytes file = ReadBytes(Folder + "/7.animation.png");
  EXPECT_EQ(ZELFindChunk(file, "baND"), StoredFile::DataChunk) << "no band table after IHDR";
  ZELRefPtr<ZELPixelImage> viewed;
  ASSERT_EQ(ZELPixelImage::DecodePNG(file.data(), file.size(), viewed.Out()), S_OK);
  EXPECT_TRUE(SameColours(*viewed, *image));

  Store restarted(Folder);
  auto found = Read(restarted, "7");
  ASSERT_TRUE(found);
  EXPECT_TRUE(SamePixels(*found, *viewed));
  EXPECT_EQ(restarted.GetStatistics().DiskHits, 1U);
}

INSTANTIATE_TEST_SUITE_P(
    SizesAndFormats, ZELRbaImageStoreStoredFile,
    testing::Values(StoredCase{"OnePixel", 1, 1, ZELPixelImage_RGBA32},
                    StoredCase{"Square", side, side, ZELPixelImage_RGBA32},
                    StoredCase{"ViewerSized", 1280, 720, ZELPixelImage_RGBA32},
                    StoredCase{"WidestRows", Store::MaxPictureSide, 3, ZELPixelImage_RGBA32},
                    StoredCase{"Rgb", 33, 17, ZELPixelImage_RGB24},
                    StoredCase{"Grey", 33, 17, ZELPixelImage_L8}),
    [](const testing::TestParamInfo<StoredCase>& row) { return std::string(row.param.Name); });

// Files that earlier versions wrote (zlib level 1, through libpng), and PNG
// files that look like the store's own but are not quite, are read as any
// PNG is: the same pixels.
TEST_F(ZELRbaImageStoreDisk, EarlierAndForeignFilesAreReadAsAnyPNG) {
  using Make = Bytes (*)(const ZELPixelImage& image);
  struct Row {
    const char* What;
    Make Bytes;
  };
  static const auto encoded = [](const ZELPixelImage& image, int level) {
    ::Bytes bytes;
    EXPECT_EQ(image.EncodePNG(bytes, level), S_OK);
    return bytes;
  };
  static const auto stored = [](const ZELPixelImage& image) { return encoded(image, 0); };
  const Row rows[] = {
      {"zlib level 1, as earlier versions wrote",
       [](const ZELPixelImage& image) { return encoded(image, 1); }},
      {"zlib's default level, rows filtered as libpng chooses",
       [](const ZELPixelImage& image) { return encoded(image, -1); }},
      {"zlib level 9", [](const ZELPixelImage& image) { return encoded(image, 9); }},
      {"stored rows after a text chunk",
       [](const ZELPixelImage& image) {
         ::Bytes bytes = stored(image);
         const ::Bytes text = ZELMakeChunk("tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'});
         bytes.insert(bytes.begin() + StoredFile::DataChunk, text.begin(), text.end());
         return bytes;
       }},
      {"stored rows over two IDAT chunks",
       [](const ZELPixelImage& image) {
         const ::Bytes bytes = stored(image);
         const std::size_t length = ZELReadBigEndian32(bytes, StoredFile::DataChunk);
         const auto data = bytes.begin() + StoredFile::ZlibHeader;
         const auto half = static_cast<std::ptrdiff_t>(length / 2);
         const ::Bytes first = ZELMakeChunk("IDAT", ::Bytes(data, data + half));
         const ::Bytes second =
             ZELMakeChunk("IDAT", ::Bytes(data + half, data + static_cast<std::ptrdiff_t>(length)));
         ::Bytes split(bytes.begin(), bytes.begin() + StoredFile::DataChunk);
         split.insert(split.end(), first.begin(), first.end());
         split.insert(split.end(), second.begin(), second.end());
         split.insert(split.end(), bytes.end() - 12, bytes.end()); // IEND
         return split;
       }},
      {"stored rows, the second filtered Up",
       [](const ZELPixelImage& image) {
         ::Bytes bytes = stored(image);
         const StoredFile layout{image.GetRowStride(), image.GetHeight()};
         for (std::size_t x = 0; x < layout.RowBytes; ++x) {
           bytes[layout.PixelsOf(1) + x] = static_cast<std::uint8_t>(bytes[layout.PixelsOf(1) + x] -
                                                                     bytes[layout.PixelsOf(0) + x]);
         }
         bytes[layout.FilterOf(1)] = 2; // Up
         layout.Reseal(bytes);
         return bytes;
       }},
      {"stored rows under another zlib header",
       [](const ZELPixelImage& image) {
         ::Bytes bytes = stored(image);
         bytes[StoredFile::ZlibHeader + 1] = 0xDA; // the best level; 0x78DA is a multiple of 31
         ZELFixChunkCrc(bytes, StoredFile::DataChunk);
         return bytes;
       }},
      {"stored rows and stray bytes after IEND",
       [](const ZELPixelImage& image) {
         ::Bytes bytes = stored(image);
         bytes.insert(bytes.end(), {1, 2, 3});
         return bytes;
       }},
  };
  auto image = MakeTestImage(37, 23, 8);
  ASSERT_TRUE(image);
  ASSERT_EQ(::mkdir(Folder.c_str(), 0700), 0);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    WriteBytes(Folder + "/" + std::to_string(i) + ".animation.png", rows[i].Bytes(*image));
  }
  Store store(Folder);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].What);
    auto found = Read(store, std::to_string(i).c_str());
    ASSERT_TRUE(found);
    EXPECT_TRUE(SamePixels(*found, *image));
  }
  EXPECT_EQ(store.GetStatistics().DiskHits, std::size(rows));
  EXPECT_EQ(store.GetStatistics().CorruptFiles, 0U);
}

// ---------------------------------------------------------------------------
// Only the user's own folder and files

TEST_F(ZELRbaImageStoreDisk, FolderOthersMayWriteToOrOwnIsRefusedAndMemoryServes) {
  const struct {
    const char* What;
    unsigned int Mode;
    bool OtherOwner;
  } rows[] = {
      {"writable by all, as a shared /tmp", 01777, false},
      {"writable by the group", 0770, false},
      {"another user's", 0700, true},
  };
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    if (row.OtherOwner && ::geteuid() != 0) {
      std::printf("skipped \"%s\": only root can give a folder to another user\n", row.What);
      continue;
    }
    const std::string folder = Root / ("shared" + std::to_string(++index));
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), row.Mode), 0);
    if (row.OtherOwner) {
      ASSERT_EQ(::chown(folder.c_str(), 54321, 54321), 0);
    }
    // A planted picture is never shown, and nothing is written there.
    auto planted = MakeTestImage(side, side, 7);
    ASSERT_TRUE(planted);
    ASSERT_EQ(planted->WritePNGFile((folder + "/5.animation.png").c_str(), 0), S_OK);
    testing::internal::CaptureStderr();
    Store store(folder);
    EXPECT_FALSE(Read(store, "5"));
    auto image = MakeTestImage(side, side, 8);
    ASSERT_TRUE(image);
    store.Write(image.Get(), "6", animation);
    store.Flush();
    EXPECT_EQ(Read(store, "6").Get(), image.Get()); // memory still serves
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(folder), std::string::npos) << said;
    EXPECT_EQ(store.GetStatistics().DiskHits, 0U);
    EXPECT_EQ(store.GetStatistics().DiskWrites, 0U);
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"5.animation.png"});
  }
}

TEST_F(ZELRbaImageStoreDisk, AnotherUsersFileIsAMiss) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root can give a file to another user";
  }
  auto image = MakeTestImage(side, side, 3);
  ASSERT_TRUE(image);
  {
    Store writer(Folder);
    writer.Write(image.Get(), "31", animation);
  }
  ASSERT_EQ(::chown((Folder + "/31.animation.png").c_str(), 54321, 54321), 0);
  Store reader(Folder);
  EXPECT_FALSE(Read(reader, "31"));
  EXPECT_EQ(reader.GetStatistics().ForeignFiles, 1U);
  EXPECT_EQ(reader.GetStatistics().DiskHits, 0U);
}

// ---------------------------------------------------------------------------
// Upkeep

// The sweep of a folder full of killed writers' temporaries runs on the
// writer thread in bounded turns: reads are answered while it goes on.
TEST_F(ZELRbaImageStoreDisk, SweepDoesNotBlockReads) {
  constexpr int stale = 20000;
  ASSERT_EQ(::mkdir(Folder.c_str(), 0700), 0);
  auto image = MakeTestImage(side, side, 4);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->WritePNGFile((Folder + "/1.animation.png").c_str(), 0), S_OK);
  const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (int i = 0; i < stale; ++i) {
    const std::string name = Folder + "/." + std::to_string(i) + ".animation.png.Ab12Cd";
    WriteAll(name, "");
    std::filesystem::last_write_time(name, longAgo);
  }
  const ZELRbaDeadline deadline("sweep", std::chrono::seconds(120));
  Store store(Folder);
  auto first = Read(store, "1"); // from the file; asks for the folder's upkeep
  ASSERT_TRUE(first);
  // Reads go on while the sweep does: some of them see it under way.
  int duringSweep = 0;
  int reads = 0;
  for (std::uint64_t removed = 0; removed < static_cast<std::uint64_t>(stale); ++reads) {
    EXPECT_EQ(Read(store, "1").Get(), first.Get());
    EXPECT_FALSE(Read(store, "2"));
    removed = store.GetStatistics().StaleFilesRemoved;
    duringSweep += removed > 0 && removed < static_cast<std::uint64_t>(stale) ? 1 : 0;
  }
  EXPECT_GT(duringSweep, 0) << reads << " reads";
  store.Flush();
  EXPECT_EQ(ListFolder(Folder), std::vector<std::string>{"1.animation.png"});
}

TEST_F(ZELRbaImageStoreDisk, FolderIsKeptWithinItsBoundInUse) {
  constexpr std::uint64_t bound = 40 * (imageBytes + 1000);
  Store store(Folder);
  store.SetCompressionLevel(0); // stored rows: files of a known size
  store.SetCacheBytes(bound);
  EXPECT_EQ(store.GetCacheBytes(), bound);
  for (int key = 0; key < 200; ++key) {
    WriteUnheld(store, std::to_string(key).c_str(), static_cast<unsigned int>(key));
  }
  store.Flush(); // the upkeep due is done too
  std::uint64_t bytes = 0;
  for (const std::string& name : ListFolder(Folder)) {
    bytes += std::filesystem::file_size(Folder + "/" + name);
  }
  EXPECT_LE(bytes, bound);
  EXPECT_GT(store.GetStatistics().FilesEvicted, 0U);
  EXPECT_TRUE(std::filesystem::exists(Folder + "/199.animation.png")); // the newest stays
}

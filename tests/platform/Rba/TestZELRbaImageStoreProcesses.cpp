// Processes sharing one thumbnail folder, as several instances of the
// application do: writers and readers of the same entries at once, and a
// writer killed in the middle of its files. Every later read gives a whole
// picture that one of the writers wrote, or a miss; the folder holds whole
// entries and at most the killed writer's temporary files, which the next
// store to open the folder removes once they are stale.

#include "Rba/ZELRbaCacheLedger.h"
#include "Rba/ZELRbaImageStore.h"
#include "ZELRbaTestSupport.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Store = ZELRbaImageStore;

constexpr const char* animation = ".animation";
constexpr int Writers = 4;
constexpr int Keys = 6;

std::string KeyOf(int key) { return std::to_string(1000 + key); }
unsigned int SeedOf(int writer, int key) { return static_cast<unsigned int>(100 * writer + key); }

// True when `image` is exactly the picture that one of the writers writes
// for `key` at `side` x `side`.
bool IsWhole(const ZELPixelImage& image, int key, unsigned int side) {
  for (int writer = 0; writer < Writers; ++writer) {
    const auto expected = MakeTestImage(side, side, SeedOf(writer, key));
    if (expected && SamePixels(image, *expected)) {
      return true;
    }
  }
  return false;
}

// Exit statuses of the child processes.
constexpr int Fine = 0;
constexpr int WriteFailed = 10;
constexpr int TornRead = 11;

// One writer process: rounds of writing every key, then reading all of them
// back through a store opened afresh, which sees what every process wrote.
[[noreturn]] void WriteAndReadBack(const std::string& folder, int writer, int rounds,
                                   unsigned int side) {
  int status = Fine;
  for (int round = 0; round < rounds && status == Fine; ++round) {
    {
      Store store(folder);
      for (int key = 0; key < Keys; ++key) {
        const auto image = MakeTestImage(side, side, SeedOf(writer, key));
        if (!image || ZELFailed(store.Write(image.Get(), KeyOf(key).c_str(), animation))) {
          status = WriteFailed;
        }
      }
    } // flushed: every file renamed into place
    Store reader(folder);
    for (int key = 0; key < Keys && status == Fine; ++key) {
      const auto found =
          ZELRefPtr<ZELPixelImage>::Adopt(reader.Read(KeyOf(key).c_str(), animation));
      if (found && !IsWhole(*found, key, side)) {
        status = TornRead;
      }
    }
  }
  std::_Exit(status);
}

// Every key reads back whole through a fresh store, and the folder holds
// those entries and, when `temporariesAllowed`, temporary files only.
void ExpectOnlyWholeEntries(const std::string& folder, unsigned int side, bool everyKey,
                            bool temporariesAllowed) {
  Store store(folder);
  for (int key = 0; key < Keys; ++key) {
    const auto found = ZELRefPtr<ZELPixelImage>::Adopt(store.Read(KeyOf(key).c_str(), animation));
    if (everyKey) {
      ASSERT_TRUE(found) << "key " << KeyOf(key);
    }
    if (found) {
      EXPECT_TRUE(IsWhole(*found, key, side)) << "key " << KeyOf(key);
    }
  }
  store.Flush(); // the folder's upkeep, the sweep of stale temporaries among it
  for (const std::string& name : ListFolder(folder)) {
    const bool entry =
        name.size() == 4 + std::string(".animation.png").size() && name.ends_with(".animation.png");
    const bool temporary = name.starts_with(".");
    EXPECT_TRUE(entry || (temporariesAllowed && temporary)) << name;
  }
}

// One writer process among several, each with entries of its own.
struct OwnEntries {
  int Writer;
  int Files;
  unsigned int Side;
  std::uint64_t Bound;
  int Level;
};

[[noreturn]] void WriteOwnEntries(const std::string& folder, const OwnEntries& own) {
  int status = Fine;
  {
    Store store(folder);
    store.SetCacheBytes(own.Bound);
    store.SetCompressionLevel(own.Level);
    for (int i = 0; i < own.Files && status == Fine; ++i) {
      const auto image = MakeTestImage(own.Side, own.Side, SeedOf(own.Writer, i));
      const std::string key = std::to_string(10000 * (own.Writer + 1) + i);
      if (!image || ZELFailed(store.Write(image.Get(), key.c_str(), animation))) {
        status = WriteFailed;
      }
    }
  }
  std::_Exit(status);
}

int WaitFor(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status)
                           : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A folder of its own for each case, and proof that the parent leaked nothing.
class ZELRbaImageStoreProcesses : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_FALSE(Root.Get().empty()); }

  ZELLiveObjectGuard Guard;
  ZELRbaTemporaryFolder Root;
  const std::string folder = Root / "cache"; // made by the first store that writes
};

TEST_F(ZELRbaImageStoreProcesses, WritersAndReadersOfTheSameEntriesSeeWholePicturesOrMisses) {
  constexpr unsigned int side = 64;
  std::vector<pid_t> children;
  for (int writer = 0; writer < Writers; ++writer) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      WriteAndReadBack(folder, writer, 25, side);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    EXPECT_EQ(WaitFor(child), Fine);
  }
  ExpectOnlyWholeEntries(folder, side, true, false);
}

TEST_F(ZELRbaImageStoreProcesses, WriterKilledWhileWritingLeavesWholeEntriesAndStaleTemporaries) {
  // Large pictures written in the caller's thread, round after round, so
  // that the kill lands in the middle of a file most of the time.
  constexpr unsigned int side = 1024;
  for (int attempt = 0; attempt < 5; ++attempt) {
    SCOPED_TRACE(testing::Message() << "attempt " << attempt);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The pictures are made first, so that the child spends its time in
      // the store's writes; each write gives its entry the other of two
      // pictures, so that every write is a file. The parent hears when the
      // writing starts.
      close(ready[0]);
      std::vector<ZELRefPtr<ZELPixelImage>> images;
      for (int picture = 0; picture < 2 * Keys; ++picture) {
        images.push_back(MakeTestImage(side, side, SeedOf(picture / Keys, picture % Keys)));
      }
      Store store(folder);
      store.SetWriteMode(Store::WriteMode::InCallerThread);
      const char go = 1;
      (void)write(ready[1], &go, 1);
      for (int round = 0;; ++round) {
        const int picture = round % (2 * Keys);
        (void)store.Write(images[static_cast<std::size_t>(picture)].Get(),
                          KeyOf(picture % Keys).c_str(), animation);
      }
    }
    close(ready[1]);
    char go = 0;
    EXPECT_EQ(read(ready[0], &go, 1), 1);
    close(ready[0]);
    // A few files into the writing, at a different moment each time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 7 * attempt));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    EXPECT_EQ(WaitFor(child), 128 + SIGKILL);
    ExpectOnlyWholeEntries(folder, side, false, true);
  }

  // Temporary files left by the killed writers go once they are stale: the
  // next store to look at the folder removes them, on its writer thread.
  namespace fs = std::filesystem;
  const auto longAgo = fs::file_time_type::clock::now() - 2 * Store::StaleTemporaryAge;
  int leftovers = 0;
  for (const std::string& name : ListFolder(folder)) {
    if (name.starts_with(".")) {
      std::error_code error;
      fs::last_write_time(fs::path(folder) / name, longAgo, error);
      EXPECT_FALSE(error) << name;
      ++leftovers;
    }
  }
  // How often a kill landed inside a file, for whoever reads the output.
  testing::Test::RecordProperty("TemporaryFilesLeftByKills", leftovers);
  ExpectOnlyWholeEntries(folder, side, false, false);
}

// Four processes write different entries into one folder with a bound at
// once; once they are all gone, the folder is within the bound.
TEST_F(ZELRbaImageStoreProcesses, FourWritersAtOnceKeepTheFolderWithinItsBound) {
  constexpr unsigned int side = 64;
  constexpr int filesEach = 60;
  constexpr std::uint64_t fileBytes = std::uint64_t{side} * side * 4 + side * 6 + 100;
  constexpr std::uint64_t bound = 50 * fileBytes; // far less than the 240 files written
  std::vector<pid_t> children;
  for (int writer = 0; writer < Writers; ++writer) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      WriteOwnEntries(folder, {writer, filesEach, side, bound, Store::DefaultCompressionLevel});
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    EXPECT_EQ(WaitFor(child), Fine);
  }
  std::uint64_t bytes = 0;
  std::size_t files = 0;
  for (const std::string& name : ListFolder(folder)) {
    bytes += std::filesystem::file_size(folder + "/" + name);
    ++files;
  }
  EXPECT_LE(bytes, bound) << files << " files";
  EXPECT_GT(files, 0U);
}

// Eight processes write into one folder at once, each queueing files faster
// than its writer thread writes them: each write makes room first, under the
// folder's ledger, so the folder never holds more than its bound and one
// file. The parent looks at the folder all along, under the same lock, so
// that it sees it between two writes.
TEST_F(ZELRbaImageStoreProcesses, EightWritersNeverTakeTheFolderPastItsBound) {
  constexpr int writers = 8;
  constexpr unsigned int side = 64;
  constexpr int filesEach = 40;
  constexpr std::uint64_t bound = 40 * (std::uint64_t{side} * side * 4);
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  std::vector<pid_t> children;
  for (int writer = 0; writer < writers; ++writer) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Level 0: files as large as their pictures.
      WriteOwnEntries(folder, {writer, filesEach, side, bound, 0});
    }
    children.push_back(child);
  }
  ZELRbaCacheLedger ledger(folder, ::geteuid());
  std::uint64_t peak = 0;
  std::uint64_t largest = 0;
  const auto look = [&] {
    const ZELRbaCacheLedger::Hold held = ledger.Lock();
    std::uint64_t bytes = 0;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
      if (!ZELRbaCacheFolder::KeyOfFileName(item.path().filename().string()).empty()) {
        const std::uint64_t size = std::filesystem::file_size(item.path(), error);
        bytes += error ? 0 : size;
        largest = std::max(largest, error ? 0 : size);
      }
    }
    peak = std::max(peak, bytes);
  };
  std::size_t running = children.size();
  while (running > 0) {
    look();
    running = 0;
    for (const pid_t child : children) {
      running += ::waitpid(child, nullptr, WNOHANG) == 0 ? 1U : 0U;
    }
  }
  look();
  EXPECT_GT(largest, 0U);
  EXPECT_LE(peak, bound + largest) << "the bound is " << bound;
}

} // namespace

// One cache folder on its own: the names of its files, the checks that keep
// to the user's own folder and files, and the upkeep that keeps the folder
// within its bound and sweeps killed writers' temporaries.

#include "Rba/ZELRbaCacheFolder.h"

#include "Rba/ZELRbaCacheTemporaries.h"
#include "Rba/ZELRbaImageStore.h"
#include "ZELRbaTestSupport.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Folder = ZELRbaCacheFolder;

// Taken from the image store, so the folder under test works within the same picture and file
// bounds.
constexpr Folder::Limits limits{ZELRbaImageStore::MaxPictureSide, ZELRbaImageStore::MaxPictureArea,
                                ZELRbaImageStore::MaxFileBytes};
// A user id that is not the test's: files and folders are given to it.
constexpr uid_t stranger = 54321;

// The content is a run of 'x' and no picture, so these files serve where only name, size, age or
// kind matters, not for decoding.
void WriteFileOf(const std::string& path, std::size_t bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << std::string(bytes, 'x');
}

// Moves the modification time into the past. Upkeep goes by it both for the order of eviction and
// for telling a stale temporary from a live one.
void Age(const std::string& path, std::chrono::seconds age) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// Adds up only files whose names give a key, so temporaries and unrelated files do not count
// towards the bound.
std::uint64_t CacheBytes(const std::string& folder) {
  std::uint64_t bytes = 0;
  for (const auto& item : fs::directory_iterator(folder)) {
    if (!Folder::KeyOfFileName(item.path().filename().string()).empty()) {
      bytes += fs::file_size(item.path());
    }
  }
  return bytes;
}

// Upkeep returns true while work remains. The limit on turns makes an upkeep that never finishes
// end in failed checks instead of a hang.
void UpkeepUntilDone(Folder& folder, Folder::UpkeepCounts& counts) {
  for (int turn = 0; turn < 10000 && folder.Upkeep(counts); ++turn) {
  }
}

class ZELRbaCacheFolderTest : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running, so no test builds paths on an empty
  // root.
  void SetUp() override { ASSERT_FALSE(Root.Get().empty()); }
  ZELLiveObjectGuard Guard;
  ZELRbaTemporaryFolder Root;
};

} // namespace

// A key has one to ten digits and keeps its leading zeros: "0000000000" is accepted, while the
// eleven digits of "12345678901" are not. Upper case in the suffix or anything after it also
// disqualifies a name.
TEST(ZELRbaCacheFolder, NamesAreDigitKeysWithTheSuffix) {
  const struct {
    const char* Name;
    const char* Key; // empty: not a cache file's name
  } rows[] = {
      {"12.animation.png", "12"},
      {"0000000000.animation.png", "0000000000"},
      {"12345678901.animation.png", ""},
      {".animation.png", ""},
      {"1a.animation.png", ""},
      {"12.animation.png.tmp", ""},
      {".12.animation.png.Ab12Cd", ""},
      {"12.Animation.png", ""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Folder::KeyOfFileName(row.Name), row.Key) << row.Name;
    // Only real keys can be turned back into a name, so the round trip is left out for the rows
    // that expect an empty key.
    if (row.Key[0] != '\0') {
      EXPECT_EQ(Folder::FileNameOf(row.Key), row.Name);
      EXPECT_TRUE(Folder::IsKey(row.Key));
    }
  }
}

TEST_F(ZELRbaCacheFolderTest, OnlyAFolderOfTheUsersOwnThatNobodyElseWritesToIsUsed) {
  const bool root = ::geteuid() == 0;
  const struct {
    const char* What;
    void (*Make)(const std::string& path);
    Folder::Access Expected;
    bool NeedsRoot;
    uid_t Owner = ::geteuid(); // the owner the folder must have
  } rows[] = {
      {"the user's own, private", [](const std::string& p) { ::mkdir(p.c_str(), 0700); },
       Folder::Access::Usable, false},
      {"the user's own, readable by all", [](const std::string& p) { ::mkdir(p.c_str(), 0755); },
       Folder::Access::Usable, false},
      {"not made yet", [](const std::string&) {}, Folder::Access::Unknown, false},
      {"writable by the group",
       [](const std::string& p) {
         ::mkdir(p.c_str(), 0700);
         ::chmod(p.c_str(), 0770);
       },
       Folder::Access::Refused, false},
      {"shared by all, as /tmp",
       [](const std::string& p) {
         ::mkdir(p.c_str(), 0700);
         ::chmod(p.c_str(), 01777);
       },
       Folder::Access::Refused, false},
      {"a file, not a folder", [](const std::string& p) { WriteFileOf(p, 1); },
       Folder::Access::Refused, false},
      {"another user's, told by the owner it must have",
       [](const std::string& p) { ::mkdir(p.c_str(), 0700); }, Folder::Access::Refused, false,
       stranger},
      {"another user's, given away",
       [](const std::string& p) {
         ::mkdir(p.c_str(), 0700);
         ASSERT_EQ(::chown(p.c_str(), stranger, stranger), 0);
       },
       Folder::Access::Refused, true},
  };
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    if (row.NeedsRoot && !root) {
      std::printf("skipped \"%s\": only root can give a folder to another user\n", row.What);
      continue;
    }
    const std::string path = Root / ("folder" + std::to_string(++index));
    row.Make(path);
    testing::internal::CaptureStderr();
    Folder first(path, limits, row.Owner);
    EXPECT_EQ(first.CheckAccess(), row.Expected);
    Folder second(path, limits, row.Owner); // the same folder again: said once only
    EXPECT_EQ(second.CheckAccess(), row.Expected);
    const std::string said = testing::internal::GetCapturedStderr();
    const bool refused = row.Expected == Folder::Access::Refused;
    EXPECT_EQ(first.IsRefused(), refused);
    EXPECT_EQ(said.find(path) != std::string::npos, refused) << said;
    EXPECT_EQ(said.find(path), said.rfind(path)) << said;
  }
}

TEST_F(ZELRbaCacheFolderTest, AFileOfAnotherOwnerThanTheFolderMustHaveIsAMiss) {
  const std::string path = Root / "cache";
  Folder mine(path, limits);
  auto image = MakeTestImage(16, 16, 1);
  ASSERT_TRUE(image);
  ASSERT_TRUE(mine.WriteFile("7", *image, 0, Folder::Sync::Off));
  ZELRefPtr<ZELPixelImage> read;
  ASSERT_EQ(mine.ReadFile("7", read), Folder::FileRead::Decoded);
  read.Reset();
  const Folder strangers(path, limits, stranger);
  EXPECT_EQ(strangers.ReadFile("7", read), Folder::FileRead::Foreign);
  EXPECT_FALSE(read);
}

TEST_F(ZELRbaCacheFolderTest, AnotherUsersFileIsAMissAndTheNextWriteReplacesIt) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "only root can give a file to another user";
  }
  const std::string path = Root / "cache";
  Folder folder(path, limits);
  auto image = MakeTestImage(16, 16, 1);
  ASSERT_TRUE(image);
  // The folder does not exist yet, so this write has to make it.
  ASSERT_TRUE(folder.WriteFile("7", *image, 0, Folder::Sync::Off));
  ZELRefPtr<ZELPixelImage> read;
  // Shows that the file decodes while it is the user's own, so the change of owner alone explains
  // the later miss.
  ASSERT_EQ(folder.ReadFile("7", read), Folder::FileRead::Decoded);
  ASSERT_EQ(::chown(folder.GetFilePath("7").c_str(), stranger, stranger), 0);
  // Emptied so that the check below shows the foreign file delivered no image.
  read.Reset();
  EXPECT_EQ(folder.ReadFile("7", read), Folder::FileRead::Foreign);
  EXPECT_FALSE(read);
  ASSERT_TRUE(folder.WriteFile("7", *image, 0, Folder::Sync::Off));
  EXPECT_EQ(folder.ReadFile("7", read), Folder::FileRead::Decoded);
}

// A write names its temporary file for a signal handler while the file
// exists: here a file-size limit interrupts the write itself (SIGXFSZ, in
// the writing thread), and a handler that ends the program the way the
// host program's does (ZELRbaCacheTemporaries::RemoveAll) leaves nothing
// behind. In a forked child, so that the limit and the handler stay there.
TEST_F(ZELRbaCacheFolderTest, AnInterruptedWriteLeavesNoTemporaryToAHandlerThatEnds) {
  const std::string path = Root / "cache";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    (void)std::signal(SIGXFSZ, [](int) {
      ZELRbaCacheTemporaries::RemoveAll();
      ::_exit(0);
    });
    const rlimit limit{4096, 4096};
    Folder folder(path, limits);
    const auto image = MakeTestImage(64, 64, 2); // stored: a file of some 16 KB
    if (!image || ::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      ::_exit(2);
    }
    (void)folder.WriteFile("7", *image, 0, Folder::Sync::Off);
    ::_exit(1); // the limit did not interrupt the write
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "1: the write was not interrupted, 2: no set-up";
  EXPECT_EQ(ListFolder(path), std::vector<std::string>{}) << "the temporary was left";
}

TEST_F(ZELRbaCacheFolderTest, WriteOverTheBoundRemovesTheLeastRecentlyUsedFiles) {
  const std::string path = Root / "cache";
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  // Nine files of 1000 bytes, the older the lower their key, and a picture
  // older than all of them that was read lately, which makes it recent.
  for (int key = 1; key < 10; ++key) {
    const std::string file = path + "/" + std::to_string(key) + ".animation.png";
    WriteFileOf(file, 1000);
    Age(file, std::chrono::hours(100 - key));
  }
  Folder folder(path, limits);
  auto picture = MakeTestImage(8, 8, 3); // a file of some 300 bytes
  ASSERT_TRUE(picture);
  ASSERT_TRUE(folder.WriteFile("0", *picture, 0, Folder::Sync::Off));
  Age(folder.GetFilePath("0"), std::chrono::hours(200));
  ZELRefPtr<ZELPixelImage> image;
  EXPECT_EQ(folder.ReadFile("0", image), Folder::FileRead::Decoded); // used: touched
  folder.SetByteBound(8000);
  // The write makes room before its file goes in: the files used longest
  // ago go, down to 7/8 of the bound, so the folder never passes it.
  ASSERT_TRUE(folder.WriteFile("10", *picture, 0, Folder::Sync::Off));
  EXPECT_LE(CacheBytes(path), 7000U);
  EXPECT_EQ(ListFolder(path),
            (std::vector<std::string>{"0.animation.png", "10.animation.png", "4.animation.png",
                                      "5.animation.png", "6.animation.png", "7.animation.png",
                                      "8.animation.png", "9.animation.png"}));
  EXPECT_EQ(folder.TakeFilesEvictedForRoom(), 3U);
  EXPECT_EQ(folder.TakeFilesEvictedForRoom(), 0U);
  Folder::UpkeepCounts counts;
  UpkeepUntilDone(folder, counts);
  EXPECT_EQ(counts.FilesEvicted, 0U) << "nothing left for the upkeep";
  EXPECT_EQ(counts.StaleFilesRemoved, 0U);
}

TEST_F(ZELRbaCacheFolderTest, KeepBoundCountsEveryFileWhoeverWroteIt) {
  const std::string path = Root / "cache";
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  Folder folder(path, limits);
  folder.SetByteBound(0); // no bound: nothing goes
  for (int key = 0; key < 20; ++key) {
    WriteFileOf(path + "/" + std::to_string(key) + ".animation.png", 500);
  }
  Folder::UpkeepCounts counts;
  // These files were put there without the folder object, and no upkeep has listed them: the call
  // has to find them on disk itself.
  folder.KeepBound(counts);
  EXPECT_EQ(CacheBytes(path), 10000U);
  folder.SetByteBound(4000);
  folder.KeepBound(counts);
  EXPECT_LE(CacheBytes(path), 3500U);
  // Twenty files of 500 bytes make 10000. The target is 7/8 of 4000, which is 3500 or seven files,
  // so thirteen go.
  EXPECT_EQ(counts.FilesEvicted, 13U);
}

TEST_F(ZELRbaCacheFolderTest, SweepRemovesStaleTemporariesInBoundedTurns) {
  const std::string path = Root / "cache";
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  // Two full batches and a rest of ten, so both the limit for one turn and the short last turn
  // show up.
  const std::size_t stale = 2 * Folder::UpkeepBatch + 10;
  for (std::size_t i = 0; i < stale; ++i) {
    // Built like a writer's temporary: a leading dot, the final name and six more characters, as
    // in ".0.animation.png.Ab12Ca".
    const std::string file = path + "/." + std::to_string(i) + ".animation.png.Ab12C" +
                             static_cast<char>('a' + i % 26);
    WriteFileOf(file, 1);
    Age(file, 2 * Folder::StaleTemporaryAge);
  }
  WriteFileOf(path + "/.5.animation.png.Young1", 1); // a live writer's
  WriteFileOf(path + "/notes", 1);                    // not the store's
  Age(path + "/notes", std::chrono::hours(10));
  Folder folder(path, limits);
  Folder::UpkeepCounts counts;
  // The first turn only lists the folder and removes nothing, but returns true because the stale
  // files it found are still waiting.
  EXPECT_TRUE(folder.Upkeep(counts)); // the listing
  EXPECT_EQ(counts.StaleFilesRemoved, 0U);
  std::vector<std::uint64_t> removedPerTurn;
  // The counts add up over turns, so the total before each turn is kept to get that turn's own
  // share.
  for (std::uint64_t before = 0; folder.IsUpkeepDue(); before = counts.StaleFilesRemoved) {
    (void)folder.Upkeep(counts);
    removedPerTurn.push_back(counts.StaleFilesRemoved - before);
  }
  EXPECT_EQ(removedPerTurn,
            (std::vector<std::uint64_t>{Folder::UpkeepBatch, Folder::UpkeepBatch, 10}));
  // The young temporary stays because of its age, and the notes stay because of their name
  // although they are ten hours old.
  EXPECT_EQ(ListFolder(path), (std::vector<std::string>{".5.animation.png.Young1", "notes"}));
}

TEST_F(ZELRbaCacheFolderTest, AfterTheFirstListingOnlyKeysListedOrWrittenMayHaveFiles) {
  const std::string path = Root / "cache";
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  WriteFileOf(path + "/1.animation.png", 100);
  Folder folder(path, limits);
  EXPECT_TRUE(folder.MayHaveFile("2")) << "before any listing every key may have a file";
  Folder::UpkeepCounts counts;
  // From here on the folder answers from the keys it remembers, which lets it rule out a file
  // without looking on disk.
  UpkeepUntilDone(folder, counts); // the first listing
  EXPECT_TRUE(folder.MayHaveFile("1"));
  EXPECT_FALSE(folder.MayHaveFile("2"));
  auto picture = MakeTestImage(8, 8, 3);
  ASSERT_TRUE(picture);
  ASSERT_TRUE(folder.WriteFile("2", *picture, 0, Folder::Sync::Off));
  EXPECT_TRUE(folder.MayHaveFile("2"));
  // Another program's file, made after the listing, is not seen this way.
  WriteFileOf(path + "/3.animation.png", 100);
  // The file does exist, but its key was neither listed nor written through this object, so the
  // answer is still no.
  EXPECT_FALSE(folder.MayHaveFile("3"));
}

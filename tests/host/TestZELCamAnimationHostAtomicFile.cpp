// The picture's file appears whole or not at all, replacing what stood at
// its path without following it, and never leaves its temporary file behind.

#include "ZELCamAnimationHostAtomicFile.h"

#include "ZELHostTestFolder.h"
#include "ZELHostTestRows.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Reads byte for byte, since stream buffer iterators do not skip white space as formatted reading
// would. A file that cannot be opened gives an empty string.
std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Counts what stands directly in the folder, links included. The iterator leaves out the entries
// for the folder itself and its parent.
std::size_t EntryCount(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

const std::vector<std::uint8_t> Bytes = {'n', 'e', 'w'};

// Writing through the link would change target.png and keep the link. Replacing it must leave a
// plain file at the path and the old bytes in the target.
TEST(ZELCamAnimationHostAtomicFile, SymbolicLinkAtThePathIsReplacedNotFollowed) {
  ZELHostTestFolder folder;
  const std::string target = folder.Write("target.png", "old");
  const std::string path = folder / "strip.png";
  fs::create_symlink(target, path);
  ZELCamAnimationHostAtomicFile file(path);
  ASSERT_TRUE(file.Open().IsOk());
  ASSERT_TRUE(file.Commit(Bytes).IsOk());
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(Contents(path), "new");
  EXPECT_EQ(Contents(target), "old");
  EXPECT_EQ(EntryCount(folder.GetPath()), 2U); // no temporary file left
}

TEST(ZELCamAnimationHostAtomicFile, UncommittedFileLeavesNothingBehind) {
  ZELHostTestFolder folder;
  const std::string path = folder.Write("strip.png", "old");
  {
    // The inner block ends the file's life without a Commit, so its destructor has to remove the
    // temporary file before the checks below.
    ZELCamAnimationHostAtomicFile file(path);
    ASSERT_TRUE(file.Open().IsOk());
    EXPECT_EQ(EntryCount(folder.GetPath()), 2U); // the temporary file, beside
  }
  EXPECT_EQ(EntryCount(folder.GetPath()), 1U);
  EXPECT_EQ(Contents(path), "old");
}

struct UnwritableRow {
  const char* Name;
  const char* Path; // inside the test's folder
  const char* Reason;
};

class UnwritablePaths : public testing::TestWithParam<UnwritableRow> {};

// Open must already fail here, so a path that cannot be written is told before there are bytes to
// commit. The two entries counted at the end are file.txt and the folder made in the setup.
TEST_P(UnwritablePaths, FailAtOpenWithTheReason) {
  ZELHostTestFolder folder;
  folder.Write("file.txt", "");
  fs::create_directory(folder / "folder");
  ZELCamAnimationHostAtomicFile file(folder / GetParam().Path);
  const ZELCamAnimationHostDone opened = file.Open();
  ASSERT_FALSE(opened.IsOk());
  EXPECT_TRUE(Holds(opened.GetProblem().Reason, GetParam().Reason)) << opened.GetProblem().Reason;
  EXPECT_EQ(EntryCount(folder.GetPath()), 2U);
}

// The first two reasons are the system's own words, the last two the class's.
INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostAtomicFile, UnwritablePaths,
    testing::Values(UnwritableRow{"MissingFolder", "nowhere/strip.png",
                                  "No such file or directory"},
                    UnwritableRow{"PathThroughAFile", "file.txt/strip.png", "Not a directory"},
                    UnwritableRow{"AFolder", "folder", "it is a folder"},
                    UnwritableRow{"EndingInASeparator", "strip/", "names a folder"}),
    ZELHostRowName());

} // namespace

// The picture goes where other tools would put it: a file appears whole or
// not at all, a link's target is replaced and the link kept, a FIFO is
// written into; nothing is made before writing starts and no temporary
// file is left behind.

#include "ZELCamAnimationHostOutput.h"

#include "ZELHostTestFolder.h"
#include "ZELHostTestRows.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Kind = ZELCamAnimationHostOutput::Kind;

// Reads to the end of the file; a path that does not open gives an empty string. On a FIFO the
// open waits for a writer and the end comes when the writer closes, so the FIFO tests call this on
// a thread of its own.
std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Counts the direct entries only, a link as one entry whatever it points to, so a temporary file
// left under any name raises the count.
std::size_t EntryCount(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// As long as the "old" that the tests write first, so only the contents can tell a replaced file
// from an untouched one.
const std::vector<std::uint8_t> Bytes = {'n', 'e', 'w'};

TEST(ZELCamAnimationHostOutput, SymbolicLinkKeepsAndItsTargetIsReplaced) {
  ZELHostTestFolder folder;
  fs::create_directory(folder / "elsewhere");
  const std::string target = folder.Write("elsewhere/target.png", "old");
  const std::string path = folder / "strip.png";
  fs::create_symlink("elsewhere/target.png", path); // relative to the link's folder
  ZELCamAnimationHostOutput output(path);
  ASSERT_TRUE(output.Prepare().IsOk());
  EXPECT_EQ(output.GetKind(), Kind::File);
  // Both sides are made canonical because the output may spell the target through the link's
  // folder; the files must agree, not the spellings.
  EXPECT_EQ(fs::canonical(output.GetTarget()), fs::canonical(target));
  ASSERT_TRUE(output.Write(Bytes).IsOk());
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(Contents(target), "new");
  EXPECT_EQ(EntryCount(folder / "elsewhere"), 1U); // no temporary left beside the target
  // The link itself and the folder "elsewhere".
  EXPECT_EQ(EntryCount(folder.GetPath()), 2U);
}

TEST(ZELCamAnimationHostOutput, DanglingLinkGetsItsTargetMade) {
  ZELHostTestFolder folder;
  const std::string path = folder / "strip.png";
  fs::create_symlink("made.png", path);
  ZELCamAnimationHostOutput output(path);
  ASSERT_TRUE(output.Prepare().IsOk());
  ASSERT_TRUE(output.Write(Bytes).IsOk());
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(Contents(folder / "made.png"), "new");
}

// a.png leads to b.png and back, so following the links reaches no file; Prepare must give up with
// a reason instead of leaving the failure to Write.
TEST(ZELCamAnimationHostOutput, LinkLoopIsRefused) {
  ZELHostTestFolder folder;
  fs::create_symlink("b.png", folder / "a.png");
  fs::create_symlink("a.png", folder / "b.png");
  ZELCamAnimationHostOutput output(folder / "a.png");
  const ZELCamAnimationHostDone prepared = output.Prepare();
  ASSERT_FALSE(prepared.IsOk());
  EXPECT_TRUE(Holds(prepared.GetProblem().Reason, "symbolic links"))
      << prepared.GetProblem().Reason;
}

TEST(ZELCamAnimationHostOutput, PrepareMakesNothingAndWriteLeavesOnlyThePicture) {
  ZELHostTestFolder folder;
  const std::string path = folder.Write("strip.png", "old");
  ZELCamAnimationHostOutput output(path);
  ASSERT_TRUE(output.Prepare().IsOk());
  // One entry and the old bytes: a temporary file made by Prepare would already count as a second.
  EXPECT_EQ(EntryCount(folder.GetPath()), 1U);
  EXPECT_EQ(Contents(path), "old");
  ASSERT_TRUE(output.Write(Bytes).IsOk());
  EXPECT_EQ(EntryCount(folder.GetPath()), 1U);
  EXPECT_EQ(Contents(path), "new");
}

TEST(ZELCamAnimationHostOutput, FifoIsWrittenIntoNotReplaced) {
  ZELHostTestFolder folder;
  const std::string path = folder / "pipe";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  ZELCamAnimationHostOutput output(path);
  ASSERT_TRUE(output.Prepare().IsOk());
  EXPECT_EQ(output.GetKind(), Kind::Device);
  std::string read;
  // Opening a FIFO to read or write normally waits for the other end, so the reader needs a thread
  // that is running when Write is called. The join comes before the assertion, as ASSERT_TRUE
  // returns from the test and destroying a thread that is still joinable ends the program.
  std::thread reader([&] { read = Contents(path); });
  const ZELCamAnimationHostDone written = output.Write(Bytes);
  reader.join();
  ASSERT_TRUE(written.IsOk()) << written.GetProblem().Reason;
  EXPECT_EQ(read, "new");
  EXPECT_TRUE(fs::is_fifo(path));
  EXPECT_EQ(EntryCount(folder.GetPath()), 1U);
}

TEST(ZELCamAnimationHostOutput, LinkToAFifoWritesIntoTheFifo) {
  ZELHostTestFolder folder;
  const std::string fifo = folder / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The link is relative, so it is resolved from its own folder: "pipe" is the FIFO beside it.
  fs::create_symlink("pipe", folder / "strip.png");
  ZELCamAnimationHostOutput output(folder / "strip.png");
  ASSERT_TRUE(output.Prepare().IsOk());
  EXPECT_EQ(output.GetKind(), Kind::Device);
  std::string read;
  std::thread reader([&] { read = Contents(fifo); });
  const ZELCamAnimationHostDone written = output.Write(Bytes);
  reader.join();
  ASSERT_TRUE(written.IsOk()) << written.GetProblem().Reason;
  EXPECT_EQ(read, "new");
  EXPECT_TRUE(fs::is_symlink(folder / "strip.png"));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// A descriptor's own name, as /dev/stdout is standard output's: its link
// names a pipe, not a file, and the pipe is what gets the picture.
TEST(ZELCamAnimationHostOutput, DescriptorsNameReachesItsPipe) {
  int ends[2] = {-1, -1};
  ASSERT_EQ(::pipe(ends), 0);
  ZELCamAnimationHostOutput output("/proc/self/fd/" + std::to_string(ends[1]));
  ASSERT_TRUE(output.Prepare().IsOk());
  EXPECT_EQ(output.GetKind(), Kind::Device);
  // Three bytes fit in the pipe's buffer, so the write can finish with nobody reading yet.
  const ZELCamAnimationHostDone written = output.Write(Bytes);
  (void)::close(ends[1]);
  // The test's own write end is closed before this read; left open, it would make the read wait
  // forever if nothing had been written.
  char read[8] = {};
  const ssize_t got = ::read(ends[0], read, sizeof read);
  (void)::close(ends[0]);
  // Checked only after both ends are closed, so a failure here leaves no descriptor open.
  ASSERT_TRUE(written.IsOk()) << written.GetProblem().Reason;
  EXPECT_EQ(std::string(read, got > 0 ? static_cast<std::size_t>(got) : 0U), "new");
}

TEST(ZELCamAnimationHostOutput, DashIsStandardOutput) {
  ZELCamAnimationHostOutput output("-");
  ASSERT_TRUE(output.Prepare().IsOk());
  EXPECT_EQ(output.GetKind(), Kind::Stream);
  EXPECT_TRUE(output.GetTarget().empty());
}

struct UnwritableRow {
  const char* Name;
  const char* Path; // inside the test's folder
  const char* Reason;
};

class UnwritablePaths : public testing::TestWithParam<UnwritableRow> {};

TEST_P(UnwritablePaths, FailAtPrepareWithTheReason) {
  ZELHostTestFolder folder;
  folder.Write("file.txt", "");
  fs::create_directory(folder / "folder");
  fs::create_symlink("folder", folder / "link-to-folder");
  ZELCamAnimationHostOutput output(folder / GetParam().Path);
  const ZELCamAnimationHostDone prepared = output.Prepare();
  ASSERT_FALSE(prepared.IsOk());
  EXPECT_TRUE(Holds(prepared.GetProblem().Reason, GetParam().Reason))
      << prepared.GetProblem().Reason;
  // file.txt, folder and link-to-folder, and nothing that Prepare added.
  EXPECT_EQ(EntryCount(folder.GetPath()), 3U);
  EXPECT_TRUE(fs::is_empty(folder / "folder"));
}

// The last row names nothing that exists: the closing separator alone makes it a folder's name.
INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostOutput, UnwritablePaths,
    testing::Values(UnwritableRow{"MissingFolder", "nowhere/strip.png",
                                  "No such file or directory"},
                    UnwritableRow{"PathThroughAFile", "file.txt/strip.png", "Not a directory"},
                    UnwritableRow{"AFolder", "folder", "it is a folder"},
                    UnwritableRow{"LinkToAFolder", "link-to-folder", "it is a folder"},
                    UnwritableRow{"EndingInASeparator", "strip/", "names a folder"}),
    ZELHostRowName());

} // namespace

// The file layer: whole reads and writes, the safe open of a regular file,
// and an output file that appears whole or not at all.

#include "System/ZELAtomicOutputFile.h"
#include "System/ZELFileDescriptor.h"
#include "System/ZELFileIO.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives every test a folder of its own under the system's temporary directory. GoogleTest builds a
// new fixture object for each test, so the folder starts empty, and the tests that compare Names()
// with an exact list depend on that.
class ZELFileLayerTest : public testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string and not a
    // literal. Folder is set after the call because the final name is known only then.
    std::string pattern = (fs::temp_directory_path() / "zel-file-layer-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Folder = pattern;
  }
  void TearDown() override { fs::remove_all(Folder); }

  [[nodiscard]] std::string PathOf(const std::string& name) const {
    return (Folder / name).string();
  }
  void Put(const std::string& name, const std::string& text) const {
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before the caller's next step reads it.
    std::ofstream(Folder / name, std::ios::binary) << text;
  }
  [[nodiscard]] std::string Text(const std::string& name) const {
    std::ifstream file(Folder / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  // Every name in the folder, so that a test sees a temporary left behind.
  [[nodiscard]] std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder)) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order; sorting lets the tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path Folder;
};

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ZELFileDescriptor, ClosesOnceAndHandsOver) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ZELFileDescriptor reader(pipeEnds[0]);
  ZELFileDescriptor writer(pipeEnds[1]);
  // After the move exactly one holder owns the number, so the descriptor is not closed a second
  // time when writer is destroyed.
  ZELFileDescriptor moved(std::move(writer));
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_EQ(moved.Get(), pipeEnds[1]);
  EXPECT_FALSE(moved.Close());
  EXPECT_FALSE(moved.IsOpen());
  EXPECT_FALSE(moved.Close()); // closing an empty holder is no error
  // The writing end is closed: the reader sees the end of the pipe.
  char byte = 0;
  // read() returns 0 here because no writing end is left. Had Close left the descriptor open, this
  // call would wait instead of failing.
  EXPECT_EQ(::read(reader.Get(), &byte, 1), 0);
  const int given = reader.Release();
  EXPECT_FALSE(reader.IsOpen());
  // F_GETFD gives -1 for a closed descriptor. The 0 shows that it is still open, with no
  // close-on-exec flag, since pipe() sets none. From Release on, closing it is the caller's duty.
  EXPECT_EQ(::fcntl(given, F_GETFD), 0) << "Release must not close";
  ::close(given);
}

TEST_F(ZELFileLayerTest, ReadAllReadsWholeFilesAndRefusesLargerOnes) {
  const std::string big(300 * 1024 + 7, 'x'); // several reads, beyond the first room
  Put("big", big);
  Put("empty", "");
  struct Case {
    const char* Name;
    std::uint64_t Cap;
    std::error_code Error;
    std::size_t Size;
  };
  // The cap is inclusive: 307207 bytes pass with a cap of 307207 and are refused at 307206, and an
  // empty file passes even with a cap of 0.
  const Case cases[] = {
      {"big", big.size(), {}, big.size()},
      {"big", big.size() - 1, std::make_error_code(std::errc::file_too_large), 0},
      {"empty", 0, {}, 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::string(row.Name) + " within " + std::to_string(row.Cap));
    const ZELFileDescriptor fd(::open(PathOf(row.Name).c_str(), O_RDONLY));
    // Starts with three old bytes, so the size checks also show that the vector is replaced on
    // success and left empty on an error, not appended to.
    std::vector<std::uint8_t> bytes{1, 2, 3};
    const std::error_code error = ZELReadAll(fd.Get(), row.Cap, bytes);
    EXPECT_EQ(error, row.Error);
    EXPECT_EQ(bytes.size(), row.Size);
  }
}

TEST_F(ZELFileLayerTest, ReadAllTakesAPipeToItsEnd) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ZELFileDescriptor reader(pipeEnds[0]);
  {
    // The inner block closes the writing end before the read starts; with it still open,
    // ZELReadAll would wait for an end that does not come. The few bytes fit in the pipe's own
    // buffer, so writing before anyone reads does not block.
    const ZELFileDescriptor writer(pipeEnds[1]);
    ASSERT_FALSE(ZELWriteAll(writer.Get(), Bytes("through a pipe")));
  }
  std::vector<std::uint8_t> bytes;
  ASSERT_FALSE(ZELReadAll(reader.Get(), 1024, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "through a pipe");
}

TEST_F(ZELFileLayerTest, ReadAtFillsFromAnOffsetAndTellsShortFiles) {
  Put("digits", "0123456789");
  const ZELFileDescriptor fd(::open(PathOf("digits").c_str(), O_RDONLY));
  // The size of the vector is the length asked for: four bytes from offset 3 are "3456". At offset
  // 8 only "8" and "9" remain, and that counts as an error, not as a shorter success.
  std::vector<std::uint8_t> four(4);
  ASSERT_FALSE(ZELReadAt(fd.Get(), 3, four));
  EXPECT_EQ(std::string(four.begin(), four.end()), "3456");
  EXPECT_EQ(ZELReadAt(fd.Get(), 8, four), std::make_error_code(std::errc::io_error));
}

TEST_F(ZELFileLayerTest, OpenRegularFileTakesOnlyRegularFilesWithinTheirCap) {
  Put("file", "12345");
  fs::create_symlink(Folder / "file", Folder / "link");
  fs::create_directory(Folder / "folder");
  ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0600), 0); // an open that waited would hang the test
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = PathOf("socket");
  // The strict comparison leaves room for a terminating zero, which the value-initialised address
  // already holds. A very long temporary directory path fails here and not in the copy below.
  ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  struct Case {
    const char* Name;
    std::uint64_t Cap;
    std::error_code Error;
  };
  // One row for each kind of file that a path can meet here. The five-byte file passes with a cap
  // of 5 and is refused with 4.
  const Case cases[] = {
      {"file", 5, {}},
      {"file", 4, std::make_error_code(std::errc::file_too_large)},
      {"missing", 5, std::make_error_code(std::errc::no_such_file_or_directory)},
      {"link", 5, std::make_error_code(std::errc::too_many_symbolic_link_levels)},
      {"folder", 5, std::make_error_code(std::errc::is_a_directory)},
      {"fifo", 5, std::make_error_code(std::errc::invalid_argument)},
      {"socket", 5, std::error_code(ENXIO, std::generic_category())}, // open(2) refuses sockets
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.Name);
    ZELRegularFile file;
    // Two std::error_code values are equal only if their categories match as well as their
    // numbers, so the expected codes, ENXIO included, are all in the generic category.
    EXPECT_EQ(ZELOpenRegularFile(PathOf(row.Name).c_str(), row.Cap, file), row.Error);
    EXPECT_EQ(file.Descriptor.IsOpen(), !row.Error);
  }
  ::close(sock);
  ZELRegularFile file;
  ASSERT_FALSE(ZELOpenRegularFile(PathOf("file").c_str(), 5, file));
  EXPECT_EQ(file.Status.st_size, 5);
  // The opened file must be left in blocking mode, even though opening the fifo above must not
  // wait. The next check asks for close-on-exec, so that the descriptor does not pass to a program
  // started later.
  EXPECT_EQ(::fcntl(file.Descriptor.Get(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(file.Descriptor.Get(), F_GETFD) & FD_CLOEXEC, 0);
}

TEST_F(ZELFileLayerTest, ReadFileReadsARegularFileWholeAndFollowsALinkOnlyWhenTold) {
  Put("file", "whole text");
  fs::create_symlink(Folder / "file", Folder / "link");
  ASSERT_EQ(::mkfifo(PathOf("fifo").c_str(), 0600), 0); // a read that waited would hang the test
  struct Case {
    const char* Name;
    ZELLinkPolicy Links;
    std::uint64_t Cap;
    std::error_code Error;
  };
  // "whole text" is 10 bytes long, so a cap of 10 just admits it and 9 refuses it. The same link
  // is read or refused depending on the policy alone.
  const Case cases[] = {
      {"file", ZELLinkPolicy::Refuse, 10, {}},
      {"link", ZELLinkPolicy::Follow, 10, {}},
      {"link", ZELLinkPolicy::Refuse, 10,
       std::make_error_code(std::errc::too_many_symbolic_link_levels)},
      {"file", ZELLinkPolicy::Follow, 9, std::make_error_code(std::errc::file_too_large)},
      {"fifo", ZELLinkPolicy::Follow, 10, std::make_error_code(std::errc::invalid_argument)},
      {"missing", ZELLinkPolicy::Follow, 10,
       std::make_error_code(std::errc::no_such_file_or_directory)},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.Name);
    // The old content must be gone in both outcomes: replaced by the text, or emptied when the
    // read fails.
    std::vector<std::uint8_t> bytes = Bytes("stale");
    EXPECT_EQ(ZELReadFile(PathOf(row.Name).c_str(), row.Cap, bytes, row.Links), row.Error);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), row.Error ? "" : "whole text");
  }
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(ZELReadFile(nullptr, 10, bytes), std::make_error_code(std::errc::invalid_argument));
}

TEST_F(ZELFileLayerTest, OutputAppearsOnlyWhenCommitted) {
  Put("out", "old");
  {
    ZELAtomicOutputFile file(PathOf("out"));
    // No Open call comes first: Write creates the temporary itself when needed. Successive writes
    // append to it, while the old file stays readable under its name until Commit.
    ASSERT_FALSE(file.Write(Bytes("new ")));
    ASSERT_FALSE(file.Write(Bytes("text")));
    EXPECT_EQ(Text("out"), "old");
    EXPECT_TRUE(ZELAtomicOutputFile::IsTemporaryNameFor(
        fs::path(file.GetTemporaryPath()).filename().string(), "out"));
    ASSERT_FALSE(file.Commit());
    EXPECT_TRUE(file.GetTemporaryPath().empty());
  }
  EXPECT_EQ(Text("out"), "new text");
  EXPECT_EQ(Names(), std::vector<std::string>{"out"});
  {
    ZELAtomicOutputFile abandoned(PathOf("out"));
    ASSERT_FALSE(abandoned.Write(Bytes("half")));
  }
  EXPECT_EQ(Text("out"), "new text");
  EXPECT_EQ(Names(), std::vector<std::string>{"out"}) << "the destructor removes the temporary";
}

TEST_F(ZELFileLayerTest, OutputReplacesALinkInsteadOfFollowingIt) {
  Put("target", "kept");
  fs::create_symlink(Folder / "target", Folder / "link");
  ZELAtomicOutputFile file(PathOf("link"));
  ASSERT_FALSE(file.Write(Bytes("written")));
  ASSERT_FALSE(file.Commit(ZELAtomicOutputFile::Sync::Off));
  // is_symlink looks at the entry itself. The rename replaced the entry "link", so the file it
  // pointed to keeps its text.
  EXPECT_FALSE(fs::is_symlink(Folder / "link"));
  EXPECT_EQ(Text("link"), "written");
  EXPECT_EQ(Text("target"), "kept");
}

TEST_F(ZELFileLayerTest, OutputPermissions) {
  // The mask is fixed so that the expected modes do not depend on who runs the test: 0666 without
  // 022 gives 0644. It belongs to the whole process, so it is put back at the end.
  const mode_t mask = ::umask(022);
  struct Case {
    ZELAtomicOutputFile::Permissions Permissions;
    mode_t Mode;
  };
  // The second row writes over the 0644 file left by the first, so 0600 also shows that the
  // replaced file's mode is not carried over.
  for (const Case& row : {Case{ZELAtomicOutputFile::Permissions::Usual, 0644},
                          Case{ZELAtomicOutputFile::Permissions::OwnerOnly, 0600}}) {
    ZELAtomicOutputFile file(PathOf("out"), row.Permissions);
    ASSERT_FALSE(file.Write(Bytes("x")));
    ASSERT_FALSE(file.Commit(ZELAtomicOutputFile::Sync::Off));
    struct stat status {};
    ASSERT_EQ(::stat(PathOf("out").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, row.Mode);
  }
  (void)::umask(mask);
}

TEST_F(ZELFileLayerTest, AFailedRenameKeepsTheTemporaryForAnotherTry) {
  fs::create_directories(Folder / "out" / "inside"); // rename cannot replace a full folder
  ZELAtomicOutputFile file(PathOf("out") + "/../out");
  EXPECT_EQ(file.Open(), std::make_error_code(std::errc::is_a_directory));
  ZELAtomicOutputFile beside(PathOf("beside"));
  // Writing first matters: Open refuses a path that is already a folder, as checked above, so the
  // folder has to appear after the temporary exists for the rename itself to fail.
  ASSERT_FALSE(beside.Write(Bytes("x")));
  fs::create_directories(Folder / "beside" / "inside"); // the path became a folder meanwhile
  EXPECT_TRUE(beside.Commit(ZELAtomicOutputFile::Sync::Off));
  ASSERT_FALSE(beside.GetTemporaryPath().empty());
  EXPECT_TRUE(fs::exists(beside.GetTemporaryPath()));
  fs::remove_all(Folder / "beside");
  // The same object commits again without another Write; the data is still in the temporary that
  // the failed try kept.
  ASSERT_FALSE(beside.Commit(ZELAtomicOutputFile::Sync::Off));
  EXPECT_EQ(Text("beside"), "x");
}

TEST_F(ZELFileLayerTest, OutputRefusesPathsThatNameFolders) {
  for (const std::string& path : {PathOf(""), Folder.string(), PathOf("."), PathOf("..")}) {
    SCOPED_TRACE(path);
    ZELAtomicOutputFile file(path);
    EXPECT_EQ(file.Open(), std::make_error_code(std::errc::is_a_directory));
    EXPECT_TRUE(file.GetTemporaryPath().empty());
  }
  EXPECT_TRUE(Names().empty());
}

TEST(ZELAtomicOutputFile, TemporaryNames) {
  struct Case {
    const char* Name;
    bool Any;
    bool ForOut;
  };
  // A temporary name is a dot, the output's name, a dot and six letters or digits. ".out.a1B2c"
  // has five, "..a1B2c3" has no name between the dots, and ".other.a1B2c3" is well formed but
  // belongs to another output.
  const Case cases[] = {
      {".out.a1B2c3", true, true},   {".out.a1B2c", false, false},   {"out.a1B2c3", false, false},
      {".out.a1B2c!", false, false}, {".other.a1B2c3", true, false}, {"..a1B2c3", false, false},
      {".out", false, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(ZELAtomicOutputFile::IsTemporaryName(row.Name), row.Any);
    EXPECT_EQ(ZELAtomicOutputFile::IsTemporaryNameFor(row.Name, "out"), row.ForOut);
  }
}

// A file-size limit cuts a write short, as a full disk does: the write goes
// on after the short write() and reports the error the next one meets, and
// the output it fed is never renamed into place. In a forked child, so that
// the limit stays there; the child tells by its exit status.
TEST_F(ZELFileLayerTest, AShortWriteIsAnErrorAndTheOutputStaysOutOfPlace) {
  Put("strip.png", "old");
  constexpr rlim_t Limit = 4096;
  const std::vector<std::uint8_t> bytes(16 * Limit, 0x5A);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, so it runs neither TearDown, which would delete the folder
  // under the parent, nor the rest of the test program.
  if (child == 0) {
    (void)::signal(SIGXFSZ, SIG_IGN); // EFBIG from write() instead of the signal
    const rlimit limit{Limit, Limit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      ::_exit(10);
    }
    const ZELFileDescriptor direct(
        ::open(PathOf("direct").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // Of the 65536 bytes the first 4096 fit; the write after them meets the limit.
    if (ZELWriteAll(direct.Get(), bytes) != std::errc::file_too_large) {
      ::_exit(11);
    }
    ZELAtomicOutputFile file(PathOf("strip.png"));
    const std::error_code error = file.Write(bytes);
    // Commit is tried only if Write claimed success, so a lost error shows up as exit status 12.
    if (!error && !file.Commit(ZELAtomicOutputFile::Sync::Off)) {
      ::_exit(12); // renamed into place as if whole
    }
    ::_exit(error == std::errc::file_too_large ? 0 : 13);
  }
  int status = 0;
  // Waiting first ensures that the child has finished with the folder before its files are
  // checked.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: ZELWriteAll did not report EFBIG, "
                                       "12: the short output was committed, 13: another error";
  EXPECT_EQ(fs::file_size(Folder / "direct"), Limit) << "written up to the limit";
  EXPECT_EQ(Text("strip.png"), "old");
  // _exit runs no destructors, so the temporary must have been removed by the failing Write
  // itself.
  EXPECT_EQ(Names(), (std::vector<std::string>{"direct", "strip.png"})) << "no temporary left";
}

} // namespace

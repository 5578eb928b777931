// Where the program puts its picture, run as a person runs it: every kind of
// output path, and runs ended by a signal at each moment of writing (in the
// program's test build, which pauses there), which leave no temporary file
// behind.

#include "ZELHostTestFolder.h"
#include "ZELHostTestRows.h"
#include "ZELHostTestRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* PngSignature = "\x89PNG\r\n\x1a\n";

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool IsPng(const std::string& bytes) { return bytes.starts_with(PngSignature); }

std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != "cache") {
      names.insert(entry.path().filename().string());
    }
  }
  return names;
}

ZELHostTestRun::Environment CacheIn(const ZELHostTestFolder& folder) {
  return {{"ZEL_THUMBNAIL_CACHE_DIR", folder / "cache"}};
}

// Reads what arrives at a descriptor on a thread of its own until told to
// stop and nothing more is waiting. A listening socket's first connection is
// accepted and read instead.
class Drain {
public:
  Drain(int fd, bool listening) : Fd(fd), Thread([this, listening] { Run(listening); }) {}
  Drain(const Drain&) = delete;
  Drain& operator=(const Drain&) = delete;
  ~Drain() { Stop(); }

  std::string Stop() {
    Stopping = true;
    if (Thread.joinable()) {
      Thread.join();
    }
    return Bytes;
  }

private:
  // True while there may be more to read from `fd`.
  bool Wait(int fd) const {
    pollfd watched{fd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, 50);
    return ready > 0 || (ready == 0 && !Stopping);
  }

  void Run(bool listening) {
    int fd = Fd;
    if (listening) {
      while (Wait(Fd)) {
        fd = ::accept(Fd, nullptr, nullptr);
        if (fd >= 0) {
          break;
        }
      }
      if (fd < 0 || fd == Fd) {
        return;
      }
    }
    char buffer[65536];
    while (Wait(fd)) {
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        Bytes.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 && listening) {
        break; // the writer closed the connection
      }
    }
    if (listening) {
      (void)::close(fd);
    }
  }

  int Fd;
  std::string Bytes;
  std::atomic<bool> Stopping = false;
  std::thread Thread;
};

enum class Target { Nothing, File, Link, Dash, Fifo, Socket, CharacterDevice };

struct OutputRow {
  const char* Name;
  Target What;
};

// What a row's output path is made of, and how the test reads what the
// program wrote there.
struct Prepared {
  std::string Path; // given to --output
  int Fd = -1;      // the FIFO's or socket's end kept by the test
};

Prepared Make(const ZELHostTestFolder& folder, Target what) {
  Prepared made{folder / "strip.png"};
  switch (what) {
  case Target::Nothing:
    break;
  case Target::File:
    folder.Write("strip.png", "old");
    break;
  case Target::Link:
    fs::create_directory(folder / "pictures");
    folder.Write("pictures/strip.png", "old");
    fs::create_symlink("pictures/strip.png", made.Path);
    break;
  case Target::Dash:
    made.Path = "-";
    break;
  case Target::Fifo:
    EXPECT_EQ(::mkfifo(made.Path.c_str(), 0600), 0);
    // Open for both ends: the program's open does not wait, and the pipe
    // never reads as ended while the test holds it.
    made.Fd = ::open(made.Path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    break;
  case Target::Socket: {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, made.Path.c_str(), made.Path.size() + 1);
    made.Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::bind(made.Fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(made.Fd, 1), 0);
    break;
  }
  case Target::CharacterDevice:
    // The system's null device, made again inside the test's folder.
    EXPECT_EQ(::mknod(made.Path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0) << std::strerror(errno);
    break;
  }
  return made;
}

// The file type the path holds after the run: the kind it had before, or
// a regular file where there was nothing or a file.
bool KeepsItsKind(const std::string& path, Target what) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    return false;
  }
  switch (what) {
  case Target::Link:
    return S_ISLNK(status.st_mode);
  case Target::Fifo:
    return S_ISFIFO(status.st_mode);
  case Target::Socket:
    return S_ISSOCK(status.st_mode);
  case Target::CharacterDevice:
    return S_ISCHR(status.st_mode);
  default:
    return S_ISREG(status.st_mode);
  }
}

class OutputKinds : public testing::TestWithParam<OutputRow> {};

TEST_P(OutputKinds, GetThePictureTheWayOtherToolsGiveIt) {
  const Target what = GetParam().What;
  if (what == Target::CharacterDevice && ::geteuid() != 0) {
    GTEST_SKIP() << "only root may make a device node in the test's folder";
  }
  ZELHostTestFolder folder;
  Prepared made = Make(folder, what);
  std::optional<Drain> drain;
  if (made.Fd >= 0) {
    drain.emplace(made.Fd, what == Target::Socket);
  }
  const ZELHostTestRun run = ZELHostTestRun::Start(
      ZEL_HOST_PROGRAM, {"--output", made.Path, "--size", "64x36", "--no-session"},
      folder.GetPath().string(), CacheIn(folder));
  const std::string received = drain ? drain->Stop() : std::string();
  if (made.Fd >= 0) {
    (void)::close(made.Fd);
  }
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string picture = folder / "strip.png";
  switch (what) {
  case Target::Nothing:
  case Target::File:
    EXPECT_TRUE(IsPng(Contents(picture)));
    EXPECT_EQ(Entries(folder.GetPath()), std::set<std::string>{"strip.png"});
    break;
  case Target::Link:
    EXPECT_TRUE(IsPng(Contents(folder / "pictures/strip.png")));
    EXPECT_EQ(Entries(folder / "pictures"), std::set<std::string>{"strip.png"});
    break;
  case Target::Dash:
    // The picture alone on standard output; what the program says, on its errors.
    EXPECT_TRUE(IsPng(run.Out));
    EXPECT_TRUE(Holds(run.Err, "Wrote the keyframe strip to standard output")) << run.Err;
    EXPECT_TRUE(Entries(folder.GetPath()).empty());
    break;
  case Target::Fifo:
  case Target::Socket:
    EXPECT_TRUE(IsPng(received)) << received.size() << " bytes received";
    break;
  case Target::CharacterDevice:
    break; // what goes into the null device is gone
  }
  if (what != Target::Dash) {
    EXPECT_TRUE(KeepsItsKind(picture, what));
    EXPECT_TRUE(Holds(run.Out, "Wrote the keyframe strip to ")) << run.Out;
  }
}

INSTANTIATE_TEST_SUITE_P(ZELCamAnimationHostProgram, OutputKinds,
                         testing::Values(OutputRow{"Nothing", Target::Nothing},
                                         OutputRow{"RegularFile", Target::File},
                                         OutputRow{"SymbolicLink", Target::Link},
                                         OutputRow{"Dash", Target::Dash},
                                         OutputRow{"Fifo", Target::Fifo},
                                         OutputRow{"Socket", Target::Socket},
                                         OutputRow{"CharacterDevice", Target::CharacterDevice}),
                         ZELHostRowName());

// The pause points belong to the program's test build: the shipped program
// asked for one writes at once.
TEST(ZELCamAnimationHostProgram, ShippedProgramHasNoPausePoint) {
  ZELHostTestFolder folder;
  const std::string picture = folder.Write("strip.png", "old");
  ZELHostTestRun::Environment environment = CacheIn(folder);
  environment.emplace_back("ZEL_HOST_TEST_PAUSE_AT", "half");
  const ZELHostTestRun run = ZELHostTestRun::Start(
      ZEL_HOST_PROGRAM, {"--output", picture, "--size", "64x36", "--no-session"},
      folder.GetPath().string(), environment);
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err.find("paused at"), std::string::npos) << run.Err;
  EXPECT_TRUE(IsPng(Contents(picture)));
}

struct SignalRow {
  const char* Name;
  int Signal;
  const char* Moment; // where the program waits to be killed
};

class Interrupted : public testing::TestWithParam<SignalRow> {};

TEST_P(Interrupted, RunLeavesTheOldPictureAndNoTemporary) {
  const SignalRow& row = GetParam();
  ZELHostTestFolder folder;
  const std::string picture = folder.Write("strip.png", "old");
  ZELHostTestRun::Environment environment = CacheIn(folder);
  environment.emplace_back("ZEL_HOST_TEST_PAUSE_AT", row.Moment);
  ZELHostTestRun::Child child =
      ZELHostTestRun::Launch(ZEL_HOST_PAUSING_PROGRAM, {"--output", picture, "--size", "64x36"},
                             folder.GetPath().string(), environment);
  ASSERT_GT(child.Pid, 0);
  const bool paused =
      ZELHostTestRun::WaitForErr(child, std::string("paused at ") + row.Moment, 60);
  EXPECT_TRUE(paused);
  (void)::kill(child.Pid, paused ? row.Signal : SIGKILL);
  const ZELHostTestRun run = ZELHostTestRun::Finish(child);
  // Ended by the signal itself, which a shell reports as 128 plus the signal.
  EXPECT_EQ(run.Signal, row.Signal) << run.Err;
  EXPECT_EQ(Entries(folder.GetPath()), std::set<std::string>{"strip.png"});
  EXPECT_EQ(Contents(picture), "old");
}

INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostProgram, Interrupted,
    testing::Values(SignalRow{"TermBeforeTheTemporary", SIGTERM, "writing"},
                    SignalRow{"TermWithTheTemporaryEmpty", SIGTERM, "opened"},
                    SignalRow{"TermHalfWritten", SIGTERM, "half"},
                    SignalRow{"TermBeforeTheRename", SIGTERM, "written"},
                    SignalRow{"IntHalfWritten", SIGINT, "half"},
                    SignalRow{"IntBeforeTheRename", SIGINT, "written"},
                    SignalRow{"HupWithTheTemporaryEmpty", SIGHUP, "opened"},
                    SignalRow{"HupHalfWritten", SIGHUP, "half"}),
    ZELHostRowName());

} // namespace

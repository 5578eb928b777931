#include "ZELCamAnimationHostOutput.h"

#include "ZELCamAnimationHostSignals.h"

#include "System/ZELAtomicOutputFile.h"
#include "System/ZELFileDescriptor.h"
#include "System/ZELFileIO.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Problem = ZELCamAnimationHostProblem;

Problem Failure(int error) {
  return {0, std::string("cannot be written: ") + std::strerror(error)};
}

Problem Failure(const std::error_code& error) {
  return {0, "cannot be written: " + error.message()};
}

ZELCamAnimationHostOutput::MomentCB MomentWatcher = nullptr; // a test's, see SetMomentCB

void Tell(ZELCamAnimationHostOutput::Moment moment) {
  if (MomentWatcher != nullptr) {
    MomentWatcher(moment);
  }
}

// The link's final target: each link's text taken from the link's folder.
ZELCamAnimationHostResult<std::string> FollowLinks(std::string path) {
  for (int hop = 0; hop <= ZELCamAnimationHostOutput::MaxLinks; ++hop) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return path;
    }
    std::string text(static_cast<std::size_t>(status.st_size) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    if (length < 0 || static_cast<std::size_t>(length) >= text.size()) {
      return Failure(length < 0 ? errno : ENAMETOOLONG); // or it changed meanwhile
    }
    text.resize(static_cast<std::size_t>(length));
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    path = text.front() == '/' || folder.empty() ? text : (folder / text).string();
  }
  return Failure(ELOOP);
}

// The folder that will hold the file takes a new file.
ZELCamAnimationHostDone CheckFolder(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  const std::string folder = parent.empty() ? "." : parent.string();
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) {
    return Failure(errno);
  }
  if (!S_ISDIR(status.st_mode)) {
    return Failure(ENOTDIR);
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return Failure(errno);
  }
  return std::monostate{};
}

} // namespace

ZELCamAnimationHostOutput::ZELCamAnimationHostOutput(std::string path) : Path(std::move(path)) {}

void ZELCamAnimationHostOutput::SetMomentCB(MomentCB watch) { MomentWatcher = watch; }

ZELCamAnimationHostDone ZELCamAnimationHostOutput::Prepare() {
  if (Path == StandardOutputName) {
    OutputKind = Kind::Stream;
    Target.clear();
    if (::fcntl(STDOUT_FILENO, F_GETFL) < 0) {
      return Problem{0, "cannot be written: standard output is closed"};
    }
    return std::monostate{};
  }
  if (Path.back() == '/') {
    return Problem{0, "cannot be written: it names a folder, not a file"};
  }
  // What the path leads to, links followed as the system follows them:
  // a device is opened by the path itself (so that /dev/stdout reaches
  // the pipe it stands for).
  struct stat status {};
  if (::stat(Path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      return Problem{0, "cannot be written: it is a folder"};
    }
    if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
      OutputKind = Kind::Device;
      Socket = S_ISSOCK(status.st_mode);
      Target = Path;
      return std::monostate{};
    }
    if (!S_ISREG(status.st_mode)) {
      return Problem{0, "cannot be written: it is neither a file nor a device to write into"};
    }
  }
  // A file, or nothing yet: replaced where the last link points.
  auto target = FollowLinks(Path);
  if (!target.IsOk()) {
    return target.GetProblem();
  }
  Target = std::move(target.GetValue());
  OutputKind = Kind::File;
  return CheckFolder(Target);
}

ZELCamAnimationHostDone ZELCamAnimationHostOutput::Write(std::span<const std::uint8_t> bytes) {
  Tell(Moment::Writing);
  switch (OutputKind) {
  case Kind::Stream:
    if (const std::error_code error = ZELWriteAll(STDOUT_FILENO, bytes)) {
      return Failure(error);
    }
    return std::monostate{};
  case Kind::Device:
    return WriteDevice(bytes);
  case Kind::File:
    break;
  }
  return WriteFile(bytes);
}

ZELCamAnimationHostDone
ZELCamAnimationHostOutput::WriteFile(std::span<const std::uint8_t> bytes) const {
  ZELAtomicOutputFile file(Target);
  // The temporary, known to the signal handler from the moment it exists.
  {
    const ZELCamAnimationHostSignals::Guard guard;
    if (const std::error_code error = file.Open()) {
      return error == std::errc::is_a_directory ? Problem{0, "cannot be written: it is a folder"}
                                                : Failure(error);
    }
    ZELCamAnimationHostSignals::SetTemporary(file.GetTemporaryPath());
  }
  Tell(Moment::Opened);
  // The bytes; in two halves only for a watcher, which may stop between them.
  const std::size_t first = MomentWatcher != nullptr ? bytes.size() / 2 : bytes.size();
  std::error_code error = file.Write(bytes.first(first));
  if (!error && first < bytes.size()) {
    Tell(Moment::Half);
    error = file.Write(bytes.subspan(first));
  }
  if (!error) {
    Tell(Moment::Written);
  }
  // Renamed into place, or removed; either way the handler forgets it.
  const ZELCamAnimationHostSignals::Guard guard;
  if (!error) {
    error = file.Commit();
  }
  if (error) {
    file.Discard();
  }
  ZELCamAnimationHostSignals::SetTemporary({});
  if (error) {
    return Failure(error);
  }
  return std::monostate{};
}

ZELCamAnimationHostDone
ZELCamAnimationHostOutput::WriteDevice(std::span<const std::uint8_t> bytes) const {
  ZELFileDescriptor fd;
  if (Socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (Target.size() >= sizeof address.sun_path) {
      return Failure(ENAMETOOLONG);
    }
    std::memcpy(address.sun_path, Target.c_str(), Target.size() + 1);
    fd.Reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.IsOpen() ||
        ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      return Failure(errno);
    }
  } else {
    // A FIFO waits here for its reader, as any writer of one does.
    fd.Reset(::open(Target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.IsOpen()) {
      return Failure(errno);
    }
  }
  if (const std::error_code error = ZELWriteAll(fd.Get(), bytes)) {
    return Failure(error);
  }
  if (const std::error_code error = fd.Close()) {
    return Failure(error);
  }
  return std::monostate{};
}

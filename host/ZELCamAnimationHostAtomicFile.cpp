/*
 * Writes a file under a temporary name beside its target and renames it once complete. Open
 * prepares the temporary file, Commit fills, flushes and renames it, and calls Open itself if that
 * was not done. The flush comes before the rename so that a crash cannot leave the final name on
 * data that never reached the disk. Descriptor and TemporaryPath record what still has to be
 * cleaned up, and Discard works from them alone.
 */
#include "ZELCamAnimationHostAtomicFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so it must run before Discard, whose close and unlink may overwrite it.
ZELCamAnimationHostProblem Failure(const std::string& what) {
  return {0, "cannot be written: " + what + std::strerror(errno)};
}

} // namespace

ZELCamAnimationHostAtomicFile::ZELCamAnimationHostAtomicFile(std::string path)
    : Path(std::move(path)) {}

ZELCamAnimationHostAtomicFile::~ZELCamAnimationHostAtomicFile() { Discard(); }

// Can be called at any time and repeatedly, since it handles only what is still recorded. After a
// successful Commit nothing is, so the destructor leaves the finished file in place.
void ZELCamAnimationHostAtomicFile::Discard() {
  if (Descriptor >= 0) {
    (void)::close(Descriptor);
    Descriptor = -1;
  }
  if (!TemporaryPath.empty()) {
    (void)::unlink(TemporaryPath.c_str());
    TemporaryPath.clear();
  }
}

ZELCamAnimationHostDone ZELCamAnimationHostAtomicFile::Open() {
  // A second Open would otherwise lose track of the first temporary file.
  Discard();
  const std::filesystem::path path(Path);
  // A path such as "out/" ends in a separator and has no file name.
  if (!path.has_filename()) {
    return ZELCamAnimationHostProblem{0, "cannot be written: it names a folder, not a file"};
  }
  struct stat status {};
  // lstat looks at a link itself, so a link to a folder passes: the rename replaces the link. A
  // path that does not exist yet passes as well.
  if (::lstat(Path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    return ZELCamAnimationHostProblem{0, "cannot be written: it is a folder"};
  }
  // 1. Beside the target, so that the rename stays within one file system.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  // "out/strip.png" gives "out/.strip.png.XXXXXX"; mkstemp replaces the six X in this very string,
  // which is why it is recorded only afterwards.
  std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    return Failure("");
  }
  Descriptor = fd;
  TemporaryPath = temporary;
  // 2. The permissions of a file made in the usual way, not mkstemp's 0600.
  const mode_t mask = ::umask(0);
  (void)::umask(mask);
  // With a mask of 022 this gives 0644.
  if (::fchmod(fd, static_cast<mode_t>(0666U & ~static_cast<unsigned int>(mask))) != 0) {
    const ZELCamAnimationHostProblem problem = Failure("");
    Discard();
    return problem;
  }
  return std::monostate{};
}

ZELCamAnimationHostDone
ZELCamAnimationHostAtomicFile::Commit(const std::vector<std::uint8_t>& bytes) {
  if (Descriptor < 0) {
    if (auto opened = Open(); !opened.IsOk()) {
      return opened;
    }
  }
  // 1. Every byte, then to the disk.
  std::size_t done = 0;
  // write may take fewer bytes than offered, so the loop goes on from where it stopped; a call
  // interrupted by a signal is simply repeated.
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(Descriptor, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      const ZELCamAnimationHostProblem problem = Failure("");
      Discard();
      return problem;
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (::fsync(Descriptor) != 0 || ::close(Descriptor) != 0) {
    Descriptor = -1;
    const ZELCamAnimationHostProblem problem = Failure("");
    Discard();
    return problem;
  }
  // The number may soon belong to another open file, so Discard must not close it again.
  Descriptor = -1;
  // 2. Into place: rename replaces a link at the path instead of following it.
  if (::rename(TemporaryPath.c_str(), Path.c_str()) != 0) {
    const ZELCamAnimationHostProblem problem = Failure("");
    Discard();
    return problem;
  }
  // The temporary name is gone after the rename, so there is nothing left to remove.
  TemporaryPath.clear();
  return std::monostate{};
}

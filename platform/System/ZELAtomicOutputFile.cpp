/*
 * Holds a temporary file's name and descriptor as one small state machine. No name means nothing
 * is pending, a name with an open descriptor means bytes are being gathered, and a name with a
 * closed descriptor means only the rename is left. Write and Commit call Open themselves when
 * nothing is pending, so Commit alone produces an empty file. Failures come back as error codes,
 * with errno read before cleanup can change it.
 */
#include "System/ZELAtomicOutputFile.h"

#include "System/ZELFileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// mkostemp's six random characters, after the file's name and a dot.
constexpr std::string_view RandomPattern = "XXXXXX";

std::error_code LastError() { return {errno, std::generic_category()}; }

bool IsRandomTail(std::string_view tail) {
  return tail.size() == RandomPattern.size() + 1 && tail.front() == '.' &&
         std::all_of(tail.begin() + 1, tail.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
         });
}

// Splits "folder/name" into its folder (with the separator) and its name.
std::pair<std::string_view, std::string_view> SplitPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos
             ? std::pair{std::string_view(), path}
             : std::pair{path.substr(0, slash + 1), path.substr(slash + 1)};
}

mode_t UsualMode() {
  const mode_t mask = ::umask(0); // the only way to read it; put back at once
  (void)::umask(mask);
  // With a umask of 022 this gives 0644.
  return static_cast<mode_t>(0666U & ~static_cast<unsigned int>(mask));
}

} // namespace

ZELAtomicOutputFile::ZELAtomicOutputFile(std::string path, Permissions permissions)
    : Path(std::move(path)), Mode(permissions) {}

std::error_code ZELAtomicOutputFile::Open() {
  Discard();
  const auto [folder, name] = SplitPath(Path);
  struct stat status {};
  // Checked up front, since the rename would otherwise fail only after all the bytes were written.
  // lstat does not follow links, so a link to a folder passes.
  if (name.empty() || name == "." || name == ".." ||
      (::lstat(Path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))) {
    return std::make_error_code(std::errc::is_a_directory);
  }
  std::string temporary;
  temporary.append(folder).append(".").append(name).append(".").append(RandomPattern);
  // mkostemp writes the characters it chose into the string itself, which then holds the real
  // name.
  ZELFileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.IsOpen()) {
    return LastError();
  }
  const mode_t mode = Mode == Permissions::OwnerOnly ? mode_t{0600} : UsualMode();
  // mkostemp creates the file as 0600, so the usual mode has to be set afterwards.
  if (::fchmod(fd.Get(), mode) != 0) {
    const std::error_code error = LastError();
    (void)::unlink(temporary.c_str());
    return error;
  }
  TemporaryPath = std::move(temporary);
  Descriptor = std::move(fd);
  return {};
}

std::error_code ZELAtomicOutputFile::Write(std::span<const std::uint8_t> bytes) {
  // After a failed rename the descriptor is closed, so a further Write drops that temporary and
  // starts afresh.
  if (!Descriptor.IsOpen()) {
    if (const std::error_code error = Open()) {
      return error;
    }
  }
  const std::error_code error = ZELWriteAll(Descriptor.Get(), bytes);
  if (error) {
    Discard();
  }
  return error;
}

std::error_code ZELAtomicOutputFile::Commit(Sync sync) {
  if (TemporaryPath.empty()) {
    if (const std::error_code error = Open()) {
      return error;
    }
  }
  if (Descriptor.IsOpen()) {
    std::error_code error;
    if (sync == Sync::On && ::fsync(Descriptor.Get()) != 0) {
      error = LastError();
    }
    const std::error_code closed = Descriptor.Close(); // a full disk may be told only here
    if (error || closed) {
      Discard();
      return error ? error : closed;
    }
  }
  if (::rename(TemporaryPath.c_str(), Path.c_str()) != 0) {
    return LastError(); // the temporary stays for another try
  }
  // Without this, the destructor's Discard would try to unlink a name that is no longer ours.
  TemporaryPath.clear();
  return {};
}

void ZELAtomicOutputFile::Discard() {
  Descriptor.Reset();
  if (!TemporaryPath.empty()) {
    (void)::unlink(TemporaryPath.c_str());
    TemporaryPath.clear();
  }
}

bool ZELAtomicOutputFile::IsTemporaryNameFor(std::string_view name, std::string_view fileName) {
  // The 2 counts both dots: for "strip.png" the name must have 9 + 6 + 2 = 17 characters.
  return name.size() == fileName.size() + RandomPattern.size() + 2 && name.front() == '.' &&
         name.substr(1, fileName.size()) == fileName &&
         IsRandomTail(name.substr(1 + fileName.size()));
}

bool ZELAtomicOutputFile::IsTemporaryName(std::string_view name) {
  const std::size_t tail = RandomPattern.size() + 1;
  // Leaves at least one character between the leading dot and the 7-character tail, so the
  // shortest match has 9.
  return name.size() > tail + 1 && name.front() == '.' &&
         IsRandomTail(name.substr(name.size() - tail));
}

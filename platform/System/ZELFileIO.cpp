/*
 * Reads and writes whole byte ranges through POSIX descriptors, turning failures into
 * std::error_code values. The loops retry EINTR and carry on after a short transfer. ZELReadFile
 * chains the rest: ZELOpenRegularFile checks the file and hands over an owned descriptor, then
 * ZELReadAll sizes the buffer and reads to the end. The size limit is applied both at the open and
 * while reading.
 */
#include "System/ZELFileIO.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Call this before anything else can change errno.
std::error_code LastError() { return {errno, std::generic_category()}; }

// Reads into `bytes` from its current size on, growing it, until the end of
// the file or more than `maxBytes` in all.
std::error_code ReadToEnd(int fd, std::uint64_t maxBytes, std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t MinimumRoom = 64 * 1024;
  for (;;) {
    // Room at least doubles: a full 64 KiB buffer grows to 128 KiB, then 256 KiB, so long reads
    // copy old bytes rarely.
    if (bytes.capacity() - bytes.size() < MinimumRoom) {
      bytes.reserve(bytes.capacity() + std::max(bytes.capacity(), MinimumRoom));
    }
    const std::size_t done = bytes.size();
    // read needs existing elements to write into, so the size is stretched to the capacity, then
    // cut back to what arrived. A failed read counts as 0 and keeps the earlier bytes.
    bytes.resize(bytes.capacity());
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    bytes.resize(done + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return LastError();
    }
    // Tested after each read, so an endless stream stops too. With a limit of 10, 10 bytes pass
    // and 11 fail.
    if (bytes.size() > maxBytes) {
      return std::make_error_code(std::errc::file_too_large);
    }
    if (got == 0) {
      return {};
    }
  }
}

// The room to reserve at once: the file's size when fstat knows it (plus one
// byte, so that the end is seen without growing), within `maxBytes`.
std::size_t ExpectedSize(int fd, std::uint64_t maxBytes) {
  struct stat status {};
  // Only a hint: after 0, ReadToEnd grows the buffer as bytes come.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
    return 0;
  }
  const auto size = static_cast<std::uint64_t>(status.st_size);
  return static_cast<std::size_t>(std::min(size, maxBytes) + 1);
}

} // namespace

std::error_code ZELWriteAll(int fd, std::span<const std::uint8_t> bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote < 0) {
      return LastError();
    }
    bytes = bytes.subspan(static_cast<std::size_t>(wrote));
  }
  return {};
}

std::error_code ZELReadAll(int fd, std::uint64_t maxBytes,
                           std::vector<std::uint8_t>& bytes) noexcept {
  bytes.clear();
  std::error_code error;
  try {
    bytes.reserve(ExpectedSize(fd, maxBytes));
    error = ReadToEnd(fd, maxBytes, bytes);
  } catch (const std::bad_alloc&) {
    error = std::make_error_code(std::errc::not_enough_memory);
  }
  if (error) {
    // Swapping with an empty vector also frees the storage, which clear would keep.
    std::vector<std::uint8_t>().swap(bytes);
  }
  return error;
}

std::error_code ZELReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return LastError();
    }
    if (got == 0) {
      return std::make_error_code(std::errc::io_error);
    }
    bytes = bytes.subspan(static_cast<std::size_t>(got));
    // Offset and span advance together: 60 of 100 bytes read at 4096 leave 40 to read at 4156.
    offset += static_cast<std::uint64_t>(got);
  }
  return {};
}

std::error_code ZELOpenRegularFile(const char* path, std::uint64_t maxBytes, ZELRegularFile& file,
                                   ZELLinkPolicy links) noexcept {
  file = ZELRegularFile{};
  // O_NONBLOCK: a FIFO planted under the name must not hang the open.
  const int linkFlag = links == ZELLinkPolicy::Refuse ? O_NOFOLLOW : 0;
  ZELFileDescriptor fd(::open(path, O_RDONLY | O_NONBLOCK | linkFlag | O_CLOEXEC));
  if (!fd.IsOpen()) {
    return LastError();
  }
  struct stat status {};
  // Asks the open descriptor, not the path, so the checks hold for the very file that will be
  // read.
  if (::fstat(fd.Get(), &status) != 0) {
    return LastError();
  }
  if (S_ISDIR(status.st_mode)) {
    return std::make_error_code(std::errc::is_a_directory);
  }
  if (!S_ISREG(status.st_mode)) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  if (status.st_size < 0 || static_cast<std::uint64_t>(status.st_size) > maxBytes) {
    return std::make_error_code(std::errc::file_too_large);
  }
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return LastError();
  }
  // Handed over only after the last check; on earlier returns `fd` closes itself and `file` stays
  // empty.
  file.Descriptor = std::move(fd);
  file.Status = status;
  return {};
}

std::error_code ZELReadFile(const char* path, std::uint64_t maxBytes,
                            std::vector<std::uint8_t>& bytes, ZELLinkPolicy links) noexcept {
  bytes.clear();
  if (path == nullptr) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  ZELRegularFile file;
  if (const std::error_code error = ZELOpenRegularFile(path, maxBytes, file, links)) {
    return error;
  }
  // The limit is passed again because the file may have grown since fstat.
  return ZELReadAll(file.Descriptor.Get(), maxBytes, bytes);
}

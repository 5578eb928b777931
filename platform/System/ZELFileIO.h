#pragma once
// Reading and writing whole files through POSIX descriptors: every call
// retries interrupted system calls and short transfers, so a caller sees
// either all of the bytes or an error. Nothing here throws.
//
//   ZELRegularFile file;
//   if (ZELOpenRegularFile(path, maxBytes, file)) ... // refused or missing
//   std::vector<std::uint8_t> bytes;
//   if (ZELReadAll(file.Descriptor.Get(), maxBytes, bytes)) ...

#include "System/ZELFileDescriptor.h"
#include "System/ZELPlatformExport.h"

#include <cstdint>
#include <span>
#include <system_error>
#include <vector>

#include <sys/stat.h>

// A regular file open for reading, with what fstat said of it when opened.
struct ZELRegularFile {
  ZELFileDescriptor Descriptor;
  struct stat Status {};
};

// Writes every byte at the descriptor's position.
[[nodiscard]] ZEL_PLATFORM_EXPORT std::error_code
ZELWriteAll(int fd, std::span<const std::uint8_t> bytes) noexcept;

// Reads from the descriptor's position to the end into `bytes` (replaced).
// file_too_large when there are more than `maxBytes`, not_enough_memory when
// the bytes do not fit in memory; `bytes` is empty after a failure.
[[nodiscard]] ZEL_PLATFORM_EXPORT std::error_code
ZELReadAll(int fd, std::uint64_t maxBytes, std::vector<std::uint8_t>& bytes) noexcept;

// Fills `bytes` from `offset` on, without moving the descriptor's position;
// io_error when the file ends first.
[[nodiscard]] ZEL_PLATFORM_EXPORT std::error_code ZELReadAt(int fd, std::uint64_t offset,
                                                            std::span<std::uint8_t> bytes) noexcept;

// Opens a regular file of at most `maxBytes` for reading. A symbolic link at
// the last component is not followed (ELOOP) and a FIFO does not block the
// open; a folder is EISDIR, a FIFO, device or socket invalid_argument, a
// larger file file_too_large, a missing one ENOENT. The descriptor blocks
// again once open and is closed on exec.
[[nodiscard]] ZEL_PLATFORM_EXPORT std::error_code
ZELOpenRegularFile(const char* path, std::uint64_t maxBytes, ZELRegularFile& file) noexcept;

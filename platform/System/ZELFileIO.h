#pragma once
// The platform's one way to read a file: a safe open of a regular file and
// reads through POSIX descriptors that retry interrupted system calls and
// short transfers, so a caller sees either all of the bytes or an error.
// Files are written through ZELAtomicOutputFile. Nothing here throws.
//
//   std::vector<std::uint8_t> bytes;
//   if (ZELReadFile(path, maxBytes, bytes, ZELLinkPolicy::Follow)) ... // refused or missing

#include "System/ZELFileDescriptor.h"
#include "System/ZELPlatformExport.h"

#include <cstdint>
#include <span>
#include <system_error>
#include <vector>

#include <sys/stat.h>

// What an open does with a symbolic link at the path's last component:
// refuse it (ELOOP), where a planted link must not redirect the read, or
// follow it, for a path the caller chose.
enum class ZELLinkPolicy { Refuse, Follow };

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
// the last component goes as `links` says, and a FIFO does not block the
// open; a folder is EISDIR, a FIFO, device or socket invalid_argument, a
// larger file file_too_large, a missing one ENOENT. The descriptor blocks
// again once open and is closed on exec.
[[nodiscard]] ZEL_PLATFORM_EXPORT std::error_code
ZELOpenRegularFile(const char* path, std::uint64_t maxBytes, ZELRegularFile& file,
                   ZELLinkPolicy links = ZELLinkPolicy::Refuse) noexcept;

// Opens the file as ZELOpenRegularFile does and reads it whole into `bytes`
// (replaced, empty after a failure); a null path is invalid_argument.
[[nodiscard]] ZEL_PLATFORM_EXPORT std::error_code
ZELReadFile(const char* path, std::uint64_t maxBytes, std::vector<std::uint8_t>& bytes,
            ZELLinkPolicy links = ZELLinkPolicy::Refuse) noexcept;

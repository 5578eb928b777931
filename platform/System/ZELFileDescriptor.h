#pragma once
// A POSIX file descriptor that closes itself. Move-only: exactly one holder
// closes each descriptor. Close() closes early and says whether close failed,
// which matters after a write (a full disk may be told only then).
//
//   ZELFileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
//   if (!file.IsOpen()) ...

#include "System/ZELPlatformExport.h"

#include <system_error>

class ZEL_PLATFORM_EXPORT ZELFileDescriptor {
public:
  ZELFileDescriptor() = default;
  explicit ZELFileDescriptor(int fd) : Fd(fd < 0 ? -1 : fd) {}
  ZELFileDescriptor(ZELFileDescriptor&& other) noexcept : Fd(other.Release()) {}
  ZELFileDescriptor& operator=(ZELFileDescriptor&& other) noexcept;
  ZELFileDescriptor(const ZELFileDescriptor&) = delete;
  ZELFileDescriptor& operator=(const ZELFileDescriptor&) = delete;
  ~ZELFileDescriptor() { Reset(); }

  [[nodiscard]] int Get() const { return Fd; }
  [[nodiscard]] bool IsOpen() const { return Fd >= 0; }
  // Gives the descriptor up without closing it; the holder is empty after.
  [[nodiscard]] int Release() {
    const int fd = Fd;
    Fd = -1;
    return fd;
  }
  // Closes the descriptor held, if any, and holds `fd` instead.
  void Reset(int fd = -1);
  // Closes now; the error of close, if it failed. Empty after either way.
  [[nodiscard]] std::error_code Close();

private:
  int Fd = -1;
};

#include "System/ZELFileDescriptor.h"

#include <cerrno>

#include <unistd.h>

ZELFileDescriptor& ZELFileDescriptor::operator=(ZELFileDescriptor&& other) noexcept {
  if (this != &other) {
    Reset(other.Release());
  }
  return *this;
}

void ZELFileDescriptor::Reset(int fd) {
  if (Fd >= 0) {
    (void)::close(Fd); // nothing to tell: whoever cares calls Close
  }
  Fd = fd < 0 ? -1 : fd;
}

std::error_code ZELFileDescriptor::Close() {
  if (Fd < 0) {
    return {};
  }
  // Linux frees the descriptor even when close fails, EINTR included, so it
  // is never closed twice.
  const int status = ::close(Release());
  return status == 0 ? std::error_code() : std::error_code(errno, std::generic_category());
}

#include "Rba/ZELRbaCacheLedger.h"

#include "Image/ZELImageBigEndian.h"

#include <array>
#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t CountBytes = 8;

// Opens or makes the ledger without following a link; only a regular file
// of the owner's is kept.
int OpenLedger(const std::filesystem::path& path, uid_t owner) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != owner) {
    ::close(fd);
    return -1;
  }
  return fd;
}

} // namespace

ZELRbaCacheLedger::ZELRbaCacheLedger(const std::filesystem::path& folder, uid_t owner)
    : Path(folder / FileName), Owner(owner) {}

ZELRbaCacheLedger::Hold ZELRbaCacheLedger::Lock() {
  if (!Tried) {
    Tried = true;
    File.Reset(OpenLedger(Path, Owner));
  }
  if (!File.IsOpen()) {
    return Hold(-1);
  }
  // A program stopped with the lock (or a hostile one) must not hang the
  // writer: after LockPatience the write goes on with its own view.
  const timespec pause{0, 1000000};
  for (auto waited = std::chrono::milliseconds(0); waited < LockPatience;
       waited += std::chrono::milliseconds(1)) {
    if (::flock(File.Get(), LOCK_EX | LOCK_NB) == 0) {
      return Hold(File.Get());
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      break;
    }
    (void)::nanosleep(&pause, nullptr);
  }
  return Hold(-1);
}

ZELRbaCacheLedger::Hold::~Hold() {
  if (Fd >= 0) {
    (void)::flock(Fd, LOCK_UN);
  }
}

std::optional<std::uint64_t> ZELRbaCacheLedger::Hold::Read() const {
  std::array<std::uint8_t, CountBytes> bytes{};
  if (Fd < 0 || ::pread(Fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    return std::nullopt;
  }
  return (std::uint64_t{ZELImageBigEndian::Read32(bytes.data())} << 32U) |
         ZELImageBigEndian::Read32(bytes.data() + 4);
}

void ZELRbaCacheLedger::Hold::Write(std::uint64_t bytes) const {
  if (Fd < 0) {
    return;
  }
  std::array<std::uint8_t, CountBytes> out{};
  ZELImageBigEndian::Put32(out.data(), static_cast<std::uint32_t>(bytes >> 32U));
  ZELImageBigEndian::Put32(out.data() + 4, static_cast<std::uint32_t>(bytes));
  // Eight bytes in place, in a block the file has already: a failure here
  // leaves an older count, which the next listing sets right.
  [[maybe_unused]] const ssize_t written = ::pwrite(Fd, out.data(), out.size(), 0);
}

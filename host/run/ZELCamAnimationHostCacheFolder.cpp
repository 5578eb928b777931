/*
 * Decides which disk folder keeps the thumbnails and passes it, with its size bound, to the
 * rendering settings. Choose resolves the path, creates the folder if needed and proves it
 * writable; a failure gives an empty folder and a message instead of an exception.
 */
#include "ZELCamAnimationHostCacheFolder.h"

#include "Rba/ZELRbaImageStore.h"
#include "Rba/ZELRbaSettingManager.h"
#include "System/ZELString.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// Empty when a file can be made and removed in `folder`, else why not.
std::string TryWriting(const std::filesystem::path& folder) {
  std::string probe = (folder / ".probe-XXXXXX").string();
  // mkstemp writes the real name over the X's in place, so the later unlink removes the file just
  // made.
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    return std::strerror(errno);
  }
  (void)::close(fd);
  (void)::unlink(probe.c_str());
  return {};
}

} // namespace

ZELCamAnimationHostCacheFolder::Choice
ZELCamAnimationHostCacheFolder::Choose(const std::optional<std::string>& asked) {
  const std::string wanted = asked ? *asked : ZELRbaImageStore::GetDefaultCacheFolder();
  if (wanted.empty()) {
    return {};
  }
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(wanted, error);
  if (error) {
    return {{},
            "the cache folder " + wanted + " cannot be used (" + error.message() +
                "); thumbnails are kept in memory for this run"};
  }
  folder = folder.lexically_normal();
  std::string reason;
  // A missing path gives false with no error; a failed lookup sets the error, skips the creation
  // and is reported below.
  if (!std::filesystem::exists(folder, error) && !error) {
    // Private to the user, as the cache makes it.
    const auto mask = ::umask(077);
    // The mask turns mode 0777 into 0700 for each folder made. It belongs to the whole process,
    // hence the immediate restore.
    std::filesystem::create_directories(folder, error);
    (void)::umask(mask);
  }
  if (error) {
    reason = error.message();
  } else if (!std::filesystem::is_directory(folder, error)) {
    reason = error ? error.message() : "it is no folder";
  } else {
    reason = TryWriting(folder);
  }
  if (!reason.empty()) {
    return {{},
            "the cache folder " + folder.string() + " cannot be used (" + reason +
                "); thumbnails are kept in memory for this run"};
  }
  return {folder.string(), {}};
}

void ZELCamAnimationHostCacheFolder::Install(const std::string& folder) {
  // The process's image store takes its folder from the setting at once.
  ZELRbaSettingManager::GetManager()->Set(ZELRbaSettingManager::ThumbnailCacheFolder, folder);
}

void ZELCamAnimationHostCacheFolder::InstallLimit(std::uint64_t bytes) {
  ZELRbaSettingManager::GetManager()->Set(ZELRbaSettingManager::ThumbnailCacheBytes, bytes);
}

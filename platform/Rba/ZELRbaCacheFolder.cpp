#include "Rba/ZELRbaCacheFolder.h"

#include "Image/ZELImagePNGHeader.h"
#include "Rba/ZELRbaCacheTemporaries.h"
#include "System/ZELAtomicOutputFile.h"
#include "System/ZELFileIO.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True for a name that a write's temporary file could have: "." + a cache
// file's name + "." + six random characters.
bool IsTemporaryName(std::string_view name) {
  constexpr std::size_t tail = 7; // ".XXXXXX"
  return ZELAtomicOutputFile::IsTemporaryName(name) &&
         !ZELRbaCacheFolder::KeyOfFileName(name.substr(1, name.size() - 1 - tail)).empty();
}

// True when the file starts like a PNG whose header declares a picture
// beyond the limits. Anything that is not a PNG header is left to the
// decoder to refuse.
bool DeclaresTooBigAPicture(int fd, const ZELRbaCacheFolder::Limits& limits) {
  const auto header = ZELImagePNGHeader::ReadFromDescriptor(fd);
  return header && header->Exceeds(limits.MaxPictureSide, limits.MaxPictureArea);
}

// True when the file answers `record`: its header declares the record's
// size and its last bytes hold the same record. Two small reads.
bool AnswersRecord(int fd, std::uint64_t size, const ZELRbaCacheRecord& record) {
  const auto header = ZELImagePNGHeader::ReadFromDescriptor(fd);
  if (!header || header->GetWidth() != record.GetWidth() ||
      header->GetHeight() != record.GetHeight() ||
      size < ZELImagePNGHeader::Bytes + ZELRbaCacheRecord::TailBytes) {
    return false;
  }
  std::array<std::uint8_t, ZELRbaCacheRecord::TailBytes> tail{};
  return !ZELReadAt(fd, size - tail.size(), tail) && record.MatchesTail(tail);
}

// The cache file's format, each way in one place.
HRESULT DecodeFile(int fd, std::uint64_t size, ZELPixelImage** image) {
  return ZELPixelImage::ReadPNGFromDescriptor(fd, size, image);
}

HRESULT EncodeFile(const ZELPixelImage& image, int level, const ZELRbaCacheFolder::Record& record,
                   std::vector<std::uint8_t>& bytes) {
  const HRESULT status = image.EncodeCachePNG(bytes, level);
  if (ZELFailed(status) || !record) {
    return status;
  }
  return record->GetWidth() == image.GetWidth() && record->GetHeight() == image.GetHeight() &&
                 record->AddTo(bytes)
             ? S_OK
             : E_INVALIDARG;
}

// True once a folder's refusal has been said in this process.
bool AlreadySaid(const std::string& folder) {
  static std::mutex mutex;
  static std::set<std::string> said;
  const std::lock_guard<std::mutex> lock(mutex);
  try {
    return !said.insert(folder).second;
  } catch (const std::exception&) {
    return true;
  }
}

} // namespace

ZELRbaCacheFolder::ZELRbaCacheFolder(fs::path folder, Limits limits, uid_t owner)
    : Path(std::move(folder)), Bounds(limits), Owner(owner), Ledger(Path, owner) {}

std::string ZELRbaCacheFolder::GetDefaultPath() {
  // The explicit choice, an empty one included.
  if (const char* folder = std::getenv(FolderEnvironmentVariable); folder != nullptr) {
    return folder;
  }
  // The user's cache folder, as the XDG base directories define it.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
    return (fs::path(cache) / FolderName).string();
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return (fs::path(home) / ".cache" / FolderName).string();
  }
  // Nowhere to go: memory only.
  return {};
}

bool ZELRbaCacheFolder::IsKey(std::string_view key) {
  return key.size() <= MaxKeyDigits && IsDigits(key);
}

std::string ZELRbaCacheFolder::FileNameOf(std::string_view key) {
  std::string name(key);
  name.append(FileSuffix);
  return name;
}

std::string_view ZELRbaCacheFolder::KeyOfFileName(std::string_view name) {
  const std::string_view suffix = FileSuffix;
  if (name.size() <= suffix.size() || !name.ends_with(suffix)) {
    return {};
  }
  const std::string_view digits = name.substr(0, name.size() - suffix.size());
  return IsKey(digits) ? digits : std::string_view();
}

std::string ZELRbaCacheFolder::GetFilePath(std::string_view key) const {
  return (Path / FileNameOf(key)).string();
}

ZELRbaCacheFolder::Access ZELRbaCacheFolder::CheckAccess() {
  const Access known = State.load();
  if (known != Access::Unknown) {
    return known;
  }
  struct stat info {};
  if (::stat(Path.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      return Access::Unknown; // made by the first write
    }
    SayRefused("it cannot be examined");
  } else if (!S_ISDIR(info.st_mode)) {
    SayRefused("it is not a folder");
  } else if (info.st_uid != Owner) {
    SayRefused("it belongs to another user");
  } else if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    SayRefused("other users may write to it");
  } else {
    State.store(Access::Usable);
  }
  return State.load();
}

void ZELRbaCacheFolder::SayRefused(const char* why) {
  State.store(Access::Refused);
  if (!AlreadySaid(Path.string())) {
    std::fprintf(stderr,
                 "ZELCamAnimationThumbnail: the thumbnail cache folder %s is not used, since %s; "
                 "thumbnails are kept in memory only\n",
                 Path.c_str(), why);
  }
}

bool ZELRbaCacheFolder::MayHaveFile(std::string_view key) const {
  const Lock lock(IndexMutex);
  return !Indexed || Index.contains(key);
}

void ZELRbaCacheFolder::Publish(KeySet keys) {
  const Lock lock(IndexMutex);
  if (Indexed) {
    Index.merge(keys); // written meanwhile, or listed before
    return;
  }
  keys.merge(Index);
  Index = std::move(keys);
  Indexed = true;
}

ZELRbaCacheFolder::FileRead ZELRbaCacheFolder::ReadFile(std::string_view key,
                                                        ZELRefPtr<ZELPixelImage>& image,
                                                        const Record& record) const {
  try {
    return OpenAndDecode(GetFilePath(key), image, record);
  } catch (const std::exception&) {
    return FileRead::ShortOfMemory; // the path could not be had
  }
}

ZELRbaCacheFolder::FileRead ZELRbaCacheFolder::OpenAndDecode(const std::string& path,
                                                             ZELRefPtr<ZELPixelImage>& image,
                                                             const Record& record) const {
  // Without following a link and without waiting for a writer (a pipe); only
  // a regular file of the user's, of a size a cache file can have: one of
  // the record's picture when there is one.
  const std::uint64_t maxBytes =
      record
          ? std::min(Bounds.MaxFileBytes, MaxFileBytesFor(record->GetWidth(), record->GetHeight()))
          : Bounds.MaxFileBytes;
  ZELRegularFile file;
  if (const std::error_code error = ZELOpenRegularFile(path.c_str(), maxBytes, file)) {
    if (error == std::errc::no_such_file_or_directory) {
      return FileRead::Missing;
    }
    return record && error == std::errc::file_too_large ? FileRead::Mismatched : FileRead::Refused;
  }
  const struct stat& info = file.Status;
  if (info.st_uid != Owner) {
    return FileRead::Foreign;
  }
  // Another question's file, or a picture beyond the bounds, is told from
  // the header (and the record), before any pixel is read.
  const int fd = file.Descriptor.Get();
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (record && !AnswersRecord(fd, size, *record)) {
    return FileRead::Mismatched;
  }
  if (DeclaresTooBigAPicture(fd, Bounds)) {
    return FileRead::Refused;
  }
  const HRESULT status = DecodeFile(fd, size, image.Out());
  if (ZELFailed(status) || !image) {
    image.Reset();
    return status == E_OUTOFMEMORY ? FileRead::ShortOfMemory : FileRead::Corrupt;
  }
  // Used: the bound removes the least recently used files first.
  const auto now = std::chrono::system_clock::now();
  const auto modified = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec);
  if (now - modified > TouchInterval) {
    (void)::futimens(fd, nullptr);
  }
  return FileRead::Decoded;
}

bool ZELRbaCacheFolder::MakeFolder() {
  // mkdir, not create_directories: a folder must never exist, even for a
  // moment, with wider permissions.
  std::error_code error;
  if (!fs::is_directory(Path, error)) {
    fs::path part;
    for (const fs::path& piece : Path) {
      part /= piece;
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
      }
    }
  }
  return CheckAccess() == Access::Usable;
}

bool ZELRbaCacheFolder::WriteFile(std::string_view key, const ZELPixelImage& image, int level,
                                  Sync sync, const Record& record) {
  try {
    // The folder, then the file, encoded, written beside its place (mode
    // 0600) and renamed into it.
    if (!MakeFolder()) {
      return false;
    }
    std::vector<std::uint8_t> bytes;
    if (ZELFailed(EncodeFile(image, level, record, bytes))) {
      return false;
    }
    return PutWithinBound(key, Path / FileNameOf(key), bytes, sync);
  } catch (const std::exception&) {
    return false;
  }
}

bool ZELRbaCacheFolder::PutWithinBound(std::string_view key, const fs::path& final,
                                       const std::vector<std::uint8_t>& bytes, Sync sync) {
  const Lock lock(UpkeepMutex);
  const ZELRbaCacheLedger::Hold ledger = Ledger.Lock();
  const auto replacedBytes = [&final] {
    struct stat info {};
    const bool file = ::lstat(final.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    return file ? static_cast<std::uint64_t>(info.st_size) : 0U;
  };
  // What the folder holds: the ledger's count, or this process's own view
  // without a ledger; a listing when neither is had yet.
  std::optional<std::uint64_t> known = ledger.IsHeld() ? ledger.Read() : std::nullopt;
  if (!ledger.IsHeld() && Listed) {
    known = KnownBytes;
  }
  const std::uint64_t bound = ByteBound.load();
  if (!known || (bound != 0 && *known + bytes.size() > bound + replacedBytes())) {
    MakeRoom(bytes.size());
    known = KnownBytes;
    ledger.Write(KnownBytes); // right again, whether the file goes in or not
  }
  const std::uint64_t replaced = replacedBytes();
  if (!PutFile(final, bytes, sync)) {
    return false;
  }
  KnownBytes = *known - std::min(*known, replaced) + bytes.size();
  ledger.Write(KnownBytes);
  const Lock index(IndexMutex);
  Index.emplace(key);
  return true;
}

bool ZELRbaCacheFolder::PutFile(const fs::path& final, const std::vector<std::uint8_t>& bytes,
                                Sync sync) {
  // The temporary is named for a signal handler from its making until the
  // file is discarded (ZELRbaCacheTemporaries); the entry outlives the file.
  ZELRbaCacheTemporaries::Entry named;
  ZELAtomicOutputFile file(final.string(), ZELAtomicOutputFile::Permissions::OwnerOnly);
  RemoveFolderAt(final); // rename replaces a file, a link or a pipe, but not a folder
  if (file.Open()) {
    return false;
  }
  named.Name(file.GetTemporaryPath());
  const auto flush =
      sync == Sync::On ? ZELAtomicOutputFile::Sync::On : ZELAtomicOutputFile::Sync::Off;
  return !file.Write(bytes) && !file.Commit(flush);
}

void ZELRbaCacheFolder::MakeRoom(std::uint64_t room) {
  List(room);
  while (!LeastRecentlyUsed.empty()) {
    EvictedForRoom += RemoveBatch(LeastRecentlyUsed);
  }
}

std::uint64_t ZELRbaCacheFolder::TakeFilesEvictedForRoom() {
  const Lock lock(UpkeepMutex);
  return std::exchange(EvictedForRoom, 0);
}

void ZELRbaCacheFolder::RemoveFolderAt(const fs::path& path) {
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(path, error))) {
    fs::remove_all(path, error);
  }
}

bool ZELRbaCacheFolder::IsUpkeepDue() const {
  const Lock lock(UpkeepMutex);
  const std::uint64_t bound = ByteBound.load();
  return !Listed || !StaleTemporaries.empty() || !LeastRecentlyUsed.empty() ||
         (bound != 0 && KnownBytes > bound);
}

bool ZELRbaCacheFolder::Upkeep(UpkeepCounts& counts) {
  if (IsRefused()) {
    return false;
  }
  {
    const Lock lock(UpkeepMutex);
    const std::uint64_t bound = ByteBound.load();
    if (!Listed || (LeastRecentlyUsed.empty() && bound != 0 && KnownBytes > bound)) {
      List();
    } else if (!LeastRecentlyUsed.empty()) {
      counts.FilesEvicted += RemoveBatch(LeastRecentlyUsed);
    } else {
      counts.StaleFilesRemoved += RemoveBatch(StaleTemporaries);
    }
  }
  return IsUpkeepDue();
}

void ZELRbaCacheFolder::KeepBound(UpkeepCounts& counts) {
  if (IsRefused()) {
    return;
  }
  const Lock lock(UpkeepMutex);
  const ZELRbaCacheLedger::Hold ledger = Ledger.Lock();
  List();
  while (!LeastRecentlyUsed.empty()) {
    counts.FilesEvicted += RemoveBatch(LeastRecentlyUsed);
  }
  if (Listed) {
    ledger.Write(KnownBytes);
  }
}

void ZELRbaCacheFolder::List(std::uint64_t room) {
  Listed = true;
  const int folder = ::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* opened = folder >= 0 ? ::fdopendir(folder) : nullptr;
  if (opened == nullptr) {
    const int error = errno;
    if (folder >= 0) {
      ::close(folder);
    }
    if (error == ENOENT) {
      Publish({}); // not made yet: no files
    }
    return;
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opened, &::closedir);
  try {
    std::vector<CacheFile> files;
    KeySet keys;
    StaleTemporaries.clear();
    LeastRecentlyUsed.clear();
    std::uint64_t total = 0;
    const auto now = std::chrono::system_clock::now();
    while (const dirent* item = ::readdir(listing.get())) {
      const std::string_view name = item->d_name;
      const bool cacheFile = !KeyOfFileName(name).empty();
      if (cacheFile) {
        keys.emplace(KeyOfFileName(name)); // whatever it is: a read refuses what is not a file
      }
      struct stat info {};
      if ((!cacheFile && !IsTemporaryName(name)) ||
          ::fstatat(folder, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(info.st_mode)) {
        continue;
      }
      const auto modified = std::chrono::system_clock::from_time_t(info.st_mtim.tv_sec) +
                            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                std::chrono::nanoseconds(info.st_mtim.tv_nsec));
      if (cacheFile) {
        files.push_back(
            CacheFile{std::string(name), static_cast<std::uint64_t>(info.st_size), modified});
        total += static_cast<std::uint64_t>(info.st_size);
      } else if (now - modified > StaleTemporaryAge) {
        StaleTemporaries.emplace_back(name);
      }
    }
    KnownBytes = total;
    ChooseLeastRecentlyUsed(files, room);
    Publish(std::move(keys));
  } catch (const std::exception&) {
    Listed = false; // short of memory: the next turn lists again
  }
}

void ZELRbaCacheFolder::ChooseLeastRecentlyUsed(std::vector<CacheFile>& files, std::uint64_t room) {
  // Over the bound, or short of room: the least recently used go until 7/8
  // of it is left (less when the room asked is more), so that the next
  // listing waits for a good many writes.
  const std::uint64_t bound = ByteBound.load();
  if (bound == 0 || KnownBytes + room <= bound) {
    return;
  }
  std::sort(files.begin(), files.end(), [](const CacheFile& a, const CacheFile& b) {
    return a.Used != b.Used ? a.Used > b.Used : a.Name > b.Name; // most recent first
  });
  const std::uint64_t target = std::min(bound / 8 * 7, bound - std::min(bound, room));
  while (!files.empty() && KnownBytes > target) {
    KnownBytes -= files.back().Bytes;
    LeastRecentlyUsed.push_back(std::move(files.back().Name));
    files.pop_back();
  }
  std::reverse(LeastRecentlyUsed.begin(), LeastRecentlyUsed.end()); // removed from the back
}

std::uint64_t ZELRbaCacheFolder::RemoveBatch(std::vector<std::string>& names) {
  std::uint64_t removed = 0;
  for (std::size_t done = 0; done < UpkeepBatch && !names.empty(); ++done) {
    const fs::path path = Path / names.back();
    names.pop_back();
    removed += ::unlink(path.c_str()) == 0 ? 1U : 0U;
  }
  return removed;
}

#include "Rba/ZELRbaImageStore.h"

#include "Image/ZELImagePNGHeader.h"
#include "Image/ZELPixelImage.h"
#include "Rba/ZELRbaSettingManager.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view FileSuffix = ".png";
constexpr std::size_t MaxDiskKeyDigits = 10;
// mkostemp's six random characters after the file name.
constexpr std::string_view TemporaryPattern = ".XXXXXX";
// Files are background work: the writer yields to the user-interface thread.
constexpr int WriterNiceness = 19;

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The memory key of (key, text): the key's length keeps "1" + "2x" apart
// from "12" + "x".
std::string EntryId(const ZELUnicodeString& key, const ZELUnicodeString& text) {
  std::string id = std::to_string(key.GetLengthInBytes());
  id += ':';
  id.append(key.View());
  id.append(text.View());
  return id;
}

// The file of a disk entry's key.
std::string FileNameOf(std::string_view key) {
  std::string name(key);
  name.append(ZELRbaImageStore::AnimationText);
  name.append(FileSuffix);
  return name;
}

// The key of a file name that FileNameOf could have made
// ("<1-10 digits>.animation.png"), or empty.
std::string_view KeyOfFileName(std::string_view name) {
  const std::string suffix = std::string(ZELRbaImageStore::AnimationText) + std::string(FileSuffix);
  if (name.size() <= suffix.size() || !name.ends_with(suffix)) {
    return {};
  }
  const std::string_view digits = name.substr(0, name.size() - suffix.size());
  return digits.size() <= MaxDiskKeyDigits && IsDigits(digits) ? digits : std::string_view();
}

// The temporary file of a write: "." + the file's name + six characters.
std::string TemporaryNameOf(std::string_view key) {
  std::string name = "." + FileNameOf(key);
  name.append(TemporaryPattern);
  return name;
}

// True for a name that TemporaryNameOf and mkostemp could have made.
bool IsTemporaryName(std::string_view name) {
  if (name.size() <= 1 + TemporaryPattern.size() || name.front() != '.') {
    return false;
  }
  const std::string_view file = name.substr(1, name.size() - 1 - TemporaryPattern.size());
  const std::string_view tail = name.substr(name.size() - TemporaryPattern.size());
  return !KeyOfFileName(file).empty() && tail.front() == '.' &&
         std::all_of(tail.begin() + 1, tail.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
         });
}

// Makes `folder` and any missing parent, each readable by its owner only.
// mkdir, not create_directories: a folder must never exist, even for a
// moment, with wider permissions.
bool MakeFolder(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) {
    return true;
  }
  fs::path part;
  for (const fs::path& piece : folder) {
    part /= piece;
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return false;
    }
  }
  return fs::is_directory(folder, error);
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : Fd(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (Fd >= 0) {
      ::close(Fd);
    }
  }
  [[nodiscard]] int Get() const { return Fd; }

private:
  int Fd;
};

bool IsWithinPictureBounds(const ZELPixelImage& image) {
  const std::uint64_t width = image.GetWidth();
  const std::uint64_t height = image.GetHeight();
  return width <= ZELRbaImageStore::MaxPictureSide && height <= ZELRbaImageStore::MaxPictureSide &&
         width * height <= ZELRbaImageStore::MaxPictureArea;
}

// The folder as the store uses it: absolute and without a trailing
// separator, or empty for memory only.
fs::path UsableFolder(const std::string& folder) {
  if (folder.empty()) {
    return {};
  }
  std::error_code error;
  fs::path absolute = fs::absolute(folder, error);
  if (error) {
    return {};
  }
  absolute = absolute.lexically_normal();
  if (!absolute.has_filename() && absolute.has_relative_path()) {
    absolute = absolute.parent_path();
  }
  return absolute;
}

bool SameFolder(const std::shared_ptr<const fs::path>& a,
                const std::shared_ptr<const fs::path>& b) {
  return a == b || *a == *b;
}

// The folder that the process store starts with: the setting's value.
std::string ConfiguredFolder() {
  ZELString folder;
  (void)ZELRbaSettingManager::GetManager()->GetSettingValue(
      ZELString(ZELRbaSettingManager::ThumbnailCacheFolderSetting), folder);
  return std::string(folder.View());
}

} // namespace

ZELRbaImageStore::ZELRbaImageStore() = default;

ZELRbaImageStore::ZELRbaImageStore(const std::string& cacheFolder) { SetCacheFolder(cacheFolder); }

ZELRbaImageStore::~ZELRbaImageStore() {
  Flush();
  StopWriter();
  Lock lock(Mutex);
  Memory.Clear();
}

ZELRbaImageStore& ZELRbaImageStore::GetProcessStore() {
  static ZELRbaImageStore store(ConfiguredFolder());
  return store;
}

std::string ZELRbaImageStore::GetDefaultCacheFolder() {
  // 1. The explicit choice, an empty one included.
  if (const char* folder = std::getenv(FolderEnvironmentVariable); folder != nullptr) {
    return folder;
  }
  // 2. The user's cache folder, as the XDG base directories define it.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
    return (fs::path(cache) / FolderName).string();
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return (fs::path(home) / ".cache" / FolderName).string();
  }
  // 3. Nowhere to go: memory only.
  return {};
}

bool ZELRbaImageStore::IsDiskEntry(const ZELUnicodeString& key, const ZELUnicodeString& text) {
  return key.GetLengthInBytes() <= MaxDiskKeyDigits && IsDigits(key.View()) &&
         text == AnimationText;
}

ZELPixelImage* ZELRbaImageStore::Read(const ZELUnicodeString& key, const ZELUnicodeString& text) {
  Lock lock(Mutex);
  ReleaseFinished();
  try {
    const std::string id = EntryId(key, text);
    // 1. Memory; the entry becomes the most recent.
    if (const ImageRef* found = Memory.Find(id); found != nullptr) {
      ++Counters.MemoryHits;
      return ImageRef(*found).Detach();
    }
    // 2. An image evicted while its file is still waiting to be written, or
    // 3. the folder, for an entry that may have a file there.
    if (UsesDisk() && IsDiskEntry(key, text)) {
      if (ZELPixelImage* pending = FindPending(key.View()); pending != nullptr) {
        ++Counters.MemoryHits;
        Remember(id, pending);
        return ImageRef::Retain(pending).Detach();
      }
      EnsureIndex();
      const std::string digits(key.View());
      if (FileIndex.contains(digits)) {
        ImageRef image;
        const FileRead outcome = ReadFile(digits, image);
        if (outcome == FileRead::Decoded) {
          ++Counters.DiskHits;
          Remember(id, image.Get());
          return image.Detach();
        }
        // Short of memory: a miss this time, the file stays known.
        if (outcome == FileRead::ShortOfMemory) {
          ++Counters.Misses;
          return nullptr;
        }
        // Gone, refused or corrupt: a miss until a write makes the file again.
        FileIndex.erase(digits);
        Counters.RefusedFiles += outcome == FileRead::Refused ? 1U : 0U;
        Counters.CorruptFiles += outcome == FileRead::Corrupt ? 1U : 0U;
      }
    }
  } catch (const std::exception&) {
    // Out of memory for the bookkeeping: a miss.
  }
  ++Counters.Misses;
  return nullptr;
}

HRESULT ZELRbaImageStore::Write(ZELPixelImage* image, const ZELUnicodeString& key,
                                const ZELUnicodeString& text) {
  Lock lock(Mutex);
  ReleaseFinished();
  if (image == nullptr) {
    ++Counters.NullWrites;
    return S_OK;
  }
  try {
    ++Counters.Writes;
    Remember(EntryId(key, text), image);
    if (!UsesDisk()) {
      return S_OK;
    }
    if (!IsDiskEntry(key, text) || (!image->IsEmpty() && !IsWithinPictureBounds(*image))) {
      ++Counters.DiskRefusals;
      return S_OK;
    }
    // The writer thread only reads pixels: a uniform image gets its buffer
    // here, in the caller's thread.
    if (image->IsEmpty() || image->GetPixels() == nullptr) {
      ++Counters.DiskWriteFailures; // no pixels, no file
      return S_OK;
    }
    QueueFile(key.View(), image, lock);
  } catch (const std::exception&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void ZELRbaImageStore::Flush() {
  Lock lock(Mutex);
  WaitIdle(lock);
  ReleaseFinished();
}

void ZELRbaImageStore::Clear() {
  Lock lock(Mutex);
  WaitIdle(lock);
  ReleaseFinished();
  Memory.Clear();
}

void ZELRbaImageStore::SetMemoryBudget(std::size_t bytes) {
  Lock lock(Mutex);
  Memory.SetBudget(bytes);
}

std::size_t ZELRbaImageStore::GetMemoryBudget() const {
  Lock lock(Mutex);
  return Memory.GetBudget();
}

void ZELRbaImageStore::SetCacheFolder(const std::string& folder) {
  try {
    fs::path usable = UsableFolder(folder);
    Lock lock(Mutex);
    if (usable != *CacheFolder) {
      CacheFolder = std::make_shared<const fs::path>(std::move(usable));
    }
  } catch (const std::exception&) {
    Lock lock(Mutex);
    CacheFolder = std::make_shared<const fs::path>(); // no memory for the path: memory only
  }
}

std::string ZELRbaImageStore::GetCacheFolder() const {
  Lock lock(Mutex);
  return CacheFolder->string();
}

std::string ZELRbaImageStore::GetFilePath(const ZELUnicodeString& key,
                                          const ZELUnicodeString& text) const {
  Lock lock(Mutex);
  if (!UsesDisk() || !IsDiskEntry(key, text)) {
    return {};
  }
  return (*CacheFolder / FileNameOf(key.View())).string();
}

void ZELRbaImageStore::SetWriteMode(WriteMode mode) {
  Lock lock(Mutex);
  // Queued files go first, so that no older file overtakes a newer one.
  WaitIdle(lock);
  ReleaseFinished();
  Mode = mode;
}

ZELRbaImageStore::WriteMode ZELRbaImageStore::GetWriteMode() const {
  Lock lock(Mutex);
  return Mode;
}

void ZELRbaImageStore::SetFileSync(FileSync sync) {
  Lock lock(Mutex);
  Sync = sync;
}

ZELRbaImageStore::FileSync ZELRbaImageStore::GetFileSync() const {
  Lock lock(Mutex);
  return Sync;
}

void ZELRbaImageStore::SetCompressionLevel(int level) {
  Lock lock(Mutex);
  CompressionLevel = std::clamp(level, -1, 9);
}

int ZELRbaImageStore::GetCompressionLevel() const {
  Lock lock(Mutex);
  return CompressionLevel;
}

ZELRbaImageStore::Statistics ZELRbaImageStore::GetStatistics() const {
  Lock lock(Mutex);
  Statistics statistics = Counters;
  statistics.Evictions = Memory.GetEvictions();
  statistics.BytesInMemory = Memory.GetBytes();
  statistics.EntriesInMemory = Memory.GetCount();
  statistics.PendingWrites = Queue.size() + (WriterBusy ? 1U : 0U);
  return statistics;
}

void ZELRbaImageStore::ResetStatistics() {
  Lock lock(Mutex);
  Counters = Statistics{};
  Memory.ResetEvictions();
}

void ZELRbaImageStore::Remember(const std::string& id, ZELPixelImage* image) {
  // The entry's own reference; a newer image replaces the entry's older one.
  (void)Memory.Insert(id, ImageRef::Retain(image), image->GetByteSize());
}

ZELPixelImage* ZELRbaImageStore::FindPending(std::string_view key) const {
  // The newest pending image of the key: the queue holds at most one per key
  // and folder, and it is newer than the one being written.
  for (auto job = Queue.rbegin(); job != Queue.rend(); ++job) {
    if (job->Key == key && SameFolder(job->Into, CacheFolder)) {
      return job->Image.Get();
    }
  }
  const bool current = WriterBusy && Current.Key == key && SameFolder(Current.Into, CacheFolder);
  return current ? Current.Image.Get() : nullptr;
}

ZELRbaImageStore::FileRead ZELRbaImageStore::ReadFile(const std::string& key,
                                                      ImageRef& image) const {
  // 1. Open without following a link and without waiting for a writer (a
  //    pipe), then take only a regular file of a size a cache file can have.
  const fs::path path = *CacheFolder / FileNameOf(key);
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (file.Get() < 0) {
    return errno == ENOENT ? FileRead::Missing : FileRead::Refused;
  }
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<std::uint64_t>(info.st_size) > MaxFileBytes) {
    return FileRead::Refused;
  }
  // 2. A picture beyond the bounds is refused from its header, before any
  //    pixel is read.
  if (const auto header = ZELImagePNGHeader::ReadFromDescriptor(file.Get());
      header && header->Exceeds(MaxPictureSide, MaxPictureArea)) {
    return FileRead::Refused;
  }
  // 3. Decode: the files that the store writes go straight into the pixels.
  const HRESULT status = ZELPixelImage::ReadPNGFromDescriptor(
      file.Get(), static_cast<std::uint64_t>(info.st_size), image.Out());
  if (ZELFailed(status) || !image) {
    image.Reset();
    return status == E_OUTOFMEMORY ? FileRead::ShortOfMemory : FileRead::Corrupt;
  }
  return FileRead::Decoded;
}

void ZELRbaImageStore::EnsureIndex() {
  if (IndexFolder == CacheFolder) {
    return;
  }
  FileIndex.clear();
  IndexFolder = CacheFolder;
  // Every cache file's key; temporary files that no live writer can own go.
  std::error_code error;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator item(*CacheFolder, error), end; !error && item != end;
       item.increment(error)) {
    const std::string name = item->path().filename().string();
    if (const std::string_view key = KeyOfFileName(name); !key.empty()) {
      FileIndex.emplace(key);
      continue;
    }
    std::error_code itemError;
    if (IsTemporaryName(name) && item->is_regular_file(itemError) && !item->is_symlink(itemError)) {
      const auto modified = item->last_write_time(itemError);
      if (!itemError && now - modified > StaleTemporaryAge && fs::remove(item->path(), itemError)) {
        ++Counters.StaleFilesRemoved;
      }
    }
  } // a folder not made yet has no files
}

void ZELRbaImageStore::QueueFile(std::string_view key, ZELPixelImage* image, Lock& lock) {
  // 1. Without a writer thread (by choice or because none can be had), the
  //    file is written here and now.
  bool inCallerThread = Mode == WriteMode::InCallerThread;
  if (!inCallerThread && !Writer.joinable()) {
    Finished.reserve(MaxPendingWrites);
    try {
      Writer = std::thread(&ZELRbaImageStore::WriterLoop, this);
    } catch (const std::system_error&) {
      inCallerThread = true;
    }
  }
  if (inCallerThread) {
    const Job job{std::string(key), CacheFolder, ImageRef::Retain(image), CompressionLevel, Sync};
    FinishJob(job, WriteJobFile(job));
    return;
  }
  // 2. Wait for this write's turn: writes that wait for room hand over their
  //    files in the order they were made, so an older image never follows a
  //    newer one of the same entry into the queue. The turn passes on
  //    whatever happens below.
  const std::uint64_t turn = NextTurn++;
  bool waited = ServedTurn != turn;
  JobDone.wait(lock, [this, turn] { return ServedTurn == turn; });
  struct PassTurn {
    ZELRbaImageStore& Store;
    ~PassTurn() {
      ++Store.ServedTurn;
      Store.JobDone.notify_all();
    }
  } passTurn{*this};
  // 3. A file of the entry still queued takes the newer image; otherwise the
  //    file joins the queue once there is room. Both are looked at again
  //    after every wait, since the writer may have taken the queued file
  //    meanwhile. Finished is emptied before a job joins, so it never holds
  //    more than the jobs in flight then: the room reserved for it.
  for (;;) {
    ReleaseFinished();
    if (MergeIntoQueued(key, image)) {
      break;
    }
    if (Queue.size() + (WriterBusy ? 1U : 0U) < MaxPendingWrites) {
      Queue.push_back(
          Job{std::string(key), CacheFolder, ImageRef::Retain(image), CompressionLevel, Sync});
      WorkReady.notify_one();
      break;
    }
    waited = true;
    JobDone.wait(lock);
  }
  Counters.WaitsForRoom += waited ? 1U : 0U;
}

bool ZELRbaImageStore::MergeIntoQueued(std::string_view key, ZELPixelImage* image) {
  for (Job& job : Queue) {
    if (job.Key == key && SameFolder(job.Into, CacheFolder)) {
      job.Image = ImageRef::Retain(image); // not yet seen by the writer
      job.CompressionLevel = CompressionLevel;
      job.Sync = Sync;
      return true;
    }
  }
  return false;
}

void ZELRbaImageStore::FinishJob(const Job& job, bool written) {
  if (!written) {
    ++Counters.DiskWriteFailures;
    return;
  }
  ++Counters.DiskWrites;
  if (IndexFolder && SameFolder(IndexFolder, job.Into)) {
    FileIndex.insert(job.Key);
  }
}

void ZELRbaImageStore::WaitIdle(Lock& lock) {
  JobDone.wait(lock, [this] { return ServedTurn == NextTurn && Queue.empty() && !WriterBusy; });
}

void ZELRbaImageStore::ReleaseFinished() { Finished.clear(); }

void ZELRbaImageStore::StopWriter() {
  {
    Lock lock(Mutex);
    Stopping = true;
  }
  WorkReady.notify_all();
  if (Writer.joinable()) {
    Writer.join();
  }
  Lock lock(Mutex);
  Stopping = false;
  ReleaseFinished();
}

void ZELRbaImageStore::WriterLoop() {
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), WriterNiceness);
  const auto hasWork = [this] { return Stopping || !Queue.empty(); };
  Lock lock(Mutex);
  for (;;) {
    // 1. Sleep until a caller hands over a file or asks to stop.
    WorkReady.wait(lock, hasWork);
    if (Queue.empty()) {
      return; // stopping, and nothing left to write
    }
    // 2. Take the oldest file; it stays visible to readers as Current.
    Current = std::move(Queue.front());
    Queue.pop_front();
    WriterBusy = true;
    // 3. Encode and write without the lock; only the pixels are read here.
    lock.unlock();
    const bool written = WriteJobFile(Current);
    lock.lock();
    // 4. Account for it; the reference goes back to a caller's thread, which
    //    releases it under the lock.
    //    Finished has room for every job in flight (see QueueFile), so this
    //    never allocates.
    FinishJob(Current, written);
    Finished.push_back(std::move(Current.Image));
    Current = Job{};
    WriterBusy = false;
    JobDone.notify_all();
  }
}

bool ZELRbaImageStore::WriteJobFile(const Job& job) noexcept {
  try {
    // 1. The folder, then a temporary file beside the final one (mode 0600).
    const fs::path& folder = *job.Into;
    const fs::path final = folder / FileNameOf(job.Key);
    if (!MakeFolder(folder)) {
      return false;
    }
    std::string temporary = (folder / TemporaryNameOf(job.Key)).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
      return false;
    }
    // 2. Encode and write it.
    std::vector<std::uint8_t> bytes;
    bool written = ::fchmod(fd, 0600) == 0 &&
                   ZELSucceeded(job.Image->EncodeCachePNG(bytes, job.CompressionLevel)) &&
                   WriteAll(fd, bytes) && (job.Sync == FileSync::Off || ::fsync(fd) == 0);
    written = ::close(fd) == 0 && written;
    // 3. Into place in one step, or gone. Whatever sits under the name goes:
    //    rename replaces a file, a link or a pipe, but not a folder.
    if (written) {
      std::error_code error;
      fs::rename(temporary, final, error);
      std::error_code statusError;
      if (error && fs::is_directory(fs::symlink_status(final, statusError))) {
        fs::remove_all(final, statusError);
        error.clear();
        fs::rename(temporary, final, error);
      }
      written = !error;
    }
    if (!written) {
      std::error_code error;
      fs::remove(temporary, error);
    }
    return written;
  } catch (const std::exception&) {
    return false;
  }
}

#include "Rba/ZELRbaImageStore.h"

#include "Image/ZELPixelImage.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view FileSuffix = ".png";
constexpr std::size_t MaxDiskKeyDigits = 10;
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

std::string JoinPath(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (path.back() != '/') {
    path += '/';
  }
  path += name;
  return path;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes `folder` and any missing parent, each readable by its owner only.
bool MakeFolder(const std::string& folder) {
  if (IsFolder(folder)) {
    return true;
  }
  std::size_t slash = folder.find('/', 1);
  for (;;) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return false;
    }
    if (slash == std::string::npos) {
      break;
    }
    slash = folder.find('/', slash + 1);
  }
  return IsFolder(folder);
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

} // namespace

ZELRbaImageStore::ZELRbaImageStore() = default;

ZELRbaImageStore::ZELRbaImageStore(const std::string& cacheFolder) { SetCacheFolder(cacheFolder); }

ZELRbaImageStore::~ZELRbaImageStore() {
  Flush();
  StopWriter();
  for (Entry& entry : Entries) {
    entry.Image->Release();
  }
}

ZELRbaImageStore& ZELRbaImageStore::GetProcessStore() {
  static ZELRbaImageStore store;
  return store;
}

std::string ZELRbaImageStore::GetDefaultCacheFolder() {
  // 1. The explicit choice, an empty one included.
  if (const char* folder = std::getenv(FolderEnvironmentVariable); folder != nullptr) {
    return folder;
  }
  // 2. The user's cache folder, as the XDG base directories define it.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
    return JoinPath(cache, FolderName);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return JoinPath(JoinPath(home, ".cache"), FolderName);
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
  const std::string id = EntryId(key, text);
  // 1. Memory; the entry becomes the most recent.
  if (const auto found = EntryIndex.find(id); found != EntryIndex.end()) {
    Entries.splice(Entries.begin(), Entries, found->second);
    ++Counters.MemoryHits;
    ZELPixelImage* image = found->second->Image;
    image->AddRef();
    return image;
  }
  // 2. An image evicted while its file is still waiting to be written, or
  // 3. the folder, for an entry that may have a file there.
  if (UsesDisk() && IsDiskEntry(key, text)) {
    if (ZELPixelImage* pending = FindPending(key.View()); pending != nullptr) {
      ++Counters.MemoryHits;
      Remember(id, pending);
      pending->AddRef();
      return pending;
    }
    EnsureIndex();
    const std::string digits(key.View());
    if (FileIndex.contains(digits)) {
      if (ZELPixelImage* image = ReadFile(digits); image != nullptr) {
        ++Counters.DiskHits;
        Remember(id, image);
        return image; // the reader's reference
      }
    }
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
  ++Counters.Writes;
  const std::string id = EntryId(key, text);
  Remember(id, image);
  if (!UsesDisk()) {
    return S_OK;
  }
  if (!IsDiskEntry(key, text)) {
    ++Counters.DiskRefusals;
    return S_OK;
  }
  if (image->IsEmpty()) {
    ++Counters.DiskWriteFailures; // no pixels, no file
    return S_OK;
  }
  QueueFile(key.View(), image, lock);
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
  for (Entry& entry : Entries) {
    entry.Image->Release();
  }
  Entries.clear();
  EntryIndex.clear();
  BytesInMemory = 0;
}

void ZELRbaImageStore::SetMemoryBudget(std::size_t bytes) {
  Lock lock(Mutex);
  MemoryBudget = bytes;
  EvictToBudget();
}

std::size_t ZELRbaImageStore::GetMemoryBudget() const {
  Lock lock(Mutex);
  return MemoryBudget;
}

void ZELRbaImageStore::SetCacheFolder(const std::string& folder) {
  Lock lock(Mutex);
  const std::string usable = !folder.empty() && folder.front() == '/' ? folder : std::string();
  if (usable != Folder) {
    Folder = usable;
    SharedFolder = std::make_shared<const std::string>(usable);
    IndexValid = false;
  }
}

std::string ZELRbaImageStore::GetCacheFolder() const {
  Lock lock(Mutex);
  return Folder;
}

std::string ZELRbaImageStore::GetFilePath(const ZELUnicodeString& key,
                                          const ZELUnicodeString& text) const {
  Lock lock(Mutex);
  if (!UsesDisk() || !IsDiskEntry(key, text)) {
    return {};
  }
  return JoinPath(Folder, FileNameOf(key.View()));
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
  statistics.BytesInMemory = BytesInMemory;
  statistics.EntriesInMemory = Entries.size();
  statistics.PendingWrites = Queue.size() + (WriterBusy ? 1U : 0U);
  return statistics;
}

void ZELRbaImageStore::ResetStatistics() {
  Lock lock(Mutex);
  Counters = Statistics{};
}

void ZELRbaImageStore::Remember(const std::string& id, ZELPixelImage* image) {
  // 1. The entry's own reference, taken before an older one on the same
  //    image could be dropped.
  image->AddRef();
  const std::size_t bytes = image->GetByteSize();
  // 2. A newer image replaces the entry's older one.
  if (const auto found = EntryIndex.find(id); found != EntryIndex.end()) {
    BytesInMemory -= found->second->Bytes;
    found->second->Image->Release();
    Entries.erase(found->second);
    EntryIndex.erase(found);
  }
  // 3. In front, then the least recent entries out until the budget holds.
  Entries.push_front(Entry{id, image, bytes});
  EntryIndex.emplace(id, Entries.begin());
  BytesInMemory += bytes;
  EvictToBudget();
}

void ZELRbaImageStore::EvictToBudget() {
  while (BytesInMemory > MemoryBudget && !Entries.empty()) {
    Entry& oldest = Entries.back();
    BytesInMemory -= oldest.Bytes;
    oldest.Image->Release();
    EntryIndex.erase(oldest.Id);
    Entries.pop_back();
    ++Counters.Evictions;
  }
}

ZELPixelImage* ZELRbaImageStore::FindPending(std::string_view key) const {
  // The newest pending image of the key: the queue holds at most one per key
  // and folder, and it is newer than the one being written.
  for (auto job = Queue.rbegin(); job != Queue.rend(); ++job) {
    if (job->Key == key) {
      return job->Image;
    }
  }
  return WriterBusy && Current.Key == key ? Current.Image : nullptr;
}

ZELPixelImage* ZELRbaImageStore::ReadFile(const std::string& key) {
  const std::string path = JoinPath(Folder, FileNameOf(key));
  ZELPixelImage* image = nullptr;
  if (ZELSucceeded(ZELPixelImage::ReadPNGFile(path.c_str(), &image)) && image != nullptr) {
    return image;
  }
  if (image != nullptr) {
    image->Release();
  }
  // Gone or unreadable: forget it until a write makes it again. A file that
  // is there but does not decode is corrupted.
  FileIndex.erase(key);
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    ++Counters.CorruptFiles;
  }
  return nullptr;
}

void ZELRbaImageStore::EnsureIndex() {
  if (IndexValid && IndexFolder == Folder) {
    return;
  }
  FileIndex.clear();
  IndexFolder = Folder;
  IndexValid = true;
  DIR* directory = ::opendir(Folder.c_str());
  if (directory == nullptr) {
    return; // not made yet: no files
  }
  while (const dirent* item = ::readdir(directory)) {
    if (const std::string_view key = KeyOfFileName(item->d_name); !key.empty()) {
      FileIndex.emplace(key);
    }
  }
  ::closedir(directory);
}

void ZELRbaImageStore::QueueFile(std::string_view key, ZELPixelImage* image, Lock& lock) {
  // 1. A queued file of the same key and folder takes the newer image.
  for (Job& job : Queue) {
    if (job.Key == key && job.Folder == SharedFolder) {
      image->AddRef();
      job.Image->Release(); // not yet seen by the writer
      job.Image = image;
      job.CompressionLevel = CompressionLevel;
      job.Sync = Sync;
      return;
    }
  }
  image->AddRef(); // the job's reference
  Job job{std::string(key), SharedFolder, image, CompressionLevel, Sync};
  // 2. Start the writer on the first file; without a thread, write here.
  bool inCallerThread = Mode == WriteMode::InCallerThread;
  if (!inCallerThread && !Writer.joinable()) {
    try {
      Writer = std::thread(&ZELRbaImageStore::WriterLoop, this);
    } catch (const std::system_error&) {
      inCallerThread = true;
    }
  }
  if (inCallerThread) {
    FinishJob(job, WriteJobFile(job));
    image->Release();
    return;
  }
  // 3. Wait for room, then hand the file to the writer.
  const auto hasRoom = [this] { return Queue.size() + (WriterBusy ? 1U : 0U) < MaxPendingWrites; };
  JobDone.wait(lock, hasRoom);
  Queue.push_back(std::move(job));
  WorkReady.notify_one();
}

void ZELRbaImageStore::FinishJob(const Job& job, bool written) {
  if (!written) {
    ++Counters.DiskWriteFailures;
    return;
  }
  ++Counters.DiskWrites;
  if (IndexValid && IndexFolder == *job.Folder) {
    FileIndex.insert(job.Key);
  }
}

void ZELRbaImageStore::WaitIdle(Lock& lock) {
  JobDone.wait(lock, [this] { return Queue.empty() && !WriterBusy; });
}

void ZELRbaImageStore::ReleaseFinished() {
  for (ZELPixelImage* image : Finished) {
    image->Release();
  }
  Finished.clear();
}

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
    // 4. Account for it; the image goes back to a caller's thread for release.
    FinishJob(Current, written);
    Finished.push_back(Current.Image);
    Current = Job{};
    WriterBusy = false;
    JobDone.notify_all();
  }
}

bool ZELRbaImageStore::WriteJobFile(const Job& job) {
  // 1. The folder, then a temporary file beside the final one (mode 0600).
  const std::string& folder = *job.Folder;
  const std::string fileName = FileNameOf(job.Key);
  if (!MakeFolder(folder)) {
    return false;
  }
  std::string temporary = JoinPath(folder, "." + fileName + ".XXXXXX");
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  // 2. Encode and write it.
  std::vector<std::uint8_t> bytes;
  bool written = ::fchmod(fd, 0600) == 0 &&
                 ZELSucceeded(job.Image->EncodePNG(bytes, job.CompressionLevel)) &&
                 WriteAll(fd, bytes) && (job.Sync == FileSync::Off || ::fsync(fd) == 0);
  written = ::close(fd) == 0 && written;
  // 3. Into place in one step, or gone.
  if (written) {
    written = ::rename(temporary.c_str(), JoinPath(folder, fileName).c_str()) == 0;
  }
  if (!written) {
    ::unlink(temporary.c_str());
  }
  return written;
}

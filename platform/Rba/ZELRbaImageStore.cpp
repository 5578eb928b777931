/*
 * Answers a read from memory, then from the images still waiting to be written, then from the
 * cache folder, and puts what it finds outside memory back there. A write goes into memory first
 * and then, if it qualifies for a file, to the writer as a job. One mutex guards the entries,
 * counters, settings and the store's use of image references; calls that must wait for the writer
 * let it go meanwhile and test again afterwards. Trouble with the folder shows as misses and
 * counters, while memory goes on serving.
 */
#include "Rba/ZELRbaImageStore.h"

#include "Rba/ZELRbaCacheSettings.h"

#include <algorithm>
#include <exception>
#include <string_view>

namespace fs = std::filesystem;

namespace {

constexpr ZELRbaCacheFolder::Limits FileLimits{ZELRbaImageStore::MaxPictureSide,
                                               ZELRbaImageStore::MaxPictureArea,
                                               ZELRbaImageStore::MaxFileBytes};

// Each side has its own limit because a long, thin picture can have a small area. The sides are
// widened to 64 bits before they are multiplied, so the product is not cut to a narrower type.
bool IsWithinPictureBounds(const ZELPixelImage& image) {
  const std::uint64_t width = image.GetWidth();
  const std::uint64_t height = image.GetHeight();
  return width <= ZELRbaImageStore::MaxPictureSide && height <= ZELRbaImageStore::MaxPictureSide &&
         width * height <= ZELRbaImageStore::MaxPictureArea;
}

bool IsOfRecordedSize(const ZELPixelImage& image, const ZELRbaCacheRecord& record) {
  return image.GetWidth() == record.GetWidth() && image.GetHeight() == record.GetHeight();
}

// The folder as the store uses it: absolute and without a trailing
// separator, or empty for memory only.
fs::path AbsoluteFolder(const std::string& folder) {
  if (folder.empty()) {
    return {};
  }
  std::error_code error;
  fs::path absolute = fs::absolute(folder, error);
  if (error) {
    return {};
  }
  absolute = absolute.lexically_normal();
  // "/a/b/" keeps its trailing separator when normalised and so has no file name; its parent is
  // "/a/b". The root "/" has no relative path and stays as it is. SetCacheFolder compares these
  // paths, so both spellings must come out the same.
  if (!absolute.has_filename() && absolute.has_relative_path()) {
    absolute = absolute.parent_path();
  }
  return absolute;
}

} // namespace

ZELRbaImageStore::ZELRbaImageStore() = default;

ZELRbaImageStore::ZELRbaImageStore(const std::string& cacheFolder) { SetCacheFolder(cacheFolder); }

ZELRbaImageStore::~ZELRbaImageStore() {
  // The order matters: queued files are written before the writer stops, and the folders are
  // trimmed only after that, when this store can add nothing more to them.
  Flush();
  Writer.Stop();
  // The last store to leave a shared folder leaves it within its bound.
  ZELRbaCacheFolder::UpkeepCounts counts;
  for (const Folder& folder : Writer.GetFoldersWritten()) {
    folder->KeepBound(counts);
  }
  Lock lock(Mutex);
  Writer.ReleaseFinished();
  Memory.Clear();
}

ZELRbaImageStore& ZELRbaImageStore::GetProcessStore() {
  static ZELRbaImageStore store;
  // Made after the store and so destroyed before it: the observer is gone by the time the store it
  // refers to is taken down.
  static const ZELRbaCacheSettings settings(store); // applies the settings now and on change
  return store;
}

std::string ZELRbaImageStore::GetDefaultCacheFolder() {
  return ZELRbaCacheFolder::GetDefaultPath();
}

// A file is named from the key alone, so only one text may have files; two texts under the same
// key would otherwise share one.
bool ZELRbaImageStore::IsDiskEntry(const ZELUnicodeString& key, const ZELUnicodeString& text) {
  return text.View() == std::string_view(AnimationText) && ZELRbaCacheFolder::IsKey(key.View());
}

bool ZELRbaImageStore::HasUsableFolder() const { return CacheFolder && !CacheFolder->IsRefused(); }

ZELPixelImage* ZELRbaImageStore::Read(const ZELUnicodeString& key, const ZELUnicodeString& text,
                                      const Record& record) {
  Lock lock(Mutex);
  Writer.ReleaseFinished();
  try {
    // Memory first; the entry becomes the most recent.
    if (ZELPixelImage* found = Memory.Find(key, text, record); found != nullptr) {
      ++Counters.MemoryHits;
      // The caller receives a reference of its own, taken under the lock, so the image outlives a
      // later eviction of the entry.
      return ImageRef::Retain(found).Detach();
    }
    // Then an image evicted while its file is still waiting to be written,
    // then the folder, for an entry that may have a file there.
    if (HasUsableFolder() && IsDiskEntry(key, text)) {
      // Counted as a memory hit, since no file is read.
      if (ZELPixelImage* pending = Writer.FindPending(key.View(), CacheFolder, record)) {
        ++Counters.MemoryHits;
        (void)Memory.Remember(key, text, pending, record);
        return ImageRef::Retain(pending).Detach();
      }
      if (ZELPixelImage* image = ReadFromDisk(key, text, record)) {
        return image;
      }
    }
  } catch (const std::exception&) {
    // Out of memory for the bookkeeping: a miss.
  }
  // A failed file read ends here too, so it counts as a miss besides its own counter.
  ++Counters.Misses;
  return nullptr;
}

ZELPixelImage* ZELRbaImageStore::ReadFromDisk(const ZELUnicodeString& key,
                                              const ZELUnicodeString& text, const Record& record) {
  // Runs under the lock and only after Read has found a usable folder, as CacheFolder is used
  // without a test. Null leaves the counting of the miss to Read.
  const std::string_view digits = key.View();
  if (BadFiles.contains(digits) ||
      CacheFolder->CheckAccess() != ZELRbaCacheFolder::Access::Usable) {
    return nullptr;
  }
  // Asked before MayHaveFile, so that even a read that finds no file sets the folder's upkeep
  // going.
  if (CacheFolder->TakeFirstUse()) {
    Writer.RequestUpkeep(CacheFolder); // the index, the sweep of stale temporaries, the bound
  }
  if (!CacheFolder->MayHaveFile(digits)) {
    return nullptr;
  }
  ImageRef image;
  const ZELRbaCacheFolder::FileRead outcome = CacheFolder->ReadFile(digits, image, record);
  if (outcome == ZELRbaCacheFolder::FileRead::Decoded) {
    ++Counters.DiskHits;
    (void)Memory.Remember(key, text, image.Get(), record);
    return image.Detach();
  }
  CountFailedRead(outcome);
  // Refused, foreign or corrupt: a miss until a write makes the file again.
  // Another question's file may still answer its own.
  using FileRead = ZELRbaCacheFolder::FileRead;
  // A missing file may be written later by another process, and a shortage of memory may pass, so
  // neither marks the key as bad.
  if (outcome != FileRead::Missing && outcome != FileRead::ShortOfMemory &&
      outcome != FileRead::Mismatched) {
    BadFiles.emplace(digits);
  }
  return nullptr;
}

void ZELRbaImageStore::CountFailedRead(ZELRbaCacheFolder::FileRead outcome) {
  using FileRead = ZELRbaCacheFolder::FileRead;
  // Missing and ShortOfMemory add to none of these and show only as misses.
  Counters.RefusedFiles += outcome == FileRead::Refused ? 1U : 0U;
  Counters.CorruptFiles += outcome == FileRead::Corrupt ? 1U : 0U;
  Counters.ForeignFiles += outcome == FileRead::Foreign ? 1U : 0U;
  Counters.MismatchedFiles += outcome == FileRead::Mismatched ? 1U : 0U;
}

// S_OK does not promise a file: a refused picture, one without pixels and a store without a folder
// all return it. Only an exception, such as failed bookkeeping, gives E_OUTOFMEMORY.
HRESULT ZELRbaImageStore::Write(ZELPixelImage* image, const ZELUnicodeString& key,
                                const ZELUnicodeString& text, const Record& record) {
  Lock lock(Mutex);
  Writer.ReleaseFinished();
  if (image == nullptr) {
    ++Counters.NullWrites;
    return S_OK;
  }
  try {
    ++Counters.Writes;
    (void)Memory.Remember(key, text, image, record);
    if (!HasUsableFolder()) {
      return S_OK;
    }
    // An empty image skips the bounds test, so unless its key, text or record rules it out, it is
    // counted below as a failed write and not as a refusal.
    if (!IsDiskEntry(key, text) || (!image->IsEmpty() && !IsWithinPictureBounds(*image)) ||
        (record && !IsOfRecordedSize(*image, *record))) {
      ++Counters.DiskRefusals;
      return S_OK;
    }
    // The writer thread only reads pixels: a uniform image gets its buffer
    // here, in the caller's thread.
    if (image->IsEmpty() || image->GetPixels() == nullptr) {
      ++Counters.DiskWriteFailures; // no pixels, no file
      return S_OK;
    }
    QueueFile(image, key, record, lock);
  } catch (const std::exception&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Enters and returns with the lock held, but may open it in between, so the caller must not rely
// on store state it read before the call.
void ZELRbaImageStore::QueueFile(ZELPixelImage* image, const ZELUnicodeString& key,
                                 const Record& record, Lock& lock) {
  const std::string_view digits = key.View();
  // The write replaces whatever sits under the name.
  if (const auto bad = BadFiles.find(digits); bad != BadFiles.end()) {
    BadFiles.erase(bad);
  }
  const auto sync =
      Sync == FileSync::On ? ZELRbaCacheFolder::Sync::On : ZELRbaCacheFolder::Sync::Off;
  // The job takes the folder, level and sync as they are now, with its own reference on the image;
  // a later change of settings does not touch a file already queued.
  ZELRbaImageWriter::Job job{std::string(digits), CacheFolder, ImageRef::Retain(image),
                             CompressionLevel,    sync,        record};
  // A write that must wait for its turn or for room lets the store go
  // meanwhile; what the job still holds is released here, under the lock.
  ZELRbaImageWriter::Ticket ticket = Writer.TakeTurn();
  // The ticket is taken once, outside the loop, so the same turn is kept through repeated waits.
  // TryWrite runs under the lock each time.
  while (!Writer.TryWrite(job, ticket)) {
    lock.unlock();
    Writer.AwaitRoom(ticket);
    lock.lock();
  }
}

void ZELRbaImageStore::AwaitWriterIdle(Lock& lock) {
  // Another thread can queue a file while the lock is open, so idleness is tested again once it is
  // held. On return the writer is idle and the lock is still held.
  while (!Writer.IsIdle()) {
    lock.unlock();
    Writer.WaitIdle();
    lock.lock();
  }
  Writer.ReleaseFinished();
}

void ZELRbaImageStore::Flush() {
  Lock lock(Mutex);
  AwaitWriterIdle(lock);
}

void ZELRbaImageStore::Clear() {
  Lock lock(Mutex);
  // Without this wait, a pending image could still answer a read after the entries are gone. Files
  // stay in the folder, so a cleared picture may come back from disk.
  AwaitWriterIdle(lock);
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
  // The folder is made before the lock is taken, so other threads are not held up by it. If that
  // fails, `usable` stays empty and the store changes to memory only.
  Folder usable;
  try {
    fs::path path = AbsoluteFolder(folder);
    if (!path.empty()) {
      usable = std::make_shared<ZELRbaCacheFolder>(std::move(path), FileLimits);
    }
  } catch (const std::exception&) {
    // No memory for the path: memory only.
  }
  Lock lock(Mutex);
  // The same path keeps the present folder object and the list of bad files.
  if (usable && CacheFolder && usable->GetPath() == CacheFolder->GetPath()) {
    return;
  }
  CacheFolder = std::move(usable);
  // The list holds keys without their folder, so old marks would wrongly block files of the new
  // one.
  BadFiles.clear();
  if (CacheFolder) {
    CacheFolder->SetByteBound(CacheBytes);
  }
}

std::string ZELRbaImageStore::GetCacheFolder() const {
  Lock lock(Mutex);
  return CacheFolder ? CacheFolder->GetPath().string() : std::string();
}

void ZELRbaImageStore::SetCacheBytes(std::uint64_t bytes) {
  Lock lock(Mutex);
  // Kept even without a folder, so that SetCacheFolder can give the bound to one chosen later.
  CacheBytes = bytes;
  if (CacheFolder) {
    CacheFolder->SetByteBound(bytes);
  }
}

std::uint64_t ZELRbaImageStore::GetCacheBytes() const {
  Lock lock(Mutex);
  return CacheBytes;
}

std::string ZELRbaImageStore::GetFilePath(const ZELUnicodeString& key,
                                          const ZELUnicodeString& text) const {
  Lock lock(Mutex);
  // Unlike Read and Write, this does not ask whether the folder was refused, so a path is no sign
  // that a file exists or will be written.
  if (!CacheFolder || !IsDiskEntry(key, text)) {
    return {};
  }
  return CacheFolder->GetFilePath(key.View());
}

void ZELRbaImageStore::SetWriteMode(WriteMode mode) {
  Lock lock(Mutex);
  // Queued files go first, so that no older file overtakes a newer one.
  AwaitWriterIdle(lock);
  // The lock has been held since the writer was found idle, so no file can be queued before the
  // mode changes.
  Writer.SetMode(mode == WriteMode::Background ? ZELRbaImageWriter::Mode::Background
                                               : ZELRbaImageWriter::Mode::InCallerThread);
}

ZELRbaImageStore::WriteMode ZELRbaImageStore::GetWriteMode() const {
  Lock lock(Mutex);
  return Writer.GetMode() == ZELRbaImageWriter::Mode::Background ? WriteMode::Background
                                                                 : WriteMode::InCallerThread;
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
  // Out-of-range levels are pulled to the nearest end: 12 becomes 9 and -5 becomes -1.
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
  statistics.BytesHeldElsewhere = Memory.GetHeldBytes();
  statistics.EntriesInMemory = Memory.GetCount();
  const ZELRbaImageWriter::Counters written = Writer.GetCounters();
  statistics.DiskWrites = written.DiskWrites;
  // Added, not assigned: the copy already holds the images without pixels that Write counted. With
  // 2 of those and 3 failures in the writer, the result is 5.
  statistics.DiskWriteFailures += written.DiskWriteFailures;
  statistics.WaitsForRoom = written.WaitsForRoom;
  statistics.StaleFilesRemoved = written.Upkeep.StaleFilesRemoved;
  statistics.FilesEvicted = written.Upkeep.FilesEvicted;
  statistics.PendingWrites = Writer.GetPendingCount();
  return statistics;
}

void ZELRbaImageStore::ResetStatistics() {
  Lock lock(Mutex);
  // Images stay in memory, and their sizes and count are not lost, as GetStatistics reads them
  // afresh from Memory.
  Counters = Statistics{};
  Memory.ResetEvictions();
  Writer.ResetCounters();
}

#pragma once
// The images behind ZELRbaCacheAdministrator: a memory cache bounded in bytes,
// least recently used first out, and, when a cache folder is set, PNG files
// in that folder so that images survive a restart.
//
// Memory. Entries are keyed by (key, text) and hold one reference on their
// image. When the images' bytes exceed the budget (default 64 MiB), the least
// recently used entries are dropped; an image larger than the whole budget is
// not kept in memory at all. Reading an entry makes it the most recent.
// Cached images are shared with every reader: nobody may change their pixels.
//
// Disk. Only entries whose key is 1 to 10 decimal digits and whose text is
// ".animation" go to the folder, as "<key>.animation.png"; any other entry is
// kept in memory only, and its key never becomes part of a path. A read that
// misses in memory looks for the file, decodes it and keeps it in memory; a
// file that cannot be decoded (corrupted, truncated) is a miss and the next
// write of that entry replaces it. The folder's files are listed once, when
// the folder is first used; files that other processes add later are not seen.
// The folder is made on the first write (mode 0700, with any missing parents);
// files are written to a temporary file in the same folder (mode 0600) and
// renamed into place, so a reader never sees half a file. A folder that
// cannot be written to leaves the cache working in memory only; the failed
// writes are counted, never reported to the caller. The folder must be an
// absolute path; an empty or relative one means memory only.
//
// Writing. By default files are written behind the caller's back by one
// low-priority writer thread of the store, at most MaxPendingWrites images
// queued or being written (a write that finds them all taken waits for room).
// The writer starts with the first file and keeps looking for work for a
// second after its last one, so that a burst of writes costs the caller no
// wake-up; then it sleeps until the next write. A pending image is read
// from memory like any other entry. Flush() waits until every pending file is
// written; the destructor flushes, so nothing is lost at a normal exit. The
// caller's thread keeps every AddRef and Release of the images; the writer
// thread only reads pixels. WriteMode::InCallerThread writes each file before
// Write returns instead.
//
// The process store (GetProcessStore) is the one that ZELRbaCacheAdministrator
// uses; it starts in memory only and takes its folder from the administrator.
// Other instances (tests, tools) are independent: a second instance on the
// same folder sees the first one's files, as after a restart.
//
// Every public operation may be called from any thread, one caller at a time
// per image (the object model's reference counts are not atomic).

#include "System/ZELPlatformExport.h"
#include "System/ZELTypes.h"
#include "System/ZELUnicodeString.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ZELPixelImage;

class ZEL_PLATFORM_EXPORT ZELRbaImageStore {
public:
  static constexpr std::size_t DefaultMemoryBudget = std::size_t{64} * 1024 * 1024;
  static constexpr std::size_t MaxPendingWrites = 8;
  // zlib level of the files: fast, since the writer must keep up with renders.
  static constexpr int DefaultCompressionLevel = 1;
  // The one text whose entries reach the disk.
  static constexpr const char* AnimationText = ".animation";
  static constexpr const char* FolderEnvironmentVariable = "ZEL_THUMBNAIL_CACHE_DIR";
  static constexpr const char* FolderName = "ZELCamAnimationThumbnail";

  enum class WriteMode { Background, InCallerThread };
  enum class FileSync { Off, On }; // On: fsync each file before renaming it

  struct Statistics {
    std::uint64_t MemoryHits = 0; // found in memory (pending writes included)
    std::uint64_t DiskHits = 0;   // decoded from a file
    std::uint64_t Misses = 0;
    std::uint64_t Writes = 0;     // images stored
    std::uint64_t NullWrites = 0; // null images offered
    std::uint64_t Evictions = 0;  // entries dropped for the budget
    std::size_t BytesInMemory = 0;
    std::size_t EntriesInMemory = 0;
    std::uint64_t DiskWrites = 0;        // files written
    std::uint64_t DiskWriteFailures = 0; // files that could not be written
    std::uint64_t CorruptFiles = 0;      // files that could not be decoded
    std::uint64_t DiskRefusals = 0;      // writes kept from the disk for their key or text
    std::size_t PendingWrites = 0;       // files queued or being written
  };

  ZELRbaImageStore(); // memory only
  explicit ZELRbaImageStore(const std::string& cacheFolder);
  ZELRbaImageStore(const ZELRbaImageStore&) = delete;
  ZELRbaImageStore& operator=(const ZELRbaImageStore&) = delete;
  ~ZELRbaImageStore(); // flushes, stops the writer, releases every image

  // The store of the process; flushed when the process exits normally.
  [[nodiscard]] static ZELRbaImageStore& GetProcessStore();
  // The folder that the cache uses unless told otherwise:
  //   1. the environment variable ZEL_THUMBNAIL_CACHE_DIR when it is set (an
  //      empty value: no folder, memory only);
  //   2. $XDG_CACHE_HOME/ZELCamAnimationThumbnail when XDG_CACHE_HOME is an
  //      absolute path;
  //   3. $HOME/.cache/ZELCamAnimationThumbnail when HOME is set;
  //   4. otherwise none (empty).
  [[nodiscard]] static std::string GetDefaultCacheFolder();
  // True when (key, text) may be stored as a file.
  [[nodiscard]] static bool IsDiskEntry(const ZELUnicodeString& key, const ZELUnicodeString& text);

  // The image with a reference for the caller, or null.
  [[nodiscard]] ZELPixelImage* Read(const ZELUnicodeString& key, const ZELUnicodeString& text);
  // Stores `image` with references of the store's own; null is counted and
  // changes nothing. S_OK.
  HRESULT Write(ZELPixelImage* image, const ZELUnicodeString& key, const ZELUnicodeString& text);
  // Waits until every pending file is written.
  void Flush();
  // Drops every entry from memory after a flush; files stay.
  void Clear();

  // A smaller budget evicts at once.
  void SetMemoryBudget(std::size_t bytes);
  [[nodiscard]] std::size_t GetMemoryBudget() const;
  // Pending files are still written to the folder they were queued for.
  void SetCacheFolder(const std::string& folder);
  [[nodiscard]] std::string GetCacheFolder() const;
  // The path of the entry's file, or empty when it has none.
  [[nodiscard]] std::string GetFilePath(const ZELUnicodeString& key,
                                        const ZELUnicodeString& text) const;
  void SetWriteMode(WriteMode mode);
  [[nodiscard]] WriteMode GetWriteMode() const;
  void SetFileSync(FileSync sync);
  [[nodiscard]] FileSync GetFileSync() const;
  // zlib's 0-9 (-1: zlib's default); out-of-range levels are clamped.
  void SetCompressionLevel(int level);
  [[nodiscard]] int GetCompressionLevel() const;

  [[nodiscard]] Statistics GetStatistics() const;
  void ResetStatistics(); // counters to zero; sizes stay as they are

private:
  struct Entry {
    std::string Id;
    ZELPixelImage* Image; // one reference
    std::size_t Bytes;
  };
  struct Job {
    std::string Key; // digits only: the file is "<Key>.animation.png"
    std::shared_ptr<const std::string> Folder;
    ZELPixelImage* Image; // one reference, released by a caller's thread
    int CompressionLevel;
    FileSync Sync;
  };
  using Lock = std::unique_lock<std::mutex>;

  [[nodiscard]] bool UsesDisk() const { return !Folder.empty(); }
  void Remember(const std::string& id, ZELPixelImage* image);
  void EvictToBudget();
  [[nodiscard]] ZELPixelImage* FindPending(std::string_view key) const;
  [[nodiscard]] ZELPixelImage* ReadFile(const std::string& key);
  void EnsureIndex();
  void QueueFile(std::string_view key, ZELPixelImage* image, Lock& lock);
  void FinishJob(const Job& job, bool written);
  void WaitIdle(Lock& lock);
  void ReleaseFinished();
  void StopWriter();
  void WriterLoop();
  [[nodiscard]] static bool WriteJobFile(const Job& job);

  mutable std::mutex Mutex;
  std::condition_variable WorkReady; // the writer: a job or the stop request
  std::condition_variable JobDone;   // callers: a job finished
  std::list<Entry> Entries;          // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> EntryIndex;
  std::size_t MemoryBudget = DefaultMemoryBudget;
  std::size_t BytesInMemory = 0;
  std::string Folder;
  std::shared_ptr<const std::string> SharedFolder; // Folder, as the jobs hold it
  std::string IndexFolder;                         // the folder that FileIndex lists
  bool IndexValid = false;
  std::unordered_set<std::string> FileIndex; // keys whose file is known to exist
  std::deque<Job> Queue;
  bool WriterBusy = false;
  Job Current{};                        // the job being written when WriterBusy
  std::vector<ZELPixelImage*> Finished; // references to release on a caller's thread
  std::thread Writer;
  bool Stopping = false;
  WriteMode Mode = WriteMode::Background;
  FileSync Sync = FileSync::Off;
  int CompressionLevel = DefaultCompressionLevel;
  Statistics Counters;
};

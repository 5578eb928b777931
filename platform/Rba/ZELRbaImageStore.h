#pragma once
// The images behind ZELRbaCacheAdministrator: a memory cache bounded in bytes,
// least recently used first out, and, when a cache folder is set, PNG files
// in that folder so that images survive a restart.
//
// Memory. Entries are keyed by (key, text) and hold one reference on their
// image, in a ZELByteBudgetLRU. When the images' bytes exceed the budget
// (default 64 MiB), the least recently used entries are dropped; an image
// larger than the whole budget is not kept in memory at all and pushes
// nothing out. Reading an entry makes it the most recent. Cached images are
// shared with every reader: nobody may change their pixels.
//
// Disk. Only entries whose key is 1 to 10 decimal digits and whose text is
// ".animation" go to the folder, as "<key>.animation.png", and only pictures
// within the bounds of the platform's pictures (MaxPictureSide per side,
// MaxPictureArea in all); any other entry is kept in memory only, and its key
// never becomes part of a path. A read that misses in memory looks for the
// file, decodes it and keeps it in memory. The files are standard PNG files
// compressed in bands that a read inflates on several threads straight into
// the image's pixels, every CRC and the zlib checksum checked (see
// ZELPixelImage::EncodeCachePNG), and files of any other PNG kind, those of
// earlier versions among them, are read too. What the folder holds
// is not trusted: a cache file is opened without blocking and read only when
// it is a regular file (not a link, pipe, device or folder) of at most
// MaxFileBytes whose header declares a picture within the bounds; anything
// else is refused unread, a file that does not decode (corrupted, truncated)
// is corrupt, and both are misses that the next write of the entry replaces,
// whatever sits under the name (a folder included); one that cannot be
// decoded for lack of memory is a miss this time only. The folder is opened (its
// files listed) once, on first use; files that other processes add later are
// not seen, and temporary files left by a writer that was killed, older than
// StaleTemporaryAge, are removed then. The folder is made on the first write
// (mode 0700, with any missing parents); files are written to a temporary
// file in the same folder (mode 0600) and renamed into place, so a reader
// never sees half a file. A folder that cannot be written to leaves the cache
// working in memory only; the failed writes are counted, never reported to
// the caller. A relative folder is taken from the current folder when it is
// set; an empty one means memory only.
//
// Writing. By default files are written behind the caller's back by one
// low-priority writer thread of the store, at most MaxPendingWrites images
// queued or being written. A write that finds them all taken waits for room;
// waiting writes queue their files in the order they were made, and a write
// whose entry already has a file queued hands its newer image to that job
// instead, so the newest image of an entry is always the last to reach the
// disk. The writer starts with the first file and sleeps whenever the queue
// is empty, until a write hands it the next file or the store goes. A
// pending image is read from memory like any other entry. Flush() waits
// until every pending file is written; the destructor flushes, so nothing is
// lost at a normal exit. The writer thread only reads pixels: every AddRef
// and Release of an image happens under the store's lock, in a caller's
// thread. WriteMode::InCallerThread writes each file before Write returns
// instead.
//
// The process store (GetProcessStore) is the one that ZELRbaCacheAdministrator
// uses; its folder is the "ThumbnailCacheFolder" setting of
// ZELRbaSettingManager, taken when the store is made and whenever the
// setting changes. Other instances (tests, tools) are independent: a second
// instance on the same folder sees the first one's files, as after a restart.
//
// Every public operation may be called from any thread, one caller at a time
// per image (the object model's reference counts are not atomic). No
// exception leaves the store.

#include "Image/ZELPixelImage.h"
#include "System/ZELByteBudgetLRU.h"
#include "System/ZELPlatformExport.h"
#include "System/ZELRefPtr.h"
#include "System/ZELTypes.h"
#include "System/ZELUnicodeString.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

class ZEL_PLATFORM_EXPORT ZELRbaImageStore {
public:
  static constexpr std::size_t DefaultMemoryBudget = std::size_t{64} * 1024 * 1024;
  static constexpr std::size_t MaxPendingWrites = 8;
  // zlib level of the files' bands (ZELPixelImage::EncodeCachePNG): level 1
  // makes files of a few hundredths of the pixels' bytes for a plain scene;
  // higher levels save little more and take many times as long to write.
  // 0 stores the rows as they are, in files as large as the images.
  static constexpr int DefaultCompressionLevel = 1;
  // The one text whose entries reach the disk.
  static constexpr const char* AnimationText = ".animation";
  static constexpr const char* FolderEnvironmentVariable = "ZEL_THUMBNAIL_CACHE_DIR";
  static constexpr const char* FolderName = "ZELCamAnimationThumbnail";
  // The largest picture that goes to the folder or is read from it: the
  // bounds of the platform's off-screen pictures (ZELVisPrintSupport).
  static constexpr unsigned int MaxPictureSide = 8192;
  static constexpr std::uint64_t MaxPictureArea = std::uint64_t{8192} * 4096;
  // The largest cache file read: the largest picture as RGBA rows with their
  // filter bytes, stored uncompressed, plus 1/256 for the deflate blocks' and
  // the chunks' overhead (far less than that) and 64 KiB for the rest.
  static constexpr std::uint64_t MaxFileBytes =
      (MaxPictureArea * 4 + MaxPictureSide) * 257 / 256 + 65536;
  // A temporary file this old when the folder is opened belongs to a writer
  // that was killed: no write takes that long.
  static constexpr std::chrono::seconds StaleTemporaryAge{60};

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
    std::uint64_t RefusedFiles = 0; // files not read: not regular, too large, too big a picture
    std::uint64_t StaleFilesRemoved = 0; // temporary files of killed writers removed
    std::uint64_t DiskRefusals = 0;      // writes kept from the disk for their key, text or size
    std::uint64_t WaitsForRoom = 0;      // writes that waited: every pending place taken
                                         // or earlier writes waiting
    std::size_t PendingWrites = 0;       // files queued or being written
  };

  ZELRbaImageStore(); // memory only
  explicit ZELRbaImageStore(const std::string& cacheFolder);
  ZELRbaImageStore(const ZELRbaImageStore&) = delete;
  ZELRbaImageStore& operator=(const ZELRbaImageStore&) = delete;
  ~ZELRbaImageStore(); // flushes, stops the writer, releases every image

  // The store of the process, made on first use; flushed when the process
  // exits normally.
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
  // changes nothing. S_OK, or E_OUTOFMEMORY when nothing could be stored.
  HRESULT Write(ZELPixelImage* image, const ZELUnicodeString& key, const ZELUnicodeString& text);
  // Waits until every pending file is written.
  void Flush();
  // Drops every entry from memory after a flush; files stay.
  void Clear();

  // A smaller budget evicts at once.
  void SetMemoryBudget(std::size_t bytes);
  [[nodiscard]] std::size_t GetMemoryBudget() const;
  // The folder in use from now on: an absolute path, a relative one taken
  // from the current folder now, or empty (memory only; also when the
  // current folder cannot be had). Pending files are still written to the
  // folder they were queued for.
  void SetCacheFolder(const std::string& folder);
  // The folder in use, absolute, or empty for memory only.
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
  using Folder = std::shared_ptr<const std::filesystem::path>;
  using ImageRef = ZELRefPtr<ZELPixelImage>;
  struct Job {
    std::string Key; // digits only: the file is "<Key>.animation.png"
    Folder Into;
    ImageRef Image;
    int CompressionLevel = DefaultCompressionLevel;
    FileSync Sync = FileSync::Off;
  };
  enum class FileRead { Decoded, Missing, Refused, Corrupt, ShortOfMemory };
  using Lock = std::unique_lock<std::mutex>;

  [[nodiscard]] bool UsesDisk() const { return !CacheFolder->empty(); }
  void Remember(const std::string& id, ZELPixelImage* image);
  [[nodiscard]] ZELPixelImage* FindPending(std::string_view key) const;
  [[nodiscard]] FileRead ReadFile(const std::string& key, ImageRef& image) const;
  void EnsureIndex();
  void QueueFile(std::string_view key, ZELPixelImage* image, Lock& lock);
  [[nodiscard]] bool MergeIntoQueued(std::string_view key, ZELPixelImage* image);
  void FinishJob(const Job& job, bool written);
  void WaitIdle(Lock& lock);
  void ReleaseFinished();
  void StopWriter();
  void WriterLoop();
  [[nodiscard]] static bool WriteJobFile(const Job& job) noexcept;

  mutable std::mutex Mutex;
  std::condition_variable WorkReady; // the writer: a job or the stop request
  std::condition_variable JobDone;   // callers: a job finished or a waiting write's turn came
  ZELByteBudgetLRU<ImageRef> Memory{DefaultMemoryBudget};
  Folder CacheFolder = std::make_shared<const std::filesystem::path>();
  Folder IndexFolder;                        // the folder that FileIndex lists, or null
  std::unordered_set<std::string> FileIndex; // keys whose file is known to exist
  std::deque<Job> Queue;
  bool WriterBusy = false;
  Job Current;                    // the job being written when WriterBusy
  std::vector<ImageRef> Finished; // written jobs' images, released by a caller's thread
  std::uint64_t NextTurn = 0;     // handed to the next background write
  std::uint64_t ServedTurn = 0;   // the write whose turn it is to queue its file
  std::thread Writer;
  bool Stopping = false;
  WriteMode Mode = WriteMode::Background;
  FileSync Sync = FileSync::Off;
  int CompressionLevel = DefaultCompressionLevel;
  Statistics Counters;
};

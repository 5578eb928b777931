#pragma once
// The images behind ZELRbaCacheAdministrator: a memory cache bounded in
// bytes and, when a cache folder is set, PNG files in that folder so that
// images survive a restart. Three parts do the work, each telling its own
// policy: the memory entries (ZELRbaImageMemory), the cache folder
// (ZELRbaCacheFolder: the files it trusts, how they are written, its bound)
// and the background writer (ZELRbaImageWriter); this class joins them
// under one lock. Every public operation may be called from any thread, one
// caller at a time per image (the object model's reference counts are not
// atomic, and the store reads those of its entries' images to tell which are
// held). Cached images are shared with every reader: nobody may change
// their pixels. No exception leaves the store.

#include "Image/ZELImagePictureLimits.h"
#include "Image/ZELPixelImage.h"
#include "Rba/ZELRbaCacheFolder.h"
#include "Rba/ZELRbaImageMemory.h"
#include "Rba/ZELRbaImageWriter.h"
#include "System/ZELPlatformExport.h"
#include "System/ZELRefPtr.h"
#include "System/ZELTypes.h"
#include "System/ZELUnicodeString.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

// Disk. Only entries whose key is 1 to 10 decimal digits and whose text is
// ".animation" go to the folder, and only pictures within the platform's
// picture limits (ZELImagePictureLimits); any other entry is kept in memory
// only, and its key never becomes part of a path. A read that misses in
// memory looks for an image still waiting to be written, then opens the
// file, decodes it (ZELPixelImage::EncodeCachePNG's bands, inflated on
// several threads) and keeps it in memory. A refused or corrupt file is a
// miss until the next write of the entry replaces it; one that cannot be
// decoded for lack of memory is a miss this time only. A folder that cannot
// be used or written to leaves the cache working in memory only; the failed
// writes are counted, never reported to the caller. A relative folder is
// taken from the current folder when it is set; an empty one means memory
// only.
//
// Records. A key is a 32-bit hash: two descriptions may share it. A write
// given a ZELRbaCacheRecord keeps it with the memory entry and in the file;
// a read given one finds only an entry, a pending image or a file with the
// same record, so a colliding key or another size is a miss that the next
// write replaces. A read without a record is a question of its own in
// memory and takes any file within the bounds; a write whose image is not of
// its record's size stays in memory only.
//
// Writing. By default files are written behind the caller's back by the
// writer's low-priority thread, at most MaxPendingWrites images queued or
// being written; a pending image is read like any other entry. Flush()
// waits until every pending file is written; the destructor flushes, so
// nothing is lost at a normal exit, and keeps the folders' bound once more.
// WriteMode::InCallerThread writes each file before Write returns instead.
//
// The process store (GetProcessStore) is the one that ZELRbaCacheAdministrator
// uses; it follows the "ThumbnailCacheFolder" and "ThumbnailCacheBytes"
// settings through a ZELRbaCacheSettings observer of ZELRbaSettingManager,
// made with it: the store itself never calls the manager, nor the manager
// the store. Other instances (tests, tools) are independent: a second
// instance on the same folder sees the first one's files, as after a restart.
class ZEL_PLATFORM_EXPORT ZELRbaImageStore {
public:
  static constexpr std::size_t DefaultMemoryBudget = std::size_t{64} * 1024 * 1024;
  static constexpr std::uint64_t DefaultCacheBytes = std::uint64_t{1} << 30U;
  static constexpr std::size_t MaxPendingWrites = ZELRbaImageWriter::MaxPendingWrites;
  // zlib level of the files' bands (ZELPixelImage::EncodeCachePNG): level 1
  // makes files of a few hundredths of the pixels' bytes for a plain scene;
  // higher levels save little more and take many times as long to write.
  // 0 stores the rows as they are, in files as large as the images.
  static constexpr int DefaultCompressionLevel = 1;
  // The one text whose entries reach the disk.
  static constexpr const char* AnimationText = ".animation";
  static constexpr const char* FolderEnvironmentVariable =
      ZELRbaCacheFolder::FolderEnvironmentVariable;
  static constexpr const char* FolderName = ZELRbaCacheFolder::FolderName;
  // The largest picture that goes to the folder or is read from it.
  static constexpr unsigned int MaxPictureSide = ZELImagePictureLimits::MaxSide;
  static constexpr std::uint64_t MaxPictureArea = ZELImagePictureLimits::MaxArea;
  // The largest cache file read: the largest picture as RGBA rows with their
  // filter bytes, stored uncompressed, plus 1/256 for the deflate blocks' and
  // the chunks' overhead (far less than that) and 64 KiB for the rest.
  static constexpr std::uint64_t MaxFileBytes =
      (MaxPictureArea * 4 + MaxPictureSide) * 257 / 256 + 65536;
  // A temporary file this old belongs to a writer that was killed: no write
  // takes that long.
  static constexpr std::chrono::seconds StaleTemporaryAge = ZELRbaCacheFolder::StaleTemporaryAge;

  enum class WriteMode { Background, InCallerThread };
  enum class FileSync { Off, On }; // On: fsync each file before renaming it

  struct Statistics {
    std::uint64_t MemoryHits = 0; // found in memory (pending writes included)
    std::uint64_t DiskHits = 0;   // decoded from a file
    std::uint64_t Misses = 0;
    std::uint64_t Writes = 0;           // images stored
    std::uint64_t NullWrites = 0;       // null images offered
    std::uint64_t Evictions = 0;        // entries dropped for the budget
    std::size_t BytesInMemory = 0;      // every entry's image, held elsewhere or not
    std::size_t BytesHeldElsewhere = 0; // of those, images that others hold too
    std::size_t EntriesInMemory = 0;
    std::uint64_t DiskWrites = 0;        // files written
    std::uint64_t DiskWriteFailures = 0; // files that could not be written
    std::uint64_t CorruptFiles = 0;      // files that could not be decoded
    std::uint64_t RefusedFiles = 0;    // files not read: not regular, too large, too big a picture
    std::uint64_t ForeignFiles = 0;    // files not read: another user's
    std::uint64_t MismatchedFiles = 0; // files not decoded: recorded for another question
    std::uint64_t StaleFilesRemoved = 0; // temporary files of killed writers removed
    std::uint64_t FilesEvicted = 0;      // files removed to keep the folder's bound
    std::uint64_t DiskRefusals = 0; // writes kept from the disk for their key, text, size or record
    std::uint64_t WaitsForRoom = 0; // writes that waited: every pending place taken
                                    // or earlier writes waiting
    std::size_t PendingWrites = 0;  // files queued or being written
  };

  ZELRbaImageStore(); // memory only
  explicit ZELRbaImageStore(const std::string& cacheFolder);
  ZELRbaImageStore(const ZELRbaImageStore&) = delete;
  ZELRbaImageStore& operator=(const ZELRbaImageStore&) = delete;
  ~ZELRbaImageStore(); // flushes, keeps the folders' bound, releases every image

  // The store of the process, made on first use with the settings'
  // folder and bound, which it follows from then on; flushed when the
  // process exits normally.
  [[nodiscard]] static ZELRbaImageStore& GetProcessStore();
  // The folder that the cache uses unless told otherwise: the environment
  // variable ZEL_THUMBNAIL_CACHE_DIR when it is set (an empty value: no
  // folder, memory only); else $XDG_CACHE_HOME/ZELCamAnimationThumbnail when
  // XDG_CACHE_HOME is an absolute path; else
  // $HOME/.cache/ZELCamAnimationThumbnail when HOME is set; else none (empty).
  [[nodiscard]] static std::string GetDefaultCacheFolder();
  // True when (key, text) may be stored as a file.
  [[nodiscard]] static bool IsDiskEntry(const ZELUnicodeString& key, const ZELUnicodeString& text);

  using Record = ZELRbaCacheFolder::Record;

  // The image with a reference for the caller, or null. With a record, only
  // an image stored with the same record (see Records).
  [[nodiscard]] ZELPixelImage* Read(const ZELUnicodeString& key, const ZELUnicodeString& text,
                                    const Record& record = std::nullopt);
  // Stores `image` with references of the store's own, and with `record`
  // when one is given; null is counted and changes nothing. S_OK, or
  // E_OUTOFMEMORY when nothing could be stored.
  HRESULT Write(ZELPixelImage* image, const ZELUnicodeString& key, const ZELUnicodeString& text,
                const Record& record = std::nullopt);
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
  // The bound of the folder's cache files in bytes; 0: no bound.
  void SetCacheBytes(std::uint64_t bytes);
  [[nodiscard]] std::uint64_t GetCacheBytes() const;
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
  using Folder = ZELRbaImageWriter::Folder;
  using ImageRef = ZELRefPtr<ZELPixelImage>;
  using Lock = std::unique_lock<std::mutex>;

  // True when CacheFolder is set and not refused: disk work may be done now.
  [[nodiscard]] bool HasUsableFolder() const;
  [[nodiscard]] ZELPixelImage* ReadFromDisk(const ZELUnicodeString& key,
                                            const ZELUnicodeString& text, const Record& record);
  void CountFailedRead(ZELRbaCacheFolder::FileRead outcome);
  // Hands the file to the writer; whatever sits under its name is replaced.
  void QueueFile(ZELPixelImage* image, const ZELUnicodeString& key, const Record& record,
                 Lock& lock);

  // Waits until the writer is idle, letting the lock go meanwhile, and
  // releases the images it wrote; no write comes between, since writes take
  // the lock.
  void AwaitWriterIdle(Lock& lock);

  mutable std::mutex Mutex;
  ZELRbaImageMemory Memory{DefaultMemoryBudget};
  Folder CacheFolder;                          // null: memory only
  std::set<std::string, std::less<>> BadFiles; // keys of CacheFolder's refused and corrupt files
  std::uint64_t CacheBytes = DefaultCacheBytes;
  ZELRbaImageWriter Writer;
  FileSync Sync = FileSync::Off;
  int CompressionLevel = DefaultCompressionLevel;
  Statistics Counters;
};

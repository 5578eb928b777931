#pragma once
// One thumbnail cache folder on disk, for ZELRbaImageStore: the names of its
// files, the checks that keep to the user's own files, the safe open and
// decode of a file, the atomic write of one, and the upkeep that keeps the
// folder within its bound in bytes and rids it of killed writers' temporary
// files. It holds no image and takes no lock of the store; what it knows
// of the folder's contents (the bytes it holds, the temporaries left to
// remove) is kept for the store's writer thread, which alone writes and
// upkeeps, under a small lock of its own.

#include "Image/ZELPixelImage.h"
#include "Rba/ZELRbaCacheLedger.h"
#include "Rba/ZELRbaCacheRecord.h"
#include "System/ZELPlatformExport.h"
#include "System/ZELRefPtr.h"
#include "System/ZELStringHash.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

// Names. Keys of 1 to 10 decimal digits make files "<key>.animation.png";
// nothing else ever becomes part of a path.
//
// Records. A file written with a record (ZELRbaCacheRecord: what its key
// was made from, and its picture's size) carries it; a read that asks with
// a record decodes only a file whose header declares the record's size and
// whose record is the same, both checked before anything else is read, and
// so never takes more memory than that size needs. Anything else is
// Mismatched: the answer to another question, a miss. A read without a
// record takes any file within the limits. Once the first listing is done,
// an index of the keys found and written spares a miss its system call.
//
// Owner. The folder must be a folder of the user running the process (or
// of the owner given) that no other user may write to (mode without group or other write); one that
// fails is refused: said once on stderr, and the store keeps its images in
// memory only. A file that does not belong to the user is a miss.
//
// Bound. A write makes room before it puts its file in place: when the
// folder's cache files and the new one would pass the bound, the least
// recently used files (oldest modification time) go until the folder holds
// at most 7/8 of the bound, or less when the new file needs more room. What
// the folder holds is counted in its ledger (ZELRbaCacheLedger), which
// every writing process locks while it makes room and writes, so that the
// folder stays within its bound, give or take the file being replaced,
// however many processes share it; it is set right by a listing whenever
// room must be made. A file read is marked used by setting its modification
// time to now, at most once every TouchInterval. The store's destructor
// keeps the bound once more.
//
// Sweep. Temporary files older than StaleTemporaryAge found by a listing
// (the first upkeep, due when a store first reads or writes the folder)
// belong to writers that were killed; they go, UpkeepBatch per turn.
class ZEL_PLATFORM_EXPORT ZELRbaCacheFolder {
public:
  static constexpr std::size_t MaxKeyDigits = 10;
  static constexpr const char* FileSuffix = ".animation.png";
  static constexpr std::size_t UpkeepBatch = 256;
  static constexpr std::chrono::seconds StaleTemporaryAge{60};
  static constexpr std::chrono::hours TouchInterval{1};

  enum class FileRead { Decoded, Missing, Refused, Foreign, Corrupt, Mismatched, ShortOfMemory };
  enum class Access { Unknown, Usable, Refused };
  enum class Sync { Off, On };
  using Record = std::optional<ZELRbaCacheRecord>;

  // Largest picture and file taken: see ZELRbaImageStore.
  struct Limits {
    unsigned int MaxPictureSide;
    std::uint64_t MaxPictureArea;
    std::uint64_t MaxFileBytes;
  };

  // `owner`: the user the folder and its files must belong to, the
  // process's own unless a test gives another.
  ZELRbaCacheFolder(std::filesystem::path folder, Limits limits, uid_t owner = ::geteuid());
  ZELRbaCacheFolder(const ZELRbaCacheFolder&) = delete;
  ZELRbaCacheFolder& operator=(const ZELRbaCacheFolder&) = delete;
  ~ZELRbaCacheFolder() = default;

  static constexpr const char* FolderEnvironmentVariable = "ZEL_THUMBNAIL_CACHE_DIR";
  static constexpr const char* FolderName = "ZELCamAnimationThumbnail";

  // The folder used unless told otherwise: see ZELRbaImageStore::GetDefaultCacheFolder.
  [[nodiscard]] static std::string GetDefaultPath();
  [[nodiscard]] static bool IsKey(std::string_view key);
  [[nodiscard]] static std::string FileNameOf(std::string_view key);
  // The key of a name that FileNameOf could have made, or empty.
  [[nodiscard]] static std::string_view KeyOfFileName(std::string_view name);

  [[nodiscard]] const std::filesystem::path& GetPath() const { return Path; }
  [[nodiscard]] std::string GetFilePath(std::string_view key) const;

  // Whether the folder may be used: Unknown while it does not exist; checked
  // again until it is found usable or refused, then fixed.
  [[nodiscard]] Access CheckAccess();
  [[nodiscard]] bool IsRefused() const { return State.load() == Access::Refused; }

  // False when the key surely has no file: the first listing did not find
  // it and no write of this object made it since. Until that listing, true.
  // Files that other processes write later are not seen this way.
  [[nodiscard]] bool MayHaveFile(std::string_view key) const;
  // Opens the key's file safely and decodes it into `image`, when it answers
  // `record` (see Records).
  [[nodiscard]] FileRead ReadFile(std::string_view key, ZELRefPtr<ZELPixelImage>& image,
                                  const Record& record = std::nullopt) const;
  // Writes the image as the key's file, whole or not at all, with `record`
  // when one is given (of the image's size); makes the folder when needed.
  // True when written.
  [[nodiscard]] bool WriteFile(std::string_view key, const ZELPixelImage& image, int level,
                               Sync sync, const Record& record = std::nullopt);
  // The largest cache file of a picture of `width` x `height`: its RGBA rows
  // with their filter bytes stored uncompressed, 1/256 more for the deflate
  // blocks and chunks, and 64 KiB for the rest.
  [[nodiscard]] static constexpr std::uint64_t MaxFileBytesFor(std::uint32_t width,
                                                               std::uint32_t height) {
    return (std::uint64_t{width} * height * 4 + height) * 257 / 256 + 65536;
  }

  // The bound in bytes of the cache files; 0: none.
  void SetByteBound(std::uint64_t bytes) { ByteBound.store(bytes); }
  [[nodiscard]] std::uint64_t GetByteBound() const { return ByteBound.load(); }
  struct UpkeepCounts {
    std::uint64_t StaleFilesRemoved = 0;
    std::uint64_t FilesEvicted = 0;
  };
  // One turn of upkeep (a listing, or removals of at most UpkeepBatch
  // files), counted into `counts`; true when more turns are due.
  bool Upkeep(UpkeepCounts& counts);
  [[nodiscard]] bool IsUpkeepDue() const;
  // True the first time only: the store's first look at the folder, which
  // asks for its first upkeep.
  [[nodiscard]] bool TakeFirstUse() {
    return !Used.load(std::memory_order_relaxed) && !Used.exchange(true); // no store once used
  }
  // Lists the folder and removes least recently used files until it is
  // within the bound, in as many turns as it takes.
  void KeepBound(UpkeepCounts& counts);
  // Files removed to make room for writes since the last call.
  [[nodiscard]] std::uint64_t TakeFilesEvictedForRoom();

private:
  // Whatever sits under a cache file's name is replaced by its write; a
  // folder there must go first.
  static void RemoveFolderAt(const std::filesystem::path& path);
  struct CacheFile {
    std::string Name;
    std::uint64_t Bytes;
    std::chrono::system_clock::time_point Used;
  };
  using Lock = std::lock_guard<std::mutex>;
  // Keys looked up as views, without making a string of each.
  using KeySet = std::unordered_set<std::string, ZELStringHash, std::equal_to<>>;

  [[nodiscard]] FileRead OpenAndDecode(const std::string& path, ZELRefPtr<ZELPixelImage>& image,
                                       const Record& record) const;
  [[nodiscard]] bool MakeFolder();
  // Lists the folder: its cache files' bytes, its stale temporaries, and,
  // when it is over its bound less `room`, the files to remove, least
  // recently used first.
  void List(std::uint64_t room = 0);
  // Under the upkeep lock and the ledger's: room for `bytes` more, then the
  // file in place.
  [[nodiscard]] bool PutWithinBound(std::string_view key, const std::filesystem::path& final,
                                    const std::vector<std::uint8_t>& bytes, Sync sync);
  // Lists and removes every file chosen, at once.
  void MakeRoom(std::uint64_t room);
  [[nodiscard]] static bool PutFile(const std::filesystem::path& final,
                                    const std::vector<std::uint8_t>& bytes, Sync sync);
  void Publish(KeySet keys);
  void ChooseLeastRecentlyUsed(std::vector<CacheFile>& files, std::uint64_t room);
  // Removes at most UpkeepBatch of `names`, from the back; the number removed.
  std::uint64_t RemoveBatch(std::vector<std::string>& names);
  void SayRefused(const char* why);

  const std::filesystem::path Path;
  const Limits Bounds;
  const uid_t Owner;
  std::atomic<Access> State{Access::Unknown};
  std::atomic<std::uint64_t> ByteBound{0};
  std::atomic<bool> Used{false};

  mutable std::mutex IndexMutex; // held for a lookup or an insertion only
  bool Indexed = false;
  KeySet Index; // keys with a file, once Indexed

  mutable std::mutex UpkeepMutex; // the writer thread's view of the folder
  bool Listed = false;
  std::uint64_t KnownBytes = 0;               // cache files' bytes at the last listing, and since
  std::vector<std::string> StaleTemporaries;  // to remove
  std::vector<std::string> LeastRecentlyUsed; // to remove for the bound, first first
  std::uint64_t EvictedForRoom = 0;
  ZELRbaCacheLedger Ledger;
};

#pragma once
// The process-wide cache of decoded texture files behind ZELVidTextureFile,
// private to the Vid framework. It keeps plain decoded data only (pixel
// bytes, sizes, the frames and tick rate of an animation), never an
// object-model object, so it holds no reference and adds nothing to the live
// object count. Every load hands out a new image or animation with one
// reference, built from the kept data with ZELPixelImage::Create and a copy
// of the pixels, so that a failure injected with ZELAllocator still reaches
// it; the caller may change what it receives without touching the cache.
//
// Entries are kept by resolved path and by kind (a PNG image or an MNG
// animation) and are checked against the file's size, modification and
// status-change times, inode and device on every load: a file that changed
// is read again. Failed reads are not kept. The pixel bytes held are bounded
// by a byte limit; the least recently used entries go first, and an entry
// larger than the whole limit is not kept at all.
//
// Like the rest of the widget toolkit, the cache belongs to the user-interface
// thread: it takes no lock.

#include "System/ZELTypes.h"
#include "Vid/ZELVidTextureFile.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

class ZELPixelImage;
class ZELPixelAnimation;

class ZELVidTextureCache {
public:
  static constexpr std::size_t DefaultByteLimit = std::size_t{32} << 20U;

  // The one cache of the process.
  [[nodiscard]] static ZELVidTextureCache& Instance();

  ZELVidTextureCache() = default;
  ZELVidTextureCache(const ZELVidTextureCache&) = delete;
  ZELVidTextureCache& operator=(const ZELVidTextureCache&) = delete;

  // As ZELPixelImage::ReadPNGFile and ZELPixelAnimation::ReadMNGFile, with
  // the same results and statuses, from the kept data when the file is
  // unchanged.
  [[nodiscard]] HRESULT LoadImage(const std::string& path, ZELPixelImage** image);
  [[nodiscard]] HRESULT LoadAnimation(const std::string& path, ZELPixelAnimation** animation);

  // Drops every entry; the counters of decodes and hits go on.
  void Clear();
  [[nodiscard]] ZELVidTextureFile::CacheStatistics GetStatistics() const;
  // Drops least recently used entries at once until the rest fits.
  void SetByteLimit(std::size_t bytes);
  [[nodiscard]] std::size_t GetByteLimit() const { return ByteLimit; }

private:
  enum class Kind : char { Image = 'I', Animation = 'A' };

  // What stat says about a file; any difference means it changed.
  struct Stamp {
    std::int64_t Size = 0;
    std::int64_t ModifiedSeconds = 0;
    std::int64_t ModifiedNanoseconds = 0;
    std::int64_t ChangedSeconds = 0;
    std::int64_t ChangedNanoseconds = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Device = 0;

    bool operator==(const Stamp&) const = default;
  };

  // One decoded picture, RGBA32.
  struct Frame {
    unsigned int Width = 0;
    unsigned int Height = 0;
    std::vector<std::uint8_t> Pixels;
  };

  struct Entry {
    std::string Key;
    Stamp FileStamp;
    unsigned int TicksPerSecond = 0; // animations only
    std::vector<Frame> Frames;       // one for an image
    std::size_t Bytes = 0;
  };

  using EntryList = std::list<Entry>; // most recently used first

  [[nodiscard]] static bool ReadStamp(const std::string& path, Stamp& stamp);
  [[nodiscard]] static std::string KeyOf(Kind kind, const std::string& path);

  // The entry for `key` if it matches `stamp`, moved to the front; a stale
  // entry is dropped. Null when there is none.
  [[nodiscard]] const Entry* Find(const std::string& key, const Stamp& stamp);
  void Erase(const std::string& key);
  // Keeps `entry` unless it is larger than the limit; never throws.
  void Insert(Entry&& entry);
  void Trim();

  std::size_t ByteLimit = DefaultByteLimit;
  std::size_t Bytes = 0;
  std::uint64_t Decodes = 0;
  std::uint64_t Hits = 0;
  EntryList Entries;
  std::unordered_map<std::string, EntryList::iterator> Index;
};

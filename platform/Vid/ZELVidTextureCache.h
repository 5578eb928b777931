#pragma once
// The process-wide cache of texture files behind ZELVidTextureFile and
// ZELVidSharedTexture, private to the Vid framework. It works on two levels.
//
// Live textures: for every file that controls hold now, a std::weak_ptr to
// its ZELVidSharedTexture. A shared load of that file, while it is unchanged,
// gives the same holder and so the same image or animation object, with no
// decode and no copy. The cache itself holds no reference: once the last
// holder goes, its image is released (the live object count drops) and the
// holder takes its entry out.
//
// Kept bytes: plain decoded data only (pixel bytes, sizes, the frames and tick
// rate of an animation), never an object-model object. A load with no live
// holder (and every ZELVidTextureFile load) hands out a new image or
// animation with one reference, built from the kept data with
// ZELPixelImage::Create and a copy of the pixels, so that a failure injected
// with ZELAllocator still reaches it; such a copy is the caller's own.
//
// Like the rest of the widget toolkit, the cache belongs to the user-interface
// thread: it takes no lock.

#include "System/ZELByteBudgetLRU.h"
#include "System/ZELStringHash.h"
#include "System/ZELTypes.h"
#include "Vid/ZELVidSharedTexture.h"
#include "Vid/ZELVidTextureFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ZELPixelImage;
class ZELPixelAnimation;

class ZELVidTextureCache {
public:
  static constexpr std::size_t DefaultByteLimit = ZELVidTextureFile::DefaultCacheByteLimit;

  // The one cache of the process. It is never destroyed, so that a holder
  // let go during the process's exit still finds it.
  [[nodiscard]] static ZELVidTextureCache& Instance();

  ZELVidTextureCache() = default;
  ZELVidTextureCache(const ZELVidTextureCache&) = delete;
  ZELVidTextureCache& operator=(const ZELVidTextureCache&) = delete;

  // As ZELPixelImage::ReadPNGFile and ZELPixelAnimation::ReadMNGFile, with
  // the same results and statuses, from the kept data when the file is
  // unchanged.
  [[nodiscard]] HRESULT LoadImage(const std::string& path, ZELPixelImage** image);
  [[nodiscard]] HRESULT LoadAnimation(const std::string& path, ZELPixelAnimation** animation);
  // The holder that controls share for the plain resource name: the one held
  // now, else a new one around an object loaded as above from the resolved
  // path (null and its status: those of ZELResourceLocator::Resolve, of the
  // load, or E_OUTOFMEMORY when the holder cannot be had). The holder's
  // block comes from ZELAllocator.
  [[nodiscard]] HRESULT LoadSharedImage(std::string_view name, ZELVidSharedTexturePtr& texture);
  [[nodiscard]] HRESULT LoadSharedAnimation(std::string_view name, ZELVidSharedTexturePtr& texture);
  // Called by a holder as it goes: its entry, if still its own, is dropped.
  void Forget(const ZELVidSharedTexture& texture) noexcept;

  // Drops every entry of both levels (live holders stay valid, but the next
  // load reads the file again); the counters go on.
  void Clear();
  [[nodiscard]] ZELVidTextureFile::CacheStatistics GetStatistics() const;
  // The kept pixel bytes are bounded by this limit: the least recently used
  // entries go first, and an entry larger than the whole limit is not kept
  // at all. Live textures are not counted against it: their controls own
  // them. Drops least recently used entries at once until the rest fits.
  void SetByteLimit(std::size_t bytes) { Kept.SetBudget(bytes); }
  [[nodiscard]] std::size_t GetByteLimit() const { return Kept.GetBudget(); }

private:
  enum class Kind : char { Image = 'I', Animation = 'A' };

  // What stat says about a file; any difference means it changed. Both
  // levels are kept by resolved path and by kind and are checked against the
  // stamp when a load needs a new object: a file that changed is read again
  // (holders of the old contents keep theirs). Failed reads are not kept.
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

  // Holders alive now, by name: each takes its entry out as it goes (Forget).
  using NamedTextures =
      std::unordered_map<std::string, const ZELVidSharedTexture*, ZELStringHash, std::equal_to<>>;

  // A file that controls hold now.
  struct LiveEntry {
    Stamp FileStamp;
    std::weak_ptr<const ZELVidSharedTexture> Texture;
    const ZELVidSharedTexture* Holder = nullptr; // to tell whose entry it is
  };

  // Kept data of one file, under its key (KeyOf) and counted by its pixel bytes.
  struct Entry {
    Stamp FileStamp;
    unsigned int TicksPerSecond = 0; // animations only
    std::vector<Frame> Frames;       // one for an image
  };

  [[nodiscard]] bool ReadStamp(const std::string& path, Stamp& stamp);
  // Loads as LoadImage (LoadAnimation) with the stamp read just before, or
  // null when the file could not be looked at. `current` tells whether what
  // was loaded is the file as `before` describes it.
  [[nodiscard]] HRESULT ReadImage(const std::string& path, const std::string& key,
                                  const Stamp* before, ZELPixelImage** image, bool& current);
  [[nodiscard]] HRESULT ReadAnimation(const std::string& path, const std::string& key,
                                      const Stamp* before, ZELPixelAnimation** animation,
                                      bool& current);
  // A new animation of copies of the entry's frames.
  [[nodiscard]] static HRESULT CopyAnimation(const Entry& entry, ZELPixelAnimation** animation);
  // Keeps the frames of `decoded`, read from the file as `stamp` describes
  // it, when CreateFromFrames can make the same animation again: RGBA32
  // frames all of the animation's size. May throw std::bad_alloc.
  void KeepAnimation(const std::string& key, const Stamp& stamp, const ZELPixelAnimation& decoded);
  // A shared load by plain resource name. While some control holds the
  // texture of that name, and the resource folder has not been chosen again
  // (ZELResourceLocator::GetDirectoryVersion), it is answered from the name
  // alone: no path is built and the file is not looked at, so such a lookup
  // costs no system call. A file rewritten meanwhile is seen by the first
  // load after the last holder let go (or after Clear).
  [[nodiscard]] HRESULT LoadNamed(Kind kind, std::string_view name,
                                  ZELVidSharedTexturePtr& texture);
  [[nodiscard]] HRESULT LoadShared(Kind kind, std::string_view name, const std::string& path,
                                   ZELVidSharedTexturePtr& texture);
  [[nodiscard]] static std::string KeyOf(Kind kind, const std::string& path);

  // The entry for `key` if it matches `stamp`, moved to the front; a stale
  // entry is dropped. Null when there is none.
  [[nodiscard]] const Entry* Find(const std::string& key, const Stamp& stamp);

  std::uint64_t Decodes = 0;
  std::uint64_t Hits = 0;
  std::uint64_t SharedHits = 0;
  std::uint64_t FileChecks = 0;
  ZELByteBudgetLRU<Entry> Kept{DefaultByteLimit};
  std::unordered_map<std::string, LiveEntry> LiveEntries;
  // By kind (image, animation): the holder handed out per name, valid while
  // the folder's version is NamedVersion.
  NamedTextures Named[2];
  std::uint64_t NamedVersion = 0;
};

#include "Vid/ZELVidTextureCache.h"

#include "Image/ZELPixelAnimation.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"
#include "System/ZELResourceLocator.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace {

// A new RGBA32 image with one reference holding a copy of `pixels`, or null.
ZELPixelImage* NewImage(unsigned int width, unsigned int height,
                        const std::vector<std::uint8_t>& pixels) {
  ZELPixelImage* image = ZELPixelImage::Create(width, height, ZELPixelImage_RGBA32);
  if (image != nullptr) {
    std::memcpy(image->GetPixels(), pixels.data(), pixels.size());
  }
  return image;
}

// Gives shared holders their block from ZELAllocator, so that an injected
// failure reaches them too.
template <class T> struct BlockAllocator {
  using value_type = T;
  BlockAllocator() = default;
  template <class U> BlockAllocator(const BlockAllocator<U>& /*other*/) noexcept {}
  [[nodiscard]] T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
      throw std::bad_alloc();
    }
    void* block = ZELAllocator::Allocate(count * sizeof(T));
    if (block == nullptr) {
      throw std::bad_alloc();
    }
    return static_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t /*count*/) noexcept { ZELAllocator::Free(block); }
  template <class U> bool operator==(const BlockAllocator<U>& /*other*/) const noexcept {
    return true;
  }
};

} // namespace

ZELVidTextureCache& ZELVidTextureCache::Instance() {
  // Built in place on first use and never destroyed: holders may still go
  // while static objects are being torn down.
  alignas(ZELVidTextureCache) static unsigned char storage[sizeof(ZELVidTextureCache)];
  static ZELVidTextureCache* const cache = new (storage) ZELVidTextureCache();
  return *cache;
}

bool ZELVidTextureCache::ReadStamp(const std::string& path, Stamp& stamp) {
  ++FileChecks;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return false;
  }
  stamp.Size = static_cast<std::int64_t>(status.st_size);
  stamp.ModifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
  stamp.ModifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  stamp.ChangedSeconds = static_cast<std::int64_t>(status.st_ctim.tv_sec);
  stamp.ChangedNanoseconds = static_cast<std::int64_t>(status.st_ctim.tv_nsec);
  stamp.Inode = static_cast<std::uint64_t>(status.st_ino);
  stamp.Device = static_cast<std::uint64_t>(status.st_dev);
  return true;
}

std::string ZELVidTextureCache::KeyOf(Kind kind, const std::string& path) {
  std::string key;
  key.reserve(path.size() + 1);
  key += static_cast<char>(kind);
  key += path;
  return key;
}

const ZELVidTextureCache::Entry* ZELVidTextureCache::Find(const std::string& key,
                                                          const Stamp& stamp) {
  const Entry* entry = Kept.Find(key);
  if (entry != nullptr && !(entry->FileStamp == stamp)) {
    Kept.Erase(key); // the file changed since
    return nullptr;
  }
  return entry;
}

void ZELVidTextureCache::Clear() {
  LiveEntries.clear();
  for (NamedTextures& named : Named) {
    named.clear();
  }
  Kept.Clear();
}

ZELVidTextureFile::CacheStatistics ZELVidTextureCache::GetStatistics() const {
  ZELVidTextureFile::CacheStatistics statistics;
  statistics.Decodes = Decodes;
  statistics.Hits = Hits;
  statistics.SharedHits = SharedHits;
  statistics.FileChecks = FileChecks;
  statistics.SharedTextures = LiveEntries.size();
  statistics.Entries = Kept.GetCount();
  statistics.Bytes = Kept.GetBytes();
  return statistics;
}

HRESULT ZELVidTextureCache::ReadImage(const std::string& path, const std::string& key,
                                      const Stamp* before, ZELPixelImage** image, bool& current) {
  *image = nullptr;
  current = false;
  try {
    // A file that cannot be looked at is read as before, and forgotten.
    if (before == nullptr) {
      Kept.Erase(key);
      ++Decodes;
      return ZELPixelImage::ReadPNGFile(path.c_str(), image);
    }
    // Unchanged since it was kept: a copy of the kept pixels.
    if (const Entry* entry = Find(key, *before)) {
      ++Hits;
      const Frame& frame = entry->Frames.front();
      *image = NewImage(frame.Width, frame.Height, frame.Pixels);
      current = *image != nullptr;
      return current ? S_OK : E_OUTOFMEMORY;
    }
    // Otherwise decode the file; keep the pixels if it did not change
    // while it was read.
    ++Decodes;
    const HRESULT status = ZELPixelImage::ReadPNGFile(path.c_str(), image);
    Stamp after;
    if (ZELFailed(status) || !ReadStamp(path, after) || !(after == *before)) {
      return status;
    }
    current = true;
    const ZELPixelImage& decoded = **image;
    Entry entry;
    entry.FileStamp = *before;
    const std::size_t bytes = decoded.GetByteSize();
    entry.Frames.push_back(
        Frame{decoded.GetWidth(), decoded.GetHeight(),
              std::vector<std::uint8_t>(decoded.GetPixels(), decoded.GetPixels() + bytes)});
    (void)Kept.Insert(key, std::move(entry), bytes); // a failure keeps nothing

    return status;
  } catch (const std::bad_alloc&) {
    // Only the bookkeeping can throw; whatever was decoded is still handed out.
    return *image != nullptr ? S_OK : E_OUTOFMEMORY;
  }
}

HRESULT ZELVidTextureCache::ReadAnimation(const std::string& path, const std::string& key,
                                          const Stamp* before, ZELPixelAnimation** animation,
                                          bool& current) {
  *animation = nullptr;
  current = false;
  try {
    // A file that cannot be looked at is read as before, and forgotten.
    if (before == nullptr) {
      Kept.Erase(key);
      ++Decodes;
      return ZELPixelAnimation::ReadMNGFile(path.c_str(), animation);
    }
    // Unchanged since it was kept: copies of the kept frames.
    if (const Entry* entry = Find(key, *before)) {
      ++Hits;
      const HRESULT status = CopyAnimation(*entry, animation);
      current = ZELSucceeded(status);
      return status;
    }
    // Otherwise decode the file, and keep it if it did not change while it
    // was read.
    ++Decodes;
    const HRESULT status = ZELPixelAnimation::ReadMNGFile(path.c_str(), animation);
    Stamp after;
    if (ZELFailed(status) || !ReadStamp(path, after) || !(after == *before)) {
      return status;
    }
    current = true;
    KeepAnimation(key, *before, **animation);
    return status;
  } catch (const std::bad_alloc&) {
    // Only the bookkeeping can throw; whatever was decoded is still handed out.
    return *animation != nullptr ? S_OK : E_OUTOFMEMORY;
  }
}

HRESULT ZELVidTextureCache::CopyAnimation(const Entry& entry, ZELPixelAnimation** animation) {
  std::vector<ZELRefPtr<ZELPixelImage>> held; // the copies, shared by the new animation
  std::vector<ZELPixelImage*> frames;
  held.reserve(entry.Frames.size());
  frames.reserve(entry.Frames.size());
  for (const Frame& frame : entry.Frames) {
    held.push_back(
        ZELRefPtr<ZELPixelImage>::Adopt(NewImage(frame.Width, frame.Height, frame.Pixels)));
    if (!held.back()) {
      return E_OUTOFMEMORY;
    }
    frames.push_back(held.back().Get());
  }
  return ZELPixelAnimation::CreateFromFrames(frames, entry.TicksPerSecond, animation);
}

void ZELVidTextureCache::KeepAnimation(const std::string& key, const Stamp& stamp,
                                       const ZELPixelAnimation& decoded) {
  Entry entry;
  std::size_t bytes = 0;
  entry.FileStamp = stamp;
  entry.TicksPerSecond = decoded.GetTicksPerSecond();
  entry.Frames.reserve(decoded.GetFrameCount());
  for (unsigned int i = 0; i < decoded.GetFrameCount(); ++i) {
    const ZELPixelImage& frame = *decoded.GetFrame(i);
    if (frame.GetFormat() != ZELPixelImage_RGBA32 || frame.GetWidth() != decoded.GetWidth() ||
        frame.GetHeight() != decoded.GetHeight()) {
      return;
    }
    const std::size_t frameBytes = frame.GetByteSize();
    entry.Frames.push_back(
        Frame{frame.GetWidth(), frame.GetHeight(),
              std::vector<std::uint8_t>(frame.GetPixels(), frame.GetPixels() + frameBytes)});
    bytes += frameBytes;
  }
  (void)Kept.Insert(key, std::move(entry), bytes); // a failure keeps nothing
}

HRESULT ZELVidTextureCache::LoadImage(const std::string& path, ZELPixelImage** image) {
  if (image == nullptr) {
    return E_POINTER;
  }
  *image = nullptr;
  try {
    const std::string key = KeyOf(Kind::Image, path);
    Stamp stamp;
    const bool known = ReadStamp(path, stamp);
    bool current = false;
    return ReadImage(path, key, known ? &stamp : nullptr, image, current);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ZELVidTextureCache::LoadAnimation(const std::string& path, ZELPixelAnimation** animation) {
  if (animation == nullptr) {
    return E_POINTER;
  }
  *animation = nullptr;
  try {
    const std::string key = KeyOf(Kind::Animation, path);
    Stamp stamp;
    const bool known = ReadStamp(path, stamp);
    bool current = false;
    return ReadAnimation(path, key, known ? &stamp : nullptr, animation, current);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ZELVidTextureCache::LoadSharedImage(std::string_view name,
                                            ZELVidSharedTexturePtr& texture) {
  return LoadNamed(Kind::Image, name, texture);
}

HRESULT ZELVidTextureCache::LoadSharedAnimation(std::string_view name,
                                                ZELVidSharedTexturePtr& texture) {
  return LoadNamed(Kind::Animation, name, texture);
}

HRESULT ZELVidTextureCache::LoadNamed(Kind kind, std::string_view name,
                                      ZELVidSharedTexturePtr& texture) {
  texture.reset();
  // The texture held now under this name, while the folder is the same:
  // neither a path nor a look at the file.
  const std::uint64_t version = ZELResourceLocator::GetDirectoryVersion();
  if (version != NamedVersion) {
    for (NamedTextures& named : Named) {
      named.clear();
    }
    NamedVersion = version;
  }
  NamedTextures& named = Named[kind == Kind::Image ? 0 : 1];
  if (const auto known = named.find(name); known != named.end()) {
    ++SharedHits;
    texture = known->second->shared_from_this();
    return S_OK;
  }
  // Otherwise by its path, as the file is now.
  try {
    std::string path;
    const std::string nameText(name); // NUL-terminated for the locator
    const HRESULT resolved = ZELResourceLocator::Resolve(nameText.c_str(), path);
    if (ZELFailed(resolved)) {
      return resolved;
    }
    const HRESULT status = LoadShared(kind, name, path, texture);
    // Remembered by name only when the cache vouches for it, as for a path.
    if (ZELSucceeded(status) && !texture->GetKey().empty()) {
      named.insert_or_assign(nameText, texture.get());
    }
    return status;
  } catch (const std::bad_alloc&) {
    // No memory for the name or the path: whatever was loaded is still handed out.
    return texture != nullptr ? S_OK : E_OUTOFMEMORY;
  }
}

HRESULT ZELVidTextureCache::LoadShared(Kind kind, std::string_view name, const std::string& path,
                                       ZELVidSharedTexturePtr& texture) {
  texture.reset();
  ZELRefPtr<ZELPixelImage> image;
  ZELRefPtr<ZELPixelAnimation> animation;
  try {
    // The file as some control holds it now, when it has not changed since.
    const std::string key = KeyOf(kind, path);
    Stamp stamp;
    const bool known = ReadStamp(path, stamp);
    if (const auto live = LiveEntries.find(key); live != LiveEntries.end()) {
      if (known && live->second.FileStamp == stamp) {
        if (ZELVidSharedTexturePtr held = live->second.Texture.lock()) {
          ++SharedHits;
          texture = std::move(held);
          return S_OK;
        }
      }
      LiveEntries.erase(live); // its holders keep the old contents
    }
    // Otherwise a new object of its own, from the kept bytes or the file.
    bool current = false;
    const HRESULT status =
        kind == Kind::Image
            ? ReadImage(path, key, known ? &stamp : nullptr, image.Out(), current)
            : ReadAnimation(path, key, known ? &stamp : nullptr, animation.Out(), current);
    if (ZELFailed(status)) {
      return status;
    }
    // Wrap it in a holder, which takes over the reference once it exists;
    // the cache knows it only when it shows the file as stamped, so that a
    // file that changed while it was read is read again next time.
    std::string holderKey = current ? key : std::string();
    texture = std::allocate_shared<ZELVidSharedTexture>(
        BlockAllocator<ZELVidSharedTexture>(), image.Get(), animation.Get(),
        ZELString(name.data(), name.size()), std::move(holderKey),
        [](const ZELVidSharedTexture& gone) noexcept { Instance().Forget(gone); });
    (void)image.Detach();
    (void)animation.Detach();
    if (current) {
      try {
        LiveEntries.insert_or_assign(key, LiveEntry{stamp, texture, texture.get()});
      } catch (const std::bad_alloc&) {
        // The holder works unknown to the cache; the next load makes another.
      }
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    // No holder: the loaded object goes again with its holder here.
    texture.reset();
    return E_OUTOFMEMORY;
  }
}

void ZELVidTextureCache::Forget(const ZELVidSharedTexture& texture) noexcept {
  const auto live = LiveEntries.find(texture.GetKey());
  if (live != LiveEntries.end() && live->second.Holder == &texture) {
    LiveEntries.erase(live);
  }
  NamedTextures& named = Named[texture.GetAnimation() != nullptr ? 1 : 0];
  const auto known = named.find(texture.GetName().View());
  if (known != named.end() && known->second == &texture) {
    named.erase(known);
  }
}

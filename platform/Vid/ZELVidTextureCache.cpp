#include "Vid/ZELVidTextureCache.h"

#include "Image/ZELPixelAnimation.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"

#include <sys/stat.h>

#include <cstring>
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

} // namespace

ZELVidTextureCache& ZELVidTextureCache::Instance() {
  static ZELVidTextureCache cache;
  return cache;
}

bool ZELVidTextureCache::ReadStamp(const std::string& path, Stamp& stamp) {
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
  const auto found = Index.find(key);
  if (found == Index.end()) {
    return nullptr;
  }
  const EntryList::iterator entry = found->second;
  if (!(entry->FileStamp == stamp)) {
    Bytes -= entry->Bytes;
    Entries.erase(entry);
    Index.erase(found);
    return nullptr;
  }
  Entries.splice(Entries.begin(), Entries, entry);
  return &*entry;
}

void ZELVidTextureCache::Erase(const std::string& key) {
  const auto found = Index.find(key);
  if (found != Index.end()) {
    Bytes -= found->second->Bytes;
    Entries.erase(found->second);
    Index.erase(found);
  }
}

void ZELVidTextureCache::Insert(Entry&& entry) {
  if (entry.Bytes > ByteLimit) {
    return;
  }
  try {
    Erase(entry.Key);
    Entries.push_front(std::move(entry));
    try {
      Index.emplace(Entries.front().Key, Entries.begin());
    } catch (const std::bad_alloc&) {
      Entries.pop_front();
      return;
    }
    Bytes += Entries.front().Bytes;
  } catch (const std::bad_alloc&) {
    return; // nothing kept; the caller has its object anyway
  }
  Trim();
}

void ZELVidTextureCache::Trim() {
  while (Bytes > ByteLimit && !Entries.empty()) {
    Bytes -= Entries.back().Bytes;
    Index.erase(Entries.back().Key);
    Entries.pop_back();
  }
}

void ZELVidTextureCache::Clear() {
  Index.clear();
  Entries.clear();
  Bytes = 0;
}

ZELVidTextureFile::CacheStatistics ZELVidTextureCache::GetStatistics() const {
  ZELVidTextureFile::CacheStatistics statistics;
  statistics.Decodes = Decodes;
  statistics.Hits = Hits;
  statistics.Entries = Entries.size();
  statistics.Bytes = Bytes;
  return statistics;
}

void ZELVidTextureCache::SetByteLimit(std::size_t bytes) {
  ByteLimit = bytes;
  Trim();
}

HRESULT ZELVidTextureCache::LoadImage(const std::string& path, ZELPixelImage** image) {
  if (image == nullptr) {
    return E_POINTER;
  }
  *image = nullptr;
  try {
    // 1. A file that cannot be looked at is read as before, and forgotten.
    const std::string key = KeyOf(Kind::Image, path);
    Stamp before;
    if (!ReadStamp(path, before)) {
      Erase(key);
      ++Decodes;
      return ZELPixelImage::ReadPNGFile(path.c_str(), image);
    }
    // 2. Unchanged since it was kept: a copy of the kept pixels.
    if (const Entry* entry = Find(key, before)) {
      ++Hits;
      const Frame& frame = entry->Frames.front();
      *image = NewImage(frame.Width, frame.Height, frame.Pixels);
      return *image != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    // 3. Otherwise decode the file; keep the pixels if it did not change
    //    while it was read.
    ++Decodes;
    const HRESULT status = ZELPixelImage::ReadPNGFile(path.c_str(), image);
    Stamp after;
    if (ZELFailed(status) || !ReadStamp(path, after) || !(after == before)) {
      return status;
    }
    const ZELPixelImage& decoded = **image;
    Entry entry;
    entry.Key = key;
    entry.FileStamp = before;
    entry.Bytes = decoded.GetByteSize();
    entry.Frames.push_back(
        Frame{decoded.GetWidth(), decoded.GetHeight(),
              std::vector<std::uint8_t>(decoded.GetPixels(), decoded.GetPixels() + entry.Bytes)});
    Insert(std::move(entry));
    return status;
  } catch (const std::bad_alloc&) {
    // Only the bookkeeping can throw; whatever was decoded is still handed out.
    return *image != nullptr ? S_OK : E_OUTOFMEMORY;
  }
}

HRESULT ZELVidTextureCache::LoadAnimation(const std::string& path, ZELPixelAnimation** animation) {
  if (animation == nullptr) {
    return E_POINTER;
  }
  *animation = nullptr;
  try {
    // 1. A file that cannot be looked at is read as before, and forgotten.
    const std::string key = KeyOf(Kind::Animation, path);
    Stamp before;
    if (!ReadStamp(path, before)) {
      Erase(key);
      ++Decodes;
      return ZELPixelAnimation::ReadMNGFile(path.c_str(), animation);
    }
    // 2. Unchanged since it was kept: copies of the kept frames, shared by a
    //    new animation.
    if (const Entry* entry = Find(key, before)) {
      ++Hits;
      std::vector<ZELRefPtr<ZELPixelImage>> held;
      std::vector<ZELPixelImage*> frames;
      held.reserve(entry->Frames.size());
      frames.reserve(entry->Frames.size());
      for (const Frame& frame : entry->Frames) {
        held.push_back(
            ZELRefPtr<ZELPixelImage>::Adopt(NewImage(frame.Width, frame.Height, frame.Pixels)));
        if (!held.back()) {
          return E_OUTOFMEMORY;
        }
        frames.push_back(held.back().Get());
      }
      return ZELPixelAnimation::CreateFromFrames(frames, entry->TicksPerSecond, animation);
    }
    // 3. Otherwise decode the file. It is kept only when CreateFromFrames can
    //    make the same animation again: RGBA32 frames all of the
    //    animation's size, and the file unchanged while it was read.
    ++Decodes;
    const HRESULT status = ZELPixelAnimation::ReadMNGFile(path.c_str(), animation);
    Stamp after;
    if (ZELFailed(status) || !ReadStamp(path, after) || !(after == before)) {
      return status;
    }
    const ZELPixelAnimation& decoded = **animation;
    Entry entry;
    entry.Key = key;
    entry.FileStamp = before;
    entry.TicksPerSecond = decoded.GetTicksPerSecond();
    entry.Frames.reserve(decoded.GetFrameCount());
    for (unsigned int i = 0; i < decoded.GetFrameCount(); ++i) {
      const ZELPixelImage& frame = *decoded.GetFrame(i);
      if (frame.GetFormat() != ZELPixelImage_RGBA32 || frame.GetWidth() != decoded.GetWidth() ||
          frame.GetHeight() != decoded.GetHeight()) {
        return status;
      }
      const std::size_t bytes = frame.GetByteSize();
      entry.Frames.push_back(
          Frame{frame.GetWidth(), frame.GetHeight(),
                std::vector<std::uint8_t>(frame.GetPixels(), frame.GetPixels() + bytes)});
      entry.Bytes += bytes;
    }
    Insert(std::move(entry));
    return status;
  } catch (const std::bad_alloc&) {
    // Only the bookkeeping can throw; whatever was decoded is still handed out.
    return *animation != nullptr ? S_OK : E_OUTOFMEMORY;
  }
}

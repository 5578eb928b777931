#pragma once
// Loading of texture files by resource name for the Vid framework's controls
// and primitives. Names go through ZELResourceLocator, which refuses anything
// but a plain file name.
//
// A file is decoded once and kept, as plain pixel data, in a process-wide
// cache (ZELVidTextureCache); loading it again while it is unchanged on disk
// gives a new object built from the kept pixels without reading the file. A
// file that changed (size, times, inode) is read again; one that could not be
// read or decoded is not kept. User-interface thread only, like the rest of
// the toolkit.
//
// The loads here always give the caller an object of its own. Controls that
// set a texture by name (ZELVidCtlRect, ZELVidGPTexturedWidget) instead share
// one object per file among all of them while any holds it; those objects
// are read-only, and while one is held the name alone finds it, without a
// look at the file (see ZELVidTextureCache).

#include "System/ZELPlatformExport.h"
#include "System/ZELString.h"
#include "System/ZELTypes.h"

#include <cstddef>
#include <cstdint>

class ZELPixelImage;
class ZELPixelAnimation;

namespace ZELVidTextureFile {

[[nodiscard]] ZEL_PLATFORM_EXPORT bool IsAcceptedName(const ZELString& name);
// True when the name ends in ".mng" (any case).
[[nodiscard]] ZEL_PLATFORM_EXPORT bool IsAnimationName(const ZELString& name);
// Each gives a new object with one reference, or null and a negative status:
// the ones of ZELResourceLocator::Resolve, ZELPixelImage::ReadPNGFile and
// ZELPixelAnimation::ReadMNGFile. An image or frame is never shared with an
// earlier load.
[[nodiscard]] ZEL_PLATFORM_EXPORT HRESULT LoadImage(const ZELString& name, ZELPixelImage** image);
[[nodiscard]] ZEL_PLATFORM_EXPORT HRESULT LoadAnimation(const ZELString& name,
                                                        ZELPixelAnimation** animation);

// The cache of decoded files, for tests and tuning.
struct CacheStatistics {
  std::uint64_t Decodes = 0;      // files read and decoded, whatever the outcome, since start
  std::uint64_t Hits = 0;         // loads answered from the kept pixels, since start
  std::uint64_t SharedHits = 0;   // control loads answered with a texture held now, since start
  std::uint64_t FileChecks = 0;   // looks at a file's size, times and inode on disk, since start
  std::size_t SharedTextures = 0; // files whose texture controls share now
  std::size_t Entries = 0;        // files kept now
  std::size_t Bytes = 0;          // pixel bytes kept now
};
[[nodiscard]] ZEL_PLATFORM_EXPORT CacheStatistics GetCacheStatistics();
// Forgets every kept file, and which textures controls share (they keep
// theirs, but the next load reads the file again); the counters go on.
ZEL_PLATFORM_EXPORT void ClearCache();
// At most this many pixel bytes are kept (DefaultCacheByteLimit, 32 MiB,
// unless set), least recently used files going first; a file larger than the
// limit is not kept.
inline constexpr std::size_t DefaultCacheByteLimit = std::size_t{32} << 20U;
ZEL_PLATFORM_EXPORT void SetCacheByteLimit(std::size_t bytes);
[[nodiscard]] ZEL_PLATFORM_EXPORT std::size_t GetCacheByteLimit();

} // namespace ZELVidTextureFile

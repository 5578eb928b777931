#pragma once
// The rasterizers kept between off-screen drawings, so that a drawing of a
// size drawn recently finds its buffers ready: no allocation, no zero-fill.
// A drawing takes one out for its time and gives it back; a taken one
// belongs to the drawing alone, so drawings on two threads never share one.
// Up to KeptCount are kept, the most recently given back first, each of at
// most MaxKeptPixels pixels; larger ones are freed when given back. Emptied
// by ZELFrmProcessState::Reset.
//
//   std::unique_ptr<ZELVisRasterizer> rasterizer = ZELVisRasterizerCache::Take(width, height);
//   if (rasterizer && ZELSucceeded(rasterizer->Resize(width, height))) { ... }
//   ZELVisRasterizerCache::Give(std::move(rasterizer));

#include "System/ZELPlatformExport.h"
#include "Vis/Forward.h"

#include <cstddef>
#include <memory>

class ZEL_PLATFORM_EXPORT ZELVisRasterizerCache {
public:
  static constexpr std::size_t KeptCount = 3;
  static constexpr std::size_t MaxKeptPixels = std::size_t{3840} * 2160;

  ZELVisRasterizerCache() = delete;

  // A kept rasterizer of width x height; else, when KeptCount are kept,
  // the least recently given back; else a new one. Null without memory.
  [[nodiscard]] static std::unique_ptr<ZELVisRasterizer> Take(unsigned int width,
                                                              unsigned int height);
  static void Give(std::unique_ptr<ZELVisRasterizer> rasterizer);
  // Frees every kept rasterizer.
  static void Clear();
  [[nodiscard]] static std::size_t GetKeptCount();
};

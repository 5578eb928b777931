/*
 * Recycles rasterizers through one process-wide array under a mutex, where position alone records
 * recency. Take moves an entry out and closes the gap, and Give pushes one in at the front, so
 * both keep the empty places last.
 */
#include "Vis/ZELVisRasterizerCache.h"

#include "Vis/ZELVisRasterizer.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <new>
#include <utility>

namespace {

struct Kept {
  std::mutex Mutex;
  // Most recently given back first; empty places at the end.
  std::array<std::unique_ptr<ZELVisRasterizer>, ZELVisRasterizerCache::KeptCount> Rasterizers;
};

Kept& GetKept() {
  static Kept kept;
  return kept;
}

} // namespace

std::unique_ptr<ZELVisRasterizer> ZELVisRasterizerCache::Take(unsigned int width,
                                                              unsigned int height) {
  {
    Kept& kept = GetKept();
    const std::lock_guard lock(kept.Mutex);
    auto& list = kept.Rasterizers;
    auto found = std::find_if(list.begin(), list.end(), [&](const auto& rasterizer) {
      return rasterizer && rasterizer->GetWidth() == width && rasterizer->GetHeight() == height;
    });
    // A filled last place proves the array full, since empty places gather at the end.
    if (found == list.end() && list.back()) {
      // With every place taken, the least recently used one, which giving
      // back a new one would free, gets the new size.
      found = list.end() - 1;
    }
    if (found != list.end()) {
      std::unique_ptr<ZELVisRasterizer> taken = std::move(*found);
      // Moves the emptied place last: taking A from [A, B, C] leaves [B, C, empty].
      std::rotate(found, found + 1, list.end());
      return taken;
    }
  }
  return std::unique_ptr<ZELVisRasterizer>(new (std::nothrow) ZELVisRasterizer());
}

void ZELVisRasterizerCache::Give(std::unique_ptr<ZELVisRasterizer> rasterizer) {
  if (!rasterizer ||
      std::size_t{rasterizer->GetWidth()} * rasterizer->GetHeight() > MaxKeptPixels) {
    return;
  }
  Kept& kept = GetKept();
  // Declared before the lock, so destroyed after it: the buffers are freed with the mutex
  // released.
  std::unique_ptr<ZELVisRasterizer> dropped;
  const std::lock_guard lock(kept.Mutex);
  auto& list = kept.Rasterizers;
  dropped = std::move(list.back());
  // [A, B, C] given D becomes [D, A, B], with C dropped.
  std::move_backward(list.begin(), list.end() - 1, list.end());
  list.front() = std::move(rasterizer);
}

void ZELVisRasterizerCache::Clear() {
  Kept& kept = GetKept();
  const std::lock_guard lock(kept.Mutex);
  for (auto& rasterizer : kept.Rasterizers) {
    rasterizer.reset();
  }
}

// Rasterizers out on loan are not counted.
std::size_t ZELVisRasterizerCache::GetKeptCount() {
  Kept& kept = GetKept();
  const std::lock_guard lock(kept.Mutex);
  return static_cast<std::size_t>(
      std::count_if(kept.Rasterizers.begin(), kept.Rasterizers.end(),
                    [](const auto& rasterizer) { return rasterizer != nullptr; }));
}

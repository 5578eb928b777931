#pragma once
// A small cache of large blocks of memory, bounded in bytes: a block given
// back is kept for the next request of exactly its size, so that a new pixel
// buffer of a size seen before reuses memory whose pages are already mapped
// instead of faulting in fresh ones. When a block would take the kept bytes
// over the bound, the oldest kept blocks are freed first; a block larger than
// the whole bound is freed at once. At most MaxKept blocks are kept.
//
// The pool owns the blocks it keeps (they come from and go back to
// std::malloc) and frees them when it goes. It takes a lock of its own: any
// thread may take and give. It allocates nothing itself.
//
//   ZELBufferPool pool(32 << 20);
//   void* block = pool.Take(bytes);          // null: none kept of that size
//   if (block == nullptr) { block = std::malloc(bytes); }
//   ... pool.Give(block, bytes);            // kept or freed

#include "System/ZELPlatformExport.h"

#include <array>
#include <cstddef>
#include <mutex>

class ZEL_PLATFORM_EXPORT ZELBufferPool {
public:
  static constexpr std::size_t MaxKept = 64;

  explicit ZELBufferPool(std::size_t byteBound);
  ZELBufferPool(const ZELBufferPool&) = delete;
  ZELBufferPool& operator=(const ZELBufferPool&) = delete;
  ~ZELBufferPool();

  // The most recently kept block of exactly `bytes`, now the caller's, or null.
  [[nodiscard]] void* Take(std::size_t bytes) noexcept;
  // Keeps `block` (std::malloc's, `bytes` long) or frees it.
  void Give(void* block, std::size_t bytes) noexcept;
  // Frees every kept block.
  void Clear() noexcept;

  // A smaller bound frees the oldest kept blocks at once; 0 keeps nothing.
  void SetByteBound(std::size_t bytes) noexcept;
  [[nodiscard]] std::size_t GetByteBound() const noexcept;
  [[nodiscard]] std::size_t GetKeptBytes() const noexcept;
  [[nodiscard]] std::size_t GetKeptCount() const noexcept;

private:
  struct Kept {
    void* Block;
    std::size_t Bytes;
  };
  using Lock = std::lock_guard<std::mutex>;

  // Frees the oldest kept blocks until `incoming` more bytes and one more
  // block fit (both zero: until the bound holds).
  void MakeRoom(std::size_t incoming, std::size_t incomingCount) noexcept;
  void RemoveAt(std::size_t index) noexcept;

  mutable std::mutex Mutex;
  std::size_t ByteBound;
  std::size_t KeptBytes = 0;
  std::size_t Count = 0;
  std::array<Kept, MaxKept> Blocks{}; // oldest first
};

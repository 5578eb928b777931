/*
 * Keeps freed blocks in an array ordered by age and hands one back only on an exact size match.
 * The public operations lock the mutex; MakeRoom and RemoveAt rely on their caller holding it, as
 * it is not recursive.
 */
#include "System/ZELBufferPool.h"

#include <cstdlib>

ZELBufferPool::ZELBufferPool(std::size_t byteBound) : ByteBound(byteBound) {}

ZELBufferPool::~ZELBufferPool() { Clear(); }

void* ZELBufferPool::Take(std::size_t bytes) noexcept {
  const Lock lock(Mutex);
  for (std::size_t i = Count; i-- > 0;) {
    if (Blocks[i].Bytes == bytes) {
      void* block = Blocks[i].Block;
      RemoveAt(i);
      return block;
    }
  }
  return nullptr;
}

void ZELBufferPool::Give(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) {
    return;
  }
  const Lock lock(Mutex);
  // Without this early exit MakeRoom would empty the pool and the block still would not fit.
  if (bytes > ByteBound) {
    std::free(block);
    return;
  }
  MakeRoom(bytes, 1);
  Blocks[Count++] = Kept{block, bytes};
  KeptBytes += bytes;
}

void ZELBufferPool::Clear() noexcept {
  const Lock lock(Mutex);
  for (std::size_t i = 0; i < Count; ++i) {
    std::free(Blocks[i].Block);
  }
  Count = 0;
  KeptBytes = 0;
}

void ZELBufferPool::SetByteBound(std::size_t bytes) noexcept {
  const Lock lock(Mutex);
  ByteBound = bytes;
  MakeRoom(0, 0);
}

std::size_t ZELBufferPool::GetByteBound() const noexcept {
  const Lock lock(Mutex);
  return ByteBound;
}

std::size_t ZELBufferPool::GetKeptBytes() const noexcept {
  const Lock lock(Mutex);
  return KeptBytes;
}

std::size_t ZELBufferPool::GetKeptCount() const noexcept {
  const Lock lock(Mutex);
  return Count;
}

void ZELBufferPool::MakeRoom(std::size_t incoming, std::size_t incomingCount) noexcept {
  // With a bound of 100 and blocks of 40 and 50 kept, 30 incoming bytes free the 40, leaving 80
  // once added.
  while (Count > 0 && (KeptBytes + incoming > ByteBound || Count + incomingCount > MaxKept)) {
    std::free(Blocks[0].Block);
    RemoveAt(0);
  }
}

void ZELBufferPool::RemoveAt(std::size_t index) noexcept {
  KeptBytes -= Blocks[index].Bytes;
  // Shifting down, rather than moving the last block into the gap, preserves the age order.
  for (std::size_t i = index + 1; i < Count; ++i) {
    Blocks[i - 1] = Blocks[i];
  }
  --Count;
}

// How the allocator keeps its blocks. Each block carries its size in a
// small header before it, so that Free
// knows what goes; blocks keep malloc's alignment.
//
// Small blocks (up to 512 bytes with the header: objects, most of what the
// widget toolkit makes) come from free lists, one per 16-byte size class,
// refilled from 64 KiB slabs; a freed one waits on its list for the next
// block of its class, so making and dropping objects costs no trip through
// malloc, and memory once used for small blocks stays with the allocator.
// Larger blocks come from malloc. Buffers (AllocateBuffer: pixels) are
// counted and failed like any block, but a freed one waits in a pool
// bounded in bytes (ZELBufferPool, DefaultBufferPoolBytes) for the next
// buffer of its size, so that its pages stay mapped. Under AddressSanitizer
// or Valgrind every block comes from malloc, so that the checkers see each
// one (under Valgrind without the header, its size kept to the side).
//
// Only the user-interface thread's blocks use the free lists. Other
// threads' blocks come from malloc, and a small block of the user-interface
// thread that another thread frees goes back to it.
#include "System/ZELAllocator.h"

#include "System/ZELBufferPool.h"
#include "System/ZELSanitizers.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <utility>

#if defined(ZEL_HAVE_VALGRIND_H)
#include <valgrind/valgrind.h>
#endif

namespace {

// Every block starts with a header: the size asked for and the block's size
// class (0: from malloc, one by one). It keeps the caller's part aligned as
// malloc's.
struct Header {
  std::size_t Size;
  std::uint32_t Class;
};
constexpr std::size_t HeaderBytes = alignof(std::max_align_t);
static_assert(HeaderBytes >= sizeof(Header));

// Small blocks (header included) come in classes of 16 bytes, carved from
// slabs and kept on a free list per class once freed.
constexpr std::size_t ClassBytes = 16;
constexpr std::size_t LargestPooled = 512;
constexpr std::size_t ClassCount = LargestPooled / ClassBytes + 1; // class 0 unused
constexpr std::size_t SlabBytes = std::size_t{64} * 1024;

struct FreeBlock {
  FreeBlock* Next;
};

// The object model is single-threaded: the pool and the counters belong to
// the thread that allocates first, the user-interface thread. Other threads
// (an image store read, say) get blocks from malloc and count apart.
struct Pool {
  FreeBlock* FreeLists[ClassCount] = {};
  unsigned char* SlabCursor = nullptr;
  std::size_t SlabLeft = 0;
  void* Slabs = nullptr; // each slab's first bytes point to the previous one

  std::uint64_t AllocationCount = 0;
  std::uint64_t LiveBlockCount = 0;
  std::uint64_t LiveByteCount = 0;
  std::uint64_t FailCountdown = 0; // 0: no failure pending
  bool FailureHappened = false;

  // Pooled blocks freed by other threads, handed back on the next pooled
  // allocation.
  std::mutex RemoteMutex;
  FreeBlock* RemoteFrees = nullptr;
  std::atomic<bool> RemoteFreesPending{false};
};

Pool& ThePool() {
  // Built in place on first use and never destroyed: objects may still go
  // while static objects are being torn down.
  alignas(Pool) static unsigned char storage[sizeof(Pool)];
  static Pool* const pool = new (storage) Pool();
  return *pool;
}

// Counters of the blocks of other threads.
std::atomic<std::int64_t> otherAllocationCount{0};
std::atomic<std::int64_t> otherLiveBlockCount{0};
std::atomic<std::int64_t> otherLiveByteCount{0};

bool OnPoolThread() {
  static const std::thread::id poolThread = std::this_thread::get_id();
  return std::this_thread::get_id() == poolThread;
}

// Under Valgrind a block is malloc's own, without a header, so that its
// leak check finds every block by its start; sizes are kept to the side.
bool ExactBlocks() {
#if defined(ZEL_HAVE_VALGRIND_H)
  static const bool underValgrind = RUNNING_ON_VALGRIND != 0;
  return underValgrind;
#else
  return false;
#endif
}

// Storage of the side table straight from malloc: a program may route
// operator new itself through this allocator.
template <class T> struct MallocAllocator {
  using value_type = T;
  MallocAllocator() = default;
  template <class U> MallocAllocator(const MallocAllocator<U>& /*other*/) noexcept {}
  [[nodiscard]] T* allocate(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
      throw std::bad_alloc();
    }
    if (void* block = std::malloc(count * sizeof(T))) {
      return static_cast<T*>(block);
    }
    throw std::bad_alloc();
  }
  void deallocate(T* block, std::size_t /*count*/) noexcept { std::free(block); }
  template <class U> bool operator==(const MallocAllocator<U>& /*other*/) const noexcept {
    return true;
  }
};

struct ExactSizes {
  std::mutex Mutex;
  std::unordered_map<const void*, std::size_t, std::hash<const void*>, std::equal_to<const void*>,
                     MallocAllocator<std::pair<const void* const, std::size_t>>>
      SizeOf;
};

ExactSizes& TheExactSizes() {
  // Built in place and never destroyed, as the pool.
  alignas(ExactSizes) static unsigned char storage[sizeof(ExactSizes)];
  static ExactSizes* const sizes = new (storage) ExactSizes();
  return *sizes;
}

// Memory checkers see every block as malloc's when the pool stands aside.
bool PoolEnabled() {
#if defined(ZEL_ADDRESS_SANITIZER)
  return false;
#else
  return !ExactBlocks();
#endif
}

std::uint32_t ClassOf(std::size_t size) {
  const std::size_t total = HeaderBytes + size;
  if (total > LargestPooled || !PoolEnabled()) {
    return 0;
  }
  return static_cast<std::uint32_t>((total + ClassBytes - 1) / ClassBytes);
}

void DrainRemoteFrees(Pool& pool) {
  FreeBlock* blocks = nullptr;
  {
    const std::lock_guard<std::mutex> lock(pool.RemoteMutex);
    blocks = pool.RemoteFrees;
    pool.RemoteFrees = nullptr;
    pool.RemoteFreesPending.store(false, std::memory_order_relaxed);
  }
  while (blocks != nullptr) {
    FreeBlock* next = blocks->Next;
    Header header{};
    std::memcpy(&header, blocks, sizeof header);
    blocks->Next = pool.FreeLists[header.Class];
    pool.FreeLists[header.Class] = blocks;
    blocks = next;
  }
}

// A block of class `blockClass` from the pool, or null without memory.
unsigned char* TakeFromPool(Pool& pool, std::uint32_t blockClass) {
  if (pool.RemoteFreesPending.load(std::memory_order_relaxed)) {
    DrainRemoteFrees(pool);
  }
  if (FreeBlock* block = pool.FreeLists[blockClass]) {
    pool.FreeLists[blockClass] = block->Next;
    return reinterpret_cast<unsigned char*>(block);
  }
  const std::size_t bytes = std::size_t{blockClass} * ClassBytes;
  if (pool.SlabLeft < bytes) {
    auto* slab = static_cast<unsigned char*>(std::malloc(SlabBytes));
    if (slab == nullptr) {
      return nullptr;
    }
    std::memcpy(slab, &pool.Slabs, sizeof pool.Slabs); // the slab list, kept reachable
    pool.Slabs = slab;
    pool.SlabCursor = slab + HeaderBytes;
    pool.SlabLeft = SlabBytes - HeaderBytes;
  }
  unsigned char* block = pool.SlabCursor;
  pool.SlabCursor += bytes;
  pool.SlabLeft -= bytes;
  return block;
}

unsigned char* Start(void* block) { return static_cast<unsigned char*>(block) - HeaderBytes; }

void CountAllocation(Pool& pool, bool poolThread, std::size_t size) {
  if (poolThread) {
    ++pool.AllocationCount;
    ++pool.LiveBlockCount;
    pool.LiveByteCount += size;
  } else {
    otherAllocationCount.fetch_add(1, std::memory_order_relaxed);
    otherLiveBlockCount.fetch_add(1, std::memory_order_relaxed);
    otherLiveByteCount.fetch_add(static_cast<std::int64_t>(size), std::memory_order_relaxed);
  }
}

void CountFree(Pool& pool, bool poolThread, std::size_t size) {
  if (poolThread) {
    --pool.LiveBlockCount;
    pool.LiveByteCount -= size;
  } else {
    otherLiveBlockCount.fetch_sub(1, std::memory_order_relaxed);
    otherLiveByteCount.fetch_sub(static_cast<std::int64_t>(size), std::memory_order_relaxed);
  }
}

void* AllocateExact(Pool& pool, bool poolThread, std::size_t size) noexcept {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) {
    return nullptr;
  }
  ExactSizes& sizes = TheExactSizes();
  try {
    const std::lock_guard<std::mutex> lock(sizes.Mutex);
    sizes.SizeOf[block] = size;
  } catch (const std::exception&) {
    std::free(block);
    return nullptr;
  }
  CountAllocation(pool, poolThread, size);
  return block;
}

void FreeExact(Pool& pool, bool poolThread, void* block) noexcept {
  ExactSizes& sizes = TheExactSizes();
  std::size_t size = 0;
  {
    const std::lock_guard<std::mutex> lock(sizes.Mutex);
    const auto found = sizes.SizeOf.find(block);
    if (found != sizes.SizeOf.end()) {
      size = found->second;
      sizes.SizeOf.erase(found);
    }
  }
  CountFree(pool, poolThread, size);
  std::free(block);
}

std::size_t DefaultPoolBytes() { return PoolEnabled() ? ZELAllocator::DefaultBufferPoolBytes : 0; }

ZELBufferPool& TheBufferPool() {
  // Built in place and never destroyed, as the pool.
  alignas(ZELBufferPool) static unsigned char storage[sizeof(ZELBufferPool)];
  static ZELBufferPool* const buffers = new (storage) ZELBufferPool(DefaultPoolBytes());
  return *buffers;
}

// True when the next allocation of the user-interface thread is to fail.
bool FailsNow(Pool& pool, bool poolThread) {
  if (poolThread && pool.FailCountdown != 0 && --pool.FailCountdown == 0) {
    pool.FailureHappened = true;
    return true;
  }
  return false;
}

// A large buffer from the buffer pool, else from malloc.
unsigned char* TakeBuffer(std::size_t size) noexcept {
  auto* block = static_cast<unsigned char*>(TheBufferPool().Take(HeaderBytes + size));
  return block != nullptr ? block : static_cast<unsigned char*>(std::malloc(HeaderBytes + size));
}

// A small block of the user-interface thread from its pool (its class in
// `blockClass`), any other from malloc (class 0).
unsigned char* TakeBlock(Pool& pool, bool poolThread, std::size_t size,
                         std::uint32_t& blockClass) noexcept {
  blockClass = poolThread ? ClassOf(size) : 0;
  return blockClass != 0 ? TakeFromPool(pool, blockClass)
                         : static_cast<unsigned char*>(std::malloc(HeaderBytes + size));
}

// Every allocation, a block or a large buffer: null for a size without room
// for the header or for an injected failure (which counts the user-interface
// thread's allocations); exact blocks for a watching tool; else a block with
// its header, counted.
void* AllocateBlock(std::size_t size, bool buffer) noexcept {
  if (size > std::numeric_limits<std::size_t>::max() - HeaderBytes) {
    return nullptr;
  }
  Pool& pool = ThePool();
  const bool poolThread = OnPoolThread();
  if (FailsNow(pool, poolThread)) {
    return nullptr;
  }
  if (ExactBlocks()) {
    return AllocateExact(pool, poolThread, size);
  }
  std::uint32_t blockClass = 0;
  unsigned char* block = buffer ? TakeBuffer(size) : TakeBlock(pool, poolThread, size, blockClass);
  if (block == nullptr) {
    return nullptr;
  }
  const Header header{size, blockClass};
  std::memcpy(block, &header, sizeof header);
  CountAllocation(pool, poolThread, size);
  return block + HeaderBytes;
}

} // namespace

void* ZELAllocator::AllocateBuffer(std::size_t size) noexcept { return AllocateBlock(size, true); }

void ZELAllocator::FreeBuffer(void* block) noexcept {
  if (block == nullptr || ExactBlocks()) {
    Free(block);
    return;
  }
  unsigned char* start = Start(block);
  Header header{};
  std::memcpy(&header, start, sizeof header);
  if (header.Class != 0) {
    Free(block);
    return;
  }
  CountFree(ThePool(), OnPoolThread(), header.Size);
  TheBufferPool().Give(start, HeaderBytes + header.Size);
}

void ZELAllocator::SetBufferPoolBytes(std::size_t bytes) noexcept {
  TheBufferPool().SetByteBound(PoolEnabled() ? bytes : 0);
}

std::size_t ZELAllocator::GetBufferPoolBytes() noexcept { return TheBufferPool().GetByteBound(); }

std::size_t ZELAllocator::GetBufferPoolKeptBytes() noexcept {
  return TheBufferPool().GetKeptBytes();
}

void ZELAllocator::ResetBufferPool() noexcept {
  ZELBufferPool& buffers = TheBufferPool();
  buffers.Clear();
  buffers.SetByteBound(DefaultPoolBytes());
}

void* ZELAllocator::Allocate(std::size_t size) noexcept { return AllocateBlock(size, false); }

void ZELAllocator::Free(void* block) noexcept {
  if (block == nullptr) {
    return;
  }
  Pool& pool = ThePool();
  const bool poolThread = OnPoolThread();
  if (ExactBlocks()) {
    FreeExact(pool, poolThread, block);
    return;
  }
  unsigned char* start = Start(block);
  Header header{};
  std::memcpy(&header, start, sizeof header);
  CountFree(pool, poolThread, header.Size);
  if (header.Class == 0) {
    std::free(start);
    return;
  }
  // A pooled block goes back on its free list; one freed by another thread
  // waits for the pool's thread to take it.
  auto* freed = reinterpret_cast<FreeBlock*>(start);
  if (poolThread) {
    freed->Next = pool.FreeLists[header.Class];
    pool.FreeLists[header.Class] = freed;
    return;
  }
  // The header's class stays readable behind the link: the link takes the
  // size's place, the class follows it.
  const std::lock_guard<std::mutex> lock(pool.RemoteMutex);
  freed->Next = pool.RemoteFrees;
  pool.RemoteFrees = freed;
  pool.RemoteFreesPending.store(true, std::memory_order_relaxed);
}

void ZELAllocator::FailNthAllocation(std::uint64_t n) noexcept {
  Pool& pool = ThePool();
  pool.FailCountdown = n;
  pool.FailureHappened = false;
}

bool ZELAllocator::HasFailed() noexcept { return ThePool().FailureHappened; }

std::uint64_t ZELAllocator::GetAllocationCount() noexcept {
  return ThePool().AllocationCount +
         static_cast<std::uint64_t>(otherAllocationCount.load(std::memory_order_relaxed));
}

std::uint64_t ZELAllocator::GetLiveBlockCount() noexcept {
  return ThePool().LiveBlockCount +
         static_cast<std::uint64_t>(otherLiveBlockCount.load(std::memory_order_relaxed));
}

std::uint64_t ZELAllocator::GetLiveByteCount() noexcept {
  return ThePool().LiveByteCount +
         static_cast<std::uint64_t>(otherLiveByteCount.load(std::memory_order_relaxed));
}

bool ZELAllocator::IsPooling() noexcept { return PoolEnabled(); }

bool ZELAllocator::IsObjectThread() noexcept { return OnPoolThread(); }

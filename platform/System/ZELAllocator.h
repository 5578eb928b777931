#pragma once
// The object model's allocator. Every ZELBaseUnknown is allocated here, so a
// test can make one chosen allocation fail and watch the caller cope:
//
//   ZELAllocator::FailNthAllocation(3);   // the third allocation from now yields null
//   ... code under test ...
//   ZELAllocator::CancelFailure();
//
// The allocator never throws; a failed allocation yields null and the
// new-expression then runs no constructor. Statistics count the blocks and
// the bytes asked for, as they are allocated and freed. The object model
// belongs to the user-interface thread, taken to be the first thread that
// allocates: its allocations alone count towards FailNthAllocation. Other
// threads may allocate and free too (an image store read, say), and the
// statistics count all of them.

#include "System/ZELPlatformExport.h"

#include <cstddef>
#include <cstdint>

class ZEL_PLATFORM_EXPORT ZELAllocator {
public:
  [[nodiscard]] static void* Allocate(std::size_t size) noexcept;
  static void Free(void* block) noexcept;
  // A large buffer, recycled through the buffer pool; given back with
  // FreeBuffer only. Its bytes are whatever the last user left.
  [[nodiscard]] static void* AllocateBuffer(std::size_t size) noexcept;
  static void FreeBuffer(void* block) noexcept;

  static constexpr std::size_t DefaultBufferPoolBytes = std::size_t{32} * 1024 * 1024;
  // The pool's bound (0 under a memory checker, which must see every
  // buffer); a smaller bound frees kept buffers at once.
  static void SetBufferPoolBytes(std::size_t bytes) noexcept;
  [[nodiscard]] static std::size_t GetBufferPoolBytes() noexcept;
  // Bytes of the buffers kept for reuse, which count as freed.
  [[nodiscard]] static std::size_t GetBufferPoolKeptBytes() noexcept;
  // Frees every kept buffer and puts the bound back to its default.
  static void ResetBufferPool() noexcept;

  // Makes the n-th allocation from now (1 = the next one) fail, once.
  // n = 0 cancels a pending failure.
  static void FailNthAllocation(std::uint64_t n) noexcept;
  static void CancelFailure() noexcept { FailNthAllocation(0); }
  // True once the failure set up by FailNthAllocation has happened.
  [[nodiscard]] static bool HasFailed() noexcept;

  // Allocations made, blocks not yet freed and the bytes asked for by those
  // blocks (headers not counted), since the process started.
  [[nodiscard]] static std::uint64_t GetAllocationCount() noexcept;
  [[nodiscard]] static std::uint64_t GetLiveBlockCount() noexcept;
  [[nodiscard]] static std::uint64_t GetLiveByteCount() noexcept;
  // False under a memory checker, when every block comes from malloc.
  [[nodiscard]] static bool IsPooling() noexcept;
  // True on the thread that allocated first, the user-interface thread: the
  // one whose counters are plain integers, read and changed without locked
  // instructions. Other threads count apart, atomically.
  [[nodiscard]] static bool IsObjectThread() noexcept;
};

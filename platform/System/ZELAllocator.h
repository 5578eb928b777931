#pragma once
// The object model's allocator. Every ZELBaseUnknown is allocated here, so a
// test can make one chosen allocation fail and watch the caller cope:
//
//   ZELAllocator::FailNthAllocation(3);   // the third allocation from now yields null
//   ... code under test ...
//   ZELAllocator::CancelFailure();
//
// The allocator never throws; a failed allocation yields null and the
// new-expression then runs no constructor.

#include "System/ZELPlatformExport.h"

#include <cstddef>
#include <cstdint>

class ZEL_PLATFORM_EXPORT ZELAllocator {
public:
  [[nodiscard]] static void* Allocate(std::size_t size) noexcept;
  static void Free(void* block) noexcept;

  // Makes the n-th allocation from now (1 = the next one) fail, once.
  // n = 0 cancels a pending failure.
  static void FailNthAllocation(std::uint64_t n) noexcept;
  static void CancelFailure() noexcept { FailNthAllocation(0); }
  // True once the failure set up by FailNthAllocation has happened.
  [[nodiscard]] static bool HasFailed() noexcept;

  // Allocations made and blocks not yet freed, since the process started.
  [[nodiscard]] static std::uint64_t GetAllocationCount() noexcept;
  [[nodiscard]] static std::uint64_t GetLiveBlockCount() noexcept;
};

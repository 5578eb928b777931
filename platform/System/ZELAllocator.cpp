#include "System/ZELAllocator.h"

#include <cstdlib>

namespace {

// The object model is single-threaded (the user-interface thread), so plain
// counters suffice.
std::uint64_t allocationCount = 0;
std::uint64_t liveBlockCount = 0;
std::uint64_t failCountdown = 0; // 0: no failure pending
bool failureHappened = false;

} // namespace

void* ZELAllocator::Allocate(std::size_t size) noexcept {
  if (failCountdown != 0 && --failCountdown == 0) {
    failureHappened = true;
    return nullptr;
  }
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) {
    ++allocationCount;
    ++liveBlockCount;
  }
  return block;
}

void ZELAllocator::Free(void* block) noexcept {
  if (block != nullptr) {
    --liveBlockCount;
    std::free(block);
  }
}

void ZELAllocator::FailNthAllocation(std::uint64_t n) noexcept {
  failCountdown = n;
  failureHappened = false;
}

bool ZELAllocator::HasFailed() noexcept { return failureHappened; }

std::uint64_t ZELAllocator::GetAllocationCount() noexcept { return allocationCount; }

std::uint64_t ZELAllocator::GetLiveBlockCount() noexcept { return liveBlockCount; }

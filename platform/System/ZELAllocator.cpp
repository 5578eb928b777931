#include "System/ZELAllocator.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The object model is single-threaded (the user-interface thread), so plain
// counters suffice.
std::uint64_t allocationCount = 0;
std::uint64_t liveBlockCount = 0;
std::uint64_t liveByteCount = 0;
std::uint64_t failCountdown = 0; // 0: no failure pending
bool failureHappened = false;

// Room for the block's size before the caller's part, which keeps malloc's
// alignment.
constexpr std::size_t HeaderBytes = alignof(std::max_align_t);
static_assert(HeaderBytes >= sizeof(std::size_t));

} // namespace

void* ZELAllocator::Allocate(std::size_t size) noexcept {
  if (failCountdown != 0 && --failCountdown == 0) {
    failureHappened = true;
    return nullptr;
  }
  if (size > std::numeric_limits<std::size_t>::max() - HeaderBytes) {
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(HeaderBytes + size));
  if (block == nullptr) {
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  ++allocationCount;
  ++liveBlockCount;
  liveByteCount += size;
  return block + HeaderBytes;
}

void ZELAllocator::Free(void* block) noexcept {
  if (block == nullptr) {
    return;
  }
  unsigned char* start = static_cast<unsigned char*>(block) - HeaderBytes;
  std::size_t size = 0;
  std::memcpy(&size, start, sizeof size);
  --liveBlockCount;
  liveByteCount -= size;
  std::free(start);
}

void ZELAllocator::FailNthAllocation(std::uint64_t n) noexcept {
  failCountdown = n;
  failureHappened = false;
}

bool ZELAllocator::HasFailed() noexcept { return failureHappened; }

std::uint64_t ZELAllocator::GetAllocationCount() noexcept { return allocationCount; }

std::uint64_t ZELAllocator::GetLiveBlockCount() noexcept { return liveBlockCount; }

std::uint64_t ZELAllocator::GetLiveByteCount() noexcept { return liveByteCount; }

/*
 * Records how many objects and allocator blocks are alive at construction and expects the same
 * numbers at destruction.
 */
#include "support/ZELLiveObjectGuard.h"

#include "System/ZELAllocator.h"
#include "System/ZELBaseUnknown.h"

#include <gtest/gtest.h>

ZELLiveObjectGuard::ZELLiveObjectGuard()
    : LiveAtStart(ZELBaseUnknown::GetLiveObjectCount()),
      BlocksAtStart(ZELAllocator::GetLiveBlockCount()) {}

ZELLiveObjectGuard::~ZELLiveObjectGuard() {
  EXPECT_EQ(GetExtraObjects(), 0) << "object-model objects leaked or released twice";
  EXPECT_EQ(GetExtraBlocks(), 0) << "allocator blocks leaked or freed twice";
}

std::int64_t ZELLiveObjectGuard::GetExtraObjects() const {
  return ZELBaseUnknown::GetLiveObjectCount() - LiveAtStart;
}

std::int64_t ZELLiveObjectGuard::GetExtraBlocks() const {
  // BlocksAtStart is unsigned; without the casts, too many freed blocks would give a huge number
  // instead of a negative one.
  return static_cast<std::int64_t>(ZELAllocator::GetLiveBlockCount()) -
         static_cast<std::int64_t>(BlocksAtStart);
}

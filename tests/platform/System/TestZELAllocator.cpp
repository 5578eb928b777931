// Injected allocation failures of the object model: the chosen allocation
// yields null, no constructor runs, nothing leaks, and every other
// allocation is served as usual.

#include "System/ZELAllocator.h"
#include "System/ZELBaseUnknown.h"

#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

int constructed = 0;

class ZELTestCounted : public ZELBaseUnknown {
public:
  ZELTestCounted() { ++constructed; }
};

// A failed test must not leave a pending failure to the next one.
class ZELAllocatorTest : public testing::Test {
protected:
  void TearDown() override { ZELAllocator::CancelFailure(); }
};

class ZELAllocatorFailNth : public ZELAllocatorTest,
                            public testing::WithParamInterface<std::uint64_t> {};

TEST_P(ZELAllocatorFailNth, OnlyTheNthNewYieldsNullWithoutConstructorOrLeak) {
  ZELLiveObjectGuard guard;
  const std::uint64_t n = GetParam();
  const std::uint64_t total = n + 3;
  const std::uint64_t blocksBefore = ZELAllocator::GetLiveBlockCount();
  const std::uint64_t allocationsBefore = ZELAllocator::GetAllocationCount();
  const int constructedBefore = constructed;

  ZELAllocator::FailNthAllocation(n);
  EXPECT_FALSE(ZELAllocator::HasFailed());
  std::vector<ZELTestCounted*> objects;
  for (std::uint64_t i = 1; i <= total; ++i) {
    const std::uint64_t blocks = ZELAllocator::GetLiveBlockCount();
    const int constructedSoFar = constructed;
    ZELTestCounted* object = new ZELTestCounted();
    if (i == n) {
      EXPECT_EQ(object, nullptr) << "allocation " << i;
      EXPECT_EQ(constructed, constructedSoFar) << "a constructor ran on a failed allocation";
      EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocks) << "a failed allocation holds a block";
      EXPECT_TRUE(ZELAllocator::HasFailed());
    } else {
      EXPECT_NE(object, nullptr) << "allocation " << i;
      EXPECT_EQ(constructed, constructedSoFar + 1);
      EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocks + 1);
      EXPECT_EQ(ZELAllocator::HasFailed(), i > n);
    }
    if (object != nullptr) {
      objects.push_back(object);
    }
  }

  EXPECT_EQ(objects.size(), total - 1);
  EXPECT_EQ(constructed, constructedBefore + static_cast<int>(total - 1));
  EXPECT_EQ(ZELAllocator::GetAllocationCount(), allocationsBefore + total - 1)
      << "only served allocations are counted";
  for (ZELTestCounted* object : objects) {
    EXPECT_EQ(object->Release(), 0U);
  }
  EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocksBefore);
}

INSTANTIATE_TEST_SUITE_P(N, ZELAllocatorFailNth, testing::Values(1U, 2U, 5U),
                         [](const testing::TestParamInfo<std::uint64_t>& row) {
                           return "Allocation" + std::to_string(row.param);
                         });

TEST_F(ZELAllocatorTest, CancelledFailureNeverHappens) {
  ZELLiveObjectGuard guard;
  ZELAllocator::FailNthAllocation(1);
  ZELAllocator::CancelFailure();
  for (int i = 0; i < 3; ++i) {
    ZELTestCounted* object = new ZELTestCounted();
    ASSERT_NE(object, nullptr);
    object->Release();
  }
  EXPECT_FALSE(ZELAllocator::HasFailed());
}

TEST_F(ZELAllocatorTest, FailureHappensOnceAndIsForgottenWhenANewOneIsSetUp) {
  ZELLiveObjectGuard guard;
  ZELAllocator::FailNthAllocation(1);
  EXPECT_EQ(new ZELTestCounted(), nullptr);
  EXPECT_TRUE(ZELAllocator::HasFailed());
  ZELTestCounted* next = new ZELTestCounted();
  EXPECT_NE(next, nullptr) << "the failure is injected once";
  EXPECT_TRUE(ZELAllocator::HasFailed()) << "HasFailed stays true after the failure";
  next->Release();

  ZELAllocator::FailNthAllocation(2);
  EXPECT_FALSE(ZELAllocator::HasFailed()) << "setting up a new failure clears the old one";
  ZELAllocator::CancelFailure();
  EXPECT_FALSE(ZELAllocator::HasFailed());
}

// Live bytes are the sizes asked for, whatever the block's header, and each
// block keeps malloc's alignment; freeing gives back exactly its own size.
TEST_F(ZELAllocatorTest, LiveBytesCountWhatWasAskedForUntilItIsFreed) {
  const std::uint64_t bytesBefore = ZELAllocator::GetLiveByteCount();
  const std::size_t sizes[] = {0, 1, 15, 16, 17, 4096, 57600};
  std::vector<void*> blocks;
  std::uint64_t asked = 0;
  for (const std::size_t size : sizes) {
    void* block = ZELAllocator::Allocate(size);
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0U) << size;
    std::memset(block, 0xAB, size); // all of it is the caller's
    blocks.push_back(block);
    asked += size;
    EXPECT_EQ(ZELAllocator::GetLiveByteCount(), bytesBefore + asked) << size;
  }
  ZELAllocator::Free(blocks[5]);
  EXPECT_EQ(ZELAllocator::GetLiveByteCount(), bytesBefore + asked - sizes[5]);
  blocks.erase(blocks.begin() + 5);
  for (void* block : blocks) {
    ZELAllocator::Free(block);
  }
  EXPECT_EQ(ZELAllocator::GetLiveByteCount(), bytesBefore);
  // A failed allocation counts nothing.
  ZELAllocator::FailNthAllocation(1);
  EXPECT_EQ(ZELAllocator::Allocate(100), nullptr);
  EXPECT_EQ(ZELAllocator::GetLiveByteCount(), bytesBefore);
}

// A freed small block serves the next allocation of its size class, so
// making and dropping objects reuses the same memory; large blocks come and
// go one by one.
TEST_F(ZELAllocatorTest, AFreedSmallBlockServesTheNextOfItsClass) {
  const std::uint64_t blocksBefore = ZELAllocator::GetLiveBlockCount();
  void* first = ZELAllocator::Allocate(100);
  ASSERT_NE(first, nullptr);
  ZELAllocator::Free(first);
  void* again = ZELAllocator::Allocate(97); // 97 and 100 share a 16-byte class
  ASSERT_NE(again, nullptr);
  if (ZELAllocator::IsPooling()) {
    EXPECT_EQ(again, first) << "the block went back to its class's list";
  }
  // Neighbouring blocks of one class never overlap.
  void* other = ZELAllocator::Allocate(100);
  ASSERT_NE(other, nullptr);
  std::memset(again, 0x11, 97);
  std::memset(other, 0x22, 100);
  EXPECT_EQ(static_cast<unsigned char*>(again)[96], 0x11);
  ZELAllocator::Free(again);
  ZELAllocator::Free(other);
  EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocksBefore);
}

// Other threads may allocate and free too: they count, take no part in the
// failure injection, and a block of this thread that they free comes back.
TEST_F(ZELAllocatorTest, OtherThreadsAllocateAndFreeBesideTheUserInterfaceThread) {
  const std::uint64_t blocksBefore = ZELAllocator::GetLiveBlockCount();
  const std::uint64_t bytesBefore = ZELAllocator::GetLiveByteCount();
  std::vector<void*> ours;
  for (int i = 0; i < 64; ++i) {
    ours.push_back(ZELAllocator::Allocate(48));
    ASSERT_NE(ours.back(), nullptr);
  }
  ZELAllocator::FailNthAllocation(1); // armed for this thread's next allocation only
  std::vector<void*> theirs;
  std::thread worker([&] {
    for (void* block : ours) {
      ZELAllocator::Free(block); // this thread's blocks, freed over there
    }
    for (const std::size_t size : {std::size_t{48}, std::size_t{4096}}) {
      theirs.push_back(ZELAllocator::Allocate(size));
    }
  });
  worker.join();
  EXPECT_FALSE(ZELAllocator::HasFailed()) << "the other thread's allocations do not count";
  ZELAllocator::CancelFailure();
  ASSERT_EQ(theirs.size(), 2U);
  EXPECT_NE(theirs[0], nullptr);
  EXPECT_NE(theirs[1], nullptr);
  EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocksBefore + 2);
  EXPECT_EQ(ZELAllocator::GetLiveByteCount(), bytesBefore + 48 + 4096);
  // The blocks freed over there serve this thread again; those made over
  // there are freed here.
  std::vector<void*> reused;
  for (int i = 0; i < 64; ++i) {
    reused.push_back(ZELAllocator::Allocate(48));
    ASSERT_NE(reused.back(), nullptr);
    std::memset(reused.back(), 0x5A, 48);
  }
  for (void* block : theirs) {
    ZELAllocator::Free(block);
  }
  for (void* block : reused) {
    ZELAllocator::Free(block);
  }
  EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocksBefore);
  EXPECT_EQ(ZELAllocator::GetLiveByteCount(), bytesBefore);
}

TEST_F(ZELAllocatorTest, DirectAllocationsFollowTheSameCountdown) {
  const std::uint64_t blocksBefore = ZELAllocator::GetLiveBlockCount();
  ZELAllocator::FailNthAllocation(2);
  void* first = ZELAllocator::Allocate(16);
  void* second = ZELAllocator::Allocate(16);
  void* empty = ZELAllocator::Allocate(0);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(empty, nullptr) << "a zero-size request still gives a distinct block";
  EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocksBefore + 2);
  ZELAllocator::Free(first);
  ZELAllocator::Free(empty);
  ZELAllocator::Free(nullptr);
  EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocksBefore);
}

} // namespace

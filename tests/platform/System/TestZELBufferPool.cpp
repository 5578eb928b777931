// The pool of large blocks behind pixel buffers: which blocks it hands back,
// which it keeps within its bound, and the allocator's buffers that use it.

#include "System/ZELAllocator.h"
#include "System/ZELBufferPool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

void* Block(std::size_t bytes) { return std::malloc(bytes); }

} // namespace

TEST(ZELBufferPool, GivesBackOnlyABlockOfTheSizeAsked) {
  ZELBufferPool pool(1000);
  void* a = Block(100);
  void* b = Block(200);
  pool.Give(a, 100);
  pool.Give(b, 200);
  EXPECT_EQ(pool.GetKeptBytes(), 300U);
  EXPECT_EQ(pool.Take(150), nullptr);
  EXPECT_EQ(pool.Take(200), b);
  EXPECT_EQ(pool.Take(200), nullptr);
  EXPECT_EQ(pool.Take(100), a);
  EXPECT_EQ(pool.GetKeptCount(), 0U);
  std::free(a);
  std::free(b);
}

TEST(ZELBufferPool, StaysWithinItsBoundFreeingTheOldestFirst) {
  const struct {
    const char* What;
    std::size_t Bound;
    std::vector<std::size_t> Given;
    std::vector<std::size_t> KeptAfter; // sizes still to be had
  } rows[] = {
      {"all fit", 1000, {100, 200, 300}, {100, 200, 300}},
      {"the oldest goes for the newest", 500, {100, 200, 300}, {200, 300}},
      {"larger than the bound: not kept", 250, {100, 300}, {100}},
      {"nothing kept without a bound", 0, {1, 2}, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    ZELBufferPool pool(row.Bound);
    for (const std::size_t bytes : row.Given) {
      pool.Give(Block(bytes), bytes);
      EXPECT_LE(pool.GetKeptBytes(), row.Bound);
    }
    EXPECT_EQ(pool.GetKeptCount(), row.KeptAfter.size());
    for (const std::size_t bytes : row.KeptAfter) {
      void* block = pool.Take(bytes);
      EXPECT_NE(block, nullptr) << bytes;
      std::free(block);
    }
    EXPECT_EQ(pool.GetKeptBytes(), 0U);
  }
}

TEST(ZELBufferPool, KeepsAtMostMaxKeptBlocksAndASmallerBoundFreesAtOnce) {
  ZELBufferPool pool(1 << 20);
  for (std::size_t i = 0; i < 2 * ZELBufferPool::MaxKept; ++i) {
    pool.Give(Block(16), 16);
  }
  EXPECT_EQ(pool.GetKeptCount(), ZELBufferPool::MaxKept);
  pool.SetByteBound(16 * 3);
  EXPECT_EQ(pool.GetKeptCount(), 3U);
  EXPECT_EQ(pool.GetByteBound(), 48U);
  pool.Clear();
  EXPECT_EQ(pool.GetKeptCount(), 0U);
}

// A released image's buffer serves the next image of its size, counted as
// freed and allocated again like any block; an injected failure reaches it.
TEST(ZELAllocator, BuffersAreRecycledAndCountedAsEveryBlock) {
  if (!ZELAllocator::IsPooling()) {
    GTEST_SKIP() << "a memory checker sees every buffer as malloc's own";
  }
  constexpr std::size_t bytes = std::size_t{1280} * 720 * 4;
  const std::uint64_t blocks = ZELAllocator::GetLiveBlockCount();
  void* first = ZELAllocator::AllocateBuffer(bytes);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocks + 1);
  ZELAllocator::FreeBuffer(first);
  EXPECT_EQ(ZELAllocator::GetLiveBlockCount(), blocks);
  EXPECT_GE(ZELAllocator::GetBufferPoolKeptBytes(), bytes);
  void* second = ZELAllocator::AllocateBuffer(bytes);
  EXPECT_EQ(second, first); // the same memory, its pages mapped already
  ZELAllocator::FreeBuffer(second);

  ZELAllocator::FailNthAllocation(1);
  EXPECT_EQ(ZELAllocator::AllocateBuffer(bytes), nullptr);
  EXPECT_TRUE(ZELAllocator::HasFailed());
  ZELAllocator::CancelFailure();

  ZELAllocator::SetBufferPoolBytes(0);
  EXPECT_EQ(ZELAllocator::GetBufferPoolKeptBytes(), 0U);
  ZELAllocator::ResetBufferPool();
  EXPECT_EQ(ZELAllocator::GetBufferPoolBytes(), ZELAllocator::DefaultBufferPoolBytes);
}

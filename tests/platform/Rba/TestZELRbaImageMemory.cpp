// The store's memory entries on their own: the segmented admission that a
// pass over many new pictures cannot empty, the images held elsewhere that
// cost nothing, and the pixel buffers that evicted images leave for the next.

#include "Rba/ZELRbaImageMemory.h"

#include "System/ZELAllocator.h"
#include "ZELRbaTestSupport.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* animation = ".animation";
constexpr unsigned int side = 50;
constexpr std::size_t imageBytes = std::size_t{side} * side * 4;

// Stores a new picture under `key` that only the entry then holds.
void RememberUnheld(ZELRbaImageMemory& memory, const std::string& key, unsigned int seed) {
  auto image = MakeTestImage(side, side, seed);
  ASSERT_TRUE(image);
  memory.Remember(key.c_str(), animation, image.Get());
}

} // namespace

TEST(ZELRbaImageMemory, OneSequentialPassDoesNotEmptyTheProtectedPart) {
  ZELLiveObjectGuard guard;
  ZELRbaImageMemory memory(20 * imageBytes);
  // The thumbnails of a dialog opened twice: read again, they are protected.
  for (unsigned int i = 0; i < 10; ++i) {
    RememberUnheld(memory, "kept" + std::to_string(i), i);
    ASSERT_NE(memory.Find(("kept" + std::to_string(i)).c_str(), animation), nullptr);
    EXPECT_TRUE(memory.IsProtected(("kept" + std::to_string(i)).c_str(), animation));
  }
  // Another dialog's first opening: 500 pictures seen once each.
  for (unsigned int i = 0; i < 500; ++i) {
    RememberUnheld(memory, "pass" + std::to_string(i), 100 + i);
  }
  for (unsigned int i = 0; i < 10; ++i) {
    EXPECT_NE(memory.Find(("kept" + std::to_string(i)).c_str(), animation), nullptr) << i;
  }
  EXPECT_LE(memory.GetBytes(), 20 * imageBytes);
  EXPECT_EQ(memory.GetEvictions(), 500U + 10U - memory.GetCount());
}

TEST(ZELRbaImageMemory, ImagesHeldElsewhereCostNothingUntilLetGo) {
  ZELLiveObjectGuard guard;
  ZELRbaImageMemory memory(2 * imageBytes);
  std::vector<ZELRefPtr<ZELPixelImage>> shown;
  for (unsigned int i = 0; i < 8; ++i) {
    shown.push_back(MakeTestImage(side, side, i));
    ASSERT_TRUE(shown.back());
    memory.Remember(std::to_string(i).c_str(), animation, shown.back().Get());
    EXPECT_EQ(shown.back()->GetRefCount(), 2U);
  }
  RememberUnheld(memory, "next", 9); // trims: the shown ones are held now
  EXPECT_EQ(memory.GetCount(), 9U);
  EXPECT_EQ(memory.GetHeldBytes(), 8 * imageBytes);
  EXPECT_EQ(memory.GetEvictions(), 0U);
  shown.clear(); // the widgets go
  EXPECT_EQ(memory.GetHeldBytes(), 0U);
  RememberUnheld(memory, "after", 10);
  EXPECT_LE(memory.GetBytes(), 2 * imageBytes);
  EXPECT_NE(memory.Find("after", animation), nullptr);
  memory.Clear();
  EXPECT_EQ(guard.GetExtraObjects(), 0);
}

TEST(ZELRbaImageMemory, EvictedImagesLeaveTheirBuffersToTheNextOfTheirSize) {
  if (!ZELAllocator::IsPooling()) {
    GTEST_SKIP() << "a memory checker sees every buffer as malloc's own";
  }
  ZELLiveObjectGuard guard;
  ZELAllocator::ResetBufferPool();
  ZELRbaImageMemory memory(0);
  const std::uint8_t* evicted = nullptr;
  {
    auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(640, 360, ZELPixelImage_RGBA32));
    ASSERT_TRUE(image);
    evicted = image->GetPixels();
    memory.Remember("1", animation, image.Get());
  }
  RememberUnheld(memory, "2", 1); // trims: the first one goes, with its buffer
  EXPECT_EQ(memory.Find("1", animation), nullptr);
  auto next = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(640, 360, ZELPixelImage_RGBA32));
  ASSERT_TRUE(next);
  EXPECT_EQ(next->GetPixels(), evicted);
  next.Reset();
  memory.Clear();
  ZELAllocator::ResetBufferPool();
}

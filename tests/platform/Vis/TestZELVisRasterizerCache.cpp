// Rasterizers kept between drawings: a drawing of a size drawn just before
// finds its rasterizer with its buffers, a new size starts from cleared
// buffers, and only a few rasterizers of bounded size are kept.

#include "Vis/ZELVisRasterizer.h"
#include "Vis/ZELVisRasterizerCache.h"

#include "ZELVisTestPictures.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

namespace {

using zelvistest::Rgba;

class ZELVisRasterizerCacheTest : public testing::Test {
protected:
  void SetUp() override { ZELVisRasterizerCache::Clear(); }
  void TearDown() override { ZELVisRasterizerCache::Clear(); }
};

Rgba PixelOf(const ZELVisRasterizer& rasterizer, unsigned int x, unsigned int y) {
  Rgba rgba{};
  rasterizer.GetPixel(x, y, rgba.data());
  return rgba;
}

TEST_F(ZELVisRasterizerCacheTest, ASizeDrawnBeforeFindsItsRasterizerAndBuffers) {
  auto first = ZELVisRasterizerCache::Take(64, 36);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->Resize(64, 36), S_OK);
  first->ClearBackground({10, 20, 30}, {10, 20, 30});
  const ZELVisRasterizer* kept = first.get();
  ZELVisRasterizerCache::Give(std::move(first));
  EXPECT_EQ(ZELVisRasterizerCache::GetKeptCount(), 1U);
  auto again = ZELVisRasterizerCache::Take(64, 36);
  ASSERT_TRUE(again);
  EXPECT_EQ(again.get(), kept);
  // The same size again keeps the buffers as they were.
  ASSERT_EQ(again->Resize(64, 36), S_OK);
  EXPECT_EQ(PixelOf(*again, 63, 35), (Rgba{10, 20, 30, 255}));
  // Another size starts from transparent black.
  ASSERT_EQ(again->Resize(65, 36), S_OK);
  EXPECT_EQ(PixelOf(*again, 63, 35), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(ZELVisRasterizerCache::GetKeptCount(), 0U);
}

TEST_F(ZELVisRasterizerCacheTest, KeepsTheMostRecentFew) {
  const std::array<unsigned int, ZELVisRasterizerCache::KeptCount + 1> widths = {10, 20, 30, 40};
  for (const unsigned int width : widths) {
    auto rasterizer = ZELVisRasterizerCache::Take(width, 5);
    ASSERT_TRUE(rasterizer);
    ASSERT_EQ(rasterizer->Resize(width, 5), S_OK);
    ZELVisRasterizerCache::Give(std::move(rasterizer));
  }
  EXPECT_EQ(ZELVisRasterizerCache::GetKeptCount(), ZELVisRasterizerCache::KeptCount);
  // The three given last are there at their sizes; the first is gone.
  for (const unsigned int width : {40U, 30U, 20U}) {
    auto rasterizer = ZELVisRasterizerCache::Take(width, 5);
    ASSERT_TRUE(rasterizer);
    EXPECT_EQ(rasterizer->GetWidth(), width);
  }
  auto oldest = ZELVisRasterizerCache::Take(10, 5);
  ASSERT_TRUE(oldest);
  EXPECT_EQ(oldest->GetWidth(), 0U);
}

TEST_F(ZELVisRasterizerCacheTest, ARasterizerTooLargeToKeepIsFreed) {
  auto rasterizer = ZELVisRasterizerCache::Take(1, 1);
  ASSERT_TRUE(rasterizer);
  const unsigned int wide = ZELVisRasterizer::MaxSide;
  const auto tall = static_cast<unsigned int>(ZELVisRasterizerCache::MaxKeptPixels / wide + 1);
  ASSERT_EQ(rasterizer->Resize(wide, tall), S_OK);
  ZELVisRasterizerCache::Give(std::move(rasterizer));
  EXPECT_EQ(ZELVisRasterizerCache::GetKeptCount(), 0U);
}

TEST_F(ZELVisRasterizerCacheTest, APictureLeavesItsRasterizerKept) {
  ZELLiveObjectGuard guard;
  auto viewer = zelvistest::MakeViewpoint({0.0, -10.0, 0.0}, ZELMathDirection(0.0, 1.0, 0.0),
                                          ZELMathDirection(0.0, 0.0, 1.0), 40.0F);
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  ASSERT_TRUE(viewer && scene);
  const auto picture = zelvistest::Picture(scene.Get(), viewer.Get(), 120, 80);
  ASSERT_TRUE(picture);
  auto kept = ZELVisRasterizerCache::Take(120, 80);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->GetWidth(), 120U);
  EXPECT_EQ(kept->GetHeight(), 80U);
}

} // namespace

// Textures: what Create refuses, the mip chain's sizes and its values
// averaged in linear light (odd sides included), images of every format,
// failing allocations, and one texture shared by meshes and scenes.

#include "Image/ZELPixelImage.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZELVisMaterial.h"
#include "Vis/ZELVisMesh.h"
#include "Vis/ZELVisSRGB.h"
#include "Vis/ZELVisScene.h"
#include "Vis/ZELVisTexture.h"

#include "ZELVisTestTextures.h"
#include "support/ZELAllocationSweep.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Red of one texel as linear light, 0 to 1, not as an sRGB byte. The tests below compare averages
// in this form.
float Red(const ZELVisTextureLevel& level, unsigned int x, unsigned int y) {
  return ZELVisTextureLevel::ToColor(level.At(x, y)).Red;
}

TEST(ZELVisTexture, CreateRefusesWhatCannotBeATexture) {
  ZELLiveObjectGuard guard;
  // A 4 x 4 picture of four bytes a texel, 64 bytes with a stride of 16.
  const std::vector<std::uint8_t> pixels(std::size_t{4} * 4 * 4, 255);
  struct Row {
    const char* Name;
    unsigned int Width;
    unsigned int Height;
    const std::uint8_t* Pixels;
    std::size_t Stride;
  };
  // The rows beyond the largest side still pass the small buffer, so Create has to refuse them
  // before it reads any pixels. A stride of 15 is one byte short of 4 texels x 4 bytes.
  const Row rows[] = {
      {"NoPixels", 4, 4, nullptr, 16},
      {"ZeroWidth", 0, 4, pixels.data(), 16},
      {"ZeroHeight", 4, 0, pixels.data(), 16},
      {"WiderThanTheLargestSide", ZELVisTexture::MaxSide + 1, 1, pixels.data(), 16},
      {"TallerThanTheLargestSide", 1, ZELVisTexture::MaxSide + 1, pixels.data(), 16},
      {"StrideShorterThanARow", 4, 4, pixels.data(), 15},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(ZELVisTexture::Create(row.Width, row.Height, row.Pixels, row.Stride), nullptr);
  }
  // The same buffer with a stride of exactly one row is accepted, so the refusals above come from
  // the arguments that differ.
  auto texture = ZELRefPtr<ZELVisTexture>::Adopt(ZELVisTexture::Create(4, 4, pixels.data(), 16));
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->GetRefCount(), 1U);
  EXPECT_STREQ(texture->IsA(), "ZELVisTexture");
}

TEST(ZELVisTexture, EachLevelIsHalfTheOneBeforeDownToOneTexel) {
  struct Row {
    const char* Name;
    unsigned int Width;
    unsigned int Height;
    std::vector<std::pair<unsigned int, unsigned int>> Levels;
  };
  // Each side is halved and rounded down but stays at least 1, until both are 1: 5 x 3 gives 2 x
  // 1, then 1 x 1, and 3 x 12 gives 1 x 6, 1 x 3 and 1 x 1.
  const Row rows[] = {
      {"OneTexel", 1, 1, {{1, 1}}},
      {"Square", 8, 8, {{8, 8}, {4, 4}, {2, 2}, {1, 1}}},
      {"OddSidesRoundDown", 5, 3, {{5, 3}, {2, 1}, {1, 1}}},
      {"ALineKeepsItsHeightOfOne", 16, 1, {{16, 1}, {8, 1}, {4, 1}, {2, 1}, {1, 1}}},
      {"Tall", 3, 12, {{3, 12}, {1, 6}, {1, 3}, {1, 1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    auto texture = ZELVisTestTexture(
        row.Width, row.Height, [](unsigned int, unsigned int) { return ZELVisVertexColor{}; });
    ASSERT_TRUE(texture);
    // This has to stop the test: a level past the end gives the last one again, so the loop would
    // go on to compare sizes with the wrong level.
    ASSERT_EQ(texture->GetLevelCount(), row.Levels.size());
    for (unsigned int i = 0; i < row.Levels.size(); ++i) {
      EXPECT_EQ(texture->GetLevel(i).GetWidth(), row.Levels[i].first) << i;
      EXPECT_EQ(texture->GetLevel(i).GetHeight(), row.Levels[i].second) << i;
    }
    // Past the last level, the last.
    EXPECT_EQ(&texture->GetLevel(99), &texture->GetLevel(texture->GetLevelCount() - 1));
  }
}

// Black is 0 and white is 1 in linear light, so the mean is 0.5. Encoded as sRGB that is about
// 0.7354, and 0.7354 x 255 = 187.5 rounds to 188.
TEST(ZELVisTexture, BlackAndWhiteAverageToHalfTheLightWhichIsSRGB188) {
  auto texture = ZELVisTestChecker(2, 1);
  ASSERT_TRUE(texture);
  ASSERT_EQ(texture->GetLevelCount(), 2U);
  const ZELVisLinearColor average = ZELVisTextureLevel::ToColor(texture->GetLevel(1).At(0, 0));
  EXPECT_NEAR(average.Red, 0.5F, 1e-4F);
  EXPECT_NEAR(average.Blue, 0.5F, 1e-4F);
  EXPECT_EQ(average.Alpha, 1.0F);
  // Averaged in sRGB bytes it would be 128, far too dark.
  EXPECT_EQ(ZELVisSRGB::Get().ToByte(average.Green), 188);
}

// Both texels are white, one of them fully transparent. Averaged straight, alpha is (0 + 1) / 2 =
// 0.5 and red (1 + 1) / 2 = 1; with premultiplied colours red would come out as 0.5.
TEST(ZELVisTexture, AlphaAveragesStraightAndLinear) {
  auto texture = ZELVisTestTexture(2, 1, [](unsigned int x, unsigned int) {
    return x == 0 ? ZELVisVertexColor{255, 255, 255, 0} : ZELVisVertexColor{255, 255, 255, 255};
  });
  ASSERT_TRUE(texture);
  const ZELVisLinearColor average = ZELVisTextureLevel::ToColor(texture->GetLevel(1).At(0, 0));
  EXPECT_NEAR(average.Alpha, 0.5F, 1e-4F);
  EXPECT_NEAR(average.Red, 1.0F, 1e-4F); // not premultiplied
}

TEST(ZELVisTexture, AnOddSideSharesItsMiddleTexelByArea) {
  // Five texels become two, each 2.5 texels wide: the middle one is split.
  auto texture = ZELVisTestTexture(5, 1, [](unsigned int x, unsigned int) {
    const std::uint8_t value = x == 2 ? 255 : 0;
    return ZELVisVertexColor{value, value, value, 255};
  });
  ASSERT_TRUE(texture);
  // Only half of the white middle texel falls in each half: 0.5 x 1 / 2.5 = 0.2. A filter that
  // paired texels and dropped the fifth would give 0 here and 0.5 in the other texel.
  EXPECT_NEAR(Red(texture->GetLevel(1), 0, 0), 0.2F, 1e-4F);
  EXPECT_NEAR(Red(texture->GetLevel(1), 1, 0), 0.2F, 1e-4F);
  // Three texels become one, a third of each.
  auto three = ZELVisTestTexture(3, 1, [](unsigned int x, unsigned int) {
    const std::uint8_t value = x == 0 ? 255 : 0;
    return ZELVisVertexColor{value, value, value, 255};
  });
  ASSERT_TRUE(three);
  // The white texel is at the edge, so a filter that favours the middle is caught: weights of 1/4,
  // 1/2 and 1/4 would give 0.25, not a third.
  EXPECT_NEAR(Red(three->GetLevel(1), 0, 0), 1.0F / 3.0F, 1e-4F);
}

// If every texel of a level weighs by the area it covers, no halving can change the picture's
// mean. Random texels under a fixed seed test this without a pattern that might hide an error.
TEST(ZELVisTexture, EveryLevelKeepsTheMeanLightOfOddAndEvenSizes) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  // The sizes are odd on both sides, even by odd, and a single line. 7 x 5, for example, goes to 3
  // x 2 and then 1 x 1.
  for (const auto& [width, height] : {std::pair{7U, 5U}, std::pair{64U, 33U}, std::pair{9U, 1U}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    // Red alone varies, as it is the only channel the means are taken from.
    auto texture = ZELVisTestTexture(width, height, [&](unsigned int, unsigned int) {
      return ZELVisVertexColor{static_cast<std::uint8_t>(byte(random)), 0, 0, 255};
    });
    ASSERT_TRUE(texture);
    double means[ZELVisTexture::MaxLevelCount] = {};
    for (unsigned int i = 0; i < texture->GetLevelCount(); ++i) {
      const ZELVisTextureLevel& level = texture->GetLevel(i);
      for (unsigned int y = 0; y < level.GetHeight(); ++y) {
        for (unsigned int x = 0; x < level.GetWidth(); ++x) {
          // The sum is kept in double, so adding up to 64 x 33 = 2,112 texels brings no rounding
          // error near the tolerance.
          means[i] += static_cast<double>(Red(level, x, y));
        }
      }
      means[i] /= level.GetWidth() * level.GetHeight();
      // Level 0 is averaged first and is the measure for all the others, so errors cannot add up
      // unseen from one level to the next.
      EXPECT_NEAR(means[i], means[0], 1e-4) << "level " << i;
    }
  }
}

TEST(ZELVisTexture, ImagesOfEveryFormatMakeTextures) {
  ZELLiveObjectGuard guard;
  struct Row {
    const char* Name;
    ZELPixelImageFormat Format;
    std::uint8_t Expected[4];
  };
  const Row rows[] = {
      {"Grey", ZELPixelImage_L8, {0, 0, 0, 255}},
      {"RGB", ZELPixelImage_RGB24, {188, 20, 30, 255}},
      {"RGBA", ZELPixelImage_RGBA32, {188, 20, 30, 40}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(3, 2, row.Format));
    ASSERT_TRUE(image);
    const std::uint8_t rgba[4] = {188, 20, 30, 40};
    // The pixel is in the last column and last row of a 3 x 2 image, where a wrong stride or
    // exchanged axes would show.
    image->SetPixel(2, 1, rgba);
    std::uint8_t stored[4] = {};
    // What the image stored is the measure, not what was set, because a format may not hold all
    // four channels.
    image->GetPixel(2, 1, stored);
    auto texture = ZELRefPtr<ZELVisTexture>::Adopt(ZELVisTexture::CreateFromImage(*image));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetWidth(), 3U);
    EXPECT_EQ(texture->GetHeight(), 2U);
    // The texel goes from sRGB bytes to linear light and back, and must return to the very same
    // bytes.
    const ZELVisVertexColor texel =
        ZELVisSRGB::Get().ToVertexColor(ZELVisTextureLevel::ToColor(texture->GetLevel(0).At(2, 1)));
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(texel, (ZELVisVertexColor{stored[0], stored[1], stored[2], stored[3]}));
  }
  auto empty = ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(0, 0, ZELPixelImage_RGBA32));
  ASSERT_TRUE(empty);
  EXPECT_EQ(ZELVisTexture::CreateFromImage(*empty), nullptr);
}

TEST(ZELVisTexture, CreateGivesNullWhenAnyAllocationFails) {
  const std::vector<std::uint8_t> pixels(std::size_t{6} * 5 * 4, 128);
  ZELVisTexture* texture = nullptr;
  // The texture must be null exactly when the step's allocation failed. Cleanup therefore adopts a
  // null pointer after a failure and a real texture after success, releasing it before `texture`
  // is used again.
  const std::uint64_t points =
      ZELAllocationSweep("Texture")
          .Run([&] { texture = ZELVisTexture::Create(6, 5, pixels.data(), 24); })
          .Check(
              [&](const ZELAllocationStep& step) { EXPECT_EQ(texture != nullptr, !step.Failed); })
          .Cleanup([&] { ZELRefPtr<ZELVisTexture>::Adopt(texture).Reset(); })
          .Sweep();
  EXPECT_EQ(points, 2U); // the object, then every level's texels in one block
}

// Every material that holds the texture counts as one reference, and copying a mesh copies its
// material but never the texels. The counts below follow each holder as it comes and goes.
TEST(ZELVisTexture, MeshesAndScenesShareOneTextureAndReleaseIt) {
  ZELLiveObjectGuard guard;
  auto texture = ZELVisTestChecker(8, 2);
  ASSERT_TRUE(texture);
  {
    ZELVisMaterial material;
    // The material adds its own reference to the one `texture` holds.
    material.SetTexture(texture.Get());
    EXPECT_EQ(texture->GetRefCount(), 2U);
    ZELVisMesh first = ZELVisMesh::MakeTexturedBox({0, 0, 0}, {1, 1, 1}, {255, 255, 255});
    ZELVisMesh second = ZELVisMesh::MakeQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {});
    first.SetMaterial(material);
    second.SetMaterial(material);
    // Each SetMaterial stores a copy of the material, which brings two more references.
    EXPECT_EQ(texture->GetRefCount(), 4U);
    EXPECT_EQ(first.GetMaterial().GetTexture(), texture.Get());
    EXPECT_EQ(second.GetMaterial().GetTexture(), texture.Get());
    auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->AddMesh(first), S_OK);
    ASSERT_EQ(scene->AddMesh(second), S_OK);
    EXPECT_EQ(texture->GetRefCount(), 6U); // the scene's copies share it too
    const ZELVisMesh copy = first;
    EXPECT_EQ(texture->GetRefCount(), 7U);
    scene->RemoveAllMeshes();
    EXPECT_EQ(texture->GetRefCount(), 5U);
    // Only the local material lets go; the copies in the meshes keep the texture, so the count
    // falls by one.
    material.SetTexture(nullptr);
    EXPECT_EQ(texture->GetRefCount(), 4U);
  }
  // Leaving the block destroyed both meshes and the copy, 4 - 3 = 1, so only `texture` is left
  // holding it.
  EXPECT_EQ(texture->GetRefCount(), 1U);
}

TEST(ZELVisTexture, TheTexturedSceneSharesOneTileTextureBetweenItsBoxes) {
  ZELLiveObjectGuard guard;
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(ZELVisScene::CreateTexturedScene());
  ASSERT_TRUE(scene);
  // The test stops here on any other count, since the mesh pointers below are used by fixed index
  // and belong to the scene.
  ASSERT_EQ(scene->GetMeshCount(), 5U);
  const ZELVisMesh* ground = scene->GetMesh(0);
  const ZELVisMesh* cube = scene->GetMesh(1);
  const ZELVisMesh* sphere = scene->GetMesh(3);
  const ZELVisMesh* pillar = scene->GetMesh(4);
  ASSERT_NE(ground->GetMaterial().GetTexture(), nullptr);
  EXPECT_TRUE(ground->HasTextureCoordinates());
  EXPECT_NE(ground->GetMaterial().GetTexture(), cube->GetMaterial().GetTexture());
  ASSERT_NE(cube->GetMaterial().GetTexture(), nullptr);
  EXPECT_EQ(cube->GetMaterial().GetTexture(), pillar->GetMaterial().GetTexture());
  // The cube and the pillar hold the only two references, so the scene's maker kept none for
  // itself.
  EXPECT_EQ(cube->GetMaterial().GetTexture()->GetRefCount(), 2U);
  EXPECT_TRUE(cube->HasTextureCoordinates() && cube->HasNormals());
  EXPECT_TRUE(sphere->HasNormals());
  EXPECT_TRUE(sphere->GetMaterial().IsPlain());
  EXPECT_TRUE(scene->GetMesh(2)->GetMaterial().IsPlain());
  EXPECT_FALSE(scene->GetMesh(2)->HasNormals());
  // Its ground is the default ground's checker: the first cell light.
  const ZELVisTextureLevel& checker = ground->GetMaterial().GetTexture()->GetLevel(0);
  // Linear texels are turned back into sRGB bytes to compare the greys: 205 in the first cell and
  // 150 at x = 32, which lies in another cell.
  EXPECT_EQ(ZELVisSRGB::Get().ToByte(ZELVisTextureLevel::ToColor(checker.At(0, 0)).Red), 205);
  EXPECT_EQ(ZELVisSRGB::Get().ToByte(ZELVisTextureLevel::ToColor(checker.At(32, 0)).Red), 150);
}

TEST(ZELVisTexture, TheTexturedSceneIsNullWhenAnyAllocationFails) {
  ZELVisScene* scene = nullptr;
  const std::uint64_t points =
      ZELAllocationSweep("TexturedScene")
          .Run([&] { scene = ZELVisScene::CreateTexturedScene(); })
          .Check([&](const ZELAllocationStep& step) { EXPECT_EQ(scene != nullptr, !step.Failed); })
          .Cleanup([&] { ZELRefPtr<ZELVisScene>::Adopt(scene).Reset(); })
          .Sweep();
  // One scene and two textures of two allocations each make 1 + 2 x 2 = 5. A further allocation of
  // this kind in CreateTexturedScene changes the number.
  EXPECT_EQ(points, 5U); // the scene, then each texture's object and texels
}

} // namespace

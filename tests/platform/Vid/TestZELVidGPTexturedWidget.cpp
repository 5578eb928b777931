// Textures of graphic primitives: images, animations, refused names.

#include "support/ZELLiveObjectGuard.h"

#include "ZELVidTestFolder.h"

#include "Image/ZELPixelImage.h"
#include "Vid/ZELVidGPSquare.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Loads textures by file name into a ZELVidGPSquare and checks the image, frame count and current
// frame the square then reports. In these tests the guard is built first, then the test folder,
// then a square without a father, and Destroy ends the square while the other two still stand.
// TextureRow feeds the table of the first test; the later tests drive one square through a
// sequence of calls.
struct TextureRow {
  const char* Case;
  const char* Name;
  bool Loaded;
  unsigned int Frames;
};

TEST(ZELVidGPTexturedWidget, TextureByNameLoadsAnImageOrAnAnimation) {
  const TextureRow rows[] = {
      {"png image", "red.png", true, 1},
      {"mng animation", "anim.mng", true, 3},
      {"missing file", "nothing-here.mng", false, 0},
      {"not a png", "broken.png", false, 0},
  };
  for (const TextureRow& row : rows) {
    SCOPED_TRACE(row.Case);
    ZELLiveObjectGuard guard;
    ZELVidTestFolder folder;
    auto* square = new ZELVidGPSquare(nullptr, ZELString("S"), 0);
    square->SetTexture(ZELString(row.Name));
    // The name is taken over even when loading fails, so a missing or broken file still reports
    // its name, with 0 frames and a null image.
    EXPECT_STREQ(square->GetTextureName().CastToCharPtr(), row.Name);
    EXPECT_EQ(square->IsTextureLoaded(), row.Loaded);
    EXPECT_EQ(square->GetFrameCount(), row.Frames);
    EXPECT_EQ(square->GetTextureImage() != nullptr, row.Loaded);
    square->Destroy();
  }
}

TEST(ZELVidGPTexturedWidget, AnimationAdvancesAndLoopsOnlyWhileSwitchedOn) {
  ZELLiveObjectGuard guard;
  ZELVidTestFolder folder;
  auto* square = new ZELVidGPSquare(nullptr, ZELString("S"), 0);
  square->SetTexture(ZELString("anim.mng"));
  ASSERT_EQ(square->GetFrameCount(), 3U);
  square->AdvanceAnimation();
  EXPECT_EQ(square->GetCurrentFrame(), 0U) << "animation flag off";
  square->SetAnimationOnFlag(1);
  // Frames are red, green, blue: the shown image follows the frame.
  const int expectedChannel[] = {1, 2, 0}; // the lit channel after each advance
  for (const int channel : expectedChannel) {
    square->AdvanceAnimation();
    std::uint8_t pixel[4];
    // The image is fetched again after each advance, because GetTextureImage gives the image of
    // the current frame and an earlier pointer would still show the earlier colour.
    square->GetTextureImage()->GetPixel(0, 0, pixel);
    EXPECT_EQ(pixel[channel], 255) << "frame " << square->GetCurrentFrame();
  }
  EXPECT_EQ(square->GetCurrentFrame(), 0U) << "looped back to the first frame";
  square->Destroy();
}

TEST(ZELVidGPTexturedWidget, RefusedNameKeepsTheTextureAndSettingsAreReported) {
  ZELLiveObjectGuard guard;
  ZELVidTestFolder folder;
  auto* square = new ZELVidGPSquare(nullptr, ZELString("S"), 0);
  square->SetTexture(ZELString("red.png"));
  const ZELPixelImage* red = square->GetTextureImage();
  // Path-like names are refused as names and change nothing, unlike nothing-here.mng above, which
  // is accepted and then fails to load.
  for (const char* refused : {"../x", "a/b", "..", ""}) {
    SCOPED_TRACE(refused);
    square->SetTexture(ZELString(refused));
    EXPECT_STREQ(square->GetTextureName().CastToCharPtr(), "red.png");
    // Pointers are compared, so another image object with the same pixels would not do.
    EXPECT_EQ(square->GetTextureImage(), red);
  }
  square->SetPickFlag(0);
  square->SetTextureAlpha(64);
  square->SetTextureFilter(1);
  square->SetAnimationOnFlag(1);
  EXPECT_EQ(square->GetPickFlag(), 0);
  EXPECT_EQ(square->GetTextureAlpha(), 64);
  EXPECT_EQ(square->GetTextureFilter(), 1);
  EXPECT_EQ(square->GetAnimationOnFlag(), 1);
  std::string description;
  square->Describe(description);
  for (const char* expected :
       {"texture=red.png(1 frames)", "alpha=64", "filter=1", "animation=1", "pick=0"}) {
    EXPECT_NE(description.find(expected), std::string::npos) << expected << " in " << description;
  }
  square->Destroy();
}

} // namespace

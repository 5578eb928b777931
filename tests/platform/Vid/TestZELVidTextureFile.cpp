// Texture files by resource name, and the cache of decoded files behind them:
// a file is decoded once while it is unchanged, every load still gets an
// object of its own, and changed, missing or broken files are read again.
// Controls that name a file share one image (or animation) while any of them
// holds it, and let it go with the last of them.

#include "support/ZELAllocationSweep.h"
#include "support/ZELLiveObjectGuard.h"

#include "ZELVidTestFolder.h"

#include "Image/ZELPixelAnimation.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELAllocator.h"
#include "System/ZELBaseUnknown.h"
#include "System/ZELRefPtr.h"
#include "System/ZELResourceLocator.h"
#include "Vid/ZELVidCtlPushButton.h"
#include "Vid/ZELVidGPSquare.h"
#include "Vid/ZELVidTextureFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

using Statistics = ZELVidTextureFile::CacheStatistics;

ZELRefPtr<ZELPixelImage> Load(const char* name, HRESULT* status = nullptr) {
  ZELRefPtr<ZELPixelImage> image;
  const HRESULT result = ZELVidTextureFile::LoadImage(ZELString(name), image.Out());
  if (status != nullptr) {
    *status = result;
  }
  return image;
}

ZELRefPtr<ZELPixelAnimation> LoadAnimation(const char* name) {
  ZELRefPtr<ZELPixelAnimation> animation;
  (void)ZELVidTextureFile::LoadAnimation(ZELString(name), animation.Out());
  return animation;
}

bool SamePixels(const ZELPixelImage& a, const ZELPixelImage& b) {
  return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
         a.GetFormat() == b.GetFormat() &&
         std::memcmp(a.GetPixels(), b.GetPixels(), a.GetByteSize()) == 0;
}

std::string PathOf(const char* name) {
  std::string path;
  EXPECT_EQ(ZELResourceLocator::Resolve(name, path), S_OK);
  return path;
}

// Writes `name` as a plain-coloured PNG without compression, so that two
// images of one size give files of one size.
void WritePlain(const char* name, unsigned int width, unsigned int height, std::uint8_t red,
                std::uint8_t green, std::uint8_t blue) {
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(width, height, ZELPixelImage_RGBA32));
  ASSERT_TRUE(image);
  const std::uint8_t rgba[4] = {red, green, blue, 255};
  image->Fill(rgba);
  ASSERT_EQ(image->WritePNGFile(PathOf(name).c_str(), 0), S_OK);
}

void SetModificationTime(const char* name, long seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, PathOf(name).c_str(), times, 0), 0);
}

std::uint8_t RedOf(const ZELPixelImage& image) {
  std::uint8_t rgba[4];
  image.GetPixel(0, 0, rgba);
  return rgba[0];
}

// Each test starts from an empty cache with the default limit, in its own
// resource folder.
class ZELVidTextureFileTest : public testing::Test {
protected:
  ZELVidTextureFileTest() { ZELVidTextureFile::ClearCache(); }
  ~ZELVidTextureFileTest() override {
    ZELVidTextureFile::SetCacheByteLimit(LimitBefore);
    ZELVidTextureFile::ClearCache();
  }

  ZELLiveObjectGuard Guard;
  ZELVidTestFolder Folder;
  const std::size_t LimitBefore = ZELVidTextureFile::GetCacheByteLimit();
  const Statistics Before = ZELVidTextureFile::GetCacheStatistics();

  [[nodiscard]] std::uint64_t Decodes() const {
    return ZELVidTextureFile::GetCacheStatistics().Decodes - Before.Decodes;
  }
  [[nodiscard]] std::uint64_t Hits() const {
    return ZELVidTextureFile::GetCacheStatistics().Hits - Before.Hits;
  }
  [[nodiscard]] std::uint64_t SharedHits() const {
    return ZELVidTextureFile::GetCacheStatistics().SharedHits - Before.SharedHits;
  }
  [[nodiscard]] std::uint64_t FileChecks() const {
    return ZELVidTextureFile::GetCacheStatistics().FileChecks - Before.FileChecks;
  }
  [[nodiscard]] static std::size_t SharedTextures() {
    return ZELVidTextureFile::GetCacheStatistics().SharedTextures;
  }
};

ZELVidCtlPushButton* MakeButton(const char* name) {
  unsigned char option = 1;
  return new ZELVidCtlPushButton(nullptr, ZELString(name), option);
}

ZELVidGPSquare* MakeSquare(const char* name) {
  return new ZELVidGPSquare(nullptr, ZELString(name), 0);
}

TEST_F(ZELVidTextureFileTest, SecondLoadOfAnImageDecodesNothingAndGivesItsOwnCopy) {
  EXPECT_EQ(ZELVidTextureFile::GetCacheByteLimit(), std::size_t{32} << 20U);
  const auto first = Load("red.png");
  ASSERT_TRUE(first);
  EXPECT_EQ(Decodes(), 1U);
  EXPECT_EQ(ZELVidTextureFile::GetCacheStatistics().Entries, 1U);
  EXPECT_EQ(ZELVidTextureFile::GetCacheStatistics().Bytes, 4U * 2U * 4U);

  const auto second = Load("red.png");
  ASSERT_TRUE(second);
  EXPECT_EQ(Decodes(), 1U);
  EXPECT_EQ(Hits(), 1U);
  EXPECT_NE(second.Get(), first.Get());
  EXPECT_NE(second->GetPixels(), first->GetPixels());
  EXPECT_EQ(second->GetRefCount(), 1U);
  EXPECT_TRUE(SamePixels(*first, *second));
  EXPECT_EQ(RedOf(*second), 255);

  // What a holder does to its copy reaches neither the cache nor other copies.
  const std::uint8_t black[4] = {0, 0, 0, 255};
  second->Fill(black);
  const auto third = Load("red.png");
  ASSERT_TRUE(third);
  EXPECT_TRUE(SamePixels(*first, *third));
  EXPECT_EQ(Decodes(), 1U);
}

TEST_F(ZELVidTextureFileTest, SecondLoadOfAnAnimationDecodesNothingAndGivesItsOwnFrames) {
  const auto first = LoadAnimation("anim.mng");
  ASSERT_TRUE(first);
  EXPECT_EQ(Decodes(), 1U);
  EXPECT_EQ(ZELVidTextureFile::GetCacheStatistics().Bytes, 3U * 2U * 2U * 4U);

  const auto second = LoadAnimation("anim.mng");
  ASSERT_TRUE(second);
  EXPECT_EQ(Decodes(), 1U);
  EXPECT_EQ(Hits(), 1U);
  EXPECT_NE(second.Get(), first.Get());
  EXPECT_EQ(second->GetRefCount(), 1U);
  EXPECT_EQ(second->GetWidth(), first->GetWidth());
  EXPECT_EQ(second->GetHeight(), first->GetHeight());
  EXPECT_EQ(second->GetTicksPerSecond(), 10U);
  ASSERT_EQ(second->GetFrameCount(), 3U);
  for (unsigned int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(second->GetFrame(i), first->GetFrame(i));
    EXPECT_EQ(second->GetFrame(i)->GetRefCount(), 1U) << "the animation's reference only";
    EXPECT_TRUE(SamePixels(*first->GetFrame(i), *second->GetFrame(i)));
  }
}

TEST_F(ZELVidTextureFileTest, ARewrittenFileIsReadAgain) {
  // Uncompressed, a 4 x 2 file has the same size whatever its colour.
  constexpr long Time = 1'000'000'000;
  struct Row {
    const char* Case;
    unsigned int Width;
    long Seconds;
    std::uint8_t Red;
  };
  const Row rows[] = {
      {"same size, later time", 4, Time + 1, 100},
      {"same size, earlier time", 4, Time - 1, 50},
      {"other size, same time", 8, Time, 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    WritePlain("red.png", 4, 2, 255, 0, 0);
    SetModificationTime("red.png", Time);
    const auto before = Load("red.png");
    ASSERT_TRUE(before);
    ASSERT_EQ(RedOf(*before), 255);
    const std::uint64_t decodes = Decodes();
    const auto sizeBefore = std::filesystem::file_size(PathOf("red.png"));

    WritePlain("red.png", row.Width, 2, row.Red, 0, 0);
    SetModificationTime("red.png", row.Seconds);
    EXPECT_EQ(std::filesystem::file_size(PathOf("red.png")) == sizeBefore, row.Width == 4);
    const auto after = Load("red.png");
    ASSERT_TRUE(after);
    EXPECT_EQ(Decodes(), decodes + 1);
    EXPECT_EQ(after->GetWidth(), row.Width);
    EXPECT_EQ(RedOf(*after), row.Red);
    EXPECT_EQ(ZELVidTextureFile::GetCacheStatistics().Entries, 1U) << "the old entry went";

    const auto again = Load("red.png");
    ASSERT_TRUE(again);
    EXPECT_EQ(Decodes(), decodes + 1) << "the new contents are kept in turn";
    EXPECT_EQ(RedOf(*again), row.Red);
  }
}

TEST_F(ZELVidTextureFileTest, AMissingOrBrokenFileIsNotKept) {
  struct Row {
    const char* Case;
    const char* Name;
  };
  const Row rows[] = {{"missing", "nothing-here.png"}, {"not a png", "broken.png"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    const std::uint64_t decodes = Decodes();
    for (int attempt = 0; attempt < 2; ++attempt) {
      HRESULT status = S_OK;
      EXPECT_FALSE(Load(row.Name, &status));
      EXPECT_LT(status, 0);
    }
    EXPECT_EQ(Decodes(), decodes + 2) << "each attempt reads the file";
    EXPECT_EQ(ZELVidTextureFile::GetCacheStatistics().Entries, 0U);
    // Once the file is good, it loads.
    WritePlain(row.Name, 3, 3, 7, 0, 0);
    const auto image = Load(row.Name);
    ASSERT_TRUE(image);
    EXPECT_EQ(RedOf(*image), 7);
    ZELVidTextureFile::ClearCache();
  }
  // An animation read as an image fails and leaves nothing behind either.
  EXPECT_FALSE(Load("anim.mng"));
  EXPECT_EQ(ZELVidTextureFile::GetCacheStatistics().Entries, 0U);
  EXPECT_TRUE(LoadAnimation("anim.mng"));
}

// A copy from the cache is an image object and its pixels (two allocations)
// per image; an animation of three frames also needs the animation object.
TEST_F(ZELVidTextureFileTest, EveryFailedAllocationOfACopyGivesNullAndLeaksNothing) {
  struct Row {
    const char* Case;
    const char* Name;
    std::uint64_t Allocations;
  };
  const Row rows[] = {{"image", "red.png", 2}, {"animation", "anim.mng", 7}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    const bool animation = ZELVidTextureFile::IsAnimationName(ZELString(row.Name));
    ASSERT_TRUE(animation ? static_cast<bool>(LoadAnimation(row.Name))
                          : static_cast<bool>(Load(row.Name)));
    const std::uint64_t decodes = Decodes();
    HRESULT status = S_OK;
    bool loaded = false;
    const std::uint64_t points =
        ZELAllocationSweep(std::string("ZELVidTextureFile load of a copy, ") + row.Case)
            .Run([&] {
              if (animation) {
                ZELRefPtr<ZELPixelAnimation> held;
                status = ZELVidTextureFile::LoadAnimation(ZELString(row.Name), held.Out());
                loaded = static_cast<bool>(held);
              } else {
                ZELRefPtr<ZELPixelImage> held;
                status = ZELVidTextureFile::LoadImage(ZELString(row.Name), held.Out());
                loaded = static_cast<bool>(held);
              }
            })
            .Check([&](const ZELAllocationStep& step) {
              EXPECT_EQ(loaded, !step.Failed);
              EXPECT_EQ(status, step.Failed ? E_OUTOFMEMORY : S_OK);
            })
            .Sweep();
    EXPECT_EQ(points, row.Allocations);
    EXPECT_EQ(Decodes(), decodes) << "the kept file survives every failure";
  }
}

TEST_F(ZELVidTextureFileTest, ClearCacheForgetsEveryFile) {
  ASSERT_TRUE(Load("red.png"));
  ASSERT_TRUE(LoadAnimation("anim.mng"));
  EXPECT_EQ(ZELVidTextureFile::GetCacheStatistics().Entries, 2U);
  EXPECT_EQ(ZELVidTextureFile::GetCacheStatistics().Bytes, 32U + 48U);
  ZELVidTextureFile::ClearCache();
  EXPECT_EQ(ZELVidTextureFile::GetCacheStatistics().Entries, 0U);
  EXPECT_EQ(ZELVidTextureFile::GetCacheStatistics().Bytes, 0U);
  ASSERT_TRUE(Load("red.png"));
  ASSERT_TRUE(LoadAnimation("anim.mng"));
  EXPECT_EQ(Decodes(), 4U);
  EXPECT_EQ(Hits(), 0U);
}

// red.png holds 32 pixel bytes, blue.png and green.png 16 each.
TEST_F(ZELVidTextureFileTest, TheLeastRecentlyUsedFileGoesWhenTheLimitIsReached) {
  WritePlain("green.png", 2, 2, 0, 255, 0);
  ZELVidTextureFile::SetCacheByteLimit(50);
  ASSERT_TRUE(Load("blue.png"));
  ASSERT_TRUE(Load("green.png"));
  ASSERT_TRUE(Load("blue.png")); // blue is now the more recent of the two
  ASSERT_TRUE(Load("red.png"));  // 64 bytes: green goes
  EXPECT_EQ(ZELVidTextureFile::GetCacheStatistics().Entries, 2U);
  EXPECT_EQ(ZELVidTextureFile::GetCacheStatistics().Bytes, 48U);
  EXPECT_EQ(Decodes(), 3U);
  ASSERT_TRUE(Load("blue.png"));
  ASSERT_TRUE(Load("red.png"));
  EXPECT_EQ(Decodes(), 3U);
  ASSERT_TRUE(Load("green.png"));
  EXPECT_EQ(Decodes(), 4U);

  // A lower limit drops files at once; a file larger than the limit is not kept.
  ZELVidTextureFile::SetCacheByteLimit(20); // green (16) was used last, red (32) goes
  EXPECT_EQ(ZELVidTextureFile::GetCacheStatistics().Entries, 1U);
  EXPECT_EQ(ZELVidTextureFile::GetCacheStatistics().Bytes, 16U);
  ASSERT_TRUE(Load("green.png"));
  EXPECT_EQ(Decodes(), 4U);
  ZELVidTextureFile::ClearCache();
  ASSERT_TRUE(Load("red.png"));
  EXPECT_EQ(ZELVidTextureFile::GetCacheStatistics().Entries, 0U);
  ASSERT_TRUE(Load("red.png"));
  EXPECT_EQ(Decodes(), 6U);
}

// ---------------------------------------------------------------------------
// Textures shared by the controls that name them

namespace {

enum class LetGo { Destroyed, Replaced, Cleared };

// The three controls sharing the red image let go of it as `how` says; the
// image is gone after, whatever else they then hold.
void LetGoOfRed(LetGo how, ZELVidCtlPushButton* first, ZELVidCtlPushButton* second,
                ZELVidGPSquare* square, std::int64_t liveBefore, std::int64_t liveControls) {
  switch (how) {
  case LetGo::Destroyed:
    first->Destroy();
    second->Destroy();
    square->Destroy();
    EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), liveBefore);
    break;
  case LetGo::Replaced:
    first->SetTexture(ZELString("nothing-here.png"), ZELVidState_Active);
    second->SetTexture(ZELString("nothing-here.png"), ZELVidState_Normal);
    EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), liveControls + 1) << "the square has it";
    square->SetTexture(ZELString("anim.mng"));
    EXPECT_EQ(second->GetTextureImage(ZELVidState_Normal), nullptr);
    EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), liveControls + 4) << "3 frames, animation";
    square->SetTexture(ZELString("nothing-here.mng"));
    EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), liveControls);
    break;
  case LetGo::Cleared:
    first->SetTexture(static_cast<ZELPixelImage*>(nullptr), ZELVidState_Active);
    second->SetTexture(static_cast<ZELPixelImage*>(nullptr), ZELVidState_Normal);
    square->SetTexture(ZELString("nothing-here.png"));
    EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), liveControls);
    break;
  }
}

} // namespace

TEST_F(ZELVidTextureFileTest, ControlsNamingOneFileShareOneImageUntilTheLastLetsGo) {
  const struct {
    const char* Case;
    LetGo How;
  } rows[] = {
      {"controls destroyed", LetGo::Destroyed},
      {"texture replaced by another file", LetGo::Replaced},
      {"texture replaced by no image", LetGo::Cleared},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Case);
    ZELVidTextureFile::ClearCache();
    const std::uint64_t decodes = Decodes();
    const std::uint64_t hits = Hits();
    const std::uint64_t sharedHits = SharedHits();
    const std::int64_t liveBefore = ZELBaseUnknown::GetLiveObjectCount();
    ZELVidCtlPushButton* first = MakeButton("First");
    ZELVidCtlPushButton* second = MakeButton("Second");
    ZELVidGPSquare* square = MakeSquare("Square");
    const std::int64_t liveControls = ZELBaseUnknown::GetLiveObjectCount();

    // The first control reads the file; the others get the very same image
    // and allocate nothing for it.
    first->SetTexture(ZELString("red.png"), ZELVidState_Active);
    ZELPixelImage* image = first->GetTextureImage(ZELVidState_Active);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Decodes(), decodes + 1);
    EXPECT_EQ(SharedTextures(), 1U);
    const std::uint64_t checks = FileChecks();
    ZELAllocator::FailNthAllocation(1);
    second->SetTexture(ZELString("red.png"), ZELVidState_Normal);
    square->SetTexture(ZELString("red.png"));
    EXPECT_FALSE(ZELAllocator::HasFailed()) << "a shared load makes no object";
    ZELAllocator::CancelFailure();
    EXPECT_EQ(FileChecks(), checks) << "nor looks at the file";
    EXPECT_EQ(second->GetTextureImage(ZELVidState_Normal), image);
    EXPECT_EQ(square->GetTextureImage(), image);
    EXPECT_EQ(Decodes(), decodes + 1);
    EXPECT_EQ(Hits(), hits) << "nothing copied from the kept bytes";
    EXPECT_EQ(SharedHits(), sharedHits + 2);
    EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), liveControls + 1) << "one image for all";
    EXPECT_EQ(RedOf(*image), 255);

    // Once the last of them lets go, the image is gone.
    LetGoOfRed(row.How, first, second, square, liveBefore, liveControls);
    EXPECT_EQ(SharedTextures(), 0U);

    // The next load rebuilds the image from the kept bytes, without a decode.
    const std::uint64_t decodesAfter = Decodes();
    ZELVidCtlPushButton* third = MakeButton("Third");
    third->SetTexture(ZELString("red.png"), ZELVidState_Normal);
    ASSERT_NE(third->GetTextureImage(ZELVidState_Normal), nullptr);
    EXPECT_EQ(RedOf(*third->GetTextureImage(ZELVidState_Normal)), 255);
    EXPECT_EQ(Decodes(), decodesAfter);
    EXPECT_EQ(Hits(), hits + 1);
    third->Destroy();
    if (row.How != LetGo::Destroyed) {
      first->Destroy();
      second->Destroy();
      square->Destroy();
    }
    EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), liveBefore);
  }
}

// A shared texture stands for its file while controls hold it: a load by
// name then looks at no file, so a file rewritten meanwhile is seen once the
// last holder has let go, or at once after the cache is cleared or the
// resource folder chosen again. Controls holding the old image keep it, and
// letting it go leaves the new one shared.
namespace {

enum class Then { OldHolderLetsGo, CacheCleared, FolderChosenAgain };

// What makes the cache stop vouching for a held texture; `old`, the holder,
// is null after it went.
void StopVouching(Then what, ZELVidCtlPushButton*& old) {
  switch (what) {
  case Then::OldHolderLetsGo:
    old->Destroy();
    old = nullptr;
    break;
  case Then::CacheCleared:
    ZELVidTextureFile::ClearCache();
    break;
  case Then::FolderChosenAgain:
    ZELResourceLocator::SetResourceDirectory(ZELResourceLocator::GetResourceDirectory());
    break;
  }
}

} // namespace

TEST_F(ZELVidTextureFileTest, ARewrittenFileIsSeenOnceItsTextureIsLetGoOrTheCacheForgetsIt) {
  struct Row {
    const char* Case;
    Then What;
  };
  const Row rows[] = {{"old holder lets go", Then::OldHolderLetsGo},
                      {"cache cleared", Then::CacheCleared},
                      {"folder chosen again", Then::FolderChosenAgain}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    WritePlain("red.png", 4, 2, 255, 0, 0);
    SetModificationTime("red.png", 1'000'000'000);
    ZELVidTextureFile::ClearCache();
    const std::int64_t liveBefore = ZELBaseUnknown::GetLiveObjectCount();
    ZELVidCtlPushButton* old = MakeButton("Old");
    old->SetTexture(ZELString("red.png"), ZELVidState_Normal);
    ZELPixelImage* oldImage = old->GetTextureImage(ZELVidState_Normal);
    ASSERT_NE(oldImage, nullptr);
    const std::uint64_t decodes = Decodes();

    // Rewritten while held: the name alone answers, with the old image.
    WritePlain("red.png", 4, 2, 100, 0, 0);
    SetModificationTime("red.png", 1'000'000'001);
    const std::uint64_t checks = FileChecks();
    ZELVidGPSquare* probe = MakeSquare("Probe");
    probe->SetTexture(ZELString("red.png"));
    EXPECT_EQ(probe->GetTextureImage(), oldImage);
    EXPECT_EQ(FileChecks(), checks) << "a held texture's file is not looked at";
    probe->Destroy();

    // Then the cache can no longer vouch for it, and the file is read.
    StopVouching(row.What, old);
    ZELVidGPSquare* fresh = MakeSquare("Fresh");
    fresh->SetTexture(ZELString("red.png"));
    ZELPixelImage* newImage = fresh->GetTextureImage();
    ASSERT_NE(newImage, nullptr);
    EXPECT_GT(FileChecks(), checks);
    EXPECT_EQ(Decodes(), decodes + 1);
    EXPECT_EQ(RedOf(*newImage), 100);
    if (old != nullptr) {
      EXPECT_NE(newImage, oldImage);
      EXPECT_EQ(RedOf(*oldImage), 255) << "the old holder keeps what it had";
      EXPECT_EQ(old->GetTextureImage(ZELVidState_Normal), oldImage);
      // The old holder going must not take the new image's place in the cache.
      old->Destroy();
    }
    EXPECT_EQ(SharedTextures(), 1U);
    ZELVidCtlPushButton* later = MakeButton("Later");
    later->SetTexture(ZELString("red.png"), ZELVidState_Active);
    EXPECT_EQ(later->GetTextureImage(ZELVidState_Active), newImage);
    EXPECT_EQ(Decodes(), decodes + 1);
    later->Destroy();
    fresh->Destroy();
    EXPECT_EQ(SharedTextures(), 0U);
    EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), liveBefore);
  }
}

// With no live holder, a control's load is a copy from the kept bytes (an
// image object and its pixels per image, the animation object) and the
// holder's block; each failure leaves the texture missing and nothing behind.
TEST_F(ZELVidTextureFileTest, EveryFailedAllocationOfASharedLoadGivesAMissingTextureAndNoLeak) {
  struct Row {
    const char* Case;
    const char* Name;
    std::uint64_t Allocations;
  };
  const Row rows[] = {{"image", "red.png", 3}, {"animation", "anim.mng", 8}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    {
      ZELVidGPSquare* reader = MakeSquare("Reader");
      reader->SetTexture(ZELString(row.Name)); // keeps the file's bytes
      ASSERT_TRUE(reader->IsTextureLoaded());
      reader->Destroy();
    }
    const std::uint64_t decodes = Decodes();
    ZELVidGPSquare* square = nullptr;
    const std::uint64_t points =
        ZELAllocationSweep(std::string("ZELVidGPSquare::SetTexture, shared ") + row.Case)
            .Prepare([&] { square = MakeSquare("Square"); })
            .Run([&] { square->SetTexture(ZELString(row.Name)); })
            .Check([&](const ZELAllocationStep& step) {
              EXPECT_EQ(square->IsTextureLoaded(), !step.Failed);
              EXPECT_STREQ(square->GetTextureName().CastToCharPtr(), row.Name);
              EXPECT_EQ(SharedTextures(), step.Failed ? 0U : 1U);
            })
            .Cleanup([&] {
              square->Destroy();
              EXPECT_EQ(SharedTextures(), 0U);
            })
            .Sweep();
    EXPECT_EQ(points, row.Allocations);
    EXPECT_EQ(Decodes(), decodes) << "the kept bytes survive every failure";
  }
}

TEST_F(ZELVidTextureFileTest, WidgetsShareAnAnimationsFramesAndEachAdvancesItsOwnFrame) {
  ZELVidGPSquare* first = MakeSquare("First");
  ZELVidGPSquare* second = MakeSquare("Second");
  first->SetTexture(ZELString("anim.mng"));
  second->SetTexture(ZELString("anim.mng"));
  ZELPixelAnimation* animation = first->GetTextureAnimation();
  ASSERT_NE(animation, nullptr);
  ASSERT_EQ(animation->GetFrameCount(), 3U);
  EXPECT_EQ(second->GetTextureAnimation(), animation);
  EXPECT_EQ(Decodes(), 1U);
  first->SetAnimationOnFlag(1);
  second->SetAnimationOnFlag(1);

  // Frames are red, green, blue. Each row advances one widget and says where
  // both stand afterwards.
  struct Step {
    ZELVidGPSquare* Advanced;
    unsigned int FirstFrame;
    unsigned int SecondFrame;
  };
  const Step steps[] = {{first, 1, 0}, {first, 2, 0}, {second, 2, 1}, {first, 0, 1}};
  const int litChannel[] = {0, 1, 2};
  for (const Step& step : steps) {
    step.Advanced->AdvanceAnimation();
    SCOPED_TRACE(testing::Message() << "frames " << step.FirstFrame << ", " << step.SecondFrame);
    EXPECT_EQ(first->GetCurrentFrame(), step.FirstFrame);
    EXPECT_EQ(second->GetCurrentFrame(), step.SecondFrame);
    EXPECT_EQ(first->GetTextureImage(), animation->GetFrame(step.FirstFrame));
    EXPECT_EQ(second->GetTextureImage(), animation->GetFrame(step.SecondFrame));
    std::uint8_t pixel[4];
    second->GetTextureImage()->GetPixel(0, 0, pixel);
    EXPECT_EQ(pixel[litChannel[step.SecondFrame]], 255);
  }
  first->Destroy();
  EXPECT_EQ(second->GetTextureAnimation(), animation) << "the other widget keeps it";
  EXPECT_EQ(SharedTextures(), 1U);
  second->Destroy();
  EXPECT_EQ(SharedTextures(), 0U);
}

} // namespace

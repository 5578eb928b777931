// Why GetThumbnail came back null, as the platform records it in
// ZELFailureReason, and a resource file that could not be loaded, by name.

#include "generator/ZELCamAnimationThumbnailGenerator.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Cam/ZELCamCamera.h"
#include "Frm/ZELFrmLayout.h"
#include "Frm/ZELFrmProcessState.h"
#include "Frm/ZELFrmWindow.h"
#include "Image/ZELPixelImage.h"
#include "Msg/ZELMsgCatalog.h"
#include "Rba/ZELRbaSettingManager.h"
#include "System/ZELFailureReason.h"
#include "System/ZELRefPtr.h"
#include "System/ZELResourceLocator.h"
#include "Vid/ZELVidCompositor.h"
#include "Vid/ZELVidGPSquare.h"
#include "Vis/ZELViewer.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// What the current layout shows, from nothing up to a viewer of some size.
enum class Scene { NoLayout, NoWindow, NoViewer, EmptyViewer, Viewer };

// One scene and the reason expected from it. Name becomes part of the gtest name, so it must be
// unique and hold only letters, digits and underscores.
struct ReasonRow {
  const char* Name;
  Scene Shown;
  // Passed on to GetThumbnail: 1 lets it render on a cache miss, 0 limits it to the cache.
  unsigned char Generate;
  const char* Reason; // recorded once GetThumbnail returned null
};

// Named in gtest's messages: its bytes hold padding that nothing set.
void PrintTo(const ReasonRow& row, std::ostream* out) { *out << row.Name; }

// Serves both the parameterized test and the plain TEST_F ones. The plain ones run once, without a
// row, and must not call GetParam.
class ThumbnailFailureReason : public testing::TestWithParam<ReasonRow> {
protected:
  void SetUp() override {
    // Clears what an earlier test in this process left current or recorded. The empty folder
    // setting after it keeps thumbnails stored on disk from answering where a test expects a cache
    // miss.
    ZELFrmProcessState::Reset();
    (void)ZELRbaSettingManager::GetManager()->SetSettingValue(ZELString("ThumbnailCacheFolder"),
                                                              ZELString(""));
  }
  void TearDown() override { ZELFrmProcessState::Reset(); }

  // Makes the scene current; the layout holds everything it shows.
  static void Show(Scene scene) {
    // Makes nothing, and relies on the Reset in SetUp having left no current layout.
    if (scene == Scene::NoLayout) {
      return;
    }
    auto layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
    // The local references end with this method, so from here on the scene lives through the
    // current layout.
    ZELFrmLayout::SetCurrentLayout(layout.Get());
    if (scene == Scene::NoWindow) {
      return;
    }
    // NoViewer still gets a window, but one built on a null viewer, which sets it apart from
    // NoWindow.
    auto viewer = ZELRefPtr<ZELViewer>::Adopt(scene == Scene::NoViewer ? nullptr : new ZELViewer());
    if (viewer) {
      // Only the width differs: 0 x 18 has no pixels, while 32 x 18 is small enough to render
      // quickly.
      viewer->SetGraphicSize(scene == Scene::EmptyViewer ? 0.0F : 32.0F, 18.0F);
    }
    auto window = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow(viewer.Get()));
    layout->SetCurrentWindow(window.Get());
  }

  // As a member it is constructed before SetUp and destroyed after TearDown, so its span includes
  // the final Reset and the objects that releases.
  ZELLiveObjectGuard Guard;
};

// Each row must give a null image together with exactly its own reason text.
TEST_P(ThumbnailFailureReason, NullThumbnailLeavesItsReason) {
  const ReasonRow& row = GetParam();
  Show(row.Shown);
  // Comes after Show, so that whatever building the scene recorded can't be taken for
  // GetThumbnail's reason.
  ZELFailureReason::Reset();
  ZELCamAnimationThumbnailGenerator generator;
  auto camera = ZELRefPtr<ZELCamCamera>::Adopt(new ZELCamCamera("Camera.1"));
  auto keyframe = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(
      generator.GetThumbnail(camera.Get(), keyframe.Get(), 0, 0, row.Generate));
  EXPECT_FALSE(image);
  ASSERT_NE(ZELFailureReason::GetThumbnailReason(), nullptr);
  EXPECT_STREQ(ZELFailureReason::GetThumbnailReason(), row.Reason);
}

// The first four rows each take the scene one step further, so GetThumbnail gives up at a later
// point each time. The last has a usable viewer but Generate 0, so the cache miss is the final
// answer.
INSTANTIATE_TEST_SUITE_P(
    Scenes, ThumbnailFailureReason,
    testing::Values(ReasonRow{"NoLayout", Scene::NoLayout, 1, "no current layout"},
                    ReasonRow{"NoWindow", Scene::NoWindow, 1,
                              "the current layout has no current window"},
                    ReasonRow{"NoViewer", Scene::NoViewer, 1, "the current window has no viewer"},
                    ReasonRow{"ViewerWithoutPixels", Scene::EmptyViewer, 1,
                              "the render failed: the viewer's size makes no picture"},
                    ReasonRow{"CacheMissWithoutRendering", Scene::Viewer, 0,
                              "no image in the cache under its key"}),
    [](const testing::TestParamInfo<ReasonRow>& row) { return std::string(row.param.Name); });

// The counterpart of the rows above: the cache misses, the render succeeds, and no render failure
// replaces the reason already recorded. A reason can therefore be set although an image came back,
// so callers should look at it only after a null.
TEST_F(ThumbnailFailureReason, MadeThumbnailRecordsNoRenderFailure) {
  Show(Scene::Viewer);
  ZELFailureReason::Reset();
  ZELCamAnimationThumbnailGenerator generator;
  auto keyframe = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  // The camera is null here on purpose of the call's contract: a thumbnail is still made without
  // one.
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(generator.GetThumbnail(nullptr, keyframe.Get(), 0, 0, 1));
  ASSERT_TRUE(image);
  // The miss before the render is the only thing recorded.
  EXPECT_STREQ(ZELFailureReason::GetThumbnailReason(), "no image in the cache under its key");
}

TEST_F(ThumbnailFailureReason, TextureWithoutItsFileIsNamedAndComposedAsIncomplete) {
  // The folder doesn't exist, so every lookup of a file in it fails.
  ZELResourceLocator::SetResourceDirectory(
      (std::string(ZEL_TEST_RESOURCE_DIR) + "/no-such-folder").c_str());
  auto square = ZELRefPtr<ZELVidGPSquare>::Adopt(new ZELVidGPSquare(nullptr, ZELString("Icon"), 0));
  auto target = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(8, 8, ZELPixelImage_RGBA32));
  auto compositor = ZELRefPtr<ZELVidCompositor>::Adopt(new ZELVidCompositor());
  ASSERT_TRUE(square && target && compositor);
  // Placed after the objects are made, so the count of 1 below comes from SetTexture alone.
  ZELFailureReason::Reset();
  square->SetTexture(ZELString("I_Missing.png"));
  EXPECT_EQ(ZELFailureReason::GetFailedResource(), "I_Missing.png");
  EXPECT_EQ(ZELFailureReason::GetFailedResourceCount(), 1U);
  square->Layout(0, 0, 8, 8);
  // S_FALSE is a success code: a missing texture leaves the picture incomplete but doesn't fail
  // the composition. A check with SUCCEEDED alone wouldn't notice it.
  EXPECT_EQ(compositor->Compose(*square, *target, 0.0), S_FALSE);
}

// Two different failures in a row, without a Reset between them, to show how the records add up.
TEST_F(ThumbnailFailureReason, RefusedResourceNameAndMissingCatalogAreNamed) {
  ZELResourceLocator::SetResourceDirectory(
      (std::string(ZEL_TEST_RESOURCE_DIR) + "/no-such-folder").c_str());
  ZELFailureReason::Reset();
  std::string path;
  // The name climbs out of the resource folder and is refused as an invalid argument; it is still
  // recorded just as it was given.
  EXPECT_EQ(ZELResourceLocator::Resolve("../escape.png", path), E_INVALIDARG);
  EXPECT_EQ(ZELFailureReason::GetFailedResource(), "../escape.png");
  // With no catalog to read, the fallback text passed in comes back unchanged.
  const ZELUnicodeString text = ZELMsgCatalog::BuildMessage(
      ZELString("ZELCamAnimationPlayerDlg"), ZELString("Thumbnail.Main.Tooltip"), nullptr, 0,
      ZELUnicodeString("(missing)"), nullptr);
  EXPECT_TRUE(text == "(missing)");
  // The catalog is recorded under its file name, with the extension added to the name passed in.
  EXPECT_EQ(ZELFailureReason::GetFailedResource(), "ZELCamAnimationPlayerDlg.msgcat");
  // The name holds only the latest failure while the count covers both: one refused name and one
  // missing catalog make 2.
  EXPECT_EQ(ZELFailureReason::GetFailedResourceCount(), 2U);
}

// Sets both records directly, so the test depends on no scene or file. Once cleared, the reason is
// null but the resource name is an empty string.
TEST_F(ThumbnailFailureReason, ProcessResetClearsBoth) {
  ZELFailureReason::SetThumbnailReason("no current layout");
  ZELFailureReason::SetFailedResource("I_Missing.png");
  ZELFrmProcessState::Reset();
  EXPECT_EQ(ZELFailureReason::GetThumbnailReason(), nullptr);
  EXPECT_EQ(ZELFailureReason::GetFailedResource(), "");
  EXPECT_EQ(ZELFailureReason::GetFailedResourceCount(), 0U);
}

} // namespace

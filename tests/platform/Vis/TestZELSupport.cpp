// Drawing supports: the off-screen support that createSupport makes from a
// viewer's, what it copies and holds, its drawing into its image, and the
// drawing options.

#include "Image/ZELPixelImage.h"
#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELSupport.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisPrintSupport.h"
#include "Vis/ZELVisRasterizer.h"
#include "Vis/ZELVisScene.h"

#include "ZELVisTestPictures.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

using zelvistest::PixelAt;
using zelvistest::Rgba;

using List = std::vector<ZEL3DViewpoint*>;

// Disarms an injected allocation failure after each test, even when an ASSERT has left the body
// early, so that it cannot hit an allocation in a later test.
class ZELSupportTest : public testing::Test {
protected:
  void TearDown() override { ZELAllocator::CancelFailure(); }
};

TEST_F(ZELSupportTest, CreatedSupportListsTheViewersViewpointsInOrderWithEmptySlots) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto other = ZELRefPtr<ZEL3DViewpoint>::Adopt(new ZEL3DViewpoint());
  auto fourth = ZELRefPtr<ZEL3DViewpoint>::Adopt(new ZEL3DViewpoint());
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(160, 90, ZELPixelImage_RGBA32));
  ASSERT_TRUE(viewer && other && fourth && image);
  ZEL3DViewpoint* main = viewer->GetMainViewpoint();
  ZELSupport& own = viewer->GetSupport();
  ASSERT_EQ(own.AddViewpoint(other.Get(), ZELViewerPlacement_Back), S_OK);
  // The null entry is deliberate: it takes a slot of its own, and the made support must repeat it
  // in the same position instead of closing the gap.
  ASSERT_EQ(own.AddViewpoint(nullptr, ZELViewerPlacement_Back), S_OK);
  ASSERT_EQ(own.AddViewpoint(fourth.Get(), ZELViewerPlacement_Back), S_OK);
  // Options and light are changed before createSupport, so the checks below show that it takes
  // over the current settings of the source.
  own.SetOption(ZELSupportOption_PlainBackground, 1);
  own.LightIntensity = 0.5F;
  // The caller owns the one reference that comes back, so it is adopted and the count stays at 1.
  auto made = ZELRefPtr<ZELSupport>::Adopt(createSupport(own, image.Get()));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->GetRefCount(), 1U);
  EXPECT_EQ(made->GetViewpoints(), (List{main, other.Get(), nullptr, fourth.Get()}));
  EXPECT_EQ(made->GetMainViewpoint(), main);
  EXPECT_EQ(made->GetScene(), viewer->GetScene());
  EXPECT_EQ(made->GetImage(), image.Get());
  EXPECT_EQ(made->GetOptions(), static_cast<unsigned int>(ZELSupportOption_PlainBackground));
  EXPECT_EQ(made->LightIntensity, 0.5F);
  float width = 0.0F;
  float height = 0.0F;
  made->GetSize(&width, &height);
  EXPECT_EQ(width, 160.0F);
  EXPECT_EQ(height, 90.0F);
  // One more reference on each listed viewpoint, the scene and the image.
  EXPECT_EQ(other->GetRefCount(), 3U);
  // The holders add up as follows: the other viewpoint has the test's pointer, the viewer's
  // support and the made support, which is three. The image is held by the test and the made
  // support, while the viewer's own support has no part in it.
  EXPECT_EQ(viewer->GetScene()->GetRefCount(), 2U);
  EXPECT_EQ(image->GetRefCount(), 2U);
  // Dropping from the made support leaves the viewer's own list alone.
  EXPECT_EQ(made->RemoveViewpoint(other.Get()), S_OK);
  // The second removal finds nothing and says so with S_FALSE. It must not release again, which
  // the count of 2 below confirms.
  EXPECT_EQ(made->RemoveViewpoint(other.Get()), S_FALSE);
  EXPECT_EQ(own.GetViewpoints(), (List{main, other.Get(), nullptr, fourth.Get()}));
  EXPECT_EQ(other->GetRefCount(), 2U);
  // Releasing the made support gives back what it still holds. The fourth viewpoint, the image and
  // the scene each drop by one, while the other viewpoint already dropped when it was removed.
  made.Reset();
  EXPECT_EQ(fourth->GetRefCount(), 2U);
  EXPECT_EQ(image->GetRefCount(), 1U);
  EXPECT_EQ(viewer->GetScene()->GetRefCount(), 1U);
}

TEST_F(ZELSupportTest, NoSupportForANullOrEmptyImageOrWithoutMemory) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  ASSERT_TRUE(viewer);
  EXPECT_EQ(createSupport(viewer->GetSupport(), nullptr), nullptr);
  // One side of zero is enough to make an image empty, whatever the other side is.
  auto empty = ZELRefPtr<ZELPixelImage>::Adopt(new ZELPixelImage(0, 5, ZELPixelImage_RGBA32));
  ASSERT_TRUE(empty);
  ASSERT_TRUE(empty->IsEmpty());
  EXPECT_EQ(createSupport(viewer->GetSupport(), empty.Get()), nullptr);
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(16, 9, ZELPixelImage_RGBA32));
  ASSERT_TRUE(image);
  // Armed only after the viewer and the image exist, so the first allocation to fail falls inside
  // createSupport.
  ZELAllocator::FailNthAllocation(1);
  ZELSupport* support = createSupport(viewer->GetSupport(), image.Get());
  // Shows that the null result comes from the injected failure and not from one of the refusals
  // tested above.
  EXPECT_TRUE(ZELAllocator::HasFailed());
  ZELAllocator::CancelFailure();
  EXPECT_EQ(support, nullptr);
  // The failed attempt must not leave a reference behind on the image.
  EXPECT_EQ(image->GetRefCount(), 1U);
}

TEST_F(ZELSupportTest, DrawPutsTheViewIntoTheImageAsAPrintSupportDoes) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto image =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(160, 90, ZELPixelImage_RGBA32));
  ASSERT_TRUE(viewer && image);
  auto preview = ZELRefPtr<ZELSupport>::Adopt(createSupport(viewer->GetSupport(), image.Get()));
  ASSERT_TRUE(preview);
  // The draw counter is static and shared by all supports, so the test looks at the difference and
  // not at the value.
  const std::uint64_t drawsBefore = ZELSupport::GetDrawCount();
  ASSERT_EQ(preview->Draw(), S_OK);
  EXPECT_EQ(ZELSupport::GetDrawCount() - drawsBefore, 1U);
  // Prints the same viewer at the same size by the other route; the two pictures must agree byte
  // for byte.
  ZELVisPrintSupport printSupport;
  auto printed =
      ZELRefPtr<ZELPixelImage>::Adopt(printSupport.GeneratePicture(viewer->GetSupport(), 160, 90));
  ASSERT_TRUE(printed);
  EXPECT_TRUE(zelvistest::SameBytes(*image, *printed));
  // The viewer's own support has no image to draw into.
  EXPECT_EQ(viewer->GetSupport().Draw(), S_FALSE);
  // Still one: neither the printed picture nor the refused Draw has moved the counter.
  EXPECT_EQ(ZELSupport::GetDrawCount() - drawsBefore, 1U);
}

TEST_F(ZELSupportTest, DrawIntoAnImageOfAnotherFormatConvertsThePixels) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto rgb = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(64, 36, ZELPixelImage_RGB24));
  auto rgba = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(64, 36, ZELPixelImage_RGBA32));
  ASSERT_TRUE(viewer && rgb && rgba);
  ASSERT_EQ(viewer->GetSupport().DrawPicture(*rgb, 1), S_OK);
  ASSERT_EQ(viewer->GetSupport().DrawPicture(*rgba, 1), S_OK);
  // Compares pixel by pixel because the buffers cannot match as bytes: one format takes three
  // bytes for a pixel, the other four.
  EXPECT_EQ(zelvistest::CountDifferingPixels(*rgb, *rgba), 0U);
}

TEST_F(ZELSupportTest, OptionsAreSetAndClearedBitByBit) {
  ZELLiveObjectGuard guard;
  ZELSupport support;
  // The bits are not in ascending order, and after each step the whole mask is checked, so setting
  // one bit must leave the earlier ones alone.
  const unsigned int order[] = {0x8, 0x40000, 0x80000, 0x20000};
  unsigned int expected = 0;
  for (const unsigned int bit : order) {
    EXPECT_EQ(support.SetOption(bit, 1), S_OK);
    expected |= bit;
    EXPECT_EQ(support.GetOptions(), expected);
  }
  // Clears two bits in one call: 0xE0008 without 0x40008 leaves 0xA0000.
  support.SetOption(0x40000 | 0x8, 0);
  EXPECT_EQ(support.GetOptions(), 0x80000U | 0x20000U);
}

TEST_F(ZELSupportTest, PlainBackgroundUsesTheTopColourEverywhere) {
  ZELLiveObjectGuard guard;
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  auto up = zelvistest::MakeViewpoint({0, 0, 0}, ZELMathDirection(0, 0, 1),
                                      ZELMathDirection(0, 1, 0), 45.0F);
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(8, 8, ZELPixelImage_RGBA32));
  ASSERT_TRUE(scene && up && image);
  // The first colour belongs to the top and the second to the bottom. No mesh is added to the
  // scene, so the sampled pixels show background.
  scene->SetBackgroundGradient({10, 20, 30}, {200, 210, 220});
  ZELSupport support;
  support.SetScene(scene.Get());
  support.SetMainViewpoint(up.Get());
  ASSERT_EQ(support.DrawPicture(*image, 1), S_OK);
  EXPECT_EQ(PixelAt(*image, 3, 7), (Rgba{200, 210, 220, 255})) << "gradient: bottom colour";
  support.SetOption(ZELSupportOption_PlainBackground, 1);
  ASSERT_EQ(support.DrawPicture(*image, 1), S_OK);
  // With the option set, each row must show the top colour, including row 7, which had the bottom
  // colour a moment ago.
  for (unsigned int y = 0; y < 8; ++y) {
    EXPECT_EQ(PixelAt(*image, 3, y), (Rgba{10, 20, 30, 255})) << "row " << y;
  }
}

TEST_F(ZELSupportTest, AntialiasBlendsEdgesButKeepsFlatAreas) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto sharp = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(96, 54, ZELPixelImage_RGBA32));
  auto smooth =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(96, 54, ZELPixelImage_RGBA32));
  ASSERT_TRUE(viewer && sharp && smooth);
  ZELSupport& support = viewer->GetSupport();
  ASSERT_EQ(support.DrawPicture(*sharp, 1), S_OK);
  support.SetOption(ZELSupportOption_Antialias, 1);
  ASSERT_EQ(support.DrawPicture(*smooth, 1), S_OK);
  const unsigned int differing = zelvistest::CountDifferingPixels(*sharp, *smooth);
  // The two bounds work together: some pixels must change, or the option did nothing, but not all
  // 96 x 54 = 5184, or flat areas were altered too.
  EXPECT_GT(differing, 0U);
  EXPECT_LT(differing, 96U * 54U);
  // The sky's top corner is flat, save the gradient within a block of two rows.
  const Rgba a = PixelAt(*sharp, 0, 0);
  const Rgba b = PixelAt(*smooth, 0, 0);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(a[k], b[k], 2) << "channel " << k;
  }
}

TEST_F(ZELSupportTest, HideInsetsDrawsTheFillingViewpointAlone) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto other = zelvistest::MakeViewpoint({0, 0, 12}, ZELMathDirection(0, 0, -1),
                                         ZELMathDirection(0, 1, 0), 45.0F);
  auto alone =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(128, 72, ZELPixelImage_RGBA32));
  auto hidden =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(128, 72, ZELPixelImage_RGBA32));
  auto shown =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(128, 72, ZELPixelImage_RGBA32));
  ASSERT_TRUE(viewer && other && alone && hidden && shown);
  ZELSupport& support = viewer->GetSupport();
  // Drawn before the second viewpoint is added, as the reference for a picture without insets. The
  // last argument is 0 here, where the other tests pass 1, and with 0 the added viewpoint does
  // appear.
  ASSERT_EQ(support.DrawPicture(*alone, 0), S_OK);
  ASSERT_EQ(viewer->AddViewpoint(other.Get(), ZELViewerPlacement_Back), S_OK);
  ASSERT_EQ(support.DrawPicture(*shown, 0), S_OK);
  support.SetOption(ZELSupportOption_HideInsets, 1);
  ASSERT_EQ(support.DrawPicture(*hidden, 0), S_OK);
  EXPECT_TRUE(zelvistest::SameBytes(*alone, *hidden));
  // Without this check the one above would prove nothing, since it would also hold if the second
  // viewpoint were never drawn.
  EXPECT_FALSE(zelvistest::SameBytes(*alone, *shown));
}

// A scene of one box filling the view from above, on a plain background.
ZELRefPtr<ZELVisScene> MakeBoxScene(bool highlighted) {
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  // A null scene is passed on to the caller, whose ASSERT_TRUE stops the test.
  if (scene) {
    // The top face lies at z = 0 and reaches 5 units each way, so a viewpoint 5 above it with a 45
    // degree view sees nothing beyond its edges.
    ZELVisMesh box = ZELVisMesh::MakeBox({-5, -5, -1}, {5, 5, 0}, {40, 80, 200});
    box.SetHighlighted(highlighted);
    (void)scene->AddMesh(box);
  }
  return scene;
}

TEST_F(ZELSupportTest, NoHighlightDrawsASelectedMeshInItsOwnColour) {
  ZELLiveObjectGuard guard;
  auto selected = MakeBoxScene(true);
  auto plain = MakeBoxScene(false);
  auto down = zelvistest::MakeViewpoint({0, 0, 5}, ZELMathDirection(0, 0, -1),
                                        ZELMathDirection(0, 1, 0), 45.0F);
  auto highlighted =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(16, 16, ZELPixelImage_RGBA32));
  auto hidden =
      ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(16, 16, ZELPixelImage_RGBA32));
  ASSERT_TRUE(selected && plain && down && highlighted && hidden);
  ZELSupport support;
  support.SetScene(selected.Get());
  support.SetMainViewpoint(down.Get());
  ASSERT_EQ(support.DrawPicture(*highlighted, 1), S_OK);
  // The mesh stays selected in the scene; only the drawing option changes between the two
  // pictures.
  support.SetOption(ZELSupportOption_NoHighlight, 1);
  ASSERT_EQ(support.DrawPicture(*hidden, 1), S_OK);
  // The reference comes from a scene whose box was never selected, drawn from the same viewpoint
  // at the same size, so equal bytes mean that no trace of the selection is left.
  auto unselected = zelvistest::Picture(plain.Get(), down.Get(), 16, 16);
  ASSERT_TRUE(unselected);

  EXPECT_TRUE(zelvistest::SameBytes(*hidden, *unselected));
  // The box's top, lit straight from above, in the selection colour.
  const Rgba centre = PixelAt(*highlighted, 8, 8);
  EXPECT_EQ(centre[0], ZELVisRasterizer::HighlightColor.Red);
  EXPECT_EQ(centre[1], ZELVisRasterizer::HighlightColor.Green);
  EXPECT_EQ(centre[2], ZELVisRasterizer::HighlightColor.Blue);
}

TEST_F(ZELSupportTest, LightIntensityScalesTheDirectionalShare) {
  ZELLiveObjectGuard guard;
  auto scene = MakeBoxScene(false);
  auto down = zelvistest::MakeViewpoint({0, 0, 5}, ZELMathDirection(0, 0, -1),
                                        ZELMathDirection(0, 1, 0), 45.0F);
  auto image = ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(16, 16, ZELPixelImage_RGBA32));
  ASSERT_TRUE(scene && down && image);
  ZELSupport support;
  support.SetScene(scene.Get());
  support.SetMainViewpoint(down.Get());
  // Redraws the same image at the given intensity and returns the blue of a pixel on the box's
  // top. Blue is the strongest channel of the box, so it has the widest range to scale. EXPECT is
  // used because ASSERT cannot return from a lambda that yields a value.
  const auto blueAt = [&](float intensity) {
    support.LightIntensity = intensity;
    EXPECT_EQ(support.DrawPicture(*image, 1), S_OK);
    return PixelAt(*image, 8, 8)[2];
  };
  // Ambient 0.3 of blue 200 alone, then with the full light (capped at the colour).
  EXPECT_EQ(blueAt(0.0F), 60);
  EXPECT_EQ(blueAt(1.0F), 200);
  // Half the light is only bounded, strictly between ambient alone and the cap, so no exact
  // shading value is fixed here.
  EXPECT_GT(blueAt(0.5F), 60);
  EXPECT_LT(blueAt(0.5F), 200);
}

TEST_F(ZELSupportTest, WithoutItsMainViewpointTheFirstListedOneFillsThePicture) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto other = zelvistest::MakeViewpoint({0, 0, 12}, ZELMathDirection(0, 0, -1),
                                         ZELMathDirection(0, 1, 0), 45.0F);
  ASSERT_TRUE(viewer && other);
  ASSERT_EQ(viewer->AddViewpoint(other.Get(), ZELViewerPlacement_Back), S_OK);
  // Takes the main viewpoint off the list only. GetMainViewpoint still returns it, which the last
  // two pictures depend on.
  ASSERT_EQ(viewer->RemoveViewpoint(viewer->GetMainViewpoint()), S_OK);
  ZELVisPrintSupport all;
  // With no restriction set, the main viewpoint is no longer listed, so the first one that is, the
  // added one, must fill the picture.
  auto fromOther =
      ZELRefPtr<ZELPixelImage>::Adopt(all.GeneratePicture(viewer->GetSupport(), 64, 36));
  auto expectedOther = zelvistest::Picture(viewer->GetScene(), other.Get(), 64, 36);
  ZELVisPrintSupport onlyMain;
  // Asks for the main viewpoint explicitly, which must work even though it is off the list.
  onlyMain.ShowOnlyMainViewpoint(1);
  auto fromMain =
      ZELRefPtr<ZELPixelImage>::Adopt(onlyMain.GeneratePicture(viewer->GetSupport(), 64, 36));
  auto expectedMain = zelvistest::Picture(viewer->GetScene(), viewer->GetMainViewpoint(), 64, 36);
  ASSERT_TRUE(fromOther && expectedOther && fromMain && expectedMain);
  EXPECT_TRUE(zelvistest::SameBytes(*fromOther, *expectedOther));
  EXPECT_TRUE(zelvistest::SameBytes(*fromMain, *expectedMain)) << "asked for, the main one draws";
}

} // namespace

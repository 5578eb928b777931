// The widget's own keyframe preview, driven as the owning dialog drives it:
// a current viewer in the frame layout, a keyframe handed to SetSnapshot, and
// what the viewer and the thumbnail button show afterwards.

#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include "Cam/ZELCamAnimationSnapShot.h"
#include "Command/ZELCommand.h"
#include "Frm/ZELFrmLayout.h"
#include "Frm/ZELFrmWindow.h"
#include "Image/ZELPixelImage.h"
#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"
#include "Vid/ZELVidCtlPushButton.h"
#include "Vid/ZELVidState.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELSupport.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisMesh.h"
#include "Vis/ZELVisScene.h"
#include "support/ZELAllocationSweep.h"
#include "support/ZELLiveObjectGuard.h"
#include "widget/ZELWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using Matrix = std::array<double, 12>;

constexpr Matrix Identity = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
// The world as seen from a camera at (0, -8, 1) looking along +y with +z up:
// the camera's axes (right, up, back) as rows, and minus their products with
// its position.
constexpr Matrix LookingAlongY = {1, 0, 0, 0, 0, -1, 0, 1, 0, 0, -1, -8};

ZELRefPtr<ZELCamAnimationSnapShot> MakeKeyframe(const Matrix& matrix,
                                                std::optional<double> viewAngle = {}) {
  auto keyframe = ZELRefPtr<ZELCamAnimationSnapShot>::Adopt(new ZELCamAnimationSnapShot());
  if (keyframe) {
    (void)keyframe->SetMatrix(matrix.data());
    if (viewAngle) {
      (void)keyframe->SetViewAngle(*viewAngle);
    }
  }
  return keyframe;
}

bool SamePixels(const ZELPixelImage& a, const ZELPixelImage& b) {
  return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
         a.GetFormat() == b.GetFormat() && !a.IsEmpty() && !b.IsEmpty() &&
         std::memcmp(a.GetPixels(), b.GetPixels(), a.GetByteSize()) == 0;
}

bool AllZero(const ZELPixelImage& image) {
  const std::uint8_t* pixels = image.GetPixels();
  for (std::size_t i = 0; i < image.GetByteSize(); ++i) {
    if (pixels[i] != 0) {
      return false;
    }
  }
  return true;
}

// A viewpoint that notes, at every reference it loses, how many drawings the
// process had made by then: a drop before the preview's drawing shows up as
// a count one lower than the releases after it.
class ReleaseWatchingViewpoint : public ZEL3DViewpoint {
public:
  ULONG Release() override {
    DrawCountAtRelease.push_back(ZELSupport::GetDrawCount());
    return ZEL3DViewpoint::Release();
  }
  std::vector<std::uint64_t> DrawCountAtRelease;
};

class PreviewTest : public ::testing::Test {
protected:
  void SetUp() override {
    Dialog = ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("Dialog")));
    ASSERT_TRUE(Dialog);
    Widget = new ZELCamAnimationThumbnailSnapshot(Dialog.Get(), ZELString("Keyframe1"), 1, 1);
    ASSERT_NE(Widget, nullptr);
  }
  void TearDown() override {
    ZELAllocator::CancelFailure();
    ZELFrmLayout::SetCurrentLayout(nullptr);
    Dialog.Reset(); // takes the widget and its children with it
  }

  // A default viewer as the current window's, its scene holding one selected
  // mesh and its support dimmed, so that a preview that forgot its options
  // or its light would show it.
  ZELViewer& ShowViewer() {
    auto scene = ZELRefPtr<ZELVisScene>::Adopt(ZELVisScene::CreateDefaultScene());
    auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer(scene.Get()));
    auto window = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow(viewer.Get()));
    auto layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
    EXPECT_TRUE(scene && viewer && window && layout);
    ZELVisMesh selected = ZELVisMesh::MakeBox({1.5, -1.0, 0.0}, {2.5, 0.0, 0.8}, {90, 90, 90});
    selected.SetHighlighted(true);
    EXPECT_EQ(scene->AddMesh(selected), S_OK);
    viewer->GetSupport().LightIntensity = 0.25F;
    layout->SetCurrentWindow(window.Get());
    ZELFrmLayout::SetCurrentLayout(layout.Get());
    return *viewer; // the window keeps it
  }

  // The viewer's main viewpoint alone, drawn directly at 160 x 90 with the
  // scene's own light, a plain background, antialiasing and no highlight.
  static ZELRefPtr<ZELPixelImage> DrawnDirectly(const ZELViewer& viewer) {
    auto image =
        ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(160, 90, ZELPixelImage_RGBA32));
    if (!image) {
      return image;
    }
    ZELSupport support;
    support.SetScene(viewer.GetScene());
    support.SetMainViewpoint(viewer.GetMainViewpoint());
    (void)support.AddViewpoint(viewer.GetMainViewpoint(), ZELViewerPlacement_Front);
    for (const unsigned int option : {ZELSupportOption_HideInsets, ZELSupportOption_PlainBackground,
                                      ZELSupportOption_Antialias, ZELSupportOption_NoHighlight}) {
      (void)support.SetOption(option, 1);
    }
    support.LightIntensity = 1.0F;
    EXPECT_EQ(support.DrawPicture(*image, 1), S_OK);
    return image;
  }

  ZELPixelImage* Thumbnail() {
    return ChildAs<ZELVidCtlPushButton>(*Widget, "ThumbnailSnapshot")
        ->GetTextureImage(ZELVidState_Normal);
  }
  bool ShowsLoading() const { return IsPlaced(*Widget, "LoadingSquare", *Widget); }
  // Hands the widget a thumbnail of its own, which takes the loading square out.
  ZELRefPtr<ZELPixelImage> GiveThumbnail() {
    auto image =
        ZELRefPtr<ZELPixelImage>::Adopt(ZELPixelImage::Create(160, 90, ZELPixelImage_RGBA32));
    Widget->SetThumbnailImage(image.Get());
    EXPECT_FALSE(ShowsLoading());
    return image;
  }

  ZELLiveObjectGuard Guard;
  ZELRefPtr<ZELCommand> Dialog;
  ZELCamAnimationThumbnailSnapshot* Widget = nullptr;
};

void ExpectPlacedAt(const ZEL3DViewpoint& viewpoint, const ZELMathPoint& origin,
                    const ZELMathDirection& sight, const ZELMathDirection& up) {
  EXPECT_EQ(viewpoint.GetOrigin(), origin);
  EXPECT_EQ(viewpoint.GetSightDirection(), sight);
  EXPECT_EQ(viewpoint.GetUpDirection(), up);
}

TEST_F(PreviewTest, IdentityKeyframePutsTheCameraAtTheOriginLookingDownMinusZ) {
  ZELViewer& viewer = ShowViewer();
  auto other = ZELRefPtr<ZEL3DViewpoint>::Adopt(new ZEL3DViewpoint());
  auto keyframe = MakeKeyframe(Identity);
  ASSERT_TRUE(other && keyframe);
  ASSERT_EQ(viewer.AddViewpoint(other.Get(), ZELViewerPlacement_Front), S_OK);
  const unsigned int refreshes = viewer.GetRefreshCount();

  Widget->SetSnapshot(keyframe.Get());

  ZEL3DViewpoint& main = viewer.GetMain3DViewpoint();
  ExpectPlacedAt(main, ZELMathPoint(0, 0, 0), ZELMathDirection(0, 0, -1),
                 ZELMathDirection(0, 1, 0));
  // Added again in front and refreshed: the viewer took the move into account.
  ASSERT_EQ(viewer.GetViewpoints().size(), 2U);
  EXPECT_EQ(viewer.GetViewpoints()[0], &main);
  EXPECT_EQ(viewer.GetRefreshCount(), refreshes + 1);
  EXPECT_EQ(main.Modified, 0);
  EXPECT_FALSE(ShowsLoading());
}

TEST_F(PreviewTest, RigidMotionKeyframeMovesTheMainViewpointAndShowsItsView) {
  ZELViewer& viewer = ShowViewer();
  auto keyframe = MakeKeyframe(LookingAlongY);
  ASSERT_TRUE(keyframe);
  const auto before = DrawnDirectly(viewer);

  Widget->SetSnapshot(keyframe.Get());

  ExpectPlacedAt(viewer.GetMain3DViewpoint(), ZELMathPoint(0, -8, 1), ZELMathDirection(0, 1, 0),
                 ZELMathDirection(0, 0, 1));
  const auto expected = DrawnDirectly(viewer);
  ASSERT_TRUE(before && expected);
  ZELPixelImage* shown = Thumbnail();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetWidth(), 160U);
  EXPECT_EQ(shown->GetHeight(), 90U);
  EXPECT_EQ(shown->GetFormat(), ZELPixelImage_RGBA32);
  EXPECT_TRUE(SamePixels(*shown, *expected));
  EXPECT_FALSE(SamePixels(*shown, *before)) << "the view changed with the camera";
  EXPECT_EQ(shown->GetRefCount(), 2U) << "only the button holds the preview, once per state";
  EXPECT_FALSE(ShowsLoading());
}

TEST_F(PreviewTest, DirectionsFollowTheUnitRuleAndSingularMatricesAreTakenAsTheyAre) {
  struct Row {
    const char* Name;
    Matrix Keyframe;
    ZELMathPoint Origin;
    ZELMathDirection Sight;
    ZELMathDirection Up;
  };
  const Row rows[] = {
      // The inverse of a halved second axis has it doubled: (0, 2, 0) is halved back.
      {"axis of squared length 4 halved",
       {1, 0, 0, 0, 0.5, 0, 0, 0, 1, 0, 0, 0},
       {0, 0, 0},
       {0, 0, -1},
       {0, 1, 0}},
      // No third axis: singular, so the keyframe's own values, and a zero sight.
      {"zero third axis", {1, 0, 0, 0, 1, 0, 0, 0, 0, 4, 5, 6}, {4, 5, 6}, {1, 0, 0}, {0, 1, 0}},
      {"parallel axes", {1, 0, 0, 2, 0, 0, 0, 0, 3, 7, 8, 9}, {7, 8, 9}, {0, 0, -1}, {1, 0, 0}},
  };
  ZELViewer& viewer = ShowViewer();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    auto keyframe = MakeKeyframe(row.Keyframe);
    ASSERT_TRUE(keyframe);
    Widget->SetSnapshot(keyframe.Get());
    ExpectPlacedAt(viewer.GetMain3DViewpoint(), row.Origin, row.Sight, row.Up);
  }
}

TEST_F(PreviewTest, ViewAngleIsTakenInSinglePrecisionOnlyWhenTheKeyframeHasOne) {
  ZELViewer& viewer = ShowViewer();
  ZEL3DViewpoint& main = viewer.GetMain3DViewpoint();
  main.SetViewAngle(51.0F);
  auto without = MakeKeyframe(Identity);
  auto with = MakeKeyframe(Identity, 33.3);
  ASSERT_TRUE(without && with);

  Widget->SetSnapshot(without.Get());
  EXPECT_EQ(main.GetViewAngle(), 51.0F);
  Widget->SetSnapshot(with.Get());
  EXPECT_EQ(main.GetViewAngle(), static_cast<float>(33.3));
}

TEST_F(PreviewTest, NullKeyframePreviewsTheViewAsTheUserLeftIt) {
  ZELViewer& viewer = ShowViewer();
  ZEL3DViewpoint& main = viewer.GetMain3DViewpoint();
  auto other = ZELRefPtr<ZEL3DViewpoint>::Adopt(new ZEL3DViewpoint());
  ASSERT_TRUE(other);
  ASSERT_EQ(viewer.AddViewpoint(other.Get(), ZELViewerPlacement_Front), S_OK);
  main.LookAt({3, -6, 2}, {0, 0, 0.5}, ZELMathDirection(0, 0, 1));
  main.Modified = 1; // moved by the user, not yet refreshed
  const ZELMathPoint origin = main.GetOrigin();
  const ZELMathDirection sight = main.GetSightDirection();
  const unsigned int refreshes = viewer.GetRefreshCount();
  GiveThumbnail();

  Widget->SetSnapshot(nullptr);

  ExpectPlacedAt(main, origin, sight, ZELMathDirection(0, 0, 1));
  EXPECT_EQ(viewer.GetViewpoints()[0], other.Get()) << "the main viewpoint was not added again";
  EXPECT_EQ(viewer.GetRefreshCount(), refreshes);
  EXPECT_EQ(main.Modified, 1);
  const auto expected = DrawnDirectly(viewer);
  ASSERT_TRUE(expected && Thumbnail() != nullptr);
  EXPECT_TRUE(SamePixels(*Thumbnail(), *expected));
  EXPECT_FALSE(ShowsLoading());
}

TEST_F(PreviewTest, WithoutACurrentViewerOnlyTheLoadingSquareIsShownAfresh) {
  struct Row {
    const char* Name;
    bool Layout;
    bool Window;
  };
  for (const Row row : {Row{"no layout", false, false}, Row{"no window", true, false},
                        Row{"window without viewer", true, true}}) {
    SCOPED_TRACE(row.Name);
    if (row.Layout) {
      auto layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
      ASSERT_TRUE(layout);
      if (row.Window) {
        auto window = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow(nullptr));
        ASSERT_TRUE(window);
        layout->SetCurrentWindow(window.Get());
      }
      ZELFrmLayout::SetCurrentLayout(layout.Get());
    }
    const auto thumbnail = GiveThumbnail();
    auto keyframe = MakeKeyframe(LookingAlongY);
    ASSERT_TRUE(keyframe);

    Widget->SetSnapshot(keyframe.Get());

    EXPECT_TRUE(ShowsLoading());
    EXPECT_EQ(AttachmentOf(*Widget, *Widget, "LoadingSquare"), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(Thumbnail(), thumbnail.Get());
    ZELFrmLayout::SetCurrentLayout(nullptr);
  }
}

TEST_F(PreviewTest, LoadingSquareIsPlacedAfreshOverWhatWasPlacedAfterIt) {
  // Still loading, then selected: the frame lies over the loading square.
  Widget->SetSelected(1, 1);
  ASSERT_EQ(PlacedNames(*Widget),
            (std::vector<std::string>{"ThumbnailSnapshot", "LoadingSquare", "SelectedSquare"}));
  Widget->SetSnapshot(nullptr); // no viewer: the square stays
  EXPECT_EQ(PlacedNames(*Widget),
            (std::vector<std::string>{"ThumbnailSnapshot", "SelectedSquare", "LoadingSquare"}));
}

TEST_F(PreviewTest, WhileWaitingForRefreshTheViewpointMovesButThePreviewIsDropped) {
  ZELViewer& viewer = ShowViewer();
  Widget->SetWaitingForRefreshState(1, 0);
  ZELPixelImage* placeholder = Thumbnail();
  auto keyframe = MakeKeyframe(LookingAlongY);
  ASSERT_TRUE(keyframe && placeholder);
  const std::uint64_t draws = ZELSupport::GetDrawCount();

  Widget->SetSnapshot(keyframe.Get());

  ExpectPlacedAt(viewer.GetMain3DViewpoint(), ZELMathPoint(0, -8, 1), ZELMathDirection(0, 1, 0),
                 ZELMathDirection(0, 0, 1));
  EXPECT_EQ(ZELSupport::GetDrawCount(), draws + 1) << "the preview was drawn";
  EXPECT_EQ(Thumbnail(), placeholder);
  EXPECT_TRUE(ShowsLoading());
}

TEST_F(PreviewTest, PreviewDropsEveryOtherViewpointUpToTheFirstEmptySlot) {
  ZELViewer& viewer = ShowViewer();
  std::array<ZELRefPtr<ReleaseWatchingViewpoint>, 3> others;
  for (auto& other : others) {
    other = ZELRefPtr<ReleaseWatchingViewpoint>::Adopt(new ReleaseWatchingViewpoint());
    ASSERT_TRUE(other);
  }
  ZELSupport& own = viewer.GetSupport();
  // The main viewpoint, two others, an empty slot and a fourth.
  ASSERT_EQ(own.AddViewpoint(others[0].Get(), ZELViewerPlacement_Back), S_OK);
  ASSERT_EQ(own.AddViewpoint(others[1].Get(), ZELViewerPlacement_Back), S_OK);
  ASSERT_EQ(own.AddViewpoint(nullptr, ZELViewerPlacement_Back), S_OK);
  ASSERT_EQ(own.AddViewpoint(others[2].Get(), ZELViewerPlacement_Back), S_OK);
  const std::vector<ZEL3DViewpoint*> listed = own.GetViewpoints();
  auto keyframe = MakeKeyframe(LookingAlongY);
  ASSERT_TRUE(keyframe);
  const std::uint64_t draws = ZELSupport::GetDrawCount();

  Widget->SetSnapshot(keyframe.Get());

  // Each of the preview's references went once: before its drawing for the
  // two that were dropped, with the preview support for the fourth.
  EXPECT_EQ(others[0]->DrawCountAtRelease, (std::vector<std::uint64_t>{draws}));
  EXPECT_EQ(others[1]->DrawCountAtRelease, (std::vector<std::uint64_t>{draws}));
  EXPECT_EQ(others[2]->DrawCountAtRelease, (std::vector<std::uint64_t>{draws + 1}));
  EXPECT_EQ(own.GetViewpoints(), listed) << "the viewer's own list is left alone";
  const auto expected = DrawnDirectly(viewer);
  ASSERT_TRUE(expected && Thumbnail() != nullptr);
  EXPECT_TRUE(SamePixels(*Thumbnail(), *expected)) << "the fourth is not drawn";
}

TEST_F(PreviewTest, WithoutADrawingSupportOrItsPixelsTheUndrawnImageIsShown) {
  ZELViewer& viewer = ShowViewer();
  auto keyframe = MakeKeyframe(LookingAlongY);
  ASSERT_TRUE(keyframe);
  // The preview image is the operation's first allocation, the drawing
  // support the second; the image's pixels come third, when it is drawn into.
  struct Row {
    const char* Case;
    std::uint64_t Failing;
  };
  const Row rows[] = {{"no drawing support", 2}, {"no memory for the pixels", 3}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Case);
    ZELAllocator::FailNthAllocation(row.Failing);
    Widget->SetSnapshot(keyframe.Get());
    EXPECT_TRUE(ZELAllocator::HasFailed());
    ZELAllocator::CancelFailure();

    ExpectPlacedAt(viewer.GetMain3DViewpoint(), ZELMathPoint(0, -8, 1), ZELMathDirection(0, 1, 0),
                   ZELMathDirection(0, 0, 1));
    ZELPixelImage* shown = Thumbnail();
    ASSERT_NE(shown, nullptr);
    ASSERT_FALSE(shown->IsEmpty());
    EXPECT_EQ(shown->GetWidth(), 160U);
    EXPECT_TRUE(shown->IsUniform()) << "nothing was drawn into it";
    EXPECT_TRUE(AllZero(*shown));
    EXPECT_FALSE(ShowsLoading());
  }
}

TEST_F(PreviewTest, AnyFailedAllocationLeavesNoLeakAndAUsableWidget) {
  ZELViewer& viewer = ShowViewer();
  auto keyframe = MakeKeyframe(LookingAlongY);
  ASSERT_TRUE(keyframe);
  Widget->SetSnapshot(keyframe.Get());
  const ZELLiveObjectGuard steady;
  const ZELPixelImage* before = nullptr;
  const std::uint64_t points = ZELAllocationSweep("ZELCamAnimationThumbnailSnapshot::SetSnapshot")
                                   .MaxSteps(100)
                                   .Prepare([&] { before = Thumbnail(); })
                                   .Run([&] { Widget->SetSnapshot(keyframe.Get()); })
                                   .Check([&](const ZELAllocationStep& step) {
                                     EXPECT_EQ(steady.GetExtraObjects(), 0);
                                     // The preview image missing (the first allocation): no
                                     // thumbnail is handed on, the old one stays and so does the
                                     // loading square. Any other failure (the drawing support, the
                                     // pixels when drawn into) still shows a 160 x 90 preview.
                                     ZELPixelImage* shown = Thumbnail();
                                     ASSERT_NE(shown, nullptr);
                                     if (step.Failed && step.FailingAllocation == 1) {
                                       EXPECT_EQ(shown, before);
                                       EXPECT_TRUE(ShowsLoading());
                                     } else {
                                       EXPECT_NE(shown, before);
                                       EXPECT_FALSE(shown->IsEmpty());
                                       EXPECT_EQ(shown->GetWidth(), 160U);
                                       EXPECT_FALSE(ShowsLoading());
                                     }
                                     // Usable afterwards: the next preview shows the keyframe's
                                     // view, and the memory in use is what it was with the first
                                     // preview (the sweep's own check).
                                     Widget->SetSnapshot(keyframe.Get());
                                     const auto expected = DrawnDirectly(viewer);
                                     ASSERT_TRUE(expected && Thumbnail() != nullptr);
                                     EXPECT_TRUE(SamePixels(*Thumbnail(), *expected));
                                   })
                                   .Sweep();
  EXPECT_GE(points, 3U); // the preview image, the drawing support, the pixels
}

} // namespace

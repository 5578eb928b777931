// The viewer: its defaults, its viewpoint list and the references it holds,
// the refresh of a moved viewpoint, and its support kept in step with it.

#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELSupport.h"
#include "Vis/ZELViewer.h"
#include "Vis/ZELVisScene.h"

#include "ZELVisTestPictures.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Each test makes a viewer with new, hands its first reference to a ZELRefPtr, drives it through
// its public calls and compares what it reports with exact values. Ownership is checked through
// exact reference counts, so one extra or missing reference in the viewer, its support or its list
// fails a test. The ZELLiveObjectGuard is declared first in each test and is therefore destroyed
// last, after the smart pointers have let go. The tests that make an allocation fail arm
// ZELAllocator just before the new under test and cancel it right after.
TEST(ZELViewer, DefaultViewerShowsTheDefaultSceneAt1280x720InTheStudio) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  ASSERT_TRUE(viewer);
  float width = 0.0F;
  float height = 0.0F;
  viewer->GetGraphicSize(&width, &height);
  EXPECT_EQ(width, 1280.0F);
  EXPECT_EQ(height, 720.0F);
  EXPECT_TRUE(viewer->GetInfiniteEnvironmentRootName() == "Studio");
  ASSERT_NE(viewer->GetScene(), nullptr);
  EXPECT_EQ(viewer->GetScene()->GetMeshCount(), 6U);
  // GetScene lends its pointer: the calls above took no reference, or the count would be higher
  // than 1.
  EXPECT_EQ(viewer->GetScene()->GetRefCount(), 1U) << "the viewer's reference only";
  // The main viewpoint is listed first and is the support's main viewpoint.
  ZEL3DViewpoint* main = viewer->GetMainViewpoint();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(&viewer->GetMain3DViewpoint(), main);
  ASSERT_EQ(viewer->GetViewpoints().size(), 1U);
  EXPECT_EQ(viewer->GetViewpoints()[0], main);
  EXPECT_EQ(viewer->GetSupport().GetMainViewpoint(), main);
  EXPECT_EQ(viewer->GetSupport().GetScene(), viewer->GetScene());
  // It looks down towards the origin from above the ground.
  EXPECT_GT(main->GetOrigin().GetZ(), 0.0);
  EXPECT_LT(main->GetSightDirection().GetZ(), 0.0);
  // Drawn, most of the picture is scene, not background.
  auto background = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  ASSERT_TRUE(background);
  // With the same gradient and no meshes, the second picture differs from the first only where
  // something of the scene is drawn.
  background->SetBackgroundGradient(viewer->GetScene()->GetBackgroundTop(),
                                    viewer->GetScene()->GetBackgroundBottom());
  auto picture = zelvistest::Picture(viewer->GetScene(), main, 160, 90);
  auto sky = zelvistest::Picture(background.Get(), main, 160, 90);
  ASSERT_TRUE(picture && sky);
  // The picture has 160 * 90 = 14400 pixels, so more than 7200 must differ from the bare
  // background.
  EXPECT_GT(zelvistest::CountDifferingPixels(*picture, *sky), 160U * 90U / 2U);
}

TEST(ZELViewer, SizeAndEnvironmentNameAreKeptAsSetWithInsaneSidesAsZero) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  ASSERT_TRUE(viewer);
  // Each row holds the width and height to set, then the two expected back. The sides are judged
  // separately: -5 becomes 0 while the 10 beside it is kept.
  const float rows[][4] = {
      {160.0F, 90.0F, 160.0F, 90.0F},
      {333.75F, 0.5F, 333.75F, 0.5F},
      {-5.0F, 10.0F, 0.0F, 10.0F},
      {INFINITY, NAN, 0.0F, 0.0F},
  };
  for (const auto& row : rows) {
    viewer->SetGraphicSize(row[0], row[1]);
    // The start value of -1 is expected in no row, so an output that was never written shows up as
    // a mismatch.
    float width = -1.0F;
    float height = -1.0F;
    viewer->GetGraphicSize(&width, &height);
    EXPECT_EQ(width, row[2]);
    EXPECT_EQ(height, row[3]);
    float supportWidth = -1.0F;
    float supportHeight = -1.0F;
    // The support must report the new size at once, with no call in between to bring it up to
    // date.
    viewer->GetSupport().GetSize(&supportWidth, &supportHeight);
    EXPECT_EQ(supportWidth, row[2]);
    EXPECT_EQ(supportHeight, row[3]);
  }
  viewer->GetGraphicSize(nullptr, nullptr); // no crash
  viewer->SetInfiniteEnvironmentRootName("Custom");
  EXPECT_TRUE(viewer->GetInfiniteEnvironmentRootName() == "Custom");
}

TEST(ZELViewer, ViewpointsAreListedMovedAndReleasedWithTheirReferences) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto second = ZELRefPtr<ZEL3DViewpoint>::Adopt(new ZEL3DViewpoint());
  auto third = ZELRefPtr<ZEL3DViewpoint>::Adopt(new ZEL3DViewpoint());
  ASSERT_TRUE(viewer && second && third);
  // A borrowed pointer: it takes no reference and must not be used after the viewer is reset
  // below.
  ZEL3DViewpoint* main = viewer->GetMainViewpoint();
  using List = std::vector<ZEL3DViewpoint*>;
  // The list starts as {main}. Back gives {main, second}, then Front gives {third, main, second}.
  ASSERT_EQ(viewer->AddViewpoint(second.Get(), ZELViewerPlacement_Back), S_OK);
  ASSERT_EQ(viewer->AddViewpoint(third.Get(), ZELViewerPlacement_Front), S_OK);
  EXPECT_EQ(viewer->GetViewpoints(), (List{third.Get(), main, second.Get()}));
  // One reference is the test's own pointer, the other the viewer's list entry.
  EXPECT_EQ(second->GetRefCount(), 2U);
  // Adding a listed viewpoint moves it and takes no second reference.
  ASSERT_EQ(viewer->AddViewpoint(main, ZELViewerPlacement_Front), S_OK);
  EXPECT_EQ(viewer->GetViewpoints(), (List{main, third.Get(), second.Get()}));
  ASSERT_EQ(viewer->AddViewpoint(main, ZELViewerPlacement_Back), S_OK);
  EXPECT_EQ(viewer->GetViewpoints(), (List{third.Get(), second.Get(), main}));
  EXPECT_EQ(third->GetRefCount(), 2U);
  // Null is refused with an error code and does not change the list, as the order checked further
  // down shows.
  EXPECT_EQ(viewer->AddViewpoint(nullptr, ZELViewerPlacement_Back), E_POINTER);
  // Removing drops the reference; a second removal finds nothing.
  EXPECT_EQ(viewer->RemoveViewpoint(third.Get()), S_OK);
  // S_FALSE is also a success code, so only an exact comparison tells a removal from a viewpoint
  // that was not listed.
  EXPECT_EQ(viewer->RemoveViewpoint(third.Get()), S_FALSE);
  EXPECT_EQ(third->GetRefCount(), 1U);
  EXPECT_EQ(viewer->GetViewpoints(), (List{second.Get(), main}));
  // The viewer's end drops the references it still held.
  viewer.Reset();
  // The count falls from 2 to 1, leaving the test's own reference.
  EXPECT_EQ(second->GetRefCount(), 1U);
}

TEST(ZELViewer, RefreshCountsOnlyAMarkedListedViewpointAndClearsTheMark) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto stranger = ZELRefPtr<ZEL3DViewpoint>::Adopt(new ZEL3DViewpoint());
  ASSERT_TRUE(viewer && stranger);
  // Modified is the mark set before the call, Counted the expected rise of the refresh count and
  // ModifiedAfter the mark expected to remain.
  struct Row {
    const char* Name;
    ZEL3DViewpoint* Viewpoint;
    int Modified;
    unsigned int Counted;
    int ModifiedAfter;
  };
  // Only the first row counts. The viewpoint that is not listed keeps its mark of 1, so a refresh
  // by the wrong viewer does not swallow it.
  const Row rows[] = {
      {"MarkedMain", viewer->GetMainViewpoint(), 1, 1, 0},
      {"UnmarkedMain", viewer->GetMainViewpoint(), 0, 0, 0},
      {"MarkedNotListed", stranger.Get(), 1, 0, 1},
      {"Null", nullptr, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    if (row.Viewpoint != nullptr) {
      row.Viewpoint->Modified = row.Modified;
    }
    // The count runs on through all rows, so each row is judged by the rise from here and not by
    // the total.
    const unsigned int before = viewer->GetRefreshCount();
    viewer->RefreshViewpoint(row.Viewpoint);
    EXPECT_EQ(viewer->GetRefreshCount() - before, row.Counted);
    if (row.Viewpoint != nullptr) {
      EXPECT_EQ(row.Viewpoint->Modified, row.ModifiedAfter);
    }
  }
}

// A main viewpoint that remembers its placements, as a caller may give one.
class ZELTestRecordingViewpoint : public ZEL3DViewpoint {
public:
  // Counts the call, then passes it to the base class so that the viewpoint still moves as usual.
  void SetPositionAndOrientation(const ZELMathPoint& origin, const ZELMathDirectionf& sight,
                                 const ZELMathDirectionf& up) override {
    ++Placements;
    ZEL3DViewpoint::SetPositionAndOrientation(origin, sight, up);
  }
  int Placements = 0;
};

TEST(ZELViewer, GivenMainViewpointIsHeldUntilTheViewerGoes) {
  ZELLiveObjectGuard guard;
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  auto recording = ZELRefPtr<ZELTestRecordingViewpoint>::Adopt(new ZELTestRecordingViewpoint());
  ASSERT_TRUE(scene && recording);
  // The constructor takes references of its own and does not take over the caller's, so both smart
  // pointers stay owners.
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer(scene.Get(), recording.Get()));
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->GetMainViewpoint(), recording.Get());
  EXPECT_EQ(viewer->GetScene(), scene.Get());
  // The creator's, the viewer's, the support's main and its list entry.
  EXPECT_EQ(recording->GetRefCount(), 4U);
  // The test's reference and the viewer's. The support reports the same scene but adds no count of
  // its own.
  EXPECT_EQ(scene->GetRefCount(), 2U);
  viewer->GetMain3DViewpoint().SetPositionAndOrientation(
      {1.0, 2.0, 3.0}, ZELMathDirectionf(ZELMathDirection(0.0, 0.0, -1.0)),
      ZELMathDirectionf(ZELMathDirection(0.0, 1.0, 0.0)));
  // The call through the base class reference reaches the override. A count of exactly 1 also
  // shows that the viewer's constructor did not place the viewpoint it was given.
  EXPECT_EQ(recording->Placements, 1);
  // Ending the viewer must drop three references to the viewpoint, 4 down to 1, and one to the
  // scene.
  viewer.Reset();
  EXPECT_EQ(recording->GetRefCount(), 1U);
  EXPECT_EQ(scene->GetRefCount(), 1U);
}

TEST(ZELViewer, SceneIsHeldAndReplaced) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto other = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  ASSERT_TRUE(viewer && other);
  viewer->SetScene(other.Get());
  EXPECT_EQ(viewer->GetScene(), other.Get());
  EXPECT_EQ(other->GetRefCount(), 2U);
  // Null is a valid argument: it releases the held scene and leaves the viewer without one.
  viewer->SetScene(nullptr);
  EXPECT_EQ(viewer->GetScene(), nullptr);
  EXPECT_EQ(other->GetRefCount(), 1U);
}

TEST(ZELViewer, ViewerWhoseDefaultSceneCannotBeMadeShowsNoScene) {
  ZELLiveObjectGuard guard;
  // Allocation 1 is the viewer, 2 its default scene.
  ZELAllocator::FailNthAllocation(2);
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  // Read before the cancel, this confirms that the planned failure was really reached.
  const bool failed = ZELAllocator::HasFailed();
  // Cancelled before the first ASSERT, because a failing ASSERT leaves the test at once and would
  // leave the failure armed for later code.
  ZELAllocator::CancelFailure();
  ASSERT_TRUE(failed);
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->GetScene(), nullptr);
  // Drawn, it is all the plain grey background.
  ZELVisPrintSupport printSupport;
  // The support must still be drawable without a scene, so a picture is expected here and not
  // null.
  auto picture =
      ZELRefPtr<ZELPixelImage>::Adopt(printSupport.GeneratePicture(viewer->GetSupport(), 8, 4));
  ASSERT_TRUE(picture);
  for (unsigned int y = 0; y < 4; ++y) {
    for (unsigned int x = 0; x < 8; ++x) {
      EXPECT_EQ(zelvistest::PixelAt(*picture, x, y), (zelvistest::Rgba{128, 128, 128, 255}));
    }
  }
}

TEST(ZELViewer, FailedViewerAllocationRunsNoConstructor) {
  ZELLiveObjectGuard guard;
  ZELAllocator::FailNthAllocation(1);
  // A failed allocation makes this new give null instead of throwing. The language then skips the
  // constructor, so there is no object to release.
  ZELViewer* viewer = new ZELViewer();
  ZELAllocator::CancelFailure();
  EXPECT_EQ(viewer, nullptr);
}

} // namespace

// A frame window and the viewer it shows: held with a reference, replaced,
// and released with the window.

#include "Frm/ZELFrmWindow.h"
#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZELViewer.h"

#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

namespace {

TEST(ZELFrmWindow, HoldsItsViewerUntilReplacedOrGone) {
  ZELLiveObjectGuard guard;
  auto first = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  auto second = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  ASSERT_TRUE(first && second);
  auto window = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow(first.Get()));
  ASSERT_TRUE(window);
  EXPECT_EQ(window->GetViewer(), first.Get());
  // One reference belongs to this test and one to the window.
  EXPECT_EQ(first->GetRefCount(), 2U);
  window->SetViewer(second.Get());
  EXPECT_EQ(window->GetViewer(), second.Get());
  // The replaced viewer loses the window's reference at once, not when the window goes.
  EXPECT_EQ(first->GetRefCount(), 1U);
  EXPECT_EQ(second->GetRefCount(), 2U);
  window->SetViewer(second.Get());
  EXPECT_EQ(second->GetRefCount(), 2U) << "the same viewer again keeps one reference";
  // Drops the only reference to the window, which must give back the one it holds on the second
  // viewer: 2 becomes 1.
  window.Reset();
  EXPECT_EQ(second->GetRefCount(), 1U);
}

TEST(ZELFrmWindow, WindowWithoutViewerAnswersNull) {
  ZELLiveObjectGuard guard;
  auto window = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow());
  ASSERT_TRUE(window);
  EXPECT_EQ(window->GetViewer(), nullptr);
  // Null replaces null here, so the setter must cope with having nothing to release and nothing to
  // hold.
  window->SetViewer(nullptr);
  EXPECT_EQ(window->GetViewer(), nullptr);
}

TEST(ZELFrmWindow, FailedAllocationTakesNoReferenceOnTheViewer) {
  ZELLiveObjectGuard guard;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  ASSERT_TRUE(viewer);
  // Armed after the viewer exists, so the first allocation to fail is the window's.
  ZELAllocator::FailNthAllocation(1);
  // The failed new gives null instead of throwing, and the constructor that would take the
  // reference does not run.
  ZELFrmWindow* window = new ZELFrmWindow(viewer.Get());
  ZELAllocator::CancelFailure();
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(viewer->GetRefCount(), 1U);
}

} // namespace

// The frame layout and its windows: the current viewer as the product looks
// it up (current layout, its current window, that window's viewer), and the
// references that the process, the layout and the windows hold and release.

#include "Frm/ZELFrmLayout.h"
#include "Frm/ZELFrmWindow.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZELViewer.h"

#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

namespace {

// The lookup the product makes: a null at any step means no current viewer.
ZELViewer* CurrentViewer() {
  ZELFrmLayout* layout = ZELFrmLayout::GetCurrentLayout();
  ZELFrmWindow* window = layout != nullptr ? layout->GetCurrentWindow() : nullptr;
  return window != nullptr ? window->GetViewer() : nullptr;
}

// No test may leave a current layout behind for the next one.
class ZELFrmLayoutTest : public testing::Test {
protected:
  void TearDown() override { ZELFrmLayout::SetCurrentLayout(nullptr); }
};

enum class Arrangement { NoLayout, LayoutWithoutWindow, WindowWithoutViewer, WindowWithViewer };

struct LookupRow {
  const char* Name;
  Arrangement Kind;
};

class ZELFrmCurrentViewer : public ZELFrmLayoutTest,
                            public testing::WithParamInterface<LookupRow> {};

TEST_P(ZELFrmCurrentViewer, IsTheCurrentWindowsViewerOrNull) {
  ZELLiveObjectGuard guard;
  const Arrangement kind = GetParam().Kind;
  auto viewer = ZELRefPtr<ZELViewer>::Adopt(new ZELViewer());
  ASSERT_TRUE(viewer);
  {
    auto layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
    auto window = ZELRefPtr<ZELFrmWindow>::Adopt(
        new ZELFrmWindow(kind == Arrangement::WindowWithViewer ? viewer.Get() : nullptr));
    ASSERT_TRUE(layout && window);
    if (kind == Arrangement::WindowWithoutViewer || kind == Arrangement::WindowWithViewer) {
      layout->SetCurrentWindow(window.Get());
    }
    if (kind != Arrangement::NoLayout) {
      ZELFrmLayout::SetCurrentLayout(layout.Get());
    }
  }
  EXPECT_EQ(CurrentViewer(), kind == Arrangement::WindowWithViewer ? viewer.Get() : nullptr);
  EXPECT_EQ(viewer->GetRefCount(), kind == Arrangement::WindowWithViewer ? 2U : 1U)
      << "the lookup hands out no reference";
  // Clearing the current layout lets go of the layout, its window and the
  // window's reference on the viewer.
  ZELFrmLayout::SetCurrentLayout(nullptr);
  EXPECT_EQ(CurrentViewer(), nullptr);
  EXPECT_EQ(viewer->GetRefCount(), 1U);
}

const LookupRow LookupRows[] = {
    {"NoLayout", Arrangement::NoLayout},
    {"LayoutWithoutWindow", Arrangement::LayoutWithoutWindow},
    {"WindowWithoutViewer", Arrangement::WindowWithoutViewer},
    {"WindowWithViewer", Arrangement::WindowWithViewer},
};

INSTANTIATE_TEST_SUITE_P(Lookups, ZELFrmCurrentViewer, testing::ValuesIn(LookupRows),
                         [](const testing::TestParamInfo<LookupRow>& row) {
                           return std::string(row.param.Name);
                         });

TEST_F(ZELFrmLayoutTest, CurrentLayoutIsHeldByTheProcessAndReplaced) {
  ZELLiveObjectGuard guard;
  auto first = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
  auto second = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(ZELFrmLayout::GetCurrentLayout(), nullptr);
  ZELFrmLayout::SetCurrentLayout(first.Get());
  EXPECT_EQ(ZELFrmLayout::GetCurrentLayout(), first.Get());
  EXPECT_EQ(first->GetRefCount(), 2U);
  // Setting the same layout again keeps one reference.
  ZELFrmLayout::SetCurrentLayout(first.Get());
  EXPECT_EQ(first->GetRefCount(), 2U);
  ZELFrmLayout::SetCurrentLayout(second.Get());
  EXPECT_EQ(ZELFrmLayout::GetCurrentLayout(), second.Get());
  EXPECT_EQ(first->GetRefCount(), 1U);
  EXPECT_EQ(second->GetRefCount(), 2U);
  ZELFrmLayout::SetCurrentLayout(nullptr);
  EXPECT_EQ(second->GetRefCount(), 1U);
}

TEST_F(ZELFrmLayoutTest, LayoutThatOnlyTheProcessHoldsGoesWhenCleared) {
  ZELLiveObjectGuard guard;
  ZELFrmLayout* layout = new ZELFrmLayout();
  ASSERT_NE(layout, nullptr);
  ZELFrmWindow* window = new ZELFrmWindow(nullptr);
  ASSERT_NE(window, nullptr);
  layout->SetCurrentWindow(window);
  ASSERT_EQ(layout->AddWindow(window), S_OK);
  window->Release();
  ZELFrmLayout::SetCurrentLayout(layout);
  layout->Release();
  EXPECT_EQ(guard.GetExtraObjects(), 2) << "the layout and its window";
  ZELFrmLayout::SetCurrentLayout(nullptr);
  EXPECT_EQ(guard.GetExtraObjects(), 0);
}

TEST_F(ZELFrmLayoutTest, WindowsAreHeldOnceAndRemovingTheCurrentOneLeavesNone) {
  ZELLiveObjectGuard guard;
  auto layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
  auto a = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow());
  auto b = ZELRefPtr<ZELFrmWindow>::Adopt(new ZELFrmWindow());
  ASSERT_TRUE(layout && a && b);
  EXPECT_EQ(layout->AddWindow(a.Get()), S_OK);
  EXPECT_EQ(layout->AddWindow(b.Get()), S_OK);
  EXPECT_EQ(layout->AddWindow(a.Get()), S_FALSE);
  EXPECT_EQ(layout->AddWindow(nullptr), E_POINTER);
  ASSERT_EQ(layout->GetWindowCount(), 2U);
  EXPECT_EQ(layout->GetWindow(0), a.Get());
  EXPECT_EQ(layout->GetWindow(1), b.Get());
  EXPECT_EQ(layout->GetWindow(2), nullptr);
  EXPECT_EQ(a->GetRefCount(), 2U);
  layout->SetCurrentWindow(a.Get());
  EXPECT_EQ(a->GetRefCount(), 3U);
  EXPECT_EQ(layout->RemoveWindow(a.Get()), S_OK);
  EXPECT_EQ(layout->GetCurrentWindow(), nullptr);
  EXPECT_EQ(a->GetRefCount(), 1U);
  EXPECT_EQ(layout->RemoveWindow(a.Get()), S_FALSE);
  // A current window that is not one of the layout's windows is still held.
  layout->SetCurrentWindow(a.Get());
  EXPECT_EQ(a->GetRefCount(), 2U);
  layout->SetCurrentWindow(b.Get());
  EXPECT_EQ(a->GetRefCount(), 1U);
  EXPECT_EQ(b->GetRefCount(), 3U);
  layout.Reset();
  EXPECT_EQ(b->GetRefCount(), 1U);
}

} // namespace

#pragma once
// The frame layout: the application's set of windows, one of them current.
// The process has at most one current layout, on which it keeps a reference;
// the layout keeps a reference on each of its windows and on its current
// window. Clearing the current layout (SetCurrentLayout(nullptr)) drops the
// process's reference, so a layout that nobody else holds goes with its windows.
//
//   auto layout = ZELRefPtr<ZELFrmLayout>::Adopt(new ZELFrmLayout());
//   layout->SetCurrentWindow(window);
//   ZELFrmLayout::SetCurrentLayout(layout.Get());
//   ...
//   ZELFrmLayout::SetCurrentLayout(nullptr);

#include "Frm/Forward.h"
#include "System/ZELBaseUnknown.h"
#include "System/ZELFailureReason.h"
#include "System/ZELRefPtr.h"

#include <cstddef>
#include <vector>

class ZEL_PLATFORM_EXPORT ZELFrmLayout : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELFrmLayout)

public:
  ZELFrmLayout();
  ZELFrmLayout(const ZELFrmLayout&) = delete;
  ZELFrmLayout& operator=(const ZELFrmLayout&) = delete;
  ~ZELFrmLayout() override;

  // The process's current layout, borrowed, or null.
  [[nodiscard]] static ZELFrmLayout* GetCurrentLayout();
  // Takes a reference on `layout` (may be null) and drops the one on the old.
  static void SetCurrentLayout(ZELFrmLayout* layout);

  // The current window, borrowed, or null.
  [[nodiscard]] ZELFrmWindow* GetCurrentWindow() const {
    return ZELFailureReason::NoteIfNull(CurrentWindow.Get(), "the current layout has no current window");
  }
  // Takes a reference on `window` (may be null) and drops the one on the old;
  // the window need not be one of the layout's windows.
  void SetCurrentWindow(ZELFrmWindow* window);

  // The layout's windows, in the order added, each held with a reference.
  // AddWindow: E_POINTER for null, S_FALSE when already there, E_OUTOFMEMORY.
  HRESULT AddWindow(ZELFrmWindow* window);
  // Drops the window (and makes no window current if it was); S_FALSE when absent.
  HRESULT RemoveWindow(ZELFrmWindow* window);
  [[nodiscard]] std::size_t GetWindowCount() const { return Windows.size(); }
  // Borrowed, or null for an index out of range.
  [[nodiscard]] ZELFrmWindow* GetWindow(std::size_t index) const;

private:
  std::vector<ZELRefPtr<ZELFrmWindow>> Windows;
  ZELRefPtr<ZELFrmWindow> CurrentWindow;
};

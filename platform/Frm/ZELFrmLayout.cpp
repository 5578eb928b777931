#include "Frm/ZELFrmLayout.h"

#include "System/ZELFailureReason.h"

#include "Frm/ZELFrmWindow.h"

#include <algorithm>
#include <new>
#include <utility>

ZEL_DEFINE_CLASS(ZELFrmLayout, ZELBaseUnknown, "ZELFrm")

namespace {

// The process's current layout. The holder is never destroyed, so that no
// layout goes during the process's static destruction, when the frameworks
// it reaches may be gone already; SetCurrentLayout(nullptr) lets it go.
ZELRefPtr<ZELFrmLayout>& CurrentLayout() {
  static auto& held = *new ZELRefPtr<ZELFrmLayout>();
  return held;
}

} // namespace

ZELFrmLayout::ZELFrmLayout() = default;

ZELFrmLayout::~ZELFrmLayout() = default;

ZELFrmLayout* ZELFrmLayout::GetCurrentLayout() {
  return ZELFailureReason::NoteIfNull(CurrentLayout().Get(), "no current layout");
}

void ZELFrmLayout::SetCurrentLayout(ZELFrmLayout* layout) {
  CurrentLayout() = ZELRefPtr<ZELFrmLayout>::Retain(layout);
}

void ZELFrmLayout::SetCurrentWindow(ZELFrmWindow* window) {
  CurrentWindow = ZELRefPtr<ZELFrmWindow>::Retain(window);
}

HRESULT ZELFrmLayout::AddWindow(ZELFrmWindow* window) {
  if (window == nullptr) {
    return E_POINTER;
  }
  if (std::find(Windows.begin(), Windows.end(), window) != Windows.end()) {
    return S_FALSE;
  }
  try {
    Windows.push_back(ZELRefPtr<ZELFrmWindow>::Retain(window));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT ZELFrmLayout::RemoveWindow(ZELFrmWindow* window) {
  const auto found = std::find(Windows.begin(), Windows.end(), window);
  if (window == nullptr || found == Windows.end()) {
    return S_FALSE;
  }
  // Held until both the list and the current window have let it go.
  const ZELRefPtr<ZELFrmWindow> removed = std::move(*found);
  Windows.erase(found);
  if (CurrentWindow == window) {
    CurrentWindow.Reset();
  }
  return S_OK;
}

ZELFrmWindow* ZELFrmLayout::GetWindow(std::size_t index) const {
  return index < Windows.size() ? Windows[index].Get() : nullptr;
}

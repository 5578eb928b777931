#include "Frm/ZELFrmLayout.h"

#include "Frm/ZELFrmWindow.h"

#include <algorithm>
#include <new>

ZEL_DEFINE_CLASS(ZELFrmLayout, ZELBaseUnknown, "ZELFrm")

namespace {

// The process's current layout, held with a reference.
ZELFrmLayout* currentLayout = nullptr;

} // namespace

ZELFrmLayout::ZELFrmLayout() = default;

ZELFrmLayout::~ZELFrmLayout() {
  SetCurrentWindow(nullptr);
  std::vector<ZELFrmWindow*> windows;
  windows.swap(Windows);
  for (ZELFrmWindow* window : windows) {
    window->Release();
  }
}

ZELFrmLayout* ZELFrmLayout::GetCurrentLayout() { return currentLayout; }

void ZELFrmLayout::SetCurrentLayout(ZELFrmLayout* layout) {
  // The new one is held before the old one goes, which may be the same.
  if (layout != nullptr) {
    layout->AddRef();
  }
  ZELFrmLayout* old = currentLayout;
  currentLayout = layout;
  if (old != nullptr) {
    old->Release();
  }
}

void ZELFrmLayout::SetCurrentWindow(ZELFrmWindow* window) {
  if (window != nullptr) {
    window->AddRef();
  }
  ZELFrmWindow* old = CurrentWindow;
  CurrentWindow = window;
  if (old != nullptr) {
    old->Release();
  }
}

HRESULT ZELFrmLayout::AddWindow(ZELFrmWindow* window) {
  if (window == nullptr) {
    return E_POINTER;
  }
  if (std::find(Windows.begin(), Windows.end(), window) != Windows.end()) {
    return S_FALSE;
  }
  try {
    Windows.push_back(window);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  window->AddRef();
  return S_OK;
}

HRESULT ZELFrmLayout::RemoveWindow(ZELFrmWindow* window) {
  const auto found = std::find(Windows.begin(), Windows.end(), window);
  if (window == nullptr || found == Windows.end()) {
    return S_FALSE;
  }
  Windows.erase(found);
  if (CurrentWindow == window) {
    SetCurrentWindow(nullptr);
  }
  window->Release();
  return S_OK;
}

ZELFrmWindow* ZELFrmLayout::GetWindow(std::size_t index) const {
  return index < Windows.size() ? Windows[index] : nullptr;
}

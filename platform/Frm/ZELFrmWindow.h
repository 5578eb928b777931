#pragma once
// A window of the application frame. A window may show a 3-D viewer: it then
// holds a reference on it, dropped when the viewer is replaced or the window
// goes.
//
//   auto* window = new ZELFrmWindow(viewer); // the window takes its own reference
//   ZELViewer* shown = window->GetViewer();  // borrowed

#include "System/ZELBaseUnknown.h"
#include "System/ZELRefPtr.h"
#include "Vis/Forward.h"

class ZEL_PLATFORM_EXPORT ZELFrmWindow : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELFrmWindow)

public:
  explicit ZELFrmWindow(ZELViewer* viewer = nullptr);
  ZELFrmWindow(const ZELFrmWindow&) = delete;
  ZELFrmWindow& operator=(const ZELFrmWindow&) = delete;
  ~ZELFrmWindow() override;

  // The window's own viewer, or null for a window without one. Borrowed: no
  // reference for the caller.
  virtual ZELViewer* GetViewer();
  // Takes a reference on `viewer` (may be null) and drops the old one.
  void SetViewer(ZELViewer* viewer);

private:
  ZELRefPtr<ZELViewer> Viewer;
};

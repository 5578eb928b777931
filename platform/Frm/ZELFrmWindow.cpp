/*
 * Holds a counted reference on one viewer and lends it out without a reference; a null viewer is
 * returned as null, with a reason noted.
 */
#include "Frm/ZELFrmWindow.h"

#include "System/ZELFailureReason.h"
#include "Vis/ZELViewer.h"

ZEL_DEFINE_CLASS(ZELFrmWindow, ZELBaseUnknown, "ZELFrm")

ZELFrmWindow::ZELFrmWindow(ZELViewer* viewer) : Viewer(ZELRefPtr<ZELViewer>::Retain(viewer)) {}

ZELFrmWindow::~ZELFrmWindow() = default;

ZELViewer* ZELFrmWindow::GetViewer() {
  return ZELFailureReason::NoteIfNull(Viewer.Get(), "the current window has no viewer");
}

void ZELFrmWindow::SetViewer(ZELViewer* viewer) { Viewer = ZELRefPtr<ZELViewer>::Retain(viewer); }

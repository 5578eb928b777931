#include "Frm/ZELFrmWindow.h"

#include "Vis/ZELViewer.h"

ZEL_DEFINE_CLASS(ZELFrmWindow, ZELBaseUnknown, "ZELFrm")

ZELFrmWindow::ZELFrmWindow(ZELViewer* viewer) { SetViewer(viewer); }

ZELFrmWindow::~ZELFrmWindow() { SetViewer(nullptr); }

ZELViewer* ZELFrmWindow::GetViewer() { return Viewer; }

void ZELFrmWindow::SetViewer(ZELViewer* viewer) {
  if (viewer != nullptr) {
    viewer->AddRef();
  }
  ZELViewer* old = Viewer;
  Viewer = viewer;
  if (old != nullptr) {
    old->Release();
  }
}

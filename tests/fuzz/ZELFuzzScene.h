#pragma once
// The application around the library as its fuzz targets need it: the
// default scene in a viewer of a small graphic size (so renders are fast),
// shown in the current window of the current frame layout, and a memory-only
// image cache. The layout stays current while the object lives.
//
//   const ZELFuzzScene scene(64, 36);
//   generator.GetThumbnail(...);   // renders 64 x 36

#include "Frm/ZELFrmLayout.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZELViewer.h"

class ZELFuzzScene {
public:
  ZELFuzzScene(float width, float height);
  ZELFuzzScene(const ZELFuzzScene&) = delete;
  ZELFuzzScene& operator=(const ZELFuzzScene&) = delete;
  ~ZELFuzzScene();

  [[nodiscard]] ZELViewer& GetViewer() const { return *Viewer; }

private:
  ZELRefPtr<ZELViewer> Viewer;
  ZELRefPtr<ZELFrmLayout> Layout;
};

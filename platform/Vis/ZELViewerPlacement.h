#pragma once
// Where AddViewpoint puts a viewpoint in a viewer's (or drawing support's)
// ordered list of viewpoints. A viewpoint already listed moves there.

enum ZELViewerPlacement : int {
  ZELViewerPlacement_Back = 0,  // after every other viewpoint
  ZELViewerPlacement_Front = 1, // before every other viewpoint
};

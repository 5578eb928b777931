#pragma once
// Forward declarations of the Vis framework.

struct ZELVisColor;
class ZELVisMesh;
class ZELVisScene;
class ZEL3DViewpoint;
class ZELSupport;
class ZELViewer;
class ZELVisPrintSupport;
class ZELVisRasterizer;

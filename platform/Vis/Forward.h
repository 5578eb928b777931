/*
 * Lets headers name the scene, mesh, texture, viewpoint and support types through pointers or
 * references without including their definitions.
 */
#pragma once
// Forward declarations of the Vis framework.

struct ZELVisColor;
struct ZELVisLinearColor;
struct ZELVisVertexColor;
class ZELVisMaterial;
class ZELVisMesh;
class ZELVisSampler;
class ZELVisSRGB;
class ZELVisTexture;
class ZELVisTextureLevel;
class ZELVisScene;
class ZEL3DViewpoint;
class ZELSupport;
class ZELViewer;
class ZELVisPrintSupport;
class ZELVisRasterizer;

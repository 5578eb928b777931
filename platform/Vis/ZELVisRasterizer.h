#pragma once
// The software renderer behind every picture of the Vis framework. It owns a
// colour buffer (RGBA bytes, rows top to bottom), an inverse-depth buffer and
// the camera and light of the current drawing; nothing is shared between two
// rasterizers.
//
// Each triangle goes through small steps: to camera space, clipping against
// the near plane and a guard band around the view (so that triangles reaching
// behind the camera are cut, not flipped), projection, flat Lambert shading
// (one directional light plus ambient, two-sided) and rasterization with edge
// functions, row by row within the triangle's screen-clamped bounding box,
// with a depth test (nearer wins; an equal depth keeps what was drawn first).
// The output depends only on the inputs.
//
// A drawing runs in three passes, each split into parts that the render
// pool (ZELVisRenderPool) shares among its threads: the vertices of every
// mesh to camera and screen, once each; the triangles set up, shaded and
// sorted into bands of rows, in drawing order; and the bands drawn, each
// holding its own rows. Every pixel sees its triangles in the order of one
// thread's drawing, so the picture does not depend on the thread count. The
// buffers stay allocated while the size stays the same.
//
//   ZELVisRasterizer rasterizer;
//   if (ZELSucceeded(rasterizer.Resize(160, 90))) {
//     rasterizer.SetViewpoint(viewpoint);
//     rasterizer.DrawScene(scene, false, 1.0F, ZELVisHighlight::Shown);
//     rasterizer.CopyTo(*image, 0, 0, 1);
//   }

#include "Math/ZELMathDirection.h"
#include "Math/ZELMathPoint.h"
#include "Math/ZELMathVector.h"
#include "System/ZELPlatformExport.h"
#include "System/ZELTypes.h"
#include "Vis/Forward.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELVisBuffer.h"
#include "Vis/ZELVisColor.h"
#include "Vis/ZELVisMesh.h"

#include "Image/Forward.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Whether a drawing shows the selection highlight of highlighted meshes.
enum class ZELVisHighlight { Shown, Hidden };

class ZEL_PLATFORM_EXPORT ZELVisRasterizer {
public:
  // Distance of the near plane in front of the camera, in scene units, until
  // a viewpoint gives its own.
  static constexpr double NearDistance = ZEL3DViewpoint::DefaultNearDistance;
  // The background of a drawing without scene.
  static constexpr ZELVisColor NoSceneBackground{128, 128, 128};
  // The colour in which a highlighted (selected) mesh is shaded.
  static constexpr ZELVisColor HighlightColor{255, 160, 0};

  ZELVisRasterizer() = default;
  ZELVisRasterizer(const ZELVisRasterizer&) = delete;
  ZELVisRasterizer& operator=(const ZELVisRasterizer&) = delete;

  // Makes the buffers width x height: E_INVALIDARG for a zero side,
  // E_OUTOFMEMORY when they cannot be had (the rasterizer is then 0 x 0).
  HRESULT Resize(unsigned int width, unsigned int height);
  [[nodiscard]] unsigned int GetWidth() const { return Width; }
  [[nodiscard]] unsigned int GetHeight() const { return Height; }

  // The camera for the next meshes; the aspect ratio is the buffers' one.
  void SetViewpoint(const ZEL3DViewpoint& viewpoint);
  // `travel` is the direction in which the light goes; ambient in 0-1.
  void SetLight(const ZELMathDirection& travel, float ambient, float intensity);

  // Fills the colour buffer with a vertical gradient and resets the depth.
  void ClearBackground(const ZELVisColor& top, const ZELVisColor& bottom);
  void DrawMesh(const ZELVisMesh& mesh);
  // Background, light and every mesh of `scene`, highlighted meshes in
  // HighlightColor when `highlight` is Shown; null draws the plain
  // NoSceneBackground.
  void DrawScene(const ZELVisScene* scene, bool plainBackground, float lightIntensity,
                 ZELVisHighlight highlight);

  // Softens the steps along the edges of what was drawn: each pixel that
  // differs clearly from one of its four neighbours becomes a weighted mean
  // of itself and them. Flat areas and gentle gradients stay exactly as drawn.
  void SmoothEdges();
  // RGBA of one pixel; transparent black outside.
  void GetPixel(unsigned int x, unsigned int y, std::uint8_t rgba[4]) const;
  // Writes the colour buffer into `image` with its top left at (x, y), each
  // image pixel the average of a scale x scale block (scale 1 or more);
  // what falls outside the image is cut. S_OK; S_FALSE when nothing falls
  // inside; E_OUTOFMEMORY when a uniform image's buffer cannot be made (the
  // image is left as it was).
  [[nodiscard]] HRESULT CopyTo(ZELPixelImage& image, unsigned int x, unsigned int y,
                               unsigned int scale) const;

  // Triangles that reached the rasterization step, and those of them that the
  // clipping step had to cut, since the last Resize.
  [[nodiscard]] std::uint64_t GetDrawnTriangleCount() const { return DrawnTriangles; }
  [[nodiscard]] std::uint64_t GetClippedTriangleCount() const { return ClippedTriangles; }

private:
  struct CameraPoint {
    double X;     // right
    double Y;     // up
    double Depth; // along the sight
  };
  struct ScreenPoint {
    double X;            // pixels from the left edge
    double Y;            // pixels from the top edge
    double InverseDepth; // 1 / depth, affine across the screen
  };
  struct TransformedVertex {
    CameraPoint Camera;
    unsigned int Outside; // one bit per clip plane the point lies outside of
    ScreenPoint Screen;   // set when Outside is 0
  };
  // The pixels whose centres lie in a triangle's bounding box, clamped to the
  // screen.
  struct PixelBox {
    unsigned int FirstX;
    unsigned int LastX;
    unsigned int FirstY;
    unsigned int LastY;
  };
  // A triangle ready for the rows of a band.
  struct ScreenTriangle {
    ScreenPoint Corners[3];
    PixelBox Box;
    std::uint32_t Packed; // its colour
  };
  // A mesh of the drawing under way, its vertices from FirstVertex on in
  // Vertices.
  struct QueuedMesh {
    const ZELVisMesh* Mesh;
    ZELVisColor Color;
    std::size_t FirstVertex;
    // A convex solid seen from outside: its faces turned away from the eye
    // are left out, told by a point inside it (FindSolidsSeenFromOutside).
    bool SeenFromOutside = false;
    CameraPoint Inside{0.0, 0.0, 0.0};
  };
  // Triangles first to first + count - 1 of one queued mesh, set up into
  // one list per band.
  struct TriangleRun {
    std::size_t MeshIndex = 0;
    std::size_t First = 0;
    std::size_t Count = 0;
    std::vector<std::vector<ScreenTriangle>> Bands;
    std::uint64_t Drawn = 0;
    std::uint64_t Clipped = 0;
  };
  // A clip plane, serving both the test of which side a point lies on and
  // the distance at which an edge is cut: the signed distance is Sign *
  // Axis + Slope * Depth, or Sign * Axis + Offset without slope,
  // non-negative inside.
  struct ClipPlane {
    double CameraPoint::*Axis;
    double Sign;
    double Slope;
    double Offset;
  };
  static constexpr int ClipPlaneCount = 5;         // near, left, right, bottom, top
  static constexpr unsigned int NearPlaneBit = 1U; // of TransformedVertex::Outside
  static constexpr int MaxClippedPoints = 10;      // 3 points, at most one more per clip plane

  [[nodiscard]] CameraPoint ToCamera(const ZELMathPoint& point) const;
  // Cuts the triangle to the near plane and the guard band; returns the number
  // of points of the resulting convex polygon (0 when nothing is left).
  int ClipToFrustum(const CameraPoint (&triangle)[3], CameraPoint (&polygon)[MaxClippedPoints],
                    bool& clipped) const;
  // Cuts the convex polygon of `count` points by one plane; returns the
  // number of points left.
  int ClipByPlane(int plane, CameraPoint (&polygon)[MaxClippedPoints], int count,
                  bool& clipped) const;
  [[nodiscard]] double PlaneDistance(int plane, const CameraPoint& point) const;
  // True when the eye, at the camera's origin, lies clearly on the same side
  // of the plane through a, b and c as `inside`, a point inside the solid.
  [[nodiscard]] static bool FacesAway(const CameraPoint& a, const CameraPoint& b,
                                      const CameraPoint& c, const CameraPoint& inside);
  [[nodiscard]] unsigned int OutsidePlanes(const CameraPoint& point) const;
  [[nodiscard]] ScreenPoint Project(const CameraPoint& point) const;
  // false when the box holds no pixel.
  bool FindPixelBox(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c,
                    PixelBox& box) const;
  // The packed RGBA of a flat-shaded face; false for a degenerate face.
  bool ShadeFace(const ZELMathPoint& a, const ZELMathPoint& b, const ZELMathPoint& c,
                 const ZELVisColor& color, std::uint32_t& packed) const;

  // The drawing's passes: meshes queued, then drawn together.
  void QueueMesh(const ZELVisMesh& mesh, const ZELVisColor& color);
  void DrawQueued();
  bool PrepareRuns();
  // BandCount, BandRows, RunSize and VertexPartSize for the queued meshes.
  void ChooseParts();
  // part(0) to part(count - 1): on the render pool when `shared`, else in
  // turn on this thread.
  template <typename Part> static void InParts(std::size_t count, bool shared, const Part& part);
  // The background gradient from ClearTop to ClearBottom on the rows, and
  // their depth reset.
  void ClearRows(unsigned int firstRow, unsigned int lastRow);
  void TransformVertices(std::size_t first, std::size_t count);
  void FindSolidsSeenFromOutside();
  void SetUpRun(TriangleRun& run);
  void SetUpTriangle(const ZELVisTriangle& triangle, const QueuedMesh& queued, TriangleRun& run);
  void SetUpClipped(const TransformedVertex (&corners)[3], std::uint32_t packed, TriangleRun& run);
  void AddToBands(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c,
                  const PixelBox& box, std::uint32_t packed, TriangleRun& run) const;
  void DrawBand(unsigned int band);
  // The rows that SmoothEdges keeps aside, in SmoothColours and SmoothLights.
  struct SmoothRows {
    std::uint32_t* AboveColours;
    std::uint32_t* DrawnColours;
    std::uint16_t* AboveLight;
    std::uint16_t* Light;
    std::uint16_t* BelowLight;
  };
  // Smooths row y; `rows` holds the brightness of rows y - 1 and y and the
  // drawn colours of row y - 1.
  void SmoothRow(unsigned int y, const SmoothRows& rows);
  // Where CopyTo writes: the image pixels from (X, Y) on, Columns x Rows
  // of them, each the mean of a Scale x Scale block of the colour buffer.
  struct CopyArea {
    unsigned int X;
    unsigned int Y;
    unsigned int Columns;
    unsigned int Rows;
    unsigned int Scale;
  };
  void CopyRowsTo(std::uint8_t* pixels, std::size_t stride, const CopyArea& area) const;
  void CopyAveragedTo(ZELPixelImage& image, const CopyArea& area) const;
  // The rounded mean of the scale x scale block from (left, top) on.
  void AverageBlock(unsigned int left, unsigned int top, unsigned int scale,
                    std::uint8_t rgba[4]) const;
  // Draws the rows firstRow to lastRow of a triangle.
  void RasterizeTriangle(const ScreenTriangle& triangle, unsigned int firstRow,
                         unsigned int lastRow);

  ZELVisBuffer<std::uint32_t> Color; // RGBA bytes in memory order
  ZELVisBuffer<float> InverseDepth;  // 0 = nothing drawn (infinitely far)
  unsigned int Width = 0;
  unsigned int Height = 0;
  // The drawing under way; kept, with their storage, for the next one.
  std::vector<QueuedMesh> Queued;
  std::vector<TransformedVertex> Vertices; // of every queued mesh
  std::vector<TriangleRun> Runs;
  std::size_t RunCount = 0;       // of Runs, those in use
  std::size_t Triangles = 0;      // of the queued meshes
  std::size_t RunSize = 1;        // triangles per run, the last of a mesh's runs fewer
  std::size_t VertexPartSize = 1; // vertices transformed as one part
  // The background, cleared by the bands when pending.
  ZELVisColor ClearTop{};
  ZELVisColor ClearBottom{};
  bool ClearPending = false;
  unsigned int BandCount = 1;
  unsigned int BandRows = 1;
  // Rows kept aside by SmoothEdges.
  std::vector<std::uint32_t> SmoothColours;
  std::vector<std::uint16_t> SmoothLights;
  std::vector<std::uint8_t> SmoothMarks;
  // View: eye and orthonormal camera axes in scene coordinates.
  ZELMathPoint Eye;
  ZELMathVector Right{1.0, 0.0, 0.0};
  ZELMathVector Up{0.0, 1.0, 0.0};
  ZELMathVector Forward{0.0, 0.0, -1.0};
  double Near = NearDistance; // the viewpoint's near plane
  // Projection: tangents of the half view angles.
  double TanHalfX = 1.0;
  double TanHalfY = 1.0;
  double InverseTanHalfX = 1.0;
  double InverseTanHalfY = 1.0;
  // Near plane, then the sides of the guard band: left, right, bottom, top.
  ClipPlane Planes[ClipPlaneCount] = {};
  // Light: unit vector towards the light, ambient and diffuse shares.
  ZELMathVector ToLight{0.0, 0.0, 1.0};
  double Ambient = 0.3;
  double Diffuse = 0.7;
  std::uint64_t DrawnTriangles = 0;
  std::uint64_t ClippedTriangles = 0;
};

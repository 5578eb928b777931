#pragma once
// The software renderer behind every picture of the Vis framework. It owns a
// colour buffer (RGBA bytes, rows top to bottom), an inverse-depth buffer and
// the camera and light of the current drawing; nothing is shared between two
// rasterizers. The output depends only on the inputs, never on the number
// of threads that drew it.
//
//   ZELVisRasterizer rasterizer;
//   if (ZELSucceeded(rasterizer.Resize(160, 90))) {
//     rasterizer.SetViewpoint(viewpoint);
//     rasterizer.DrawScene(scene, ZELVisBackground::Gradient, 1.0F, ZELVisHighlight::Shown);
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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Vis/ZELVisClipper.h"
#include "Vis/ZELVisScreenTriangle.h"
#include "Vis/ZELVisTileBins.h"
#include "Vis/ZELVisTileRasterizer.h"
#include "Vis/ZELVisTileSamples.h"
#include "Vis/ZELVisTriangleShading.h"

// Whether a drawing shows the selection highlight of highlighted meshes.
enum class ZELVisHighlight { Shown, Hidden };
// Whether a scene's background runs from its top colour to its bottom one,
// or is its top colour alone.
enum class ZELVisBackground { Gradient, Plain };
// Whether the edges of a drawing are anti-aliased: multisampled, each pixel
// that an edge crosses the mean of ZELVisTileSamples::SampleCount samples.
enum class ZELVisAntialias { Off, Multisample };

// A drawing runs in three passes, each split into parts that the render
// pool (ZELVisRenderPool) shares among its threads: the vertices of every
// mesh to camera space and the screen, once each; the triangles culled
// (faces turned away, of convex solids and closed meshes seen from outside
// and of one-sided meshes), clipped (ZELVisClipper), lit (one directional
// light plus ambient, two-sided: flat for a plain mesh, per pixel by
// ZELVisTriangleShading for one with attributes) and set up once each,
// snapped to a sub-pixel grid with integer edge functions
// (ZELVisScreenTriangle), then put in the bins of the tiles they touch
// (ZELVisTileBins); and the tiles drawn, each by one thread in a copy that
// stays in its cache, opaque triangles in drawing order and then blended
// ones (ZELVisTileRasterizer), its anti-aliasing samples resolved at its
// end (ZELVisTileSamples). The buffers stay allocated while the size stays
// the same.
class ZEL_PLATFORM_EXPORT ZELVisRasterizer {
public:
  // Distance of the near plane in front of the camera, in scene units, until
  // a viewpoint gives its own.
  static constexpr double NearDistance = ZEL3DViewpoint::DefaultNearDistance;
  // The background of a drawing without scene.
  static constexpr ZELVisColor NoSceneBackground{128, 128, 128};
  // The colour in which a highlighted (selected) mesh is shaded.
  static constexpr ZELVisColor HighlightColor{255, 160, 0};
  // The largest side of a picture: the sub-pixel grid's edge functions
  // stay within 64 bits.
  static constexpr unsigned int MaxSide = 1U << 16;

  ZELVisRasterizer() = default;
  ZELVisRasterizer(const ZELVisRasterizer&) = delete;
  ZELVisRasterizer& operator=(const ZELVisRasterizer&) = delete;

  // Makes the buffers width x height, the whole picture: E_INVALIDARG for a
  // zero side or one above MaxSide, E_OUTOFMEMORY when they cannot be had
  // (the rasterizer is then 0 x 0).
  HRESULT Resize(unsigned int width, unsigned int height);
  [[nodiscard]] unsigned int GetWidth() const { return Width; }
  [[nodiscard]] unsigned int GetHeight() const { return Height; }
  // Makes the buffers hold the part from (left, top) of a picture of
  // width x height (a poster drawn piece by piece: the pieces fit together
  // exactly); a part reaching beyond the picture, or a picture above
  // MaxSide, is refused with E_INVALIDARG. Set before the viewpoint, whose
  // aspect ratio is the picture's; Resize makes the buffers the whole
  // picture again.
  HRESULT SetPictureArea(unsigned int width, unsigned int height, unsigned int left,
                         unsigned int top);

  // The camera for the next meshes; the aspect ratio is the picture's.
  void SetViewpoint(const ZEL3DViewpoint& viewpoint);
  // `travel` is the direction in which the light goes; ambient in 0-1.
  void SetLight(const ZELMathDirection& travel, float ambient, float intensity);
  // Anti-aliasing of the next drawings; Off until set.
  void SetAntialias(ZELVisAntialias antialias) { Antialias = antialias; }
  [[nodiscard]] ZELVisAntialias GetAntialias() const { return Antialias; }

  // Fills the colour buffer with a vertical gradient and resets the depth.
  void ClearBackground(const ZELVisColor& top, const ZELVisColor& bottom);
  void DrawMesh(const ZELVisMesh& mesh);
  // Background, light and every mesh of `scene`, highlighted meshes in
  // HighlightColor when `highlight` is Shown; null draws the plain
  // NoSceneBackground.
  void DrawScene(const ZELVisScene* scene, ZELVisBackground background, float lightIntensity,
                 ZELVisHighlight highlight);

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
  // Triangles left out as faces turned away from the eye (of convex solids
  // and closed meshes seen from outside, and of one-sided meshes), since
  // the last Resize.
  [[nodiscard]] std::uint64_t GetCulledTriangleCount() const { return CulledTriangles; }

private:
  using CameraPoint = ZELVisClipper::CameraPoint;
  using ScreenPoint = ZELVisScreenTriangle::Corner;
  struct TransformedVertex {
    CameraPoint Camera;
    unsigned int Outside; // one bit per clip plane the point lies outside of
    ScreenPoint Screen;   // set when Outside is 0
  };
  // A mesh of the drawing under way, its vertices from FirstVertex on in
  // Vertices.
  struct QueuedMesh {
    const ZELVisMesh* Mesh;
    ZELVisColor Color;
    std::size_t FirstVertex;
    // Shaded from its attributes and material (ZELVisTriangleShading), not
    // in its flat colour.
    bool Shaded = false;
    // A convex solid seen from outside: its faces turned away from the eye
    // are left out, told by a point inside it (ChooseCulling).
    bool SeenFromOutside = false;
    CameraPoint Inside{0.0, 0.0, 0.0};
    // Any other mesh: its back faces left out when the mesh says so.
    ZELVisMesh::FaceCulling Culling = ZELVisMesh::FaceCulling::None;
    // What every triangle of a shaded mesh shares: its material and the
    // light, set when the drawing starts.
    ZELVisTriangleShading::Corners Shading{};
  };
  // A triangle about to be set up: its flat colour, or its shading.
  struct Face {
    std::uint32_t Packed = 0;
    const ZELVisTriangleShading* Shading = nullptr;
  };
  // Triangles first to first + count - 1 of one queued mesh, set up into
  // bins of their own.
  struct TriangleRun {
    std::size_t MeshIndex = 0;
    std::size_t First = 0;
    std::size_t Count = 0;
    ZELVisTileBins Bins;
    std::uint64_t Drawn = 0;
    std::uint64_t Clipped = 0;
    std::uint64_t Culled = 0;
  };

  [[nodiscard]] CameraPoint ToCamera(const ZELMathPoint& point) const;
  // True when the eye, at the camera's origin, lies clearly on the same side
  // of the plane through a, b and c as `inside`, a point inside the solid.
  [[nodiscard]] static bool FacesAway(const CameraPoint& a, const CameraPoint& b,
                                      const CameraPoint& c, const CameraPoint& inside);
  [[nodiscard]] ScreenPoint Project(const CameraPoint& point) const;
  // The light on a face (ambient plus diffuse, at most 1) and which of its
  // sides faces the eye (1: the side (b - a) x (c - a) points to, else
  // -1); false for a degenerate face.
  bool LightFace(const ZELMathPoint& a, const ZELMathPoint& b, const ZELMathPoint& c,
                 double& intensity, double& facing) const;
  // What the corners of `triangle` carry, for a shaded mesh.
  void ShareShading(QueuedMesh& queued) const;
  void ShadeCorners(const QueuedMesh& queued, const ZELVisTriangle& triangle, double intensity,
                    double facing, ZELVisTriangleShading::Corners& corners) const;

  // The drawing's passes: meshes queued, then drawn together.
  void QueueMesh(const ZELVisMesh& mesh, const ZELVisColor& color);
  void DrawQueued();
  bool PrepareRuns();
  // A drawing thread's copy of the tile it draws, which stays in its cache,
  // and its anti-aliasing samples.
  struct TileWorker {
    std::vector<std::uint32_t> Color;
    std::vector<float> Depth;
    ZELVisTileSamples Samples;
    bool Sampled = false; // Samples allocated
  };
  // Room for `count` workers, with samples when `sampled`; false without it.
  bool PrepareWorkers(std::size_t count, bool sampled);
  // Fills TileOrder; false without memory for it.
  bool OrderTiles();
  // Whether the drawing's passes go to the render pool, and the sizes of
  // their parts, for the queued meshes.
  void ChooseParts();
  // part(0) to part(count - 1): on the render pool when `shared`, else in
  // turn on this thread.
  template <typename Part> static void InParts(std::size_t count, bool shared, const Part& part);
  // The background gradient from ClearTop to ClearBottom on the pixels of
  // `area` at `target`, and their depth reset.
  void ClearArea(const ZELVisTileRasterizer::Target& target,
                 const ZELVisTileRasterizer::Tile& area) const;
  void TransformVertices(std::size_t first, std::size_t count);
  // Which faces of each queued mesh may be left out.
  void ChooseCulling();
  void SetUpRun(TriangleRun& run);
  void SetUpTriangle(const ZELVisTriangle& triangle, const QueuedMesh& queued, TriangleRun& run);
  void SetUpClipped(const TransformedVertex (&corners)[3], const Face& face, TriangleRun& run);
  // Its flat colour or its shading; false when it is left out.
  bool MakeFace(const QueuedMesh& queued, const ZELVisTriangle& triangle, Face& face,
                std::optional<ZELVisTriangleShading>& shading, TriangleRun& run) const;
  // Sets up the screen triangle whose corners have `weights` of the mesh
  // triangle's corners, and bins it.
  void AddToBins(const ScreenPoint (&corners)[3], const double (&weights)[3][3], const Face& face,
                 TriangleRun& run) const;
  // Bins a set-up triangle, with its shading's planes.
  void Bin(ZELVisScreenTriangle& triangle, const ScreenPoint (&corners)[3],
           const double (&weights)[3][3], const Face& face, TriangleRun& run) const;
  // How far, in grid units, the samples of a pixel reach from its centre.
  [[nodiscard]] std::int64_t SampleReach() const {
    return Antialias == ZELVisAntialias::Multisample ? ZELVisTileSamples::Reach : 0;
  }
  // Draws the tiles, `workers` at once, each with its own samples.
  void DrawTiles(std::size_t workers);
  // Draws a tile in `worker`'s copy, then into the buffers; without one,
  // in the buffers.
  void DrawTile(std::size_t tile, TileWorker* worker, bool sampled);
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

  ZELVisBuffer<std::uint32_t> Color; // RGBA bytes in memory order
  ZELVisBuffer<float> InverseDepth;  // 0 = nothing drawn (infinitely far)
  unsigned int Width = 0;
  unsigned int Height = 0;
  // The picture the buffers are a part of, and where.
  unsigned int PictureWidth = 0;
  unsigned int PictureHeight = 0;
  unsigned int PictureLeft = 0;
  unsigned int PictureTop = 0;
  ZELVisAntialias Antialias = ZELVisAntialias::Off;
  // The drawing under way; kept, with their storage, for the next one.
  std::vector<QueuedMesh> Queued;
  std::vector<TransformedVertex> Vertices; // of every queued mesh
  std::vector<TriangleRun> Runs;
  std::size_t RunCount = 0;       // of Runs, those in use
  std::size_t Triangles = 0;      // of the queued meshes
  std::size_t RunSize = 1;        // triangles per run, the last of a mesh's runs fewer
  std::size_t VertexPartSize = 1; // vertices transformed as one part
  bool Shared = false;            // the passes go to the render pool
  unsigned int TileColumns = 0;
  unsigned int TileRows = 0;
  std::atomic<std::size_t> NextTile = 0; // the next tile a worker takes, in TileOrder
  std::vector<std::uint32_t> TileOrder;  // the tiles, busiest first
  std::vector<std::size_t> TileLoads;    // triangles binned per tile, kept for the next drawing
  std::vector<TileWorker> Workers;
  // The background, cleared by the tiles when pending.
  ZELVisColor ClearTop{};
  ZELVisColor ClearBottom{};
  bool ClearPending = false;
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
  ZELVisClipper Clipper;
  // Light: unit vector towards the light, ambient and diffuse shares.
  ZELMathVector ToLight{0.0, 0.0, 1.0};
  double Ambient = 0.3;
  double Diffuse = 0.7;
  std::uint64_t DrawnTriangles = 0;
  std::uint64_t ClippedTriangles = 0;
  std::uint64_t CulledTriangles = 0;
};

#include "Vis/ZELVisRasterizer.h"

#include "Image/ZELPixelImage.h"
#include "System/ZELSanitizers.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELVisMesh.h"
#include "Vis/ZELVisRenderPool.h"
#include "Vis/ZELVisSRGB.h"
#include "Vis/ZELVisScene.h"
#include "Vis/ZELVisTileRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <numbers>
#include <numeric>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float MinViewAngle = 1.0F;
constexpr float MaxViewAngle = 170.0F;
// The cosine below which a face counts as seen edge-on, or as passing
// through a solid's inside point (FacesAway).
constexpr double EdgeOnTolerance = 1e-9;

std::uint32_t Pack(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const std::uint8_t bytes[4] = {red, green, blue, 255};
  std::uint32_t packed = 0;
  std::memcpy(&packed, bytes, sizeof packed);
  return packed;
}

void Unpack(std::uint32_t packed, std::uint8_t rgba[4]) { std::memcpy(rgba, &packed, 4); }

// Clamped to 0-255 and rounded to nearest, halves up; NaN gives 0.
std::uint8_t ToByte(double value) {
  if (!(value > 0.0)) {
    return 0;
  }
  return value >= 255.0 ? std::uint8_t{255} : static_cast<std::uint8_t>(value + 0.5);
}

// The parts of a drawing. Below MinPixelsForPool pixels and
// MinTrianglesForPool triangles a drawing stays on the calling thread:
// waking the pool would cost more than it saves.
constexpr std::size_t MinVerticesPerPart = 128;
constexpr std::size_t MaxVerticesPerPart = 16384;
constexpr std::size_t MinTrianglesPerRun = 64;
constexpr std::size_t MaxTrianglesPerRun = 8192;
constexpr std::size_t RunsPerThread = 2;
constexpr std::size_t MinPixelsForPool = std::size_t{256} * 256;
constexpr std::size_t MinTrianglesForPool = 4096;
constexpr unsigned int TileWidth = ZELVisTileBins::TileWidth;
constexpr unsigned int TileHeight = ZELVisTileBins::TileHeight;
// Rows of the picture copied out as one part.
constexpr unsigned int CopyRows = 32;

// Whether a triangle in front of the eye shows its back: its corners run
// clockwise as the eye sees them, which on the screen, y down, is
// counter-clockwise.
bool TurnsAway(const ZELVisScreenTriangle::Corner (&c)[3]) {
  return (c[1].X - c[0].X) * (c[2].Y - c[0].Y) - (c[1].Y - c[0].Y) * (c[2].X - c[0].X) > 0.0;
}

// The colours and depths of width x height pixels from one place to another.
void CopyPixels(const ZELVisTileRasterizer::Target& from, const ZELVisTileRasterizer::Target& to,
                unsigned int width, unsigned int height) {
  for (unsigned int row = 0; row < height; ++row) {
    std::copy_n(from.Color + row * from.Stride, width, to.Color + row * to.Stride);
    std::copy_n(from.Depth + row * from.Stride, width, to.Depth + row * to.Stride);
  }
}

// From this size on, a picture's buffers (8 bytes a pixel) outgrow the
// caches: finished tiles go past them, so that their lines need not be read
// in first. Below it, the picture stays in cache for its copy out (measured:
// 1280 x 720 on one core 0.56 ms through the cache, 0.78 ms past it; 3840 x
// 2160 6.3 ms through it, 5.5 ms past it).
constexpr std::size_t MinPixelsToStream = std::size_t{2560} * 1440;

// `count` values of four bytes from `from` to `to`, with stores that go
// past the cache where the processor has them (SSE2) and `stream` asks.
void StreamValues(const void* from, void* to, std::size_t count, bool stream) {
  if (!stream) {
    std::memcpy(to, from, count * 4);
    return;
  }
#if defined(__SSE2__)
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  std::size_t done = 0;
  for (; done < count && (reinterpret_cast<std::uintptr_t>(out + done * 4) & 15U) != 0; ++done) {
    std::memcpy(out + done * 4, in + done * 4, 4);
  }
  for (; done + 4 <= count; done += 4) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + done * 4),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done * 4)));
  }
  std::memcpy(out + done * 4, in + done * 4, (count - done) * 4);
#else
  std::memcpy(to, from, count * 4);
#endif
}

void StreamPixels(const ZELVisTileRasterizer::Target& from, const ZELVisTileRasterizer::Target& to,
                  unsigned int width, unsigned int height, bool stream) {
  for (unsigned int row = 0; row < height; ++row) {
    StreamValues(from.Color + row * from.Stride, to.Color + row * to.Stride, width, stream);
    StreamValues(from.Depth + row * from.Stride, to.Depth + row * to.Stride, width, stream);
  }
#if defined(__SSE2__)
  if (stream) {
    _mm_sfence(); // the streamed stores seen by whoever reads the picture next
  }
#endif
}

} // namespace

HRESULT ZELVisRasterizer::Resize(unsigned int width, unsigned int height) {
  if (width == 0 || height == 0 || width > MaxSide || height > MaxSide) {
    return E_INVALIDARG;
  }
  const bool sameSize = width == Width && height == Height;
  try {
    Color.Resize(width, height);
    InverseDepth.Resize(width, height);
  } catch (const std::bad_alloc&) {
    Color.Release();
    InverseDepth.Release();
    Width = Height = PictureWidth = PictureHeight = 0;
    return E_OUTOFMEMORY;
  }
  if (!sameSize) {
    std::fill_n(Color.Data(), Color.GetCount(), 0U);
    std::fill_n(InverseDepth.Data(), InverseDepth.GetCount(), 0.0F);
  }
  Width = PictureWidth = width;
  Height = PictureHeight = height;
  PictureLeft = PictureTop = 0;
  TileColumns = (width + TileWidth - 1) / TileWidth;
  TileRows = (height + TileHeight - 1) / TileHeight;
  DrawnTriangles = 0;
  ClippedTriangles = 0;
  CulledTriangles = 0;
  return S_OK;
}

HRESULT ZELVisRasterizer::SetPictureArea(unsigned int width, unsigned int height, unsigned int left,
                                         unsigned int top) {
  if (Width == 0 || width > MaxSide || height > MaxSide || left > width || top > height ||
      Width > width - left || Height > height - top) {
    return E_INVALIDARG;
  }
  PictureWidth = width;
  PictureHeight = height;
  PictureLeft = left;
  PictureTop = top;
  return S_OK;
}

void ZELVisRasterizer::SetViewpoint(const ZEL3DViewpoint& viewpoint) {
  // Forward is the sight; right = forward x up; the camera's up is right x
  // forward, so x right, y up and depth forward form the camera frame.
  Eye = viewpoint.GetOrigin();
  Forward = ZELMathVector(viewpoint.GetSightDirection());
  if (!Forward.Normalize()) {
    Forward = {1.0, 0.0, 0.0};
  }
  Right = Cross(Forward, ZELMathVector(viewpoint.GetUpDirection()));
  if (!Right.Normalize()) {
    // Up along the sight: any axis not along it serves, y for a sight that
    // is nearly vertical, else z.
    const bool nearlyVertical = !(std::fabs(Forward.GetZ()) < 0.9);
    Right =
        Cross(Forward, ZELMathVector(0.0, nearlyVertical ? 1.0 : 0.0, nearlyVertical ? 0.0 : 1.0));
    Right.Normalize();
  }
  Up = Cross(Right, Forward);
  const double near = viewpoint.GetNearDistance();
  Near = std::isfinite(near) && near > 0.0 ? near : NearDistance;
  // The vertical view angle in degrees; the horizontal half-tangent follows
  // the picture's aspect.
  float angle = viewpoint.GetViewAngle();
  angle = std::isnan(angle) ? ZEL3DViewpoint::DefaultViewAngle
                            : std::clamp(angle, MinViewAngle, MaxViewAngle);
  TanHalfY = std::tan(static_cast<double>(angle) * std::numbers::pi / 360.0);
  const double aspect = PictureHeight > 0 ? static_cast<double>(PictureWidth) / PictureHeight : 1.0;
  TanHalfX = TanHalfY * aspect;
  InverseTanHalfX = 1.0 / TanHalfX;
  InverseTanHalfY = 1.0 / TanHalfY;
  Clipper.SetView(Near, TanHalfX, TanHalfY);
}

void ZELVisRasterizer::SetLight(const ZELMathDirection& travel, float ambient, float intensity) {
  ToLight = -ZELMathVector(travel);
  if (!ToLight.Normalize()) {
    ToLight = {0.0, 0.0, 1.0};
  }
  Ambient = std::clamp(static_cast<double>(ambient), 0.0, 1.0);
  const double scale =
      std::isfinite(intensity) ? std::max(0.0, static_cast<double>(intensity)) : 0.0;
  Diffuse = (1.0 - Ambient) * scale;
}

void ZELVisRasterizer::ClearBackground(const ZELVisColor& top, const ZELVisColor& bottom) {
  ClearTop = top;
  ClearBottom = bottom;
  if (Width > 0 && Height > 0) {
    const ZELVisTileRasterizer::Tile all{0, 0, Width, Height};
    ClearArea(ZELVisTileRasterizer::InBuffers(Color, InverseDepth, all), all);
  }
}

void ZELVisRasterizer::ClearArea(const ZELVisTileRasterizer::Target& target,
                                 const ZELVisTileRasterizer::Tile& area) const {
  // One colour per row of the picture, from ClearTop at its first row to
  // ClearBottom at its last.
  const unsigned int width = area.Right - area.Left;
  for (unsigned int row = area.Top; row < area.Bottom; ++row) {
    const unsigned int pictureRow = PictureTop + row;
    const double t =
        PictureHeight > 1 ? static_cast<double>(pictureRow) / (PictureHeight - 1) : 0.0;
    const auto mix = [t](std::uint8_t from, std::uint8_t to) {
      return ToByte(from + (static_cast<double>(to) - from) * t);
    };
    const std::size_t offset = (row - area.Top) * target.Stride;
    std::fill_n(target.Color + offset, width,
                Pack(mix(ClearTop.Red, ClearBottom.Red), mix(ClearTop.Green, ClearBottom.Green),
                     mix(ClearTop.Blue, ClearBottom.Blue)));
    std::fill_n(target.Depth + offset, width, 0.0F);
  }
}

void ZELVisRasterizer::DrawScene(const ZELVisScene* scene, ZELVisBackground background,
                                 float lightIntensity, ZELVisHighlight highlight) {
  if (scene == nullptr) {
    ClearBackground(NoSceneBackground, NoSceneBackground);
    return;
  }
  // The background is cleared tile by tile, with the drawing of the meshes.
  ClearTop = scene->GetBackgroundTop();
  ClearBottom = background == ZELVisBackground::Plain ? ClearTop : scene->GetBackgroundBottom();
  ClearPending = Width > 0 && Height > 0;
  SetLight(scene->GetLightDirection(), scene->GetAmbient(), lightIntensity);
  for (std::size_t i = 0; i < scene->GetMeshCount(); ++i) {
    const ZELVisMesh& mesh = *scene->GetMesh(i);
    const bool highlighted = mesh.IsHighlighted() && highlight == ZELVisHighlight::Shown;
    QueueMesh(mesh, highlighted ? HighlightColor : mesh.GetColor());
    if (highlighted && !Queued.empty() && Queued.back().Mesh == &mesh) {
      Queued.back().Shaded = false; // all in the highlight colour
    }
  }
  DrawQueued();
}

void ZELVisRasterizer::DrawMesh(const ZELVisMesh& mesh) {
  QueueMesh(mesh, mesh.GetColor());
  DrawQueued();
}

void ZELVisRasterizer::QueueMesh(const ZELVisMesh& mesh, const ZELVisColor& color) {
  if (Width == 0 || Height == 0 || mesh.IsEmpty()) {
    return;
  }
  const std::size_t firstVertex =
      Queued.empty() ? 0 : Queued.back().FirstVertex + Queued.back().Mesh->GetVertexCount();
  const ZELVisMaterial& material = mesh.GetMaterial();
  const bool shaded = mesh.HasNormals() || mesh.HasVertexColors() || !material.IsPlain();
  try {
    Queued.push_back({&mesh, color, firstVertex, shaded});
  } catch (const std::bad_alloc&) {
    // Without room in the queue the mesh is left out.
  }
}

void ZELVisRasterizer::DrawQueued() {
  if (!PrepareRuns()) {
    RunCount = 0; // no memory for the drawing: the background alone
  }
  if (RunCount > 0) {
    InParts((Vertices.size() + VertexPartSize - 1) / VertexPartSize, Shared,
            [this](std::size_t part) {
              const std::size_t first = part * VertexPartSize;
              TransformVertices(first, std::min(VertexPartSize, Vertices.size() - first));
            });
    ChooseCulling();
    for (QueuedMesh& queued : Queued) {
      ShareShading(queued);
    }
    InParts(RunCount, Shared, [this](std::size_t run) { SetUpRun(Runs[run]); });
    for (std::size_t run = 0; run < RunCount; ++run) {
      DrawnTriangles += Runs[run].Drawn;
      ClippedTriangles += Runs[run].Clipped;
      CulledTriangles += Runs[run].Culled;
    }
  }
  if (RunCount > 0 || ClearPending) {
    const std::size_t tiles = std::size_t{TileColumns} * TileRows;
    const std::size_t threads = ZELVisRenderPool::GetPool().GetThreadCount();
    DrawTiles(Shared ? std::min(threads, tiles) : 1);
  }
  ClearPending = false;
  Queued.clear();
}

template <typename Part>
void ZELVisRasterizer::InParts(std::size_t count, bool shared, const Part& part) {
  if (shared) {
    ZELVisRenderPool::GetPool().Run(count, part);
    return;
  }
  for (std::size_t index = 0; index < count; ++index) {
    part(index);
  }
}

// Room for the vertices and the runs of triangles with their bins; false
// without memory for them.
bool ZELVisRasterizer::PrepareRuns() {
  Triangles = 0;
  for (const QueuedMesh& queued : Queued) {
    Triangles += queued.Mesh->GetTriangleCount();
  }
  ChooseParts();
  RunCount = 0;
  if (Queued.empty()) {
    return true;
  }
  try {
    Vertices.resize(Queued.back().FirstVertex + Queued.back().Mesh->GetVertexCount());
    std::size_t runCount = 0;
    for (const QueuedMesh& queued : Queued) {
      runCount += (queued.Mesh->GetTriangleCount() + RunSize - 1) / RunSize;
    }
    Runs.resize(std::max(Runs.size(), runCount));
    for (std::size_t mesh = 0; mesh < Queued.size(); ++mesh) {
      const std::size_t count = Queued[mesh].Mesh->GetTriangleCount();
      for (std::size_t first = 0; first < count; first += RunSize) {
        TriangleRun& run = Runs[RunCount++];
        run.MeshIndex = mesh;
        run.First = first;
        run.Count = std::min(RunSize, count - first);
        run.Bins.Reset(TileColumns, TileRows);
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool ZELVisRasterizer::PrepareWorkers(std::size_t count, bool sampled) {
  constexpr std::size_t pixels = std::size_t{TileWidth} * TileHeight;
  try {
    Workers.resize(std::max(Workers.size(), count));
    for (std::size_t i = 0; i < count; ++i) {
      TileWorker& worker = Workers[i];
      worker.Color.resize(pixels);
      worker.Depth.resize(pixels);
      if (sampled && !worker.Sampled) {
        worker.Samples.Allocate();
        worker.Sampled = true;
      }
    }
  } catch (const std::bad_alloc&) {
    Workers.clear();
    return false;
  }
  return true;
}

void ZELVisRasterizer::ChooseParts() {
  // Runs of triangles and parts of the vertices small enough that every
  // thread gets some, but not so small that handing them out costs more
  // than their work.
  const unsigned int threads = ZELVisRenderPool::GetPool().GetThreadCount();
  Shared = threads > 1 &&
           (std::size_t{Width} * Height >= MinPixelsForPool || Triangles >= MinTrianglesForPool);
  const std::size_t parts = std::size_t{threads} * RunsPerThread;
  RunSize = Shared ? std::clamp(Triangles / parts, MinTrianglesPerRun, MaxTrianglesPerRun)
                   : MaxTrianglesPerRun;
  const std::size_t vertices =
      Queued.empty() ? 0 : Queued.back().FirstVertex + Queued.back().Mesh->GetVertexCount();
  VertexPartSize = Shared ? std::clamp(vertices / parts, MinVerticesPerPart, MaxVerticesPerPart)
                          : MaxVerticesPerPart;
}

void ZELVisRasterizer::TransformVertices(std::size_t first, std::size_t count) {
  // The mesh that holds `first`, then vertex by vertex, mesh after mesh: to
  // camera space, the clip planes it lies outside of, and, when inside all
  // of them, its place on the screen.
  auto mesh = std::upper_bound(Queued.begin(), Queued.end(), first,
                               [](std::size_t vertex, const QueuedMesh& queued) {
                                 return vertex < queued.FirstVertex;
                               }) -
              1;
  for (std::size_t i = first; i < first + count; ++i) {
    while (i >= mesh->FirstVertex + mesh->Mesh->GetVertexCount()) {
      ++mesh;
    }
    TransformedVertex& vertex = Vertices[i];
    vertex.Camera = ToCamera(mesh->Mesh->GetVertices()[i - mesh->FirstVertex]);
    vertex.Outside = Clipper.OutsidePlanes(vertex.Camera);
    if (vertex.Outside == 0) {
      vertex.Screen = Project(vertex.Camera);
    }
  }
}

void ZELVisRasterizer::ChooseCulling() {
  // A convex solid wholly beyond the near plane has the eye outside it; the
  // mean of its corners lies inside it. Another mesh says itself, from the
  // eye and the reach of the near plane within the view around it.
  const double clipRadius = Near * std::sqrt(1.0 + TanHalfX * TanHalfX + TanHalfY * TanHalfY);
  for (QueuedMesh& queued : Queued) {
    queued.SeenFromOutside = false;
    queued.Culling = ZELVisMesh::FaceCulling::None;
    const std::size_t count = queued.Mesh->GetVertexCount();
    if (!queued.Mesh->IsConvexSolid() || count == 0) {
      queued.Culling = queued.Mesh->ChooseFaceCulling(Eye, clipRadius);
      continue;
    }
    CameraPoint sum{0.0, 0.0, 0.0};
    bool beyondNear = true;
    for (std::size_t i = queued.FirstVertex; i < queued.FirstVertex + count; ++i) {
      const TransformedVertex& vertex = Vertices[i];
      beyondNear = beyondNear && (vertex.Outside & ZELVisClipper::NearPlaneBit) == 0;
      sum.X += vertex.Camera.X;
      sum.Y += vertex.Camera.Y;
      sum.Depth += vertex.Camera.Depth;
    }
    const auto n = static_cast<double>(count);
    queued.SeenFromOutside = beyondNear;
    queued.Inside = {sum.X / n, sum.Y / n, sum.Depth / n};
  }
}

void ZELVisRasterizer::SetUpRun(TriangleRun& run) {
  run.Bins.Clear();
  run.Drawn = 0;
  run.Clipped = 0;
  run.Culled = 0;
  const QueuedMesh& queued = Queued[run.MeshIndex];
  const std::vector<ZELVisTriangle>& triangles = queued.Mesh->GetTriangles();
  try {
    for (std::size_t i = run.First; i < run.First + run.Count; ++i) {
      SetUpTriangle(triangles[i], queued, run);
    }
  } catch (const std::bad_alloc&) {
    run.Bins.Clear(); // without room for its bins the run draws nothing
  }
}

void ZELVisRasterizer::SetUpTriangle(const ZELVisTriangle& triangle, const QueuedMesh& queued,
                                     TriangleRun& run) {
  const std::vector<ZELMathPoint>& points = queued.Mesh->GetVertices();
  if (triangle[0] >= points.size() || triangle[1] >= points.size() ||
      triangle[2] >= points.size()) {
    return;
  }
  const TransformedVertex(&vertices)[3] = {Vertices[queued.FirstVertex + triangle[0]],
                                           Vertices[queued.FirstVertex + triangle[1]],
                                           Vertices[queued.FirstVertex + triangle[2]]};
  // Culled when wholly outside one plane, or when it is a face of a solid
  // seen from outside that turns away from the eye: the solid's other faces
  // hide it. Otherwise lit just before it is set up: a face without area
  // draws nothing.
  if ((vertices[0].Outside & vertices[1].Outside & vertices[2].Outside) != 0) {
    return;
  }
  const bool inside = (vertices[0].Outside | vertices[1].Outside | vertices[2].Outside) == 0;
  run.Drawn += inside ? 1 : 0;
  if (queued.SeenFromOutside &&
      FacesAway(vertices[0].Camera, vertices[1].Camera, vertices[2].Camera, queued.Inside)) {
    ++run.Culled;
    return;
  }
  // A triangle inside every plane is set up first: most small ones cover no
  // pixel and need no light.
  Face face;
  std::optional<ZELVisTriangleShading> shading; // made for a shaded mesh only
  if (inside) {
    const ScreenPoint corners[3] = {vertices[0].Screen, vertices[1].Screen, vertices[2].Screen};
    if (queued.Culling == ZELVisMesh::FaceCulling::BackFaces && TurnsAway(corners)) {
      ++run.Culled;
      return;
    }
    ZELVisScreenTriangle screen;
    if (screen.SetUp(corners, Width, Height, SampleReach()) &&
        MakeFace(queued, triangle, face, shading, run)) {
      constexpr double weights[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
      Bin(screen, corners, weights, face, run);
    }
  } else if (MakeFace(queued, triangle, face, shading, run)) {
    SetUpClipped(vertices, face, run);
  }
}

bool ZELVisRasterizer::MakeFace(const QueuedMesh& queued, const ZELVisTriangle& triangle,
                                Face& face, std::optional<ZELVisTriangleShading>& shading,
                                TriangleRun& run) const {
  // Lit, or left out as a back face (or for want of an area); then its flat
  // colour or its shading.
  const std::vector<ZELMathPoint>& points = queued.Mesh->GetVertices();
  double intensity = 0.0;
  double facing = 1.0;
  if (!LightFace(points[triangle[0]], points[triangle[1]], points[triangle[2]], intensity,
                 facing)) {
    return false;
  }
  if (queued.Culling == ZELVisMesh::FaceCulling::BackFaces && facing < 0.0) {
    ++run.Culled;
    return false;
  }
  if (queued.Shaded) {
    ZELVisTriangleShading::Corners corners;
    ShadeCorners(queued, triangle, intensity, facing, corners);
    shading.emplace().SetCorners(corners);
    face.Shading = &*shading;
  } else {
    const ZELVisColor& color = queued.Color;
    face.Packed = Pack(ToByte(color.Red * intensity), ToByte(color.Green * intensity),
                       ToByte(color.Blue * intensity));
  }
  return true;
}

void ZELVisRasterizer::ShareShading(QueuedMesh& queued) const {
  if (!queued.Shaded) {
    return;
  }
  const ZELVisMesh& mesh = *queued.Mesh;
  const ZELVisMaterial& material = mesh.GetMaterial();
  ZELVisTriangleShading::Corners& shared = queued.Shading;
  shared.HasNormals = mesh.HasNormals();
  shared.Texture = mesh.HasTextureCoordinates() ? material.GetTexture() : nullptr;
  shared.Sampler = material.GetSampler();
  shared.Alpha = material.GetAlphaMode();
  shared.AlphaCutoff = material.GetAlphaCutoff();
  shared.ToLight[0] = static_cast<float>(ToLight.GetX());
  shared.ToLight[1] = static_cast<float>(ToLight.GetY());
  shared.ToLight[2] = static_cast<float>(ToLight.GetZ());
  shared.Ambient = static_cast<float>(Ambient);
  shared.Diffuse = static_cast<float>(Diffuse);
}

void ZELVisRasterizer::ShadeCorners(const QueuedMesh& queued, const ZELVisTriangle& triangle,
                                    double intensity, double facing,
                                    ZELVisTriangleShading::Corners& corners) const {
  // The colour rule of ZELVisMaterial in linear light, the normals turned
  // to the side the eye sees.
  const ZELVisMesh& mesh = *queued.Mesh;
  const ZELVisLinearColor base = mesh.GetBaseColor();
  const ZELVisSRGB& srgb = ZELVisSRGB::Get();
  corners = queued.Shading;
  corners.FaceIntensity = static_cast<float>(intensity);
  for (int k = 0; k < 3; ++k) {
    const unsigned int vertex = triangle[static_cast<std::size_t>(k)];
    corners.Colors[k] =
        mesh.HasVertexColors() ? base * srgb.ToLinear(mesh.GetVertexColors()[vertex]) : base;
    if (corners.HasNormals) {
      const ZELMathDirectionf& normal = mesh.GetNormals()[vertex];
      const auto turn = static_cast<float>(facing);
      corners.Normals[k][0] = normal.GetX() * turn;
      corners.Normals[k][1] = normal.GetY() * turn;
      corners.Normals[k][2] = normal.GetZ() * turn;
    }
    if (corners.Texture != nullptr) {
      corners.U[k] = mesh.GetTextureCoordinates()[vertex].GetX();
      corners.V[k] = mesh.GetTextureCoordinates()[vertex].GetY();
    }
  }
}

void ZELVisRasterizer::SetUpClipped(const TransformedVertex (&corners)[3], const Face& face,
                                    TriangleRun& run) {
  // Cut to the planes, then projected; the convex polygon that is left is
  // drawn as a fan.
  const CameraPoint triangle[3] = {corners[0].Camera, corners[1].Camera, corners[2].Camera};
  ZELVisClipper::Polygon polygon;
  bool clipped = false;
  const int count = Clipper.Clip(triangle, polygon, clipped);
  if (count < 3) {
    return;
  }
  ++run.Drawn;
  run.Clipped += clipped ? 1 : 0;
  ScreenPoint screen[ZELVisClipper::MaxPoints];
  for (int i = 0; i < count; ++i) {
    screen[i] = Project(polygon[i].Point);
  }
  const auto weights = [&](int i) -> const double(&)[3] { return polygon[i].Weights; };
  for (int i = 1; i + 1 < count; ++i) {
    const double fan[3][3] = {{weights(0)[0], weights(0)[1], weights(0)[2]},
                              {weights(i)[0], weights(i)[1], weights(i)[2]},
                              {weights(i + 1)[0], weights(i + 1)[1], weights(i + 1)[2]}};
    AddToBins({screen[0], screen[i], screen[i + 1]}, fan, face, run);
  }
}

void ZELVisRasterizer::AddToBins(const ScreenPoint (&corners)[3], const double (&weights)[3][3],
                                 const Face& face, TriangleRun& run) const {
  ZELVisScreenTriangle triangle;
  if (triangle.SetUp(corners, Width, Height, SampleReach())) {
    Bin(triangle, corners, weights, face, run);
  }
}

void ZELVisRasterizer::Bin(ZELVisScreenTriangle& triangle, const ScreenPoint (&corners)[3],
                           const double (&weights)[3][3], const Face& face,
                           TriangleRun& run) const {
  triangle.Packed = face.Packed;
  if (face.Shading == nullptr) {
    run.Bins.Add(triangle, nullptr);
    return;
  }
  ZELVisTriangleShading shading = *face.Shading;
  shading.SetPlanes(triangle, weights,
                    {corners[0].InverseDepth, corners[1].InverseDepth, corners[2].InverseDepth});
  run.Bins.Add(triangle, &shading);
}

void ZELVisRasterizer::DrawTiles(std::size_t workers) {
  // Each worker takes the next tile left until none is. Without memory for
  // their copies, they draw in the buffers, without anti-aliasing.
  const bool prepared = PrepareWorkers(workers, Antialias == ZELVisAntialias::Multisample);
  const bool sampled = prepared && Antialias == ZELVisAntialias::Multisample;
  const std::size_t tiles = std::size_t{TileColumns} * TileRows;
  const bool ordered = workers > 1 && OrderTiles();
  NextTile.store(0, std::memory_order_relaxed);
  InParts(workers, workers > 1, [&](std::size_t worker) {
    for (;;) {
      const std::size_t next = NextTile.fetch_add(1, std::memory_order_relaxed);
      if (next >= tiles) {
        return;
      }
      DrawTile(ordered ? TileOrder[next] : next, prepared ? &Workers[worker] : nullptr, sampled);
    }
  });
}

bool ZELVisRasterizer::OrderTiles() {
  // The tiles with the most triangles go first, so that the last ones
  // handed out are short and the workers finish together.
  const std::size_t tiles = std::size_t{TileColumns} * TileRows;
  try {
    TileOrder.resize(tiles);
    TileLoads.assign(tiles, 0);
    for (std::size_t run = 0; run < RunCount; ++run) {
      for (std::size_t tile = 0; tile < tiles; ++tile) {
        TileLoads[tile] += Runs[run].Bins.GetBin(ZELVisTileBins::Pass::Opaque, tile).size() +
                           Runs[run].Bins.GetBin(ZELVisTileBins::Pass::Blend, tile).size();
      }
    }
    std::iota(TileOrder.begin(), TileOrder.end(), std::uint32_t{0});
    std::stable_sort(TileOrder.begin(), TileOrder.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return TileLoads[a] > TileLoads[b]; });
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void ZELVisRasterizer::DrawTile(std::size_t tile, TileWorker* worker, bool sampled) {
  // The background (or what the buffers hold), then the runs in drawing
  // order, each triangle cut to the tile: the opaque ones, then the blended
  // ones over them.
  const auto column = static_cast<unsigned int>(tile % TileColumns);
  const auto row = static_cast<unsigned int>(tile / TileColumns);
  const ZELVisTileRasterizer::Tile area{column * TileWidth, row * TileHeight,
                                        std::min(Width, (column + 1) * TileWidth),
                                        std::min(Height, (row + 1) * TileHeight)};
  const ZELVisTileRasterizer::Target buffers =
      ZELVisTileRasterizer::InBuffers(Color, InverseDepth, area);
  const ZELVisTileRasterizer::Target target =
      worker != nullptr
          ? ZELVisTileRasterizer::Target{worker->Color.data(), worker->Depth.data(), TileWidth}
          : buffers;
  if (ClearPending) {
    ClearArea(target, area);
  } else if (worker != nullptr) {
    CopyPixels(buffers, target, area.Right - area.Left, area.Bottom - area.Top);
  }
  ZELVisTileSamples* samples = sampled ? &worker->Samples : nullptr;
  if (samples != nullptr) {
    samples->Begin(area.Left, area.Top);
  }
  ZELVisTileRasterizer rasterizer(target, area, samples);
  for (const ZELVisTileBins::Pass pass :
       {ZELVisTileBins::Pass::Opaque, ZELVisTileBins::Pass::Blend}) {
    for (std::size_t run = 0; run < RunCount; ++run) {
      const ZELVisTileBins& bins = Runs[run].Bins;
      for (const std::uint32_t index : bins.GetBin(pass, tile)) {
        rasterizer.Draw(bins.GetTriangle(index), bins.GetShading(index));
      }
    }
  }
  if (samples != nullptr) {
    samples->Resolve(target.Color, target.Depth, target.Stride);
  }
  if (worker != nullptr) {
    StreamPixels(target, buffers, area.Right - area.Left, area.Bottom - area.Top,
                 std::size_t{Width} * Height >= MinPixelsToStream);
  }
}

ZELVisRasterizer::CameraPoint ZELVisRasterizer::ToCamera(const ZELMathPoint& point) const {
  const ZELMathVector d = ZELMathVector::Between(Eye, point);
  return {Dot(d, Right), Dot(d, Up), Dot(d, Forward)};
}

bool ZELVisRasterizer::FacesAway(const CameraPoint& a, const CameraPoint& b, const CameraPoint& c,
                                 const CameraPoint& inside) {
  const double ux = b.X - a.X;
  const double uy = b.Y - a.Y;
  const double uz = b.Depth - a.Depth;
  const double vx = c.X - a.X;
  const double vy = c.Y - a.Y;
  const double vz = c.Depth - a.Depth;
  const double nx = uy * vz - uz * vy;
  const double ny = uz * vx - ux * vz;
  const double nz = ux * vy - uy * vx;
  const double wx = inside.X - a.X;
  const double wy = inside.Y - a.Y;
  const double wz = inside.Depth - a.Depth;
  const double eye = -(nx * a.X + ny * a.Y + nz * a.Depth);
  const double solid = nx * wx + ny * wy + nz * wz;
  // A face seen almost edge-on, or one whose plane passes almost through
  // the inside point (a flat solid), where rounding could tell the side
  // wrongly, is drawn as any other (the cosines compared squared).
  const double normal = nx * nx + ny * ny + nz * nz;
  const double tolerance = EdgeOnTolerance * EdgeOnTolerance * normal;
  return eye * solid > 0.0 && eye * eye > tolerance * (a.X * a.X + a.Y * a.Y + a.Depth * a.Depth) &&
         solid * solid > tolerance * (wx * wx + wy * wy + wz * wz);
}

ZELVisRasterizer::ScreenPoint ZELVisRasterizer::Project(const CameraPoint& point) const {
  const double invDepth = 1.0 / point.Depth;
  const double ndcX = point.X * invDepth * InverseTanHalfX; // -1 at the left edge, +1 at the right
  const double ndcY = point.Y * invDepth * InverseTanHalfY; // -1 at the bottom, +1 at the top
  return {(ndcX + 1.0) * 0.5 * PictureWidth - PictureLeft,
          (1.0 - ndcY) * 0.5 * PictureHeight - PictureTop, invDepth};
}

bool ZELVisRasterizer::LightFace(const ZELMathPoint& a, const ZELMathPoint& b,
                                 const ZELMathPoint& c, double& intensity, double& facing) const {
  const ZELMathVector normal = Cross(ZELMathVector::Between(a, b), ZELMathVector::Between(a, c));
  const double length = normal.GetLength();
  if (!(length > 1e-12) || !std::isfinite(length)) {
    return false;
  }
  // Two-sided: the normal of the side that faces the camera.
  facing = Dot(normal, ZELMathVector::Between(a, Eye)) < 0.0 ? -1.0 : 1.0;
  // Cosine of the light's incidence.
  const double lambert = std::max(0.0, facing * Dot(normal, ToLight) / length);
  intensity = std::min(1.0, Ambient + Diffuse * lambert);
  return true;
}

void ZELVisRasterizer::GetPixel(unsigned int x, unsigned int y, std::uint8_t rgba[4]) const {
  if (x >= Width || y >= Height) {
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    return;
  }
  Unpack(Color.Row(y)[x], rgba);
}

HRESULT ZELVisRasterizer::CopyTo(ZELPixelImage& image, unsigned int x, unsigned int y,
                                 unsigned int scale) const {
  scale = scale == 0 ? 1 : scale;
  if (image.IsEmpty() || x >= image.GetWidth() || y >= image.GetHeight()) {
    return S_FALSE;
  }
  const CopyArea area{x, y, std::min(Width / scale, image.GetWidth() - x),
                      std::min(Height / scale, image.GetHeight() - y), scale};
  const bool direct = image.GetFormat() == ZELPixelImage_RGBA32;
  // A uniform image gets its buffer now, without its colour when every
  // pixel is written below; without memory for it nothing is drawn.
  const bool whole = direct && x == 0 && y == 0 && area.Columns == image.GetWidth() &&
                     area.Rows == image.GetHeight();
  std::uint8_t* pixels = whole ? image.GetPixelsToOverwrite() : image.GetPixels();
  if (pixels == nullptr) {
    return E_OUTOFMEMORY;
  }
  if (direct && scale == 1) {
    CopyRowsTo(pixels, image.GetRowStride(), area);
  } else {
    CopyAveragedTo(image, area);
  }
  return S_OK;
}

void ZELVisRasterizer::CopyRowsTo(std::uint8_t* pixels, std::size_t stride,
                                  const CopyArea& area) const {
  // The colour buffer holds RGBA bytes in memory order: rows copy as they
  // are, in parts on the render pool for a large picture.
  InParts((area.Rows + CopyRows - 1) / CopyRows,
          std::size_t{area.Rows} * area.Columns >= MinPixelsForPool, [&](std::size_t part) {
            const auto first = static_cast<unsigned int>(part * CopyRows);
            for (unsigned int row = first; row < std::min(area.Rows, first + CopyRows); ++row) {
              std::memcpy(pixels + (area.Y + row) * stride + std::size_t{area.X} * 4,
                          Color.Row(row), std::size_t{area.Columns} * 4);
            }
          });
}

void ZELVisRasterizer::CopyAveragedTo(ZELPixelImage& image, const CopyArea& area) const {
  const bool direct = image.GetFormat() == ZELPixelImage_RGBA32;
  for (unsigned int row = 0; row < area.Rows; ++row) {
    std::uint8_t* out =
        direct ? image.GetPixels() + (area.Y + row) * image.GetRowStride() + std::size_t{area.X} * 4
               : nullptr;
    for (unsigned int column = 0; column < area.Columns; ++column) {
      std::uint8_t rgba[4];
      AverageBlock(column * area.Scale, row * area.Scale, area.Scale, rgba);
      if (direct) {
        std::memcpy(out + std::size_t{column} * 4, rgba, 4);
      } else {
        image.SetPixel(area.X + column, area.Y + row, rgba);
      }
    }
  }
}

void ZELVisRasterizer::AverageBlock(unsigned int left, unsigned int top, unsigned int scale,
                                    std::uint8_t rgba[4]) const {
  // Box filter over the block of samples, rounded to nearest.
  const unsigned int samples = scale * scale;
  unsigned int sum[4] = {0, 0, 0, 0};
  for (unsigned int sy = 0; sy < scale; ++sy) {
    for (unsigned int sx = 0; sx < scale; ++sx) {
      std::uint8_t sample[4];
      Unpack(Color.Row(top + sy)[left + sx], sample);
      for (int k = 0; k < 4; ++k) {
        sum[k] += sample[k];
      }
    }
  }
  for (int k = 0; k < 4; ++k) {
    rgba[k] = static_cast<std::uint8_t>((sum[k] + samples / 2) / samples);
  }
}

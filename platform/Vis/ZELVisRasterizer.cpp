#include "Vis/ZELVisRasterizer.h"

#include "Image/ZELPixelImage.h"
#include "System/ZELSanitizers.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELVisMesh.h"
#include "Vis/ZELVisRenderPool.h"
#include "Vis/ZELVisScene.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numbers>

namespace {

// Clip planes beyond the view by this factor: an edge cut there lies off
// screen, and projected points stay within a few screen sizes.
constexpr double GuardBand = 2.0;
constexpr float MinViewAngle = 1.0F;
constexpr float MaxViewAngle = 170.0F;
// Difference of brightness (red + 2 green + blue, 0 to 1020) from which two
// neighbouring pixels count as an edge to smooth: well above the step of a
// background gradient between two rows.
constexpr int EdgeContrast = 64;

// How close, in pixels, an edge may cross a row to a pixel centre before the
// pixels at the ends of the span are tested one by one: far above the
// rounding error of the crossing, far below a pixel.
constexpr double CrossingTolerance = 1e-6;
// The cosine below which a face counts as seen edge-on, or as passing
// through a solid's inside point (FacesAway).
constexpr double EdgeOnTolerance = 1e-9;

// The row loops of the edge smoothing are integer work that vectorises: on
// x86-64 they are built for the baseline and for AVX2, and the loader picks
// the one the processor runs. Both give the same bytes. Not under the
// sanitizers: the loader runs the choice before their runtime is up.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(ZEL_ANY_SANITIZER)
#define ZEL_ROW_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define ZEL_ROW_LOOP
#endif

// Red + 2 green + blue of each packed colour of a row (green counts twice, as
// the eye sees it). The bytes are read by shifts, in memory order.
ZEL_ROW_LOOP void Brightness(const std::uint32_t* colours, unsigned int count, std::uint16_t* out) {
  constexpr bool little = std::endian::native == std::endian::little;
  constexpr unsigned int red = little ? 0 : 24;
  constexpr unsigned int green = little ? 8 : 16;
  constexpr unsigned int blue = little ? 16 : 8;
  for (unsigned int x = 0; x < count; ++x) {
    const std::uint32_t c = colours[x];
    out[x] = static_cast<std::uint16_t>(((c >> red) & 0xFFU) + 2U * ((c >> green) & 0xFFU) +
                                        ((c >> blue) & 0xFFU));
  }
}

std::uint32_t Pack(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const std::uint8_t bytes[4] = {red, green, blue, 255};
  std::uint32_t packed = 0;
  std::memcpy(&packed, bytes, sizeof packed);
  return packed;
}

void Unpack(std::uint32_t packed, std::uint8_t rgba[4]) { std::memcpy(rgba, &packed, 4); }

// Floor and ceiling of a value well within the range of long long, without
// the library calls that a build for the baseline instruction set makes.
double FloorOf(double v) {
  const auto i = static_cast<double>(static_cast<long long>(v)); // toward zero
  return i > v ? i - 1.0 : i;
}
double CeilOf(double v) {
  const auto i = static_cast<double>(static_cast<long long>(v));
  return i < v ? i + 1.0 : i;
}

// Clamped to 0-255 and rounded to nearest, halves up; NaN gives 0.
std::uint8_t ToByte(double value) {
  if (!(value > 0.0)) {
    return 0;
  }
  return value >= 255.0 ? std::uint8_t{255} : static_cast<std::uint8_t>(value + 0.5);
}

// The parts of a drawing. Below MinPixelsForBands pixels and
// MinTrianglesForBands triangles a drawing is one band on the calling
// thread: waking the pool would cost more than it saves.
constexpr std::size_t MinVerticesPerPart = 128;
constexpr std::size_t MaxVerticesPerPart = 16384;
constexpr std::size_t MinTrianglesPerRun = 64;
constexpr std::size_t MaxTrianglesPerRun = 8192;
constexpr std::size_t RunsPerThread = 2;
constexpr unsigned int BandsPerThread = 4;
constexpr unsigned int MinBandRows = 4;
constexpr std::size_t MinPixelsForBands = std::size_t{256} * 256;
constexpr std::size_t MinTrianglesForBands = 4096;
// Rows of the picture copied out as one part.
constexpr unsigned int CopyRows = 32;

// The edge functions of a triangle whose corners run clockwise on the
// screen (y down): edge k is opposite corner k and positive inside,
// E(x, y) = (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x) for its p -> q.
struct EdgeSet {
  double FromX[3];
  double FromY[3];
  double StepX[3];
  double StepY[3];
  double InverseStepX[3]; // 0 for an edge parallel to the rows
  bool TopLeft[3];
  double CornerDepth[3]; // inverse depth at corner k
  double InverseArea;
  double DepthX; // step of the inverse depth along a row

  [[nodiscard]] double At(int k, double x, double y) const {
    return StepY[k] * (y - FromY[k]) + StepX[k] * (x - FromX[k]);
  }
  // Inside one edge: positive, or on it and the edge is a top or left one.
  [[nodiscard]] bool Inside(int k, double e) const { return e > 0.0 || (e == 0.0 && TopLeft[k]); }
};

// False for a triangle without area.
template <typename Point> bool SetUpEdges(Point a, Point b, Point c, EdgeSet& edges) {
  double area = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
  if (area < 0.0) {
    std::swap(b, c);
    area = -area;
  }
  if (!(area > 1e-9)) {
    return false;
  }
  const Point* from[3] = {&b, &c, &a};
  const Point* to[3] = {&c, &a, &b};
  for (int k = 0; k < 3; ++k) {
    const double dx = to[k]->X - from[k]->X;
    const double dy = to[k]->Y - from[k]->Y;
    edges.FromX[k] = from[k]->X;
    edges.FromY[k] = from[k]->Y;
    edges.StepX[k] = -dy;
    edges.StepY[k] = dx;
    edges.InverseStepX[k] = dy != 0.0 ? -1.0 / dy : 0.0;
    // Top-left rule: a pixel centre on a shared edge belongs to one triangle only.
    edges.TopLeft[k] = (dy == 0.0 && dx > 0.0) || dy < 0.0;
  }
  edges.CornerDepth[0] = a.InverseDepth;
  edges.CornerDepth[1] = b.InverseDepth;
  edges.CornerDepth[2] = c.InverseDepth;
  // Inverse depth is a plane over the screen, the barycentric mix of the corners'.
  edges.InverseArea = 1.0 / area;
  edges.DepthX = (edges.StepX[0] * a.InverseDepth + edges.StepX[1] * b.InverseDepth +
                  edges.StepX[2] * c.InverseDepth) *
                 edges.InverseArea;
  return true;
}

// The pixels Start to End of one row inside a triangle, and the inverse
// depth at Start.
struct Span {
  unsigned int Start;
  unsigned int End;
  double Depth;
};

// Narrows first..last to the pixels on the inner side of where each edge
// function, a line along the row, changes sign; e[k] gets the functions at
// the first pixel centre x0 + 0.5. False when a crossing lies so near a
// pixel centre that rounding could move it.
bool CrossRow(const EdgeSet& edges, unsigned int x0, unsigned int x1, double py, double (&e)[3],
              double& first, double& last) {
  const double span = static_cast<double>(x1 - x0);
  bool exact = true;
  for (int k = 0; k < 3; ++k) {
    e[k] = edges.At(k, x0 + 0.5, py);
    if (edges.StepX[k] == 0.0) {
      first = edges.Inside(k, e[k]) ? first : last + 1.0; // parallel to the row
      continue;
    }
    // In pixels from x0, within the box so that it converts to an integer exactly.
    const double crossing = -e[k] * edges.InverseStepX[k];
    if (!(crossing > -0.5 && crossing < span + 0.5)) {
      // Beyond the box: this edge leaves the whole row inside or outside.
      if ((edges.StepX[k] > 0.0) != (crossing < 0.0) || !(crossing == crossing)) {
        first = last + 1.0;
      }
      continue;
    }
    const double below = FloorOf(crossing);
    exact =
        exact && crossing - below > CrossingTolerance && below + 1.0 - crossing > CrossingTolerance;
    if (edges.StepX[k] > 0.0) {
      first = std::max(first, x0 + below + 1.0);
    } else {
      last = std::min(last, x0 + below);
    }
  }
  return exact;
}

// Drops the pixels at both ends of a span whose centres fail an edge test,
// with the top-left rule; false when none is left.
bool TrimSpan(const EdgeSet& edges, const double (&e)[3], unsigned int x0, Span& span) {
  const auto inside = [&](unsigned int x) {
    const double dx = static_cast<double>(x - x0);
    return edges.Inside(0, e[0] + edges.StepX[0] * dx) &&
           edges.Inside(1, e[1] + edges.StepX[1] * dx) &&
           edges.Inside(2, e[2] + edges.StepX[2] * dx);
  };
  while (span.Start <= span.End && !inside(span.Start)) {
    ++span.Start;
  }
  while (span.End > span.Start && !inside(span.End)) {
    --span.End;
  }
  return span.Start <= span.End;
}

// The pixels of row y between x0 and x1 whose centres lie inside the triangle.
bool FindSpan(const EdgeSet& edges, unsigned int x0, unsigned int x1, unsigned int y, Span& span) {
  double e[3];
  double first = x0;
  double last = x1;
  const bool exact = CrossRow(edges, x0, x1, y + 0.5, e, first, last);
  if (!exact) {
    // The pixels next to a close crossing are tested one by one.
    first = std::max(static_cast<double>(x0), first - 1.0);
    last = std::min(static_cast<double>(x1), last + 1.0);
  }
  if (!(first <= last)) {
    return false;
  }
  span.Start = static_cast<unsigned int>(first);
  span.End = static_cast<unsigned int>(last);
  if (!exact && !TrimSpan(edges, e, x0, span)) {
    return false;
  }
  const double dx = static_cast<double>(span.Start - x0);
  span.Depth = ((e[0] + edges.StepX[0] * dx) * edges.CornerDepth[0] +
                (e[1] + edges.StepX[1] * dx) * edges.CornerDepth[1] +
                (e[2] + edges.StepX[2] * dx) * edges.CornerDepth[2]) *
               edges.InverseArea;
  return true;
}

// Depth test along the span: a larger inverse depth is nearer.
void FillSpan(const Span& span, double depthX, std::uint32_t packed, std::uint32_t* colorRow,
              float* depthRow) {
  double depth = span.Depth;
  for (unsigned int x = span.Start; x <= span.End; ++x) {
    const auto z = static_cast<float>(depth);
    if (z > depthRow[x]) {
      depthRow[x] = z;
      colorRow[x] = packed;
    }
    depth += depthX;
  }
}

// |a - b| >= EdgeContrast as 1 or 0, in one unsigned compare of 16 bits,
// which vectorises well: a - b lies within +-1020, so a negative sum wraps
// far above the bound.
unsigned int Differs(std::uint16_t a, std::uint16_t b) {
  return static_cast<std::uint16_t>(a - b + (EdgeContrast - 1)) > 2 * (EdgeContrast - 1) ? 1U : 0U;
}

// Marks the pixels of a row whose brightness differs clearly from one of
// their four neighbours'. `light` has a stand-in on either side, the
// brightness of the pixel next to the end one, so that every pixel is
// marked by the same loop. False when none is marked.
ZEL_ROW_LOOP bool MarkEdges(const std::uint16_t* light, const std::uint16_t* lightUp,
                            const std::uint16_t* lightDown, unsigned int width,
                            std::uint8_t* edge) {
  const std::uint16_t* left = light - 1;
  const std::uint16_t* right = light + 1;
  unsigned int any = 0;
  for (unsigned int x = 0; x < width; ++x) {
    const std::uint16_t here = light[x];
    const unsigned int marked = Differs(here, left[x]) | Differs(here, right[x]) |
                                Differs(here, lightUp[x]) | Differs(here, lightDown[x]);
    edge[x] = static_cast<std::uint8_t>(marked);
    any |= marked;
  }
  return any != 0;
}

// The mean of a pixel, weighing four, and its four neighbours, rounded to
// nearest, summed lane by lane: bytes 0 and 2 in the even 16-bit halves, 1
// and 3 in the odd ones; at most 8 x 255 + 4, so no lane carries over.
std::uint32_t Blend(std::uint32_t centre, std::uint32_t left, std::uint32_t right,
                    std::uint32_t top, std::uint32_t bottom) {
  constexpr std::uint32_t Lanes = 0x00FF00FFU;
  constexpr std::uint32_t Half = 0x00040004U; // rounds the division by 8 to nearest
  const std::uint32_t even = 4U * (centre & Lanes) + (left & Lanes) + (right & Lanes) +
                             (top & Lanes) + (bottom & Lanes) + Half;
  const std::uint32_t odd = 4U * ((centre >> 8) & Lanes) + ((left >> 8) & Lanes) +
                            ((right >> 8) & Lanes) + ((top >> 8) & Lanes) +
                            ((bottom >> 8) & Lanes) + Half;
  return ((even >> 3) & Lanes) | (((odd >> 3) & Lanes) << 8);
}

// Blends the marked pixels of `row` from its drawn colours and the drawn
// rows above and below. `drawn` has a stand-in on either side, a copy of the
// end pixel. The mean is worked out for every pixel and kept where marked,
// which vectorises; alpha stays opaque.
ZEL_ROW_LOOP void BlendEdges(const std::uint32_t* drawn, const std::uint32_t* up,
                             const std::uint32_t* down, const std::uint8_t* edge,
                             unsigned int width, std::uint32_t* row) {
  const std::uint32_t* left = drawn - 1;
  const std::uint32_t* right = drawn + 1;
  for (unsigned int x = 0; x < width; ++x) {
    const std::uint32_t mean = Blend(drawn[x], left[x], right[x], up[x], down[x]);
    row[x] = edge[x] != 0 ? mean : drawn[x];
  }
}

// The brightness of a row, with the stand-ins MarkEdges reads beyond its ends.
void BrightnessWithEnds(const std::uint32_t* colours, unsigned int count, std::uint16_t* out) {
  Brightness(colours, count, out);
  out[-1] = out[1];
  out[count] = out[count - 2];
}

// A copy of a row, with the stand-ins BlendEdges reads beyond its ends.
void CopyWithEnds(const std::uint32_t* colours, unsigned int count, std::uint32_t* out) {
  std::copy(colours, colours + count, out);
  out[-1] = out[0];
  out[count] = out[count - 1];
}

} // namespace

HRESULT ZELVisRasterizer::Resize(unsigned int width, unsigned int height) {
  if (width == 0 || height == 0) {
    return E_INVALIDARG;
  }
  const bool sameSize = width == Width && height == Height;
  try {
    Color.Resize(width, height);
    InverseDepth.Resize(width, height);
  } catch (const std::bad_alloc&) {
    Color.Release();
    InverseDepth.Release();
    Width = Height = 0;
    return E_OUTOFMEMORY;
  }
  if (!sameSize) {
    std::fill_n(Color.Data(), Color.GetCount(), 0U);
    std::fill_n(InverseDepth.Data(), InverseDepth.GetCount(), 0.0F);
  }
  Width = width;
  Height = height;
  DrawnTriangles = 0;
  ClippedTriangles = 0;
  return S_OK;
}

void ZELVisRasterizer::SetViewpoint(const ZEL3DViewpoint& viewpoint) {
  // 1. Forward is the sight; right = forward x up; the camera's up is right x forward,
  //    so x right, y up and depth forward form the camera frame.
  Eye = viewpoint.GetOrigin();
  Forward = ZELMathVector(viewpoint.GetSightDirection());
  if (!Forward.Normalize()) {
    Forward = {1.0, 0.0, 0.0};
  }
  Right = Cross(Forward, ZELMathVector(viewpoint.GetUpDirection()));
  if (!Right.Normalize()) {
    // 2. Up along the sight: any axis not along it serves, y for a sight
    //    that is nearly vertical, else z.
    const bool nearlyVertical = !(std::fabs(Forward.GetZ()) < 0.9);
    Right =
        Cross(Forward, ZELMathVector(0.0, nearlyVertical ? 1.0 : 0.0, nearlyVertical ? 0.0 : 1.0));
    Right.Normalize();
  }
  Up = Cross(Right, Forward);
  const double near = viewpoint.GetNearDistance();
  Near = std::isfinite(near) && near > 0.0 ? near : NearDistance;
  // 3. Vertical view angle in degrees; the horizontal half-tangent follows the aspect.
  float angle = viewpoint.GetViewAngle();
  angle = std::isnan(angle) ? ZEL3DViewpoint::DefaultViewAngle
                            : std::clamp(angle, MinViewAngle, MaxViewAngle);
  TanHalfY = std::tan(static_cast<double>(angle) * std::numbers::pi / 360.0);
  const double aspect = Height > 0 ? static_cast<double>(Width) / Height : 1.0;
  TanHalfX = TanHalfY * aspect;
  InverseTanHalfX = 1.0 / TanHalfX;
  InverseTanHalfY = 1.0 / TanHalfY;
  // 4. The clip planes; the sides lie on the guard band, beyond the view's own edges.
  const double gx = GuardBand * TanHalfX;
  const double gy = GuardBand * TanHalfY;
  Planes[0] = {&CameraPoint::Depth, 1.0, 0.0, -Near};
  Planes[1] = {&CameraPoint::X, 1.0, gx, 0.0};
  Planes[2] = {&CameraPoint::X, -1.0, gx, 0.0};
  Planes[3] = {&CameraPoint::Y, 1.0, gy, 0.0};
  Planes[4] = {&CameraPoint::Y, -1.0, gy, 0.0};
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
  if (Height > 0) {
    ClearRows(0, Height - 1);
  }
}

void ZELVisRasterizer::ClearRows(unsigned int firstRow, unsigned int lastRow) {
  // One colour per row, from ClearTop at row 0 to ClearBottom at the last row.
  for (unsigned int row = firstRow; row <= lastRow; ++row) {
    const double t = Height > 1 ? static_cast<double>(row) / (Height - 1) : 0.0;
    const auto mix = [t](std::uint8_t from, std::uint8_t to) {
      return ToByte(from + (static_cast<double>(to) - from) * t);
    };
    std::fill_n(Color.Row(row), Width,
                Pack(mix(ClearTop.Red, ClearBottom.Red), mix(ClearTop.Green, ClearBottom.Green),
                     mix(ClearTop.Blue, ClearBottom.Blue)));
  }
  std::fill(InverseDepth.Row(firstRow), InverseDepth.Row(lastRow) + Width, 0.0F);
}

void ZELVisRasterizer::DrawScene(const ZELVisScene* scene, bool plainBackground,
                                 float lightIntensity, ZELVisHighlight highlight) {
  if (scene == nullptr) {
    ClearBackground(NoSceneBackground, NoSceneBackground);
    return;
  }
  // The background is cleared band by band, with the drawing of the meshes.
  ClearTop = scene->GetBackgroundTop();
  ClearBottom = plainBackground ? ClearTop : scene->GetBackgroundBottom();
  ClearPending = Width > 0 && Height > 0;
  SetLight(scene->GetLightDirection(), scene->GetAmbient(), lightIntensity);
  for (std::size_t i = 0; i < scene->GetMeshCount(); ++i) {
    const ZELVisMesh& mesh = *scene->GetMesh(i);
    const bool highlighted = mesh.IsHighlighted() && highlight == ZELVisHighlight::Shown;
    QueueMesh(mesh, highlighted ? HighlightColor : mesh.GetColor());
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
  try {
    Queued.push_back({&mesh, color, firstVertex});
  } catch (const std::bad_alloc&) {
    // Without room in the queue the mesh is left out.
  }
}

void ZELVisRasterizer::DrawQueued() {
  if (!PrepareRuns()) {
    RunCount = 0; // no memory for the drawing: the background alone
  }
  if (RunCount > 0) {
    const bool shared = BandCount > 1;
    InParts((Vertices.size() + VertexPartSize - 1) / VertexPartSize, shared,
            [this](std::size_t part) {
              const std::size_t first = part * VertexPartSize;
              TransformVertices(first, std::min(VertexPartSize, Vertices.size() - first));
            });
    FindSolidsSeenFromOutside();
    InParts(RunCount, shared, [this](std::size_t run) { SetUpRun(Runs[run]); });
    for (std::size_t run = 0; run < RunCount; ++run) {
      DrawnTriangles += Runs[run].Drawn;
      ClippedTriangles += Runs[run].Clipped;
    }
  }
  if (RunCount > 0 || ClearPending) {
    InParts(BandCount, BandCount > 1,
            [this](std::size_t band) { DrawBand(static_cast<unsigned int>(band)); });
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

// Room for the vertices, the runs of triangles and their bands; false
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
        run.Bands.resize(BandCount);
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void ZELVisRasterizer::ChooseParts() {
  // Bands of whole rows, a few per thread; runs of triangles and parts of
  // the vertices small enough that every thread gets some, but not so
  // small that handing them out costs more than their work.
  const unsigned int threads = ZELVisRenderPool::GetPool().GetThreadCount();
  const bool banded = threads > 1 && (std::size_t{Width} * Height >= MinPixelsForBands ||
                                      Triangles >= MinTrianglesForBands);
  BandCount = banded ? std::clamp(Height / MinBandRows, 1U, threads * BandsPerThread) : 1U;
  BandRows = Height > 0 ? (Height + BandCount - 1) / BandCount : 1U;
  BandCount = Height > 0 ? (Height + BandRows - 1) / BandRows : 1U;
  const std::size_t parts = std::size_t{threads} * RunsPerThread;
  RunSize = banded ? std::clamp(Triangles / parts, MinTrianglesPerRun, MaxTrianglesPerRun)
                   : MaxTrianglesPerRun;
  const std::size_t vertices =
      Queued.empty() ? 0 : Queued.back().FirstVertex + Queued.back().Mesh->GetVertexCount();
  VertexPartSize = banded ? std::clamp(vertices / parts, MinVerticesPerPart, MaxVerticesPerPart)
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
    vertex.Outside = OutsidePlanes(vertex.Camera);
    if (vertex.Outside == 0) {
      vertex.Screen = Project(vertex.Camera);
    }
  }
}

void ZELVisRasterizer::FindSolidsSeenFromOutside() {
  // A convex solid wholly beyond the near plane has the eye outside it; the
  // mean of its corners lies inside it.
  for (QueuedMesh& queued : Queued) {
    queued.SeenFromOutside = false;
    const std::size_t count = queued.Mesh->GetVertexCount();
    if (!queued.Mesh->IsConvexSolid() || count == 0) {
      continue;
    }
    CameraPoint sum{0.0, 0.0, 0.0};
    bool beyondNear = true;
    for (std::size_t i = queued.FirstVertex; i < queued.FirstVertex + count; ++i) {
      const TransformedVertex& vertex = Vertices[i];
      beyondNear = beyondNear && (vertex.Outside & NearPlaneBit) == 0;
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
  for (std::vector<ScreenTriangle>& band : run.Bands) {
    band.clear();
  }
  run.Drawn = 0;
  run.Clipped = 0;
  const QueuedMesh& queued = Queued[run.MeshIndex];
  const std::vector<ZELVisTriangle>& triangles = queued.Mesh->GetTriangles();
  try {
    for (std::size_t i = run.First; i < run.First + run.Count; ++i) {
      SetUpTriangle(triangles[i], queued, run);
    }
  } catch (const std::bad_alloc&) {
    // Without room for its bands the run draws nothing.
    for (std::vector<ScreenTriangle>& band : run.Bands) {
      band.clear();
    }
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
  // 1. Culled when wholly outside one plane.
  if ((vertices[0].Outside & vertices[1].Outside & vertices[2].Outside) != 0) {
    return;
  }
  // 2. Left out when it is a face of a solid seen from outside that turns
  //    away from the eye: the solid's other faces hide it. Otherwise shaded
  //    just before it is drawn: a face without area draws nothing.
  const auto hidden = [&] {
    return queued.SeenFromOutside &&
           FacesAway(vertices[0].Camera, vertices[1].Camera, vertices[2].Camera, queued.Inside);
  };
  std::uint32_t packed = 0;
  const auto shade = [&] {
    return ShadeFace(points[triangle[0]], points[triangle[1]], points[triangle[2]], queued.Color,
                     packed);
  };
  // 3. Inside every plane: straight to the screen, unless it covers no
  //    pixel centre, which far and small triangles often do.
  if ((vertices[0].Outside | vertices[1].Outside | vertices[2].Outside) == 0) {
    ++run.Drawn;
    PixelBox box;
    if (!hidden() &&
        FindPixelBox(vertices[0].Screen, vertices[1].Screen, vertices[2].Screen, box) && shade()) {
      AddToBands(vertices[0].Screen, vertices[1].Screen, vertices[2].Screen, box, packed, run);
    }
    return;
  }
  if (!hidden() && shade()) {
    SetUpClipped(vertices, packed, run);
  }
}

void ZELVisRasterizer::SetUpClipped(const TransformedVertex (&corners)[3], std::uint32_t packed,
                                    TriangleRun& run) {
  // Cut to the planes, then projected; the convex polygon that is left is
  // drawn as a fan.
  const CameraPoint triangle[3] = {corners[0].Camera, corners[1].Camera, corners[2].Camera};
  CameraPoint polygon[MaxClippedPoints];
  bool clipped = false;
  const int count = ClipToFrustum(triangle, polygon, clipped);
  if (count < 3) {
    return;
  }
  ++run.Drawn;
  run.Clipped += clipped ? 1 : 0;
  ScreenPoint screen[MaxClippedPoints];
  for (int i = 0; i < count; ++i) {
    screen[i] = Project(polygon[i]);
  }
  for (int i = 1; i + 1 < count; ++i) {
    PixelBox box;
    if (FindPixelBox(screen[0], screen[i], screen[i + 1], box)) {
      AddToBands(screen[0], screen[i], screen[i + 1], box, packed, run);
    }
  }
}

void ZELVisRasterizer::AddToBands(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c,
                                  const PixelBox& box, std::uint32_t packed,
                                  TriangleRun& run) const {
  const ScreenTriangle triangle{{a, b, c}, box, packed};
  for (unsigned int band = box.FirstY / BandRows; band <= box.LastY / BandRows; ++band) {
    run.Bands[band].push_back(triangle);
  }
}

void ZELVisRasterizer::DrawBand(unsigned int band) {
  // The background, then the runs in drawing order, each triangle cut to
  // the band's rows.
  const unsigned int firstRow = band * BandRows;
  const unsigned int lastRow = std::min(Height, firstRow + BandRows) - 1;
  if (ClearPending) {
    ClearRows(firstRow, lastRow);
  }
  for (std::size_t run = 0; run < RunCount; ++run) {
    for (const ScreenTriangle& triangle : Runs[run].Bands[band]) {
      RasterizeTriangle(triangle, std::max(firstRow, triangle.Box.FirstY),
                        std::min(lastRow, triangle.Box.LastY));
    }
  }
}

ZELVisRasterizer::CameraPoint ZELVisRasterizer::ToCamera(const ZELMathPoint& point) const {
  const ZELMathVector d = ZELMathVector::Between(Eye, point);
  return {Dot(d, Right), Dot(d, Up), Dot(d, Forward)};
}

double ZELVisRasterizer::PlaneDistance(int plane, const CameraPoint& p) const {
  // No product with a zero slope, so that a point far out gets an infinite
  // distance, never a NaN.
  const ClipPlane& q = Planes[plane];
  return q.Sign * (p.*q.Axis) + (q.Slope != 0.0 ? q.Slope * p.Depth : q.Offset);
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

unsigned int ZELVisRasterizer::OutsidePlanes(const CameraPoint& p) const {
  unsigned int outside = 0;
  for (int plane = 0; plane < ClipPlaneCount; ++plane) {
    outside |= PlaneDistance(plane, p) < 0.0 ? 1U << plane : 0U;
  }
  return outside;
}

int ZELVisRasterizer::ClipToFrustum(const CameraPoint (&triangle)[3],
                                    CameraPoint (&polygon)[MaxClippedPoints], bool& clipped) const {
  // Most triangles lie wholly inside every plane, or wholly outside one: they
  // need no cutting.
  const unsigned int outside[3] = {OutsidePlanes(triangle[0]), OutsidePlanes(triangle[1]),
                                   OutsidePlanes(triangle[2])};
  std::copy(std::begin(triangle), std::end(triangle), polygon);
  if ((outside[0] & outside[1] & outside[2]) != 0) {
    clipped = true;
    return 0;
  }
  if ((outside[0] | outside[1] | outside[2]) == 0) {
    return 3;
  }
  // Sutherland-Hodgman: cut the polygon by each plane in turn.
  int count = 3;
  for (int plane = 0; plane < ClipPlaneCount && count >= 3; ++plane) {
    count = ClipByPlane(plane, polygon, count, clipped);
  }
  return count;
}

int ZELVisRasterizer::ClipByPlane(int plane, CameraPoint (&polygon)[MaxClippedPoints], int count,
                                  bool& clipped) const {
  // A point is kept where its distance is >= 0; an edge that crosses the
  // plane gets the point where it does.
  CameraPoint kept[MaxClippedPoints];
  int keptCount = 0;
  for (int i = 0; i < count; ++i) {
    const CameraPoint& p = polygon[i];
    const CameraPoint& q = polygon[(i + 1) % count];
    const double dp = PlaneDistance(plane, p);
    const double dq = PlaneDistance(plane, q);
    if (dp >= 0.0) {
      kept[keptCount++] = p;
    }
    if ((dp >= 0.0) != (dq >= 0.0)) {
      const double t = dp / (dp - dq);
      kept[keptCount++] = {p.X + (q.X - p.X) * t, p.Y + (q.Y - p.Y) * t,
                           p.Depth + (q.Depth - p.Depth) * t};
    }
    clipped = clipped || dp < 0.0;
  }
  std::copy(kept, kept + keptCount, polygon);
  return keptCount;
}

ZELVisRasterizer::ScreenPoint ZELVisRasterizer::Project(const CameraPoint& point) const {
  const double invDepth = 1.0 / point.Depth;
  const double ndcX = point.X * invDepth * InverseTanHalfX; // -1 at the left edge, +1 at the right
  const double ndcY = point.Y * invDepth * InverseTanHalfY; // -1 at the bottom, +1 at the top
  return {(ndcX + 1.0) * 0.5 * Width, (1.0 - ndcY) * 0.5 * Height, invDepth};
}

bool ZELVisRasterizer::ShadeFace(const ZELMathPoint& a, const ZELMathPoint& b,
                                 const ZELMathPoint& c, const ZELVisColor& color,
                                 std::uint32_t& packed) const {
  const ZELMathVector normal = Cross(ZELMathVector::Between(a, b), ZELMathVector::Between(a, c));
  const double length = normal.GetLength();
  if (!(length > 1e-12) || !std::isfinite(length)) {
    return false;
  }
  // Two-sided: the normal of the side that faces the camera.
  const double facing = Dot(normal, ZELMathVector::Between(a, Eye)) < 0.0 ? -1.0 : 1.0;
  // Cosine of the light's incidence.
  const double lambert = std::max(0.0, facing * Dot(normal, ToLight) / length);
  const double intensity = std::min(1.0, Ambient + Diffuse * lambert);
  packed = Pack(ToByte(color.Red * intensity), ToByte(color.Green * intensity),
                ToByte(color.Blue * intensity));
  return true;
}

bool ZELVisRasterizer::FindPixelBox(const ScreenPoint& a, const ScreenPoint& b,
                                    const ScreenPoint& c, PixelBox& box) const {
  const double minX = std::min(a.X, std::min(b.X, c.X));
  const double maxX = std::max(a.X, std::max(b.X, c.X));
  const double minY = std::min(a.Y, std::min(b.Y, c.Y));
  const double maxY = std::max(a.Y, std::max(b.Y, c.Y));
  // Pixel centres sit at i + 0.5. Clamped to the screen first, so that the
  // conversions to integers below are exact floors and ceilings.
  const double width = Width;
  const double height = Height;
  const double left = std::clamp(minX - 0.5, -1.0, width);
  const double right = std::clamp(maxX - 0.5, -1.0, width);
  const double top = std::clamp(minY - 0.5, -1.0, height);
  const double bottom = std::clamp(maxY - 0.5, -1.0, height);
  if (!(left <= right && top <= bottom)) {
    return false; // also for coordinates that are not numbers
  }
  const double firstX = std::max(0.0, CeilOf(left));
  const double lastX = std::min(width - 1.0, FloorOf(right));
  const double firstY = std::max(0.0, CeilOf(top));
  const double lastY = std::min(height - 1.0, FloorOf(bottom));
  if (firstX > lastX || firstY > lastY) {
    return false;
  }
  box = {static_cast<unsigned int>(firstX), static_cast<unsigned int>(lastX),
         static_cast<unsigned int>(firstY), static_cast<unsigned int>(lastY)};
  return true;
}

void ZELVisRasterizer::RasterizeTriangle(const ScreenTriangle& triangle, unsigned int firstRow,
                                         unsigned int lastRow) {
  EdgeSet edges;
  if (!SetUpEdges(triangle.Corners[0], triangle.Corners[1], triangle.Corners[2], edges)) {
    return;
  }
  for (unsigned int y = firstRow; y <= lastRow; ++y) {
    Span span;
    if (FindSpan(edges, triangle.Box.FirstX, triangle.Box.LastX, y, span)) {
      FillSpan(span, edges.DepthX, triangle.Packed, Color.Row(y), InverseDepth.Row(y));
    }
  }
}

void ZELVisRasterizer::GetPixel(unsigned int x, unsigned int y, std::uint8_t rgba[4]) const {
  if (x >= Width || y >= Height) {
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    return;
  }
  Unpack(Color.Row(y)[x], rgba);
}

void ZELVisRasterizer::SmoothEdges() {
  if (Width < 3 || Height < 2) {
    return;
  }
  // Rows are smoothed top to bottom, so the rows below are still as drawn.
  // Kept aside: the drawn colours of the row above and of this row, the
  // brightness of the rows above, here and below, each with a place on
  // either side for the stand-ins at its ends, and this row's edge marks.
  const std::size_t stride = std::size_t{Width} + 2;
  try {
    SmoothColours.resize(stride * 2);
    SmoothLights.resize(stride * 3);
    SmoothMarks.resize(Width);
  } catch (const std::bad_alloc&) {
    return; // left as drawn
  }
  SmoothRows rows{SmoothColours.data() + 1, SmoothColours.data() + stride + 1,
                  SmoothLights.data() + 1, SmoothLights.data() + stride + 1,
                  SmoothLights.data() + stride * 2 + 1};
  BrightnessWithEnds(Color.Row(0), Width, rows.Light);
  for (unsigned int y = 0; y < Height; ++y) {
    SmoothRow(y, rows);
    // The kept rows move up by one.
    std::swap(rows.AboveColours, rows.DrawnColours);
    std::uint16_t* oldAbove = rows.AboveLight;
    rows.AboveLight = rows.Light;
    rows.Light = rows.BelowLight;
    rows.BelowLight = oldAbove;
  }
}

void ZELVisRasterizer::SmoothRow(unsigned int y, const SmoothRows& rows) {
  // Marked from the brightness, blended from the drawn colours; at the top
  // and bottom a row stands in for the one missing.
  std::uint32_t* row = Color.Row(y);
  const bool hasBelow = y + 1 < Height;
  CopyWithEnds(row, Width, rows.DrawnColours);
  if (hasBelow) {
    BrightnessWithEnds(Color.Row(y + 1), Width, rows.BelowLight);
  }
  if (!MarkEdges(rows.Light, y > 0 ? rows.AboveLight : rows.Light,
                 hasBelow ? rows.BelowLight : rows.Light, Width, SmoothMarks.data())) {
    return;
  }
  BlendEdges(rows.DrawnColours, y > 0 ? rows.AboveColours : rows.DrawnColours,
             hasBelow ? Color.Row(y + 1) : rows.DrawnColours, SmoothMarks.data(), Width, row);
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
          std::size_t{area.Rows} * area.Columns >= MinPixelsForBands, [&](std::size_t part) {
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

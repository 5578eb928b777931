#include "Vis/ZELVisRasterizer.h"

#include "Image/ZELPixelImage.h"
#include "Vis/ZEL3DViewpoint.h"
#include "Vis/ZELVisMesh.h"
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

// Red + 2 green + blue of each packed colour of a row (green counts twice, as
// the eye sees it). The bytes are read by shifts, in memory order.
void Brightness(const std::uint32_t* colours, unsigned int count, int* out) {
  constexpr bool little = std::endian::native == std::endian::little;
  constexpr unsigned int red = little ? 0 : 24;
  constexpr unsigned int green = little ? 8 : 16;
  constexpr unsigned int blue = little ? 16 : 8;
  for (unsigned int x = 0; x < count; ++x) {
    const std::uint32_t c = colours[x];
    out[x] = static_cast<int>(((c >> red) & 0xFFU) + 2U * ((c >> green) & 0xFFU) +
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

} // namespace

HRESULT ZELVisRasterizer::Resize(unsigned int width, unsigned int height) {
  if (width == 0 || height == 0) {
    return E_INVALIDARG;
  }
  const std::size_t count = std::size_t{width} * height;
  try {
    Color.assign(count, 0);
    InverseDepth.assign(count, 0.0F);
  } catch (const std::bad_alloc&) {
    Color = {};
    InverseDepth = {};
    Width = Height = 0;
    return E_OUTOFMEMORY;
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
  // One colour per row, from `top` at row 0 to `bottom` at the last row.
  for (unsigned int row = 0; row < Height; ++row) {
    const double t = Height > 1 ? static_cast<double>(row) / (Height - 1) : 0.0;
    const auto mix = [t](std::uint8_t from, std::uint8_t to) {
      return ToByte(from + (static_cast<double>(to) - from) * t);
    };
    const std::uint32_t packed =
        Pack(mix(top.Red, bottom.Red), mix(top.Green, bottom.Green), mix(top.Blue, bottom.Blue));
    const auto begin = Color.begin() + static_cast<std::ptrdiff_t>(std::size_t{row} * Width);
    std::fill(begin, begin + Width, packed);
  }
  std::fill(InverseDepth.begin(), InverseDepth.end(), 0.0F);
}

void ZELVisRasterizer::DrawScene(const ZELVisScene* scene, bool plainBackground,
                                 float lightIntensity, ZELVisHighlight highlight) {
  if (scene == nullptr) {
    ClearBackground(NoSceneBackground, NoSceneBackground);
    return;
  }
  const ZELVisColor& top = scene->GetBackgroundTop();
  ClearBackground(top, plainBackground ? top : scene->GetBackgroundBottom());
  SetLight(scene->GetLightDirection(), scene->GetAmbient(), lightIntensity);
  for (std::size_t i = 0; i < scene->GetMeshCount(); ++i) {
    const ZELVisMesh& mesh = *scene->GetMesh(i);
    const bool highlighted = mesh.IsHighlighted() && highlight == ZELVisHighlight::Shown;
    DrawMeshInColor(mesh, highlighted ? HighlightColor : mesh.GetColor());
  }
}

void ZELVisRasterizer::DrawMesh(const ZELVisMesh& mesh) { DrawMeshInColor(mesh, mesh.GetColor()); }

void ZELVisRasterizer::DrawMeshInColor(const ZELVisMesh& mesh, const ZELVisColor& color) {
  if (Width == 0 || Height == 0) {
    return;
  }
  const std::vector<ZELMathPoint>& vertices = mesh.GetVertices();
  // 1. Each vertex once: to camera space, the clip planes it lies outside of,
  //    and, when inside all of them, its place on the screen.
  try {
    Vertices.resize(vertices.size());
  } catch (const std::bad_alloc&) {
    return;
  }
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    TransformedVertex& vertex = Vertices[i];
    vertex.Camera = ToCamera(vertices[i]);
    vertex.Outside = OutsidePlanes(vertex.Camera);
    if (vertex.Outside == 0) {
      vertex.Screen = Project(vertex.Camera);
    }
  }
  for (const ZELVisTriangle& triangle : mesh.GetTriangles()) {
    if (triangle[0] >= vertices.size() || triangle[1] >= vertices.size() ||
        triangle[2] >= vertices.size()) {
      continue;
    }
    const TransformedVertex& ta = Vertices[triangle[0]];
    const TransformedVertex& tb = Vertices[triangle[1]];
    const TransformedVertex& tc = Vertices[triangle[2]];
    // 2. Culled when wholly outside one plane.
    if ((ta.Outside & tb.Outside & tc.Outside) != 0) {
      continue;
    }
    // 3. Shaded just before it is drawn: a face without area draws nothing.
    std::uint32_t packed = 0;
    // 4. Inside every plane: straight to the screen, unless it covers no
    //    pixel centre, which far and small triangles often do.
    PixelBox box;
    if ((ta.Outside | tb.Outside | tc.Outside) == 0) {
      ++DrawnTriangles;
      if (FindPixelBox(ta.Screen, tb.Screen, tc.Screen, box) &&
          ShadeFace(vertices[triangle[0]], vertices[triangle[1]], vertices[triangle[2]], color,
                    packed)) {
        RasterizeTriangle(ta.Screen, tb.Screen, tc.Screen, box, packed);
      }
      continue;
    }
    if (!ShadeFace(vertices[triangle[0]], vertices[triangle[1]], vertices[triangle[2]], color,
                   packed)) {
      continue;
    }
    // 5. Otherwise cut to the planes, then project and rasterize the convex
    //    polygon that is left as a fan.
    const CameraPoint corners[3] = {ta.Camera, tb.Camera, tc.Camera};
    CameraPoint polygon[MaxClippedPoints];
    bool clipped = false;
    const int count = ClipToFrustum(corners, polygon, clipped);
    if (count < 3) {
      continue;
    }
    ++DrawnTriangles;
    ClippedTriangles += clipped ? 1 : 0;
    ScreenPoint screen[MaxClippedPoints];
    for (int i = 0; i < count; ++i) {
      screen[i] = Project(polygon[i]);
    }
    for (int i = 1; i + 1 < count; ++i) {
      RasterizeTriangle(screen[0], screen[i], screen[i + 1], packed);
    }
  }
}

ZELVisRasterizer::CameraPoint ZELVisRasterizer::ToCamera(const ZELMathPoint& point) const {
  const ZELMathVector d = ZELMathVector::Between(Eye, point);
  return {Dot(d, Right), Dot(d, Up), Dot(d, Forward)};
}

double ZELVisRasterizer::PlaneDistance(int plane, const CameraPoint& p) const {
  // The guard band lies beyond the view's own edges.
  const double gx = GuardBand * TanHalfX;
  const double gy = GuardBand * TanHalfY;
  switch (plane) {
  case 0:
    return p.Depth - Near; // near
  case 1:
    return p.X + gx * p.Depth; // left
  case 2:
    return gx * p.Depth - p.X; // right
  case 3:
    return p.Y + gy * p.Depth; // bottom
  default:
    return gy * p.Depth - p.Y; // top
  }
}

unsigned int ZELVisRasterizer::OutsidePlanes(const CameraPoint& p) const {
  const double gx = GuardBand * TanHalfX * p.Depth;
  const double gy = GuardBand * TanHalfY * p.Depth;
  // The same planes as PlaneDistance, one bit each.
  return (p.Depth - Near < 0.0 ? 1U : 0U) | (p.X + gx < 0.0 ? 2U : 0U) |
         (gx - p.X < 0.0 ? 4U : 0U) | (p.Y + gy < 0.0 ? 8U : 0U) | (gy - p.Y < 0.0 ? 16U : 0U);
}

int ZELVisRasterizer::ClipToFrustum(const CameraPoint (&triangle)[3],
                                    CameraPoint (&polygon)[MaxClippedPoints], bool& clipped) const {
  // Signed distance of a point to plane k; a point is kept where it is >= 0.
  const auto distance = [this](int plane, const CameraPoint& p) { return PlaneDistance(plane, p); };
  // Most triangles lie wholly inside every plane, or wholly outside one: they
  // need no cutting.
  bool inside = true;
  for (int plane = 0; plane < ClipPlaneCount; ++plane) {
    int outside = 0;
    for (const CameraPoint& p : triangle) {
      outside += distance(plane, p) < 0.0 ? 1 : 0;
    }
    if (outside == 3) {
      clipped = true;
      return 0;
    }
    inside = inside && outside == 0;
  }
  std::copy(std::begin(triangle), std::end(triangle), polygon);
  if (inside) {
    return 3;
  }
  CameraPoint buffer[MaxClippedPoints];
  int count = 3;
  // Sutherland-Hodgman: cut the polygon by each plane in turn.
  for (int plane = 0; plane < ClipPlaneCount && count >= 3; ++plane) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      const CameraPoint& p = polygon[i];
      const CameraPoint& q = polygon[(i + 1) % count];
      const double dp = distance(plane, p);
      const double dq = distance(plane, q);
      if (dp >= 0.0) {
        buffer[kept++] = p;
      }
      if ((dp >= 0.0) != (dq >= 0.0)) {
        const double t = dp / (dp - dq); // where the edge p-q meets the plane
        buffer[kept++] = {p.X + (q.X - p.X) * t, p.Y + (q.Y - p.Y) * t,
                          p.Depth + (q.Depth - p.Depth) * t};
        clipped = true;
      } else if (dp < 0.0) {
        clipped = true;
      }
    }
    count = kept;
    std::copy(buffer, buffer + kept, polygon);
  }
  return count;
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

void ZELVisRasterizer::RasterizeTriangle(ScreenPoint a, ScreenPoint b, ScreenPoint c,
                                         std::uint32_t packed) {
  PixelBox box;
  if (FindPixelBox(a, b, c, box)) {
    RasterizeTriangle(a, b, c, box, packed);
  }
}

void ZELVisRasterizer::RasterizeTriangle(ScreenPoint a, ScreenPoint b, ScreenPoint c,
                                         const PixelBox& box, std::uint32_t packed) {
  // 1. Orientation: make the area positive, i.e. a, b, c clockwise on the screen (y down).
  double area = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
  if (area < 0.0) {
    std::swap(b, c);
    area = -area;
  }
  if (!(area > 1e-9)) {
    return;
  }
  // 2. Only pixels whose centre lies in `box`, the bounding box clamped to the screen.
  // 3. Edge functions: edge k is opposite corner k and is positive inside.
  //    E(x, y) = (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x) for the edge p -> q.
  const ScreenPoint* from[3] = {&b, &c, &a};
  const ScreenPoint* to[3] = {&c, &a, &b};
  double stepX[3];
  double stepY[3];
  double inverseStepX[3]; // 0 for an edge parallel to the rows
  bool topLeft[3];
  for (int k = 0; k < 3; ++k) {
    const double dx = to[k]->X - from[k]->X;
    const double dy = to[k]->Y - from[k]->Y;
    stepX[k] = -dy;
    stepY[k] = dx;
    inverseStepX[k] = dy != 0.0 ? -1.0 / dy : 0.0;
    // Top-left rule: a pixel centre on a shared edge belongs to one triangle only.
    topLeft[k] = (dy == 0.0 && dx > 0.0) || dy < 0.0;
  }
  const auto edgeAt = [&](int k, double x, double y) {
    return stepY[k] * (y - from[k]->Y) + stepX[k] * (x - from[k]->X);
  };
  // Inverse depth is a plane over the screen, the barycentric mix of the corners'; this is
  // its step along a row.
  const double depthX =
      (stepX[0] * a.InverseDepth + stepX[1] * b.InverseDepth + stepX[2] * c.InverseDepth) *
      (1.0 / area);
  const double inverseArea = 1.0 / area;
  const double span = static_cast<double>(box.LastX - box.FirstX);
  const unsigned int x0 = box.FirstX;
  const unsigned int x1 = box.LastX;
  const unsigned int y0 = box.FirstY;
  const unsigned int y1 = box.LastY;
  // Inside one edge: positive, or on it and the edge is a top or left one.
  const auto insideEdge = [&](int k, double e) { return e > 0.0 || (e == 0.0 && topLeft[k]); };
  for (unsigned int y = y0; y <= y1; ++y) {
    // 4. The row's span: where each edge function, a line along the row,
    //    changes sign, then checked pixel by pixel at both ends, so that the
    //    span holds exactly the pixels whose centres are inside.
    const double py = y + 0.5;
    double e[3];
    double first = x0;
    double lastX = x1;
    bool exact = true; // no crossing so near a pixel centre that rounding could move it
    for (int k = 0; k < 3; ++k) {
      e[k] = edgeAt(k, x0 + 0.5, py); // at the first pixel centre of the box
      // Where the edge crosses the row, in pixels from x0, kept within the
      // box so that it converts to an integer exactly. Pixels past it on the
      // inner side are inside this edge.
      if (stepX[k] != 0.0) {
        const double crossing = -e[k] * inverseStepX[k];
        if (!(crossing > -0.5 && crossing < span + 0.5)) {
          // Beyond the box: this edge leaves the whole row inside or outside.
          if ((stepX[k] > 0.0) != (crossing < 0.0) || !(crossing == crossing)) {
            first = lastX + 1.0;
          }
          continue;
        }
        const double below = FloorOf(crossing);
        exact = exact && crossing - below > CrossingTolerance &&
                below + 1.0 - crossing > CrossingTolerance;
        if (stepX[k] > 0.0) {
          first = std::max(first, x0 + below + 1.0);
        } else {
          lastX = std::min(lastX, x0 + below);
        }
      } else if (!insideEdge(k, e[k])) {
        first = lastX + 1.0; // parallel to the row and outside: nothing
      }
    }
    if (!exact) {
      // A crossing close to a pixel centre: the pixels at both ends are
      // tested one by one, with the top-left rule.
      first = std::max(static_cast<double>(x0), first - 1.0);
      lastX = std::min(static_cast<double>(x1), lastX + 1.0);
    }
    if (!(first <= lastX)) {
      continue;
    }
    auto start = static_cast<unsigned int>(first);
    auto end = static_cast<unsigned int>(lastX);
    if (!exact) {
      const auto inside = [&](unsigned int x) {
        const double dx = static_cast<double>(x - x0);
        return insideEdge(0, e[0] + stepX[0] * dx) && insideEdge(1, e[1] + stepX[1] * dx) &&
               insideEdge(2, e[2] + stepX[2] * dx);
      };
      while (start <= end && !inside(start)) {
        ++start;
      }
      while (end > start && !inside(end)) {
        --end;
      }
      if (start > end) {
        continue;
      }
    }
    // 5. Depth test along the span: a larger inverse depth is nearer.
    const double dx = static_cast<double>(start - x0);
    double depth =
        ((e[0] + stepX[0] * dx) * a.InverseDepth + (e[1] + stepX[1] * dx) * b.InverseDepth +
         (e[2] + stepX[2] * dx) * c.InverseDepth) *
        inverseArea;
    std::uint32_t* colorRow = Color.data() + std::size_t{y} * Width;
    float* depthRow = InverseDepth.data() + std::size_t{y} * Width;
    for (unsigned int x = start; x <= end; ++x) {
      const auto z = static_cast<float>(depth);
      if (z > depthRow[x]) {
        depthRow[x] = z;
        colorRow[x] = packed;
      }
      depth += depthX;
    }
  }
}

void ZELVisRasterizer::GetPixel(unsigned int x, unsigned int y, std::uint8_t rgba[4]) const {
  if (x >= Width || y >= Height) {
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    return;
  }
  Unpack(Color[std::size_t{y} * Width + x], rgba);
}

void ZELVisRasterizer::SmoothEdges() {
  if (Width < 3 || Height < 2) {
    return;
  }
  // Rows are smoothed top to bottom, so the rows below are still as drawn.
  // Kept aside: the drawn colours of the row above and of this row, the
  // brightness of the rows above, here and below, and this row's edge marks.
  // The loops over whole rows are plain enough for the compiler to vectorise.
  std::vector<std::uint32_t> colours;
  std::vector<int> lights;
  std::vector<std::uint8_t> marks;
  try {
    colours.resize(std::size_t{Width} * 2);
    lights.resize(std::size_t{Width} * 3);
    marks.resize(Width);
  } catch (const std::bad_alloc&) {
    return; // left as drawn
  }
  std::uint32_t* aboveColours = colours.data();
  std::uint32_t* drawnColours = aboveColours + Width;
  int* aboveLight = lights.data();
  int* light = aboveLight + Width;
  int* belowLight = light + Width;
  std::uint8_t* edge = marks.data();
  const unsigned int width = Width;
  const unsigned int last = width - 1;
  Brightness(Color.data(), width, light);
  for (unsigned int y = 0; y < Height; ++y) {
    std::uint32_t* row = Color.data() + std::size_t{y} * width;
    const bool hasBelow = y + 1 < Height;
    std::copy(row, row + width, drawnColours);
    if (hasBelow) {
      Brightness(row + width, width, belowLight);
    }
    // At the borders a pixel stands in for its missing neighbours.
    const std::uint32_t* up = y > 0 ? aboveColours : drawnColours;
    const std::uint32_t* down = hasBelow ? row + width : drawnColours;
    const int* lightUp = y > 0 ? aboveLight : light;
    const int* lightDown = hasBelow ? belowLight : light;
    // 1. An edge pixel's brightness differs clearly from one of its four
    //    neighbours'.
    // |a - b| >= EdgeContrast in one unsigned compare, which vectorises well.
    const auto differs = [](int a, int b) -> unsigned int {
      return static_cast<unsigned int>(a - b + (EdgeContrast - 1)) >
                     static_cast<unsigned int>(2 * (EdgeContrast - 1))
                 ? 1U
                 : 0U;
    };
    for (unsigned int x = 1; x < last; ++x) {
      const int here = light[x];
      edge[x] =
          static_cast<std::uint8_t>(differs(here, light[x - 1]) | differs(here, light[x + 1]) |
                                    differs(here, lightUp[x]) | differs(here, lightDown[x]));
    }
    edge[0] =
        static_cast<std::uint8_t>(differs(light[0], light[1]) | differs(light[0], lightUp[0]) |
                                  differs(light[0], lightDown[0]));
    edge[last] = static_cast<std::uint8_t>(differs(light[last], light[last - 1]) |
                                           differs(light[last], lightUp[last]) |
                                           differs(light[last], lightDown[last]));
    // 2. It becomes the mean of itself, weighing four, and its neighbours,
    //    rounded to nearest; alpha stays opaque. The mean is worked out for
    //    every pixel of the row and kept where marked, which vectorises.
    const auto blend = [](std::uint32_t centre, std::uint32_t left, std::uint32_t right,
                          std::uint32_t top, std::uint32_t bottom) {
      // Summed lane by lane: bytes 0 and 2 in the even 16-bit halves, 1 and 3
      // in the odd ones; at most 8 x 255 + 4, so no lane carries over.
      constexpr std::uint32_t Lanes = 0x00FF00FFU;
      constexpr std::uint32_t Half = 0x00040004U; // rounds the division by 8 to nearest
      const std::uint32_t even = 4U * (centre & Lanes) + (left & Lanes) + (right & Lanes) +
                                 (top & Lanes) + (bottom & Lanes) + Half;
      const std::uint32_t odd = 4U * ((centre >> 8) & Lanes) + ((left >> 8) & Lanes) +
                                ((right >> 8) & Lanes) + ((top >> 8) & Lanes) +
                                ((bottom >> 8) & Lanes) + Half;
      return ((even >> 3) & Lanes) | (((odd >> 3) & Lanes) << 8);
    };
    for (unsigned int x = 1; x < last; ++x) {
      const std::uint32_t mean =
          blend(drawnColours[x], drawnColours[x - 1], drawnColours[x + 1], up[x], down[x]);
      row[x] = edge[x] != 0 ? mean : drawnColours[x];
    }
    for (const unsigned int x : {0U, last}) {
      if (edge[x] != 0) {
        row[x] = blend(drawnColours[x], drawnColours[x > 0 ? x - 1 : x],
                       drawnColours[x < last ? x + 1 : x], up[x], down[x]);
      }
    }
    std::swap(aboveColours, drawnColours);
    // The three brightness rows move up by one.
    int* oldAbove = aboveLight;
    aboveLight = light;
    light = belowLight;
    belowLight = oldAbove;
  }
}

HRESULT ZELVisRasterizer::CopyTo(ZELPixelImage& image, unsigned int x, unsigned int y,
                                 unsigned int scale) const {
  scale = scale == 0 ? 1 : scale;
  const unsigned int width = Width / scale;
  const unsigned int height = Height / scale;
  if (image.IsEmpty() || x >= image.GetWidth() || y >= image.GetHeight()) {
    return S_FALSE;
  }
  // A uniform image gets its buffer now; without memory for it nothing is drawn.
  std::uint8_t* pixels = image.GetPixels();
  if (pixels == nullptr) {
    return E_OUTOFMEMORY;
  }
  const unsigned int columns = std::min(width, image.GetWidth() - x);
  const unsigned int rows = std::min(height, image.GetHeight() - y);
  const bool direct = image.GetFormat() == ZELPixelImage_RGBA32;
  if (direct && scale == 1) {
    // The colour buffer holds RGBA bytes in memory order: rows copy as they are.
    for (unsigned int row = 0; row < rows; ++row) {
      std::memcpy(pixels + std::size_t{y + row} * image.GetRowStride() + std::size_t{x} * 4,
                  Color.data() + std::size_t{row} * Width, std::size_t{columns} * 4);
    }
    return S_OK;
  }
  const unsigned int samples = scale * scale;
  for (unsigned int row = 0; row < rows; ++row) {
    std::uint8_t* out =
        direct ? pixels + std::size_t{y + row} * image.GetRowStride() + std::size_t{x} * 4
               : nullptr;
    for (unsigned int column = 0; column < columns; ++column) {
      std::uint8_t rgba[4];
      if (scale == 1) {
        Unpack(Color[std::size_t{row} * Width + column], rgba);
      } else {
        // Box filter over the block of samples, rounded to nearest.
        unsigned int sum[4] = {0, 0, 0, 0};
        for (unsigned int sy = 0; sy < scale; ++sy) {
          for (unsigned int sx = 0; sx < scale; ++sx) {
            std::uint8_t sample[4];
            Unpack(Color[std::size_t{row * scale + sy} * Width + column * scale + sx], sample);
            for (int k = 0; k < 4; ++k) {
              sum[k] += sample[k];
            }
          }
        }
        for (int k = 0; k < 4; ++k) {
          rgba[k] = static_cast<std::uint8_t>((sum[k] + samples / 2) / samples);
        }
      }
      if (direct) {
        std::memcpy(out + std::size_t{column} * 4, rgba, 4);
      } else {
        image.SetPixel(x + column, y + row, rgba);
      }
    }
  }
  return S_OK;
}

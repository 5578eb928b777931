/*
 * Gathers a scene's meshes part by part and turns them into a finished scene. A caller gets a part
 * by its key, may reserve room in it, and adds elements singly or as spans to fill; growth of the
 * lists is charged to Memory, and a mesh call that fails becomes std::bad_alloc. Low, High and
 * Triangles are shared by all parts, and Finish derives the framing, the ground and the triangle
 * count from them. Finish has to come last, since it moves the meshes out of the parts.
 */
#include "ZELCamAnimationHostSceneBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

// What a part costs before it holds anything.
constexpr std::uint64_t PartBytes =
    sizeof(ZELCamAnimationHostSceneBuilder::Part) + 4 * sizeof(void*);

std::string Coordinates(const std::array<double, 3>& point) {
  // %g writes at most 13 characters for a double, as in -1.79769e+308, so three of them with
  // brackets, spaces and the closing zero need 44 bytes.
  char text[96];
  // Adding 0 turns -0 into 0.
  (void)std::snprintf(text, sizeof text, "(%g %g %g)", point[0] + 0.0, point[1] + 0.0,
                      point[2] + 0.0);
  return text;
}

} // namespace

// Gives the part of `key`, making an empty one at the first request. The part's own cost is
// counted once, before it is inserted; later calls with the same key find it and count nothing.
ZELCamAnimationHostSceneBuilder::Part& ZELCamAnimationHostSceneBuilder::GetPart(long long key) {
  const auto found = Parts.find(key);
  if (found != Parts.end()) {
    return found->second;
  }
  Memory.Take(PartBytes);
  return Parts[key];
}

template <class T>
void ZELCamAnimationHostSceneBuilder::CountGrowth(const std::vector<T>& values,
                                                  std::size_t capacity) {
  // `capacity` is the value from before the addition, so only new room is charged: a list going
  // from room for 4 elements to room for 8 counts 4 of them, and an addition that fits counts 0.
  // The capacity must not have shrunk, or the unsigned difference would wrap.
  Memory.Take((values.capacity() - capacity) * sizeof(T));
}

void ZELCamAnimationHostSceneBuilder::Reserve(Part& part, std::size_t vertices,
                                              std::size_t triangles) {
  const auto& points = part.Mesh.GetVertices();
  const auto& corners = part.Mesh.GetTriangles();
  // At least doubling, as adding one by one would: many primitives of one
  // part then copy it a few times, not once each.
  const auto room = [](std::size_t count, std::size_t more, std::size_t capacity) {
    // With 100 elements in room for 128, 20 more fit and the room stays 128; 50 more need 150, and
    // the room becomes 256, the larger of 150 and twice 128.
    return count + more <= capacity ? capacity : std::max(count + more, 2 * capacity);
  };
  const std::size_t pointRoom = room(points.size(), vertices, points.capacity());
  const std::size_t cornerRoom = room(corners.size(), triangles, corners.capacity());
  // Counted before it is taken, so that a limit stops a large reservation.
  Memory.Take((pointRoom - points.capacity()) * sizeof(ZELMathPoint) +
              (cornerRoom - corners.capacity()) * sizeof(ZELVisTriangle));
  if (ZELFailed(part.Mesh.Reserve(pointRoom, cornerRoom))) {
    throw std::bad_alloc();
  }
}

// Adds one point, widens the shared bounds by it and returns its index within this part, which is
// what the corners given to AddTriangle refer to. Indices of one part mean nothing in another.
unsigned int ZELCamAnimationHostSceneBuilder::AddVertex(Part& part, const ZELMathPoint& point) {
  const std::size_t capacity = part.Mesh.GetVertices().capacity();
  if (ZELFailed(part.Mesh.AddVertex(point))) {
    throw std::bad_alloc();
  }
  CountGrowth(part.Mesh.GetVertices(), capacity);
  IncludeBounds({point.GetX(), point.GetY(), point.GetZ()},
                {point.GetX(), point.GetY(), point.GetZ()});
  return static_cast<unsigned int>(part.Mesh.GetVertexCount() - 1);
}

// Widens the bounds by a whole box; a single point is passed as both its corners.
void ZELCamAnimationHostSceneBuilder::IncludeBounds(const std::array<double, 3>& low,
                                                    const std::array<double, 3>& high) {
  for (std::size_t axis = 0; axis < 3; ++axis) {
    Low[axis] = std::min(Low[axis], low[axis]);
    High[axis] = std::max(High[axis], high[axis]);
  }
}

template <class T>
std::span<T>
ZELCamAnimationHostSceneBuilder::Extend(const std::vector<T>& values,
                                        const std::function<HRESULT(std::span<T>&)>& extend) {
  // Read before `extend` runs, because `values` is the very list that it grows; afterwards the old
  // capacity would be lost and nothing would be charged.
  const std::size_t capacity = values.capacity();
  std::span<T> added;
  if (ZELFailed(extend(added))) {
    throw std::bad_alloc();
  }
  CountGrowth(values, capacity);
  return added;
}

// The bounds are not widened here, unlike in AddVertex, since the points are still to be written
// into the span. They have to be given to IncludeBounds separately, or Finish frames the scene
// without them. The span must be filled before the same list grows again, as growth may move the
// elements.
std::span<ZELMathPoint> ZELCamAnimationHostSceneBuilder::AddVertices(Part& part,
                                                                     std::size_t count) {
  return Extend<ZELMathPoint>(part.Mesh.GetVertices(), [&](std::span<ZELMathPoint>& added) {
    return part.Mesh.AddVertices(count, added);
  });
}

std::span<ZELVisTriangle> ZELCamAnimationHostSceneBuilder::AddTriangles(Part& part,
                                                                        std::size_t count) {
  auto added =
      Extend<ZELVisTriangle>(part.Mesh.GetTriangles(), [&](std::span<ZELVisTriangle>& triangles) {
        return part.Mesh.AddTriangles(count, triangles);
      });
  // Counted only once the mesh has taken them, so a failed addition leaves the total as it was.
  Triangles += count;
  return added;
}

std::span<ZELMathDirectionf> ZELCamAnimationHostSceneBuilder::AddNormals(Part& part,
                                                                         std::size_t count) {
  return Extend<ZELMathDirectionf>(
      part.Mesh.GetNormals(),
      [&](std::span<ZELMathDirectionf>& added) { return part.Mesh.AddNormals(count, added); });
}

std::span<ZELMathPoint2Df>
ZELCamAnimationHostSceneBuilder::AddTextureCoordinates(Part& part, std::size_t count) {
  return Extend<ZELMathPoint2Df>(part.Mesh.GetTextureCoordinates(),
                                 [&](std::span<ZELMathPoint2Df>& added) {
                                   return part.Mesh.AddTextureCoordinates(count, added);
                                 });
}

std::span<ZELVisVertexColor> ZELCamAnimationHostSceneBuilder::AddVertexColors(Part& part,
                                                                              std::size_t count) {
  return Extend<ZELVisVertexColor>(
      part.Mesh.GetVertexColors(),
      [&](std::span<ZELVisVertexColor>& added) { return part.Mesh.AddVertexColors(count, added); });
}

void ZELCamAnimationHostSceneBuilder::AddTriangle(Part& part,
                                                  const std::array<unsigned int, 3>& corners) {
  const std::size_t capacity = part.Mesh.GetTriangles().capacity();
  if (ZELFailed(part.Mesh.AddTriangle(corners[0], corners[1], corners[2]))) {
    throw std::bad_alloc();
  }
  CountGrowth(part.Mesh.GetTriangles(), capacity);
  ++Triangles;
}

void ZELCamAnimationHostSceneBuilder::AddNormal(Part& part, const ZELMathDirectionf& normal) {
  const std::size_t capacity = part.Mesh.GetNormals().capacity();
  if (ZELFailed(part.Mesh.AddNormal(normal))) {
    throw std::bad_alloc();
  }
  CountGrowth(part.Mesh.GetNormals(), capacity);
}

void ZELCamAnimationHostSceneBuilder::AddTextureCoordinate(Part& part,
                                                           const ZELMathPoint2Df& coordinate) {
  const std::size_t capacity = part.Mesh.GetTextureCoordinates().capacity();
  if (ZELFailed(part.Mesh.AddTextureCoordinate(coordinate))) {
    throw std::bad_alloc();
  }
  CountGrowth(part.Mesh.GetTextureCoordinates(), capacity);
}

void ZELCamAnimationHostSceneBuilder::AddVertexColor(Part& part, const ZELVisVertexColor& colour) {
  const std::size_t capacity = part.Mesh.GetVertexColors().capacity();
  if (ZELFailed(part.Mesh.AddVertexColor(colour))) {
    throw std::bad_alloc();
  }
  CountGrowth(part.Mesh.GetVertexColors(), capacity);
}

// A scene is framed by its bounds: points all in one place give no size to
// frame, and points far out leave the drawing's arithmetic no precision.
std::optional<std::string> ZELCamAnimationHostSceneBuilder::CheckBounds() const {
  const std::string bounds =
      "the scene's bounds " + Coordinates(Low) + " to " + Coordinates(High) + " (z up)";
  // The diagonal of the bounding box, so a flat or needle-shaped model still has a size as long as
  // one axis has some length.
  const double across = std::hypot(High[0] - Low[0], High[1] - Low[1], High[2] - Low[2]);
  double farthest = 0.0;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    farthest = std::max({farthest, std::abs(Low[axis]), std::abs(High[axis])});
  }
  if (!std::isfinite(across) || farthest > MaxCoordinate) {
    char limit[32];
    (void)std::snprintf(limit, sizeof limit, "%g", MaxCoordinate);
    return bounds + " reach too far to be framed (beyond " + limit +
           " from the origin): the pictures may show only sky";
  }
  // The least size grows with the distance from the origin: a model reaching out to 1000 must be
  // at least 1000 * MinExtent across, while one within 1 of the origin needs just MinExtent.
  if (!(across >= MinExtent * std::max(1.0, farthest))) {
    return bounds + " are too small to be framed: the pictures may show only sky";
  }
  return std::nullopt;
}

// Builds the scene and fills `loaded`; false means that there were no triangles or that a step
// failed. Scene, Subject and the counts are set only at the end, but a warning about the bounds
// may already have been added by then. Bounds that cannot be framed well are no failure.
bool ZELCamAnimationHostSceneBuilder::Finish(
    ZELCamAnimationHostLoadedScene& loaded, const std::function<ZELVisColor(long long)>& colourOf) {
  auto scene = ZELRefPtr<ZELVisScene>::Adopt(new ZELVisScene());
  if (!scene || Triangles == 0) {
    return false;
  }
  if (auto warning = CheckBounds()) {
    loaded.Warnings.push_back({0, *warning});
  }
  // The sky and light of the built-in scene.
  scene->SetBackgroundGradient({88, 120, 172}, {206, 214, 228});
  scene->SetLightDirection(ZELMathDirection(0.45, 0.65, -1.0));
  scene->SetAmbient(0.3F);
  const ZELMathPoint centre((Low[0] + High[0]) / 2, (Low[1] + High[1]) / 2, (Low[2] + High[2]) / 2);
  const double extent = std::hypot(High[0] - Low[0], High[1] - Low[1], High[2] - Low[2]) / 2;
  // Half the diagonal, so a sphere of this radius about the centre holds the whole box: sides of
  // 2, 2 and 1 have a diagonal of 3 and give 1.5, and a ground 9 by 9. Points all in one place
  // would give 0 and a ground without area, hence the small stand-by radius.
  const double radius = std::isfinite(extent) && extent > 0.0 ? extent : 1e-3;
  // A ground under the model, reaching well beyond it.
  const double reach = 3.0 * radius;
  // Laid at the lowest z of the model, so that the model stands on it, with the corners
  // anticlockwise seen from above.
  const ZELVisMesh ground =
      ZELVisMesh::MakeQuad({centre.GetX() - reach, centre.GetY() - reach, Low[2]},
                           {centre.GetX() + reach, centre.GetY() - reach, Low[2]},
                           {centre.GetX() + reach, centre.GetY() + reach, Low[2]},
                           {centre.GetX() - reach, centre.GetY() + reach, Low[2]}, {150, 156, 140});
  if (ground.IsEmpty() || ZELFailed(scene->AddMesh(ground))) {
    return false;
  }
  for (auto& [key, part] : Parts) {
    // Without a colour function the parts keep the colours they have.
    if (colourOf) {
      part.Mesh.SetColor(colourOf(key));
    }
    // The mesh is moved to spare a copy of its lists, which leaves the part unfit for further
    // additions or a second Finish.
    if (ZELFailed(scene->AddMesh(std::move(part.Mesh)))) {
      return false;
    }
  }
  loaded.Scene = std::move(scene);
  loaded.Subject = {centre, radius};
  // The total counts the model's own triangles; the ground went to the scene directly and is in
  // neither this number nor the bytes below.
  loaded.TriangleCount = Triangles;
  loaded.Bytes = Memory.GetUsed();
  return true;
}

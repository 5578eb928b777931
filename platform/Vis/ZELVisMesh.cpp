/*
 * Builds triangle meshes by appending or replacing vertices, triangles and per-vertex attributes,
 * finds out whether a mesh is closed, and makes ready shapes such as boxes and spheres. Calls that
 * add vertices or triangles drop the shape classification; ClassifyShape works it out again
 * together with the bounding box, and the choice of face culling relies on both. Running out of
 * memory comes back as E_OUTOFMEMORY from the adding calls, while the makers answer a mesh with
 * only its colour. The makers feed an internal builder that remembers its first failure, and the
 * convex ones end in AsConvexSolid, which marks the shape without running the classifier.
 */
#include "Vis/ZELVisMesh.h"

#include "System/ZELThreadPool.h"
#include "Vis/ZELVisMeshClassifier.h"
#include "Vis/ZELVisSRGB.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <stdexcept>

HRESULT ZELVisMesh::AddVertex(const ZELMathPoint& point) {
  // Reset before the add, since the stored class and box describe the earlier geometry; a failed
  // add merely costs one more classification.
  MeshShape = Shape::Unclassified;
  try {
    Vertices.push_back(point);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// The indices are stored as given, without comparing them with the vertex count.
HRESULT ZELVisMesh::AddTriangle(unsigned int first, unsigned int second, unsigned int third) {
  MeshShape = Shape::Unclassified;
  try {
    Triangles.push_back({first, second, third});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Only capacity changes here, not contents, so the shape classification stands. If the second
// reservation fails, the first is kept.
HRESULT ZELVisMesh::Reserve(std::size_t vertices, std::size_t triangles) {
  try {
    Vertices.reserve(vertices);
    Triangles.reserve(triangles);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

namespace {

// Grows `values` by `count` default values and answers them in `added`.
template <typename T>
HRESULT Extend(std::vector<T>& values, std::size_t count, std::span<T>& added) {
  // Emptied first, so that after a failure the caller holds no span from an earlier call.
  added = {};
  const std::size_t first = values.size();
  try {
    values.resize(first + count);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    // resize throws this when the new size exceeds what a vector can ever hold; callers see it as
    // one more lack of memory.
    return E_OUTOFMEMORY;
  }
  // The span covers just the new values: with 10 present and a count of 4 it covers indices 10 to
  // 13. It points into the vector's storage, so it must be filled before the same array grows
  // again, which may move that storage.
  added = std::span<T>(values).subspan(first);
  return S_OK;
}

} // namespace

HRESULT ZELVisMesh::AddVertices(std::size_t count, std::span<ZELMathPoint>& added) {
  MeshShape = Shape::Unclassified;
  return Extend(Vertices, count, added);
}

HRESULT ZELVisMesh::AddTriangles(std::size_t count, std::span<ZELVisTriangle>& added) {
  MeshShape = Shape::Unclassified;
  return Extend(Triangles, count, added);
}

// Normals, colours and texture coordinates leave MeshShape alone, because the classification reads
// only vertices and triangles.
HRESULT ZELVisMesh::AddNormals(std::size_t count, std::span<ZELMathDirectionf>& added) {
  return Extend(Normals, count, added);
}

HRESULT ZELVisMesh::AddVertexColors(std::size_t count, std::span<ZELVisVertexColor>& added) {
  return Extend(VertexColors, count, added);
}

HRESULT ZELVisMesh::AddTextureCoordinates(std::size_t count, std::span<ZELMathPoint2Df>& added) {
  return Extend(TextureCoordinates, count, added);
}

// Splits the quad along the diagonal from first to third; both halves keep the winding of the four
// corners. If the second half fails, the first stays in the mesh.
HRESULT ZELVisMesh::AddQuad(unsigned int first, unsigned int second, unsigned int third,
                            unsigned int fourth) {
  const HRESULT status = AddTriangle(first, second, third);
  return ZELFailed(status) ? status : AddTriangle(first, third, fourth);
}

namespace {

template <typename T> HRESULT Append(std::vector<T>& values, const T& value) {
  try {
    values.push_back(value);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Takes either one value per vertex or none at all, which clears the array. The count is compared
// with the vertices present at the call, so these must be added first: with 24 vertices, 24 or 0
// values are accepted, while 23 give E_INVALIDARG and leave the old values in place.
template <typename T>
HRESULT Replace(std::vector<T>& values, std::span<const T> given, std::size_t vertexCount) {
  if (!given.empty() && given.size() != vertexCount) {
    return E_INVALIDARG;
  }
  try {
    values.assign(given.begin(), given.end());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

} // namespace

// Unlike SetNormals, the single adds compare no counts, so attributes can be appended in step with
// their vertices, as the builder below does.
HRESULT ZELVisMesh::AddNormal(const ZELMathDirectionf& normal) { return Append(Normals, normal); }

HRESULT ZELVisMesh::AddVertexColor(const ZELVisVertexColor& color) {
  return Append(VertexColors, color);
}

HRESULT ZELVisMesh::AddTextureCoordinate(const ZELMathPoint2Df& coordinate) {
  return Append(TextureCoordinates, coordinate);
}

HRESULT ZELVisMesh::SetNormals(std::span<const ZELMathDirectionf> normals) {
  return Replace(Normals, normals, Vertices.size());
}

HRESULT ZELVisMesh::SetVertexColors(std::span<const ZELVisVertexColor> colors) {
  return Replace(VertexColors, colors, Vertices.size());
}

HRESULT ZELVisMesh::SetTextureCoordinates(std::span<const ZELMathPoint2Df> coordinates) {
  return Replace(TextureCoordinates, coordinates, Vertices.size());
}

// Does its work once: until a vertex or triangle is added, further calls return at once, and a
// mesh marked as a convex solid keeps that mark. MeshShape is written last, so after a failed
// allocation the mesh is still unclassified and a later call tries again.
HRESULT ZELVisMesh::ClassifyShape() {
  if (MeshShape != Shape::Unclassified) {
    return S_OK;
  }
  bool closed = false;
  try {
    // The box must be fitted first, since the classifier takes its corners as input.
    FitBox();
    closed = ZELVisMeshClassifier::IsClosed(Vertices, Triangles, BoxMin, BoxMax);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  MeshShape = closed ? Shape::Closed : Shape::Open;
  return S_OK;
}

// Large meshes are boxed on the thread pool in pieces of this many points.
constexpr std::size_t BoxPiece = std::size_t{1} << 15U;

void ZELVisMesh::FitBox() {
  if (Vertices.empty()) {
    BoxMin = BoxMax = {};
    return;
  }
  struct Box {
    double Low[3];
    double High[3];
  };
  // One slot per piece, rounded up: 70000 points make 3 pieces, the last of 4464 points. Each
  // piece writes only its own slot, so no lock is needed.
  std::vector<Box> boxes((Vertices.size() + BoxPiece - 1) / BoxPiece);
  ZELThreadPool::GetPool().RunPieces(
      Vertices.size(), BoxPiece, [&](std::size_t from, std::size_t to) {
        // Every piece starts from the first point, as one loop over them all
        // would: the same box to the bit, whatever the pieces (a NaN is then
        // passed over unless the first point holds it).
        Box box{{Vertices[0].GetX(), Vertices[0].GetY(), Vertices[0].GetZ()}, {}};
        std::copy(box.Low, box.Low + 3, box.High);
        for (std::size_t i = from; i < to; ++i) {
          const double at[3] = {Vertices[i].GetX(), Vertices[i].GetY(), Vertices[i].GetZ()};
          for (int axis = 0; axis < 3; ++axis) {
            // The order of arguments matters: a comparison with NaN is false, and std::min and
            // std::max then return their first argument, the bound held so far.
            box.Low[axis] = std::min(box.Low[axis], at[axis]);
            box.High[axis] = std::max(box.High[axis], at[axis]);
          }
        }
        // Pieces start at multiples of BoxPiece, so the division gives the slot: a piece from
        // 65536 goes to slot 2.
        boxes[from / BoxPiece] = box;
      });
  // There is at least one box here, because an empty mesh has returned above.
  Box all = boxes.front();
  for (const Box& box : boxes) {
    for (int axis = 0; axis < 3; ++axis) {
      all.Low[axis] = std::min(all.Low[axis], box.Low[axis]);
      all.High[axis] = std::max(all.High[axis], box.High[axis]);
    }
  }
  BoxMin = {all.Low[0], all.Low[1], all.Low[2]};
  BoxMax = {all.High[0], all.High[1], all.High[2]};
}

// Tells whether the eye lies beyond the box widened by clipRadius on every side. Every doubtful
// case answers false, which keeps back faces drawn: an unclassified mesh, whose box may be out of
// date, a negative or NaN radius, and an eye exactly on the widened border. For a box from 0 to 10
// in x and a radius of 1, an eye at x = 11 is not yet outside, one at 11.5 is.
bool ZELVisMesh::IsOutsideBox(const ZELMathPoint& eye, double clipRadius) const {
  if (MeshShape == Shape::Unclassified || !(clipRadius >= 0.0)) {
    return false;
  }
  return eye.GetX() < BoxMin.GetX() - clipRadius || eye.GetX() > BoxMax.GetX() + clipRadius ||
         eye.GetY() < BoxMin.GetY() - clipRadius || eye.GetY() > BoxMax.GetY() + clipRadius ||
         eye.GetZ() < BoxMin.GetZ() - clipRadius || eye.GetZ() > BoxMax.GetZ() + clipRadius;
}

// A one-sided material drops back faces wherever the eye is. A two-sided mesh may drop them only
// when it is closed and seen from outside, because its front faces then cover them; from within,
// or through an opening, they would be visible.
ZELVisMesh::FaceCulling ZELVisMesh::ChooseFaceCulling(const ZELMathPoint& eye,
                                                      double clipRadius) const {
  if (Material.GetSidedness() == ZELVisMaterial::Sidedness::OneSided ||
      (IsClosed() && IsOutsideBox(eye, clipRadius))) {
    return FaceCulling::BackFaces;
  }
  return FaceCulling::None;
}

// The 8-bit mesh colour is decoded to linear light before the product, as the factor is already
// linear. A white mesh colour decodes to 1 in each channel and so leaves the factor unchanged; the
// alpha comes from the factor alone.
ZELVisLinearColor ZELVisMesh::GetBaseColor() const {
  const ZELVisSRGB& srgb = ZELVisSRGB::Get();
  const ZELVisLinearColor mesh{srgb.ToLinear(Color.Red), srgb.ToLinear(Color.Green),
                               srgb.ToLinear(Color.Blue), 1.0F};
  return mesh * Material.GetBaseColorFactor();
}

namespace {

// Appends points and keeps the first failure, so a maker checks once at the end.
class ZELVisMeshBuilder {
public:
  explicit ZELVisMeshBuilder(const ZELVisColor& color) : Mesh(color) {}

  unsigned int Vertex(double x, double y, double z) {
    Keep(Mesh.AddVertex({x, y, z}));
    // After a failed add this is not the index of the wanted point, which does no harm: Finish
    // then discards the whole mesh.
    return static_cast<unsigned int>(Mesh.GetVertexCount() - 1);
  }
  void Triangle(unsigned int a, unsigned int b, unsigned int c) { Keep(Mesh.AddTriangle(a, b, c)); }
  void Quad(unsigned int a, unsigned int b, unsigned int c, unsigned int d) {
    Keep(Mesh.AddQuad(a, b, c, d));
  }
  void Normal(double x, double y, double z) {
    Keep(Mesh.AddNormal(ZELMathDirectionf(ZELMathDirection(x, y, z))));
  }
  void Coordinate(double u, double v) {
    Keep(Mesh.AddTextureCoordinate({static_cast<float>(u), static_cast<float>(v)}));
  }
  // A partly built mesh is not handed out. The copy returned here allocates and can itself throw
  // std::bad_alloc, one reason why the makers wrap their work in a try block.
  ZELVisMesh Finish() { return ZELSucceeded(Status) ? Mesh : ZELVisMesh(Mesh.GetColor()); }

private:
  void Keep(HRESULT status) {
    if (ZELSucceeded(Status)) {
      Status = status;
    }
  }

  ZELVisMesh Mesh;
  HRESULT Status = S_OK;
};

// The radius of a sphere's ring at that latitude, for a radius of 1: 0
// exactly at the poles, where every point of the ring is then at one place
// (so that the pole closes the mesh) rather than 1e-17 apart.
double RingRadius(unsigned int ring, unsigned int rings, double latitude) {
  return ring == 0 || ring == rings ? 0.0 : std::cos(latitude);
}

} // namespace

// Takes the caller's word that the mesh is convex, closed and wound outwards; nothing here checks
// it. The box is fitted before the mark is set, because IsOutsideBox trusts it as soon as the mesh
// counts as classified. An empty mesh, such as a failed builder leaves, stays unclassified.
ZELVisMesh ZELVisMesh::AsConvexSolid(ZELVisMesh mesh) {
  if (!mesh.IsEmpty()) {
    mesh.FitBox();
    mesh.MeshShape = Shape::ConvexSolid;
  }
  return mesh;
}

// Expects minCorner to be below maxCorner on each axis; swapping them on a single axis would
// mirror the box and turn its faces inwards.
ZELVisMesh ZELVisMesh::MakeBox(const ZELMathPoint& minCorner, const ZELMathPoint& maxCorner,
                               const ZELVisColor& color) {
  try {
    ZELVisMeshBuilder builder(color);
    const double x[2] = {minCorner.GetX(), maxCorner.GetX()};
    const double y[2] = {minCorner.GetY(), maxCorner.GetY()};
    const double z[2] = {minCorner.GetZ(), maxCorner.GetZ()};
    // Corner i has x from bit 0, y from bit 1, z from bit 2.
    unsigned int corner[8];
    for (unsigned int i = 0; i < 8; ++i) {
      // For example i = 5, binary 101, takes the largest x, the smallest y and the largest z.
      corner[i] = builder.Vertex(x[i & 1U], y[(i >> 1U) & 1U], z[(i >> 2U) & 1U]);
    }
    // Six faces, each wound counter-clockwise seen from outside.
    builder.Quad(corner[0], corner[2], corner[3], corner[1]); // bottom, z min
    builder.Quad(corner[4], corner[5], corner[7], corner[6]); // top, z max
    builder.Quad(corner[0], corner[1], corner[5], corner[4]); // front, y min
    builder.Quad(corner[2], corner[6], corner[7], corner[3]); // back, y max
    builder.Quad(corner[0], corner[4], corner[6], corner[2]); // left, x min
    builder.Quad(corner[1], corner[3], corner[7], corner[5]); // right, x max
    return AsConvexSolid(builder.Finish());
  } catch (const std::bad_alloc&) {
    return ZELVisMesh(color);
  }
}

// Uses 24 vertices instead of 8: normals and texture coordinates are held per vertex, and the
// three faces meeting at a corner need different ones, so each face gets four points of its own.
ZELVisMesh ZELVisMesh::MakeTexturedBox(const ZELMathPoint& minCorner, const ZELMathPoint& maxCorner,
                                       const ZELVisColor& color) {
  // Each face by its corners (x from bit 0, y from bit 1, z from bit 2),
  // counter-clockwise seen from outside from its lower left, and its normal.
  struct Face {
    unsigned int Corners[4];
    double Normal[3];
  };
  static constexpr Face faces[6] = {
      {{0, 2, 3, 1}, {0, 0, -1}}, {{4, 5, 7, 6}, {0, 0, 1}},  {{0, 1, 5, 4}, {0, -1, 0}},
      {{3, 2, 6, 7}, {0, 1, 0}},  {{2, 0, 4, 6}, {-1, 0, 0}}, {{1, 3, 7, 5}, {1, 0, 0}},
  };
  // Read together with v, the corners of a face get (0, 1), (1, 1), (1, 0) and (0, 0), from lower
  // left round to upper left. The corner lists above must keep that starting point and direction,
  // or the texture would turn on that face.
  static constexpr double u[4] = {0, 1, 1, 0};
  static constexpr double v[4] = {1, 1, 0, 0}; // v = 0 along the texture's first row
  try {
    ZELVisMeshBuilder builder(color);
    const double x[2] = {minCorner.GetX(), maxCorner.GetX()};
    const double y[2] = {minCorner.GetY(), maxCorner.GetY()};
    const double z[2] = {minCorner.GetZ(), maxCorner.GetZ()};
    for (const Face& face : faces) {
      unsigned int first = 0;
      for (unsigned int i = 0; i < 4; ++i) {
        const unsigned int corner = face.Corners[i];
        // Subtracting i gives the face's first index on each pass: in the second face, i = 2 adds
        // vertex 6, and 6 - 2 = 4.
        first = builder.Vertex(x[corner & 1U], y[(corner >> 1U) & 1U], z[(corner >> 2U) & 1U]) - i;
        builder.Normal(face.Normal[0], face.Normal[1], face.Normal[2]);
        builder.Coordinate(u[i], v[i]);
      }
      builder.Quad(first, first + 1, first + 2, first + 3);
    }
    return AsConvexSolid(builder.Finish());
  } catch (const std::bad_alloc&) {
    return ZELVisMesh(color);
  }
}

// Expects a positive height; with a negative one the apex lies below the base and every face
// points inwards.
ZELVisMesh ZELVisMesh::MakePyramid(const ZELMathPoint& baseCentre, double halfSide, double height,
                                   const ZELVisColor& color) {
  try {
    ZELVisMeshBuilder builder(color);
    const double cx = baseCentre.GetX();
    const double cy = baseCentre.GetY();
    const double cz = baseCentre.GetZ();
    const unsigned int a = builder.Vertex(cx - halfSide, cy - halfSide, cz);
    const unsigned int b = builder.Vertex(cx + halfSide, cy - halfSide, cz);
    const unsigned int c = builder.Vertex(cx + halfSide, cy + halfSide, cz);
    const unsigned int d = builder.Vertex(cx - halfSide, cy + halfSide, cz);
    const unsigned int apex = builder.Vertex(cx, cy, cz + height);
    builder.Quad(a, d, c, b); // base, facing down
    // The sides follow the base edges in the order a, b, c, d, counter-clockwise from above, so
    // they face outwards. The base runs along the same edges the other way, as neighbouring faces
    // of a closed mesh must.
    builder.Triangle(a, b, apex);
    builder.Triangle(b, c, apex);
    builder.Triangle(c, d, apex);
    builder.Triangle(d, a, apex);
    return AsConvexSolid(builder.Finish());
  } catch (const std::bad_alloc&) {
    return ZELVisMesh(color);
  }
}

ZELVisMesh ZELVisMesh::MakeSphere(const ZELMathPoint& centre, double radius, unsigned int rings,
                                  unsigned int segments, const ZELVisColor& color) {
  try {
    // Fewer than 2 rings would leave only the two poles, and fewer than 3 segments would enclose
    // no volume.
    rings = rings < 2 ? 2 : rings;
    segments = segments < 3 ? 3 : segments;
    ZELVisMeshBuilder builder(color);
    // Rings of points from the south pole (ring 0) to the north pole (ring
    // `rings`); every ring, poles included, has `segments` points so the
    // indexing stays regular.
    for (unsigned int ring = 0; ring <= rings; ++ring) {
      // Runs from -90 to 90 degrees: with 4 rings, ring 1 lies at -45 degrees and ring 2 on the
      // equator.
      const double latitude = std::numbers::pi * (static_cast<double>(ring) / rings - 0.5);
      const double across = RingRadius(ring, rings, latitude);
      for (unsigned int segment = 0; segment < segments; ++segment) {
        const double longitude = 2.0 * std::numbers::pi * segment / segments;
        builder.Vertex(centre.GetX() + radius * across * std::cos(longitude),
                       centre.GetY() + radius * across * std::sin(longitude),
                       centre.GetZ() + radius * std::sin(latitude));
      }
    }
    // One quad between each pair of neighbouring rings and segments; at the
    // poles a quad degenerates into a triangle (and one with no area).
    for (unsigned int ring = 0; ring < rings; ++ring) {
      for (unsigned int segment = 0; segment < segments; ++segment) {
        // Wraps the last segment to point 0 of the ring, so the surface closes on shared vertices:
        // with 8 segments, 7 is followed by 0.
        const unsigned int next = (segment + 1) % segments;
        // Along the lower ring, then back along the upper one, which is counter-clockwise seen
        // from outside.
        builder.Quad(ring * segments + segment, ring * segments + next,
                     (ring + 1) * segments + next, (ring + 1) * segments + segment);
      }
    }
    return AsConvexSolid(builder.Finish());
  } catch (const std::bad_alloc&) {
    return ZELVisMesh(color);
  }
}

ZELVisMesh ZELVisMesh::MakeSmoothSphere(const ZELMathPoint& centre, double radius,
                                        unsigned int rings, unsigned int segments,
                                        const ZELVisColor& color) {
  try {
    rings = rings < 2 ? 2 : rings;
    segments = segments < 3 ? 3 : segments;
    ZELVisMeshBuilder builder(color);
    // Each ring has segments + 1 points, the last at the place of the first
    // with u = 1, so the texture does not run back across the seam.
    const unsigned int perRing = segments + 1;
    for (unsigned int ring = 0; ring <= rings; ++ring) {
      const double latitude = std::numbers::pi * (static_cast<double>(ring) / rings - 0.5);
      const double across = RingRadius(ring, rings, latitude);
      for (unsigned int segment = 0; segment <= segments; ++segment) {
        // The remainder gives the seam point a longitude of exactly 0, so it lands on the first
        // point to the bit; the sine of a rounded full turn would not be exactly 0 and would leave
        // a hairline gap.
        const double longitude = 2.0 * std::numbers::pi * (segment % segments) / segments;
        const double nx = across * std::cos(longitude);
        const double ny = across * std::sin(longitude);
        const double nz = std::sin(latitude);
        builder.Vertex(centre.GetX() + radius * nx, centre.GetY() + radius * ny,
                       centre.GetZ() + radius * nz);
        // On a sphere the direction from the centre to the point is also the surface normal, so it
        // serves for both and does not depend on the radius.
        builder.Normal(nx, ny, nz);
        // v falls from 1 at the south pole to 0 at the north pole, which puts the texture's first
        // row on top; ring 1 of 4 gets 0.75.
        builder.Coordinate(static_cast<double>(segment) / segments,
                           1.0 - static_cast<double>(ring) / rings);
      }
    }
    for (unsigned int ring = 0; ring < rings; ++ring) {
      for (unsigned int segment = 0; segment < segments; ++segment) {
        // No wrap is needed, as the seam has its own point. With 8 segments a ring has 9 points,
        // so ring 1, segment 7 joins 16 and 17 to 26 and 25.
        const unsigned int here = ring * perRing + segment;
        builder.Quad(here, here + 1, here + perRing + 1, here + perRing);
      }
    }
    return AsConvexSolid(builder.Finish());
  } catch (const std::bad_alloc&) {
    return ZELVisMesh(color);
  }
}

// The order of the corners decides the front: it is the side from which they run
// counter-clockwise. The result encloses nothing, so it does not go through AsConvexSolid and
// stays unclassified until ClassifyShape is called.
ZELVisMesh ZELVisMesh::MakeQuad(const ZELMathPoint& first, const ZELMathPoint& second,
                                const ZELMathPoint& third, const ZELMathPoint& fourth,
                                const ZELVisColor& color) {
  try {
    ZELVisMeshBuilder builder(color);
    const unsigned int a = builder.Vertex(first.GetX(), first.GetY(), first.GetZ());
    const unsigned int b = builder.Vertex(second.GetX(), second.GetY(), second.GetZ());
    const unsigned int c = builder.Vertex(third.GetX(), third.GetY(), third.GetZ());
    const unsigned int d = builder.Vertex(fourth.GetX(), fourth.GetY(), fourth.GetZ());
    builder.Quad(a, b, c, d);
    return builder.Finish();
  } catch (const std::bad_alloc&) {
    return ZELVisMesh(color);
  }
}

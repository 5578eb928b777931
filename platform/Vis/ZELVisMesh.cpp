/*
 * Builds triangle meshes: single vertices and triangles, and ready-made boxes, pyramids, spheres
 * and quads. Each maker feeds a builder that remembers the first failed append, then takes the
 * mesh from Finish, which is empty but keeps its colour if anything failed. The closed shapes then
 * pass through AsConvexSolid. That mark has to come last, because adding a vertex or triangle
 * clears it.
 */
#include "Vis/ZELVisMesh.h"

#include <cmath>
#include <new>
#include <numbers>

HRESULT ZELVisMesh::AddVertex(const ZELMathPoint& point) {
  // New geometry may break convexity, so the mark goes before the append is tried and stays off
  // even when that fails.
  ConvexSolid = false;
  try {
    Vertices.push_back(point);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT ZELVisMesh::AddTriangle(unsigned int first, unsigned int second, unsigned int third) {
  ConvexSolid = false;
  try {
    Triangles.push_back({first, second, third});
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT ZELVisMesh::AddQuad(unsigned int first, unsigned int second, unsigned int third,
                            unsigned int fourth) {
  // The quad is split along the diagonal from first to third, and both halves keep its winding: 0,
  // 2, 3, 1 becomes 0, 2, 3 and 0, 3, 1. If the second half fails, the first stays in the mesh.
  const HRESULT status = AddTriangle(first, second, third);
  return ZELFailed(status) ? status : AddTriangle(first, third, fourth);
}

namespace {

// Appends points and keeps the first failure, so a maker checks once at the end.
class ZELVisMeshBuilder {
public:
  explicit ZELVisMeshBuilder(const ZELVisColor& color) : Mesh(color) {}

  unsigned int Vertex(double x, double y, double z) {
    Keep(Mesh.AddVertex({x, y, z}));
    // The new vertex is the last one, so its index is the count less one. After a failed append
    // this is not a new vertex's index, but Finish then drops the whole mesh.
    return static_cast<unsigned int>(Mesh.GetVertexCount() - 1);
  }
  void Triangle(unsigned int a, unsigned int b, unsigned int c) { Keep(Mesh.AddTriangle(a, b, c)); }
  void Quad(unsigned int a, unsigned int b, unsigned int c, unsigned int d) {
    Keep(Mesh.AddQuad(a, b, c, d));
  }
  // Returns a copy of the mesh, which can itself throw std::bad_alloc; the makers' try blocks
  // cover that too.
  ZELVisMesh Finish() { return ZELSucceeded(Status) ? Mesh : ZELVisMesh(Mesh.GetColor()); }

private:
  void Keep(HRESULT status) {
    // Once a failure is stored, later successes cannot overwrite it.
    if (ZELSucceeded(Status)) {
      Status = status;
    }
  }

  ZELVisMesh Mesh;
  HRESULT Status = S_OK;
};

} // namespace

ZELVisMesh ZELVisMesh::AsConvexSolid(ZELVisMesh mesh) {
  // An empty mesh encloses nothing and is left unmarked, which is also what a failed build gives.
  mesh.ConvexSolid = !mesh.IsEmpty();
  return mesh;
}

ZELVisMesh ZELVisMesh::MakeBox(const ZELMathPoint& minCorner, const ZELMathPoint& maxCorner,
                               const ZELVisColor& color) {
  try {
    ZELVisMeshBuilder builder(color);
    // The minimum must not exceed the maximum on any axis: swapping the two on a single axis
    // mirrors the box and turns its faces inward.
    const double x[2] = {minCorner.GetX(), maxCorner.GetX()};
    const double y[2] = {minCorner.GetY(), maxCorner.GetY()};
    const double z[2] = {minCorner.GetZ(), maxCorner.GetZ()};
    // 1. Corner i has x from bit 0, y from bit 1, z from bit 2.
    unsigned int corner[8];
    for (unsigned int i = 0; i < 8; ++i) {
      // Corner 5 is binary 101, so it takes the maximum x, the minimum y and the maximum z.
      corner[i] = builder.Vertex(x[i & 1U], y[(i >> 1U) & 1U], z[(i >> 2U) & 1U]);
    }
    // 2. Six faces, each wound counter-clockwise seen from outside.
    builder.Quad(corner[0], corner[2], corner[3], corner[1]); // bottom, z min
    // Seen from above, 4, 5, 7, 6 runs min-min, max-min, max-max, min-max in x and y, which is
    // counter-clockwise.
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
    // The base corners a to d run counter-clockwise seen from above, so the base lists them in
    // reverse to face down. The sides face outward for a positive height.
    builder.Quad(a, d, c, b); // base, facing down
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
    // Two rings and three segments are the least that enclose a volume: two poles joined by one
    // triangular belt.
    rings = rings < 2 ? 2 : rings;
    segments = segments < 3 ? 3 : segments;
    ZELVisMeshBuilder builder(color);
    // 1. Rings of points from the south pole (ring 0) to the north pole (ring `rings`);
    //    every ring, poles included, has `segments` points so the indexing stays regular.
    for (unsigned int ring = 0; ring <= rings; ++ring) {
      // Ring 0 gives -90 degrees and the last ring +90; with 4 rings the steps are -90, -45, 0, 45
      // and 90. The cast keeps the division from being done in whole numbers.
      const double latitude = std::numbers::pi * (static_cast<double>(ring) / rings - 0.5);
      for (unsigned int segment = 0; segment < segments; ++segment) {
        const double longitude = 2.0 * std::numbers::pi * segment / segments;
        builder.Vertex(centre.GetX() + radius * std::cos(latitude) * std::cos(longitude),
                       centre.GetY() + radius * std::cos(latitude) * std::sin(longitude),
                       centre.GetZ() + radius * std::sin(latitude));
      }
    }
    // 2. One quad between each pair of neighbouring rings and segments; at the
    //    poles a quad degenerates into a triangle, which the rasterizer takes as it is.
    for (unsigned int ring = 0; ring < rings; ++ring) {
      for (unsigned int segment = 0; segment < segments; ++segment) {
        // The last segment wraps to the first, so the seam reuses its points instead of doubling
        // them.
        const unsigned int next = (segment + 1) % segments;
        // Points are numbered ring by ring. With 8 segments, ring 1 and segment 7 give the quad
        // 15, 8, 16, 23, which is counter-clockwise seen from outside for a positive radius.
        builder.Quad(ring * segments + segment, ring * segments + next,
                     (ring + 1) * segments + next, (ring + 1) * segments + segment);
      }
    }
    return AsConvexSolid(builder.Finish());
  } catch (const std::bad_alloc&) {
    return ZELVisMesh(color);
  }
}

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
    // Not marked as a convex solid, since a single quad encloses no volume. Its winding is the
    // order in which the caller gives the corners.
    return builder.Finish();
  } catch (const std::bad_alloc&) {
    return ZELVisMesh(color);
  }
}

#pragma once
// Finds whether a triangle mesh is closed, for ZELVisMesh::ClassifyShape:
// every edge shared by exactly two faces wound in opposite directions, and
// every connected part enclosing a positive volume (wound counter-clockwise
// seen from outside). Points at the same place are one point (welded by
// hashing their coordinates); a triangle with two corners at one place is
// left out. Linear in the mesh's size: the points hashed once, the edges
// kept per point in one array, each point's short list sorted, the parts
// found by union-find. A large mesh is cut into pieces that the process's
// thread pool works on at once, with the result that one thread finds.
// Private to the Vis framework; may throw std::bad_alloc.
//
//   bool closed = ZELVisMeshClassifier::IsClosed(points, triangles, boxMin, boxMax);

#include "Math/ZELMathPoint.h"

#include <array>
#include <vector>

class ZELVisMeshClassifier {
public:
  // False for an index out of range or no triangle left. `low` and `high`
  // are the corners of the box around the points.
  [[nodiscard]] static bool IsClosed(const std::vector<ZELMathPoint>& points,
                                     const std::vector<std::array<unsigned int, 3>>& triangles,
                                     const ZELMathPoint& low, const ZELMathPoint& high);
};

#pragma once
// Faces of more than three corners cut into triangles by ear clipping, so
// that a concave face (a ring, a star, an L) is drawn as it is: the face is
// laid flat on the plane it mostly faces, and corners whose triangle with
// their two neighbours is convex and holds no other corner are cut off one
// by one. A corner on the line of its neighbours is cut when no true ear is
// left; its triangle has no area, so nothing of the face is lost or doubled.
// A face that crosses itself gets triangles all the same, never a loop.
//
// Faces above MaxClippedCorners corners are cut as a fan from their first
// corner, which is right for convex faces, so that a huge face costs no more
// than linear time.
//
//   const auto triangles = ZELCamAnimationHostPolygon::Triangulate(corners);
//   for (const auto& t : triangles) mesh.AddTriangle(local[t[0]], local[t[1]], local[t[2]]);

#include "Math/ZELMathPoint.h"

#include <array>
#include <cstddef>
#include <vector>

class ZELCamAnimationHostPolygon {
public:
  using Triangle = std::array<std::size_t, 3>; // indices into the corners

  static constexpr std::size_t MaxClippedCorners = 2048;

  ZELCamAnimationHostPolygon() = delete;

  // corners.size() - 2 triangles (none for fewer than three corners). Throws
  // std::bad_alloc when memory runs out.
  [[nodiscard]] static std::vector<Triangle> Triangulate(const std::vector<ZELMathPoint>& corners);
};

#pragma once
// The clipping step of the rasterizer: a triangle in camera space cut to the
// near plane and to a guard band around the view, so that a triangle
// reaching behind the camera is cut, not flipped, and projected points stay
// within a few screen sizes. Every point of the cut polygon carries its
// weights of the triangle's three corners, so that whatever the corners
// carry (normals, colours, texture coordinates) can be mixed for it later.
// One table of planes serves both the inside test and the distance at which
// an edge is cut.
//
//   ZELVisClipper clipper;
//   clipper.SetView(near, tanHalfX, tanHalfY);
//   ZELVisClipper::Polygon polygon;
//   const int count = clipper.Clip(corners, polygon, clipped);

#include "System/ZELPlatformExport.h"

#include <cstdint>

class ZEL_PLATFORM_EXPORT ZELVisClipper {
public:
  struct CameraPoint {
    double X;     // right
    double Y;     // up
    double Depth; // along the sight
  };
  // A point of a cut polygon and its weights of the triangle's corners,
  // which sum to 1.
  struct Vertex {
    CameraPoint Point;
    double Weights[3];
  };
  static constexpr int PlaneCount = 5;             // near, left, right, bottom, top
  static constexpr unsigned int NearPlaneBit = 1U; // of OutsidePlanes
  // 3 points and one more per plane for a convex polygon; room for twice
  // that, should rounding make a sliver look concave.
  static constexpr int MaxPoints = 16;
  using Polygon = Vertex[MaxPoints];

  // The near plane's distance and the tangents of the half view angles;
  // the guard band lies GuardBand times as far out as the view's edges.
  void SetView(double near, double tanHalfX, double tanHalfY);
  [[nodiscard]] double GetGuardBand() const { return GuardBand; }

  // One bit per plane that `point` lies outside of.
  [[nodiscard]] unsigned int OutsidePlanes(const CameraPoint& point) const {
    unsigned int outside = 0;
    for (int plane = 0; plane < PlaneCount; ++plane) {
      outside |= Distance(plane, point) < 0.0 ? 1U << plane : 0U;
    }
    return outside;
  }
  // Cuts the triangle; returns the number of points of the convex polygon
  // left (0 when nothing is), and sets `clipped` when it had to cut.
  int Clip(const CameraPoint (&triangle)[3], Polygon& polygon, bool& clipped) const;

private:
  static constexpr double GuardBand = 2.0;

  // The signed distance is Sign * Axis + Slope * Depth, or Sign * Axis +
  // Offset without slope, non-negative inside.
  struct Plane {
    double CameraPoint::*Axis;
    double Sign;
    double Slope;
    double Offset;
  };
  [[nodiscard]] double Distance(int plane, const CameraPoint& p) const {
    // No product with a zero slope, so that a point far out gets an
    // infinite distance, never a NaN.
    const Plane& q = Planes[plane];
    return q.Sign * (p.*q.Axis) + (q.Slope != 0.0 ? q.Slope * p.Depth : q.Offset);
  }
  // Cuts the convex polygon of `count` points by one plane; returns the
  // number of points left.
  int ClipByPlane(int plane, Polygon& polygon, int count, bool& clipped) const;

  Plane Planes[PlaneCount] = {};
};

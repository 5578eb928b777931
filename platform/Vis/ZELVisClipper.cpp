#include "Vis/ZELVisClipper.h"

#include <algorithm>
#include <iterator>

void ZELVisClipper::SetView(double near, double tanHalfX, double tanHalfY) {
  const double gx = GuardBand * tanHalfX;
  const double gy = GuardBand * tanHalfY;
  Planes[0] = {&CameraPoint::Depth, 1.0, 0.0, -near};
  Planes[1] = {&CameraPoint::X, 1.0, gx, 0.0};
  Planes[2] = {&CameraPoint::X, -1.0, gx, 0.0};
  Planes[3] = {&CameraPoint::Y, 1.0, gy, 0.0};
  Planes[4] = {&CameraPoint::Y, -1.0, gy, 0.0};
}

int ZELVisClipper::Clip(const CameraPoint (&triangle)[3], Polygon& polygon, bool& clipped) const {
  for (int k = 0; k < 3; ++k) {
    polygon[k] = {triangle[k], {k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0}};
  }
  // Most triangles lie wholly inside every plane, or wholly outside one: they
  // need no cutting.
  const unsigned int outside[3] = {OutsidePlanes(triangle[0]), OutsidePlanes(triangle[1]),
                                   OutsidePlanes(triangle[2])};
  if ((outside[0] & outside[1] & outside[2]) != 0) {
    clipped = true;
    return 0;
  }
  if ((outside[0] | outside[1] | outside[2]) == 0) {
    return 3;
  }
  // Sutherland-Hodgman: cut the polygon by each plane in turn.
  int count = 3;
  for (int plane = 0; plane < PlaneCount && count >= 3; ++plane) {
    count = ClipByPlane(plane, polygon, count, clipped);
  }
  return count;
}

int ZELVisClipper::ClipByPlane(int plane, Polygon& polygon, int count, bool& clipped) const {
  // A point is kept where its distance is >= 0; an edge that crosses the
  // plane gets the point where it does, its weights mixed alike.
  Polygon kept;
  int keptCount = 0;
  for (int i = 0; i < count && keptCount + 2 <= MaxPoints; ++i) {
    const Vertex& p = polygon[i];
    const Vertex& q = polygon[(i + 1) % count];
    const double dp = Distance(plane, p.Point);
    const double dq = Distance(plane, q.Point);
    if (dp >= 0.0) {
      kept[keptCount++] = p;
    }
    if ((dp >= 0.0) != (dq >= 0.0)) {
      const double t = dp / (dp - dq);
      const auto mix = [t](double a, double b) { return a + (b - a) * t; };
      kept[keptCount++] = {
          {mix(p.Point.X, q.Point.X), mix(p.Point.Y, q.Point.Y), mix(p.Point.Depth, q.Point.Depth)},
          {mix(p.Weights[0], q.Weights[0]), mix(p.Weights[1], q.Weights[1]),
           mix(p.Weights[2], q.Weights[2])}};
    }
    clipped = clipped || dp < 0.0;
  }
  std::copy(std::begin(kept), std::begin(kept) + keptCount, std::begin(polygon));
  return keptCount;
}

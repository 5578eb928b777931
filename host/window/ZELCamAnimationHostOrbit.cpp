/*
 * Moves the viewer's main camera about a scene centre in answer to drags and wheel steps. Turn,
 * Pan and Zoom read the viewpoint afresh, work out a new place with the vector helpers, write it
 * back and call Moved, which has the viewer refresh. Only the centre and radius are kept here, not
 * the camera's place, so a camera moved by other code is simply where the next move starts.
 */
#include "ZELCamAnimationHostOrbit.h"

#include "Vis/ZEL3DViewpoint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

using Vector = std::array<double, 3>;

constexpr double Radians = std::numbers::pi / 180.0;

Vector Of(const ZELMathDirection& d) { return {d.GetX(), d.GetY(), d.GetZ()}; }
Vector Between(const ZELMathPoint& from, const ZELMathPoint& to) {
  return {to.GetX() - from.GetX(), to.GetY() - from.GetY(), to.GetZ() - from.GetZ()};
}
ZELMathPoint Shifted(const ZELMathPoint& p, const Vector& v, double scale) {
  return {p.GetX() + v[0] * scale, p.GetY() + v[1] * scale, p.GetZ() + v[2] * scale};
}
double Dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vector Cross(const Vector& a, const Vector& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A vector too short to have a direction comes back unchanged, which avoids dividing by zero.
Vector Unit(const Vector& v) {
  const double length = std::sqrt(Dot(v, v));
  return length > 1e-12 ? Vector{v[0] / length, v[1] / length, v[2] / length} : v;
}

// `v` turned by `angle` radians about the unit `axis` (Rodrigues' formula).
Vector Rotated(const Vector& v, const Vector& axis, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const Vector k = Cross(axis, v);
  const double along = Dot(axis, v) * (1.0 - c);
  return {v[0] * c + k[0] * s + axis[0] * along, v[1] * c + k[1] * s + axis[1] * along,
          v[2] * c + k[2] * s + axis[2] * along};
}

// Degrees between the horizontal plane and `sight` (positive looking up).
double PitchOf(const Vector& sight) { return std::asin(std::clamp(sight[2], -1.0, 1.0)) / Radians; }

} // namespace

// A radius of zero or less becomes 1, so that the least pan depth, a share of it, stays above
// zero.
ZELCamAnimationHostOrbit::ZELCamAnimationHostOrbit(ZELViewer& viewer, const ZELMathPoint& centre,
                                                   double radius)
    : Viewer(ZELRefPtr<ZELViewer>::Retain(&viewer)), Centre(centre),
      Radius(radius > 0.0 ? radius : 1.0) {}

double ZELCamAnimationHostOrbit::GetDistance() const {
  const Vector offset = Between(Centre, Viewer->GetMain3DViewpoint().GetOrigin());
  return std::sqrt(Dot(offset, offset));
}

// Offset, sight and up go through the same two rotations, so the camera turns as one rigid piece:
// its distance to the centre holds, and the centre keeps its place in the picture.
void ZELCamAnimationHostOrbit::Turn(double dx, double dy) {
  ZEL3DViewpoint& viewpoint = Viewer->GetMain3DViewpoint();
  Vector offset = Between(Centre, viewpoint.GetOrigin());
  Vector sight = Of(viewpoint.GetSightDirection());
  Vector up = Of(viewpoint.GetUpDirection());
  // Yaw first, about the scene's vertical through the centre, so the horizon
  // stays level; then pitch about the camera's right axis.
  const Vector vertical{0.0, 0.0, 1.0};
  // The minus makes the scene follow the pointer: a drag to the right carries the camera to its
  // left.
  const double yaw = -dx * DegreesPerPixel * Radians;
  offset = Rotated(offset, vertical, yaw);
  sight = Rotated(sight, vertical, yaw);
  up = Rotated(up, vertical, yaw);
  // The pitch is held short of the poles, where right and up would flip.
  const double pitch = PitchOf(sight);
  const double wanted = std::clamp(pitch + dy * DegreesPerPixel, -MaxPitchDegrees, MaxPitchDegrees);
  const Vector right = Unit(Cross(sight, up));
  // Only what the clamp allows is applied: 2 degrees below the limit, a drag worth 5 tilts by 2.
  const double tilt = (wanted - pitch) * Radians;
  offset = Rotated(offset, right, tilt);
  sight = Rotated(sight, right, tilt);
  up = Rotated(up, right, tilt);
  viewpoint.Place(Shifted(Centre, offset, 1.0), ZELMathDirection(sight[0], sight[1], sight[2]),
                  ZELMathDirection(up[0], up[1], up[2]));
  Moved();
}

void ZELCamAnimationHostOrbit::Pan(double dx, double dy, double viewHeight) {
  ZEL3DViewpoint& viewpoint = Viewer->GetMain3DViewpoint();
  const Vector sight = Of(viewpoint.GetSightDirection());
  const Vector right = Unit(Cross(sight, Of(viewpoint.GetUpDirection())));
  const Vector up = Cross(right, sight);
  // Scene units per pixel at the centre's depth.
  const double depth = std::max(Dot(Between(viewpoint.GetOrigin(), Centre), sight), Radius * 0.1);
  const double halfAngle = static_cast<double>(viewpoint.GetViewAngle()) * 0.5 * Radians;
  // The view's height at that depth is 2 * depth * tan(half angle): at depth 10 and 90 degrees it
  // is 20 units, so 0.02 a pixel in a view 1000 pixels high. The floor on depth keeps a pan moving
  // when the centre is beside or behind the camera.
  const double perPixel = 2.0 * depth * std::tan(halfAngle) / std::max(viewHeight, 1.0);
  ZELMathPoint origin = Shifted(viewpoint.GetOrigin(), right, -dx * perPixel);
  // Window y grows downwards, so a drag down raises the camera and the scene goes down with the
  // pointer.
  origin = Shifted(origin, up, dy * perPixel);
  viewpoint.Place(origin, viewpoint.GetSightDirection(), viewpoint.GetUpDirection());
  Moved();
}

void ZELCamAnimationHostOrbit::Zoom(double steps) {
  ZEL3DViewpoint& viewpoint = Viewer->GetMain3DViewpoint();
  const Vector offset = Between(Centre, viewpoint.GetOrigin());
  const double distance = std::sqrt(Dot(offset, offset));
  if (!(distance > 0.0)) {
    return;
  }
  // Steps scale the distance instead of adding to it: from 10, a total factor of 0.9 wants 9, and
  // the camera goes 1 unit forward unless the floor stops it sooner.
  const double wanted = std::max(distance * std::pow(ZoomPerStep, steps), Radius * NearestRadii);
  const Vector sight = Of(viewpoint.GetSightDirection());
  // Along the sight, so that what lies under the view's middle stays there.
  const ZELMathPoint origin = Shifted(viewpoint.GetOrigin(), sight, distance - wanted);
  viewpoint.Place(origin, viewpoint.GetSightDirection(), viewpoint.GetUpDirection());
  Moved();
}

void ZELCamAnimationHostOrbit::Moved() {
  ZEL3DViewpoint& viewpoint = Viewer->GetMain3DViewpoint();
  viewpoint.Modified = 1;
  Viewer->RefreshViewpoint(&viewpoint);
}

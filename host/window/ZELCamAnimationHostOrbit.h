#pragma once
// Flying the viewer's main viewpoint with the pointer: a drag orbits the
// camera about a fixed centre (the scene's), a drag with shift pans it in
// its own picture plane, the wheel zooms it towards the centre. Each move
// turns or shifts the camera's position, sight and up together, so that the
// framing the camera had is kept; the scene's up axis is z, and an orbit
// never tips the camera over the pole. The viewpoint is marked moved and
// the viewer takes it in.
//
// The orbit holds a reference on the viewer; the centre is a copy.
//
//   ZELCamAnimationHostOrbit orbit(viewer, subject.Centre, subject.Radius);
//   orbit.Turn(dx, dy); orbit.Pan(dx, dy, viewHeight); orbit.Zoom(wheelSteps);

#include "Math/ZELMathPoint.h"
#include "System/ZELRefPtr.h"
#include "Vis/ZELViewer.h"

class ZELCamAnimationHostOrbit {
public:
  static constexpr double DegreesPerPixel = 0.4;
  static constexpr double ZoomPerStep = 0.9; // distance kept by one wheel step towards the centre
  static constexpr double MaxPitchDegrees = 89.0; // from the horizontal, either way
  // The closest the camera comes to the centre, in scene radii.
  static constexpr double NearestRadii = 0.05;

  ZELCamAnimationHostOrbit(ZELViewer& viewer, const ZELMathPoint& centre, double radius);

  // `dx`, `dy` in pixels of pointer motion: right turns the scene to the
  // right under the pointer, down tips the camera up over it.
  void Turn(double dx, double dy);
  // The scene follows the pointer at the centre's depth; `viewHeight` is the
  // view's height in pixels.
  void Pan(double dx, double dy, double viewHeight);
  // Positive steps come closer.
  void Zoom(double steps);

  [[nodiscard]] const ZELMathPoint& GetCentre() const { return Centre; }
  [[nodiscard]] double GetDistance() const; // camera to centre

private:
  void Moved();

  ZELRefPtr<ZELViewer> Viewer;
  ZELMathPoint Centre;
  double Radius;
};

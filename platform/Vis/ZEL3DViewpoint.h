#pragma once
// A 3-D camera: an origin, a sight direction, an up direction and a view
// angle, the vertical field of view in degrees (the horizontal one follows
// from the picture's width / height). The up direction need not be
// perpendicular to the sight; drawing uses its part perpendicular to it.
// A new viewpoint sits at the origin, looks along -z with +y up, at 45 degrees.
//
// Viewers and drawing supports list viewpoints with a reference each. The
// placement operations are virtual so that a viewer can be given a
// viewpoint that reacts to being moved.
//
//   viewpoint->SetPositionAndOrientation(origin, sight, up); // then
//   viewpoint->Modified = 1;                                 // tells the viewer

#include "Math/ZELMathDirection.h"
#include "Math/ZELMathDirectionf.h"
#include "Math/ZELMathPoint.h"
#include "System/ZELBaseUnknown.h"

class ZEL_PLATFORM_EXPORT ZEL3DViewpoint : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZEL3DViewpoint)

public:
  static constexpr float DefaultViewAngle = 45.0F;
  // Distance of the near plane in front of a new viewpoint, in scene units.
  static constexpr double DefaultNearDistance = 0.01;

  ZEL3DViewpoint();
  ZEL3DViewpoint(const ZEL3DViewpoint&) = delete;
  ZEL3DViewpoint& operator=(const ZEL3DViewpoint&) = delete;
  ~ZEL3DViewpoint() override;

  [[nodiscard]] const ZELMathPoint& GetOrigin() const { return Origin; }
  void SetOrigin(const ZELMathPoint& origin) { Origin = origin; }
  [[nodiscard]] const ZELMathDirection& GetSightDirection() const { return Sight; }
  void SetSightDirection(const ZELMathDirection& sight) { Sight = sight; }
  [[nodiscard]] const ZELMathDirection& GetUpDirection() const { return Up; }
  void SetUpDirection(const ZELMathDirection& up) { Up = up; }

  // Degrees, vertical. Kept as given; drawing clamps it to 1-170 degrees and
  // takes a value that is not a number as DefaultViewAngle.
  [[nodiscard]] float GetViewAngle() const { return ViewAngle; }
  virtual void SetViewAngle(const float& viewAngle);

  // Distance in front of the camera below which drawing cuts the view: made
  // to suit the scene's size by whoever places the camera. Kept as given;
  // drawing takes a value that is not above 0 or not finite as
  // DefaultNearDistance.
  [[nodiscard]] double GetNearDistance() const { return NearDistance; }
  void SetNearDistance(double nearDistance) { NearDistance = nearDistance; }

  // Moves and turns the camera in one call. Single-precision directions are
  // widened to double and made unit again (ZELMathDirection's rule).
  virtual void SetPositionAndOrientation(const ZELMathPoint& origin, const ZELMathDirectionf& sight,
                                         const ZELMathDirectionf& up);
  // The same in double precision, kept exactly.
  void Place(const ZELMathPoint& origin, const ZELMathDirection& sight, const ZELMathDirection& up);
  // Looks from `origin` at `target`; a target equal to the origin keeps the sight.
  void LookAt(const ZELMathPoint& origin, const ZELMathPoint& target, const ZELMathDirection& up);

  // Non-zero once whoever moved the viewpoint has marked it changed; the
  // viewer's RefreshViewpoint takes the change into account and clears it.
  int Modified = 0;

private:
  ZELMathPoint Origin;
  ZELMathDirection Sight{0.0, 0.0, -1.0};
  ZELMathDirection Up{0.0, 1.0, 0.0};
  float ViewAngle = DefaultViewAngle;
  double NearDistance = DefaultNearDistance;
};

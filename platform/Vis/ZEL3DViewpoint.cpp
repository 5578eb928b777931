/*
 * Stores where a camera stands and how it looks. Both compound moves end in Place, which writes
 * origin, sight and up together. Nothing here sets Modified, so the code that moves a viewpoint
 * marks it afterwards, before it asks a viewer to refresh.
 */
#include "Vis/ZEL3DViewpoint.h"

ZEL_DEFINE_CLASS(ZEL3DViewpoint, ZELBaseUnknown, "ZELVis")

ZEL3DViewpoint::ZEL3DViewpoint() = default;

ZEL3DViewpoint::~ZEL3DViewpoint() = default;

void ZEL3DViewpoint::SetViewAngle(const float& viewAngle) { ViewAngle = viewAngle; }

void ZEL3DViewpoint::SetPositionAndOrientation(const ZELMathPoint& origin,
                                               const ZELMathDirectionf& sight,
                                               const ZELMathDirectionf& up) {
  const auto widen = [](const ZELMathDirectionf& d) {
    return ZELMathDirection(static_cast<double>(d.GetX()), static_cast<double>(d.GetY()),
                            static_cast<double>(d.GetZ()));
  };
  Place(origin, widen(sight), widen(up));
}

void ZEL3DViewpoint::Place(const ZELMathPoint& origin, const ZELMathDirection& sight,
                           const ZELMathDirection& up) {
  Origin = origin;
  Sight = sight;
  Up = up;
}

void ZEL3DViewpoint::LookAt(const ZELMathPoint& origin, const ZELMathPoint& target,
                            const ZELMathDirection& up) {
  const double dx = target.GetX() - origin.GetX();
  const double dy = target.GetY() - origin.GetY();
  const double dz = target.GetZ() - origin.GetZ();
  const bool sameSpot = dx == 0.0 && dy == 0.0 && dz == 0.0;
  // A zero offset has no direction to make a sight from, so the old sight stays; the origin and
  // the up direction are still replaced.
  Place(origin, sameSpot ? Sight : ZELMathDirection(dx, dy, dz), up);
}

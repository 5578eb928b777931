/*
 * Carries three coordinates set at construction; afterwards only assigning a whole point changes
 * them.
 */
#pragma once
// A 3-D point in double precision.

#include "System/ZELPlatformExport.h"

class ZEL_PLATFORM_EXPORT ZELMathPoint {
public:
  ZELMathPoint() = default;
  ZELMathPoint(double x, double y, double z) : X(x), Y(y), Z(z) {}

  [[nodiscard]] double GetX() const { return X; }
  [[nodiscard]] double GetY() const { return Y; }
  [[nodiscard]] double GetZ() const { return Z; }

  // Exact, without tolerance; a point with a NaN coordinate differs even from itself.
  friend bool operator==(const ZELMathPoint&, const ZELMathPoint&) = default;

private:
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
};

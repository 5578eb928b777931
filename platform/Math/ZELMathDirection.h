#pragma once
// A unit direction in double precision. Made from three components by this
// rule: a squared length of exactly 1.0 keeps them unchanged, exactly 0.0
// gives (1, 0, 0), anything else is scaled by 1 / sqrt(squared length).

#include "System/ZELPlatformExport.h"

class ZEL_PLATFORM_EXPORT ZELMathDirection {
public:
  ZELMathDirection() = default; // (1, 0, 0)
  ZELMathDirection(double x, double y, double z);

  [[nodiscard]] double GetX() const { return X; }
  [[nodiscard]] double GetY() const { return Y; }
  [[nodiscard]] double GetZ() const { return Z; }

  friend bool operator==(const ZELMathDirection&, const ZELMathDirection&) = default;

private:
  double X = 1.0;
  double Y = 0.0;
  double Z = 0.0;
};

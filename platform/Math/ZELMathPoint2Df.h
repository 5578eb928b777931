#pragma once
// A 2-D point or size in single precision: (width, height) for dimensions.

#include "System/ZELPlatformExport.h"

class ZEL_PLATFORM_EXPORT ZELMathPoint2Df {
public:
  ZELMathPoint2Df() = default;
  ZELMathPoint2Df(float x, float y) : X(x), Y(y) {}

  [[nodiscard]] float GetX() const { return X; }
  [[nodiscard]] float GetY() const { return Y; }
  void SetCoord(float x, float y) {
    X = x;
    Y = y;
  }

  friend bool operator==(const ZELMathPoint2Df&, const ZELMathPoint2Df&) = default;

private:
  float X = 0.0F;
  float Y = 0.0F;
};

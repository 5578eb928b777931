/*
 * Narrows each component of a double direction to float on its own, without rescaling, so the
 * length can differ from 1 by rounding.
 */
#pragma once
// A unit direction in single precision, converted from a ZELMathDirection.

#include "Math/ZELMathDirection.h"

class ZEL_PLATFORM_EXPORT ZELMathDirectionf {
public:
  ZELMathDirectionf() = default; // (1, 0, 0)
  explicit ZELMathDirectionf(const ZELMathDirection& direction)
      : X(static_cast<float>(direction.GetX())), Y(static_cast<float>(direction.GetY())),
        Z(static_cast<float>(direction.GetZ())) {}

  [[nodiscard]] float GetX() const { return X; }
  [[nodiscard]] float GetY() const { return Y; }
  [[nodiscard]] float GetZ() const { return Z; }

  // Compares exactly, yet directions that differ in double can be equal here after rounding.
  friend bool operator==(const ZELMathDirectionf&, const ZELMathDirectionf&) = default;

private:
  float X = 1.0F;
  float Y = 0.0F;
  float Z = 0.0F;
};

#pragma once
// A 3-D vector in double precision, of any length: a displacement between two
// points, a face normal, a camera axis. ZELMathDirection is the unit-length
// kind that the public interfaces take; this one is for the arithmetic in
// between, as the rasterizer does it. Header only: small enough to inline.
//
//   ZELMathVector normal = Cross(ZELMathVector::Between(a, b), ZELMathVector::Between(a, c));
//   if (normal.Normalize()) {
//     double lambert = Dot(normal, toLight);
//   }

#include "Math/ZELMathDirection.h"
#include "Math/ZELMathPoint.h"

#include <cmath>

class ZELMathVector {
public:
  constexpr ZELMathVector() = default; // (0, 0, 0)
  constexpr ZELMathVector(double x, double y, double z) : X(x), Y(y), Z(z) {}
  explicit ZELMathVector(const ZELMathDirection& direction)
      : X(direction.GetX()), Y(direction.GetY()), Z(direction.GetZ()) {}
  explicit ZELMathVector(const ZELMathPoint& point)
      : X(point.GetX()), Y(point.GetY()), Z(point.GetZ()) {}

  // The vector that leads from `from` to `to`.
  [[nodiscard]] static ZELMathVector Between(const ZELMathPoint& from, const ZELMathPoint& to) {
    return {to.GetX() - from.GetX(), to.GetY() - from.GetY(), to.GetZ() - from.GetZ()};
  }

  [[nodiscard]] constexpr double GetX() const { return X; }
  [[nodiscard]] constexpr double GetY() const { return Y; }
  [[nodiscard]] constexpr double GetZ() const { return Z; }

  friend constexpr double Dot(const ZELMathVector& a, const ZELMathVector& b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
  }
  // Right-handed: Cross(x axis, y axis) is the z axis.
  friend constexpr ZELMathVector Cross(const ZELMathVector& a, const ZELMathVector& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
  }
  friend constexpr ZELMathVector operator-(const ZELMathVector& v) { return {-v.X, -v.Y, -v.Z}; }
  friend constexpr bool operator==(const ZELMathVector&, const ZELMathVector&) = default;

  [[nodiscard]] double GetLength() const { return std::sqrt(Dot(*this, *this)); }
  // Divides by the length to make it unit length. A length that is not finite
  // or not above 1e-12 (no usable direction) leaves it unchanged: false.
  bool Normalize() {
    const double length = GetLength();
    if (!(length > 1e-12) || !std::isfinite(length)) {
      return false;
    }
    X /= length;
    Y /= length;
    Z /= length;
    return true;
  }

private:
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
};

#pragma once
// An affine transformation of 3-D space, held as 12 coefficients: the nine of
// the linear part as three consecutive triples (the images of the first,
// second and third axis), then the three of the translation. The identity is
// 1,0,0, 0,1,0, 0,0,1, 0,0,0. A point p maps to
// p.x * axis1 + p.y * axis2 + p.z * axis3 + translation.

#include "Math/ZELMathPoint.h"
#include "System/ZELPlatformExport.h"

class ZEL_PLATFORM_EXPORT ZELMathTransformation {
public:
  static constexpr int CoefCount = 12;

  ZELMathTransformation(); // the identity
  // Takes min(count, 12) coefficients in the order above; the rest stay those
  // of the identity.
  ZELMathTransformation(const double* coefs, int count);

  // Fills `result` with the inverse and returns non-zero; returns zero and
  // leaves `result` alone when the linear part is singular or a coefficient
  // of the transformation or of its inverse is not finite. `result` may be
  // this transformation.
  int Inverse(ZELMathTransformation& result) const;
  // Writes min(count, 12) coefficients into `coefs`.
  void GetCoef(double* coefs, int count) const;

  [[nodiscard]] ZELMathPoint Apply(const ZELMathPoint& point) const;

private:
  double Coef[CoefCount];
};

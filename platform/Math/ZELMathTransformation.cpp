#include "Math/ZELMathTransformation.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double Identity[ZELMathTransformation::CoefCount] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

} // namespace

ZELMathTransformation::ZELMathTransformation() { std::copy_n(Identity, CoefCount, Coef); }

ZELMathTransformation::ZELMathTransformation(const double* coefs, int count)
    : ZELMathTransformation() {
  if (coefs != nullptr && count > 0) {
    std::copy_n(coefs, std::min(count, CoefCount), Coef);
  }
}

int ZELMathTransformation::Inverse(ZELMathTransformation& result) const {
  // m(r, c) is row r of column c; column c is axis c.
  const auto m = [this](int row, int column) { return Coef[3 * column + row]; };
  // Cofactors of the 3 x 3 linear part.
  const double c00 = m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1);
  const double c01 = m(1, 2) * m(2, 0) - m(1, 0) * m(2, 2);
  const double c02 = m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0);
  const double det = m(0, 0) * c00 + m(0, 1) * c01 + m(0, 2) * c02; // expansion along row 0
  if (det == 0.0 || !std::isfinite(det)) {
    return 0;
  }
  // inverse(r, c) = cofactor(c, r) / det (the adjugate is the transposed cofactor matrix).
  // Dividing, not multiplying by 1 / det: a denormal determinant has no finite reciprocal.
  double inv[3][3];
  inv[0][0] = c00 / det;
  inv[1][0] = c01 / det;
  inv[2][0] = c02 / det;
  inv[0][1] = (m(0, 2) * m(2, 1) - m(0, 1) * m(2, 2)) / det;
  inv[1][1] = (m(0, 0) * m(2, 2) - m(0, 2) * m(2, 0)) / det;
  inv[2][1] = (m(0, 1) * m(2, 0) - m(0, 0) * m(2, 1)) / det;
  inv[0][2] = (m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1)) / det;
  inv[1][2] = (m(0, 2) * m(1, 0) - m(0, 0) * m(1, 2)) / det;
  inv[2][2] = (m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0)) / det;
  // Translation of the inverse: -inverse * t, gathered before `result` is
  // written, since `result` may be this transformation itself.
  double inverse[CoefCount];
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      inverse[3 * column + row] = inv[row][column];
    }
    inverse[9 + row] = -(inv[row][0] * Coef[9] + inv[row][1] * Coef[10] + inv[row][2] * Coef[11]);
  }
  // A non-finite translation or an inverse too large to represent has no
  // usable inverse either.
  if (!std::all_of(inverse, inverse + CoefCount,
                   [](double value) { return std::isfinite(value); })) {
    return 0;
  }
  std::copy_n(inverse, CoefCount, result.Coef);
  return 1;
}

void ZELMathTransformation::GetCoef(double* coefs, int count) const {
  if (coefs != nullptr && count > 0) {
    std::copy_n(Coef, std::min(count, CoefCount), coefs);
  }
}

ZELMathPoint ZELMathTransformation::Apply(const ZELMathPoint& point) const {
  const double p[3] = {point.GetX(), point.GetY(), point.GetZ()};
  double out[3];
  for (int row = 0; row < 3; ++row) {
    out[row] = Coef[row] * p[0] + Coef[3 + row] * p[1] + Coef[6 + row] * p[2] + Coef[9 + row];
  }
  return {out[0], out[1], out[2]};
}

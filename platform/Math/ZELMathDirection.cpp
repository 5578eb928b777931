/*
 * Scales three components to unit length, choosing the case by their squared length.
 */
#include "Math/ZELMathDirection.h"

#include <cmath>

ZELMathDirection::ZELMathDirection(double x, double y, double z) {
  const double squared = (x * x + y * y) + z * z; // summed in this order
  if (squared == 1.0) {
    X = x;
    Y = y;
    Z = z;
  } else if (squared == 0.0) {
    // Components like 1e-200 land here too, since their squares underflow to zero.
    X = 1.0;
    Y = 0.0;
    Z = 0.0;
  } else {
    const double scale = 1.0 / std::sqrt(squared);
    X = scale * x;
    Y = scale * y;
    Z = scale * z;
  }
}

#include "Vis/ZELVisScreenTriangle.h"

#include <algorithm>
#include <utility>

namespace {

// Rounded to the nearest grid point, without the library call that a build
// for the baseline instruction set makes; `v` lies within MaxCoordinate.
std::int64_t Snap(double v) {
  const double scaled = v * static_cast<double>(ZELVisScreenTriangle::SubPixels) + 0.5;
  const auto truncated = static_cast<std::int64_t>(scaled); // toward zero
  return static_cast<double>(truncated) > scaled ? truncated - 1 : truncated;
}

// Floor and ceiling of a grid value in pixels.
std::int64_t FloorPixels(std::int64_t v) { return v >> ZELVisScreenTriangle::SubPixelBits; }
std::int64_t CeilPixels(std::int64_t v) { return -((-v) >> ZELVisScreenTriangle::SubPixelBits); }

} // namespace

bool ZELVisScreenTriangle::SetUp(const Corner (&corners)[3], unsigned int width,
                                 unsigned int height, std::int64_t reach) {
  std::int64_t x[3];
  std::int64_t y[3];
  for (int k = 0; k < 3; ++k) {
    if (!(corners[k].X > -MaxCoordinate && corners[k].X < MaxCoordinate &&
          corners[k].Y > -MaxCoordinate && corners[k].Y < MaxCoordinate)) {
      return false; // also for coordinates that are not numbers
    }
    x[k] = Snap(corners[k].X);
    y[k] = Snap(corners[k].Y);
  }
  // The pixels whose samples may reach the snapped box, clamped to the picture.
  const auto [minX, maxX] = std::minmax({x[0], x[1], x[2]});
  const auto [minY, maxY] = std::minmax({y[0], y[1], y[2]});
  const std::int64_t firstX = std::max<std::int64_t>(0, CeilPixels(minX - HalfPixel - reach));
  const std::int64_t lastX =
      std::min<std::int64_t>(width - 1, FloorPixels(maxX - HalfPixel + reach));
  const std::int64_t firstY = std::max<std::int64_t>(0, CeilPixels(minY - HalfPixel - reach));
  const std::int64_t lastY =
      std::min<std::int64_t>(height - 1, FloorPixels(maxY - HalfPixel + reach));
  if (firstX > lastX || firstY > lastY) {
    return false;
  }
  // Twice the area, exact; corners 1 and 2 swapped to make it positive.
  std::int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
  if (area == 0) {
    return false;
  }
  Swapped = area < 0;
  if (Swapped) {
    std::swap(x[1], x[2]);
    std::swap(y[1], y[2]);
    area = -area;
  }
  Biased = 0;
  for (int k = 0; k < 3; ++k) {
    // Edge k runs from corner k + 1 to corner k + 2: E = (q - p) x (s - p).
    const int p = (k + 1) % 3;
    const int q = (k + 2) % 3;
    const std::int64_t dx = x[q] - x[p];
    const std::int64_t dy = y[q] - y[p];
    A[k] = static_cast<std::int32_t>(-dy);
    B[k] = static_cast<std::int32_t>(dx);
    C[k] = dy * x[p] - dx * y[p];
    // Top-left rule, y pointing down: a top edge runs right, a left edge up.
    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    if (!topLeft) {
      --C[k]; // E >= 0 becomes E > 0
      Biased |= static_cast<std::uint8_t>(1U << k);
    }
  }
  FirstX = static_cast<unsigned int>(firstX);
  LastX = static_cast<unsigned int>(lastX);
  FirstY = static_cast<unsigned int>(firstY);
  LastY = static_cast<unsigned int>(lastY);
  InverseArea = 1.0 / static_cast<double>(area);
  Depth = PlaneThrough(corners[0].InverseDepth, corners[1].InverseDepth, corners[2].InverseDepth);
  return true;
}

ZELVisScreenTriangle::Plane ZELVisScreenTriangle::PlaneThrough(double v0, double v1,
                                                               double v2) const {
  // The barycentric mix of the corners' values: the weight of corner k is
  // E_k (before the top-left bias) over twice the area, affine in x and y.
  const double values[3] = {v0, Swapped ? v2 : v1, Swapped ? v1 : v2};
  Plane plane{0.0, 0.0, 0.0};
  constexpr auto sub = static_cast<double>(SubPixels);
  constexpr auto half = static_cast<double>(HalfPixel);
  for (int k = 0; k < 3; ++k) {
    const double c = static_cast<double>(C[k] + ((Biased >> k) & 1U));
    const double weight = values[k] * InverseArea;
    plane.X += weight * A[k] * sub;
    plane.Y += weight * B[k] * sub;
    plane.Origin += weight * (A[k] * half + B[k] * half + c);
  }
  return plane;
}

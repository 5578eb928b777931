#pragma once
// One glTF animation sampler, evaluated at any time: key times rising, and
// a value per key (VEC3 for translation and scale, a unit quaternion x, y,
// z, w for rotation), interpolated as the file says. LINEAR blends the two
// keys around the time (rotations by spherical interpolation along the
// shorter arc), STEP keeps the earlier key's value, CUBICSPLINE is the
// Hermite spline through the values with the file's in- and out-tangents
// (three values a key: in-tangent, value, out-tangent), a rotation made unit
// again. Before the first key the first value holds, after the last the last.
//
//   auto sampler = ZELCamAnimationHostGltfSampler::Make(times, values, 4, Interpolation::Linear);
//   const auto rotation = sampler.GetValue().Evaluate(0.5);

#include "ZELCamAnimationHostResult.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class ZELCamAnimationHostGltfSampler {
public:
  enum class Interpolation { Linear, Step, CubicSpline };
  using Value = std::array<double, 4>;

  // Checks the keys: at least one, times finite and rising, `components`
  // (3, or 4 for a rotation) values a key, three times that for a spline.
  // The problem's reason names what is wrong; the caller adds the part.
  [[nodiscard]] static ZELCamAnimationHostResult<ZELCamAnimationHostGltfSampler>
  Make(std::vector<float> times, std::vector<float> values, int components,
       Interpolation interpolation);
  // "LINEAR", "STEP" or "CUBICSPLINE" (empty: LINEAR), or nothing.
  [[nodiscard]] static std::optional<Interpolation> InterpolationNamed(const std::string& name);

  [[nodiscard]] const std::vector<double>& GetTimes() const { return Times; }
  // The value at `time`; a rotation's four components, else three and 0.
  [[nodiscard]] Value Evaluate(double time) const;

private:
  ZELCamAnimationHostGltfSampler() = default;
  [[nodiscard]] Value Key(std::size_t key, std::size_t which) const;

  std::vector<double> Times;
  std::vector<float> Values;
  std::size_t Components = 3;
  Interpolation Kind = Interpolation::Linear;
};

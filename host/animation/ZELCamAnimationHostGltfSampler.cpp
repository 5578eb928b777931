/*
 * Checks a glTF sampler's keys once, when it is made, then answers for any time from the stored
 * arrays. Make is the one way in, and Evaluate relies on what it has proved: at least one key,
 * strictly rising times and an output array of the exact length. Evaluate holds the end values
 * outside the keys and otherwise finds the segment around the time and blends its two keys by the
 * sampler's kind, leaving the turn between rotations to ZELCamAnimationHostInterpolation::Slerp.
 */
#include "ZELCamAnimationHostGltfSampler.h"

#include "ZELCamAnimationHostInterpolation.h"

#include <algorithm>
#include <cmath>

namespace {

using Sampler = ZELCamAnimationHostGltfSampler;
using Value = Sampler::Value;

// A quaternion of length 0 comes back unchanged, since dividing by its length would give NaN.
Value Normalized(Value q) {
  const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  if (length > 0.0) {
    for (double& c : q) {
      c /= length;
    }
  }
  return q;
}

} // namespace

std::optional<Sampler::Interpolation> Sampler::InterpolationNamed(const std::string& name) {
  if (name.empty() || name == "LINEAR") {
    return Interpolation::Linear;
  }
  if (name == "STEP") {
    return Interpolation::Step;
  }
  if (name == "CUBICSPLINE") {
    return Interpolation::CubicSpline;
  }
  return std::nullopt;
}

ZELCamAnimationHostResult<Sampler> Sampler::Make(std::vector<float> times,
                                                 std::vector<float> values, int components,
                                                 Interpolation interpolation) {
  if (times.empty()) {
    return ZELCamAnimationHostProblem{0, "it has no key"};
  }
  for (std::size_t i = 0; i < times.size(); ++i) {
    // Equal times are refused too, as Evaluate divides by the gap between neighbouring keys.
    if (!std::isfinite(times[i]) || (i > 0 && !(times[i] > times[i - 1]))) {
      return ZELCamAnimationHostProblem{0, "its key times do not rise (key " + std::to_string(i) +
                                               ")"};
    }
  }
  // A rotation spline has 4 x 3 = 12 numbers a key, so 2 keys need exactly 24; Key indexes without
  // a bounds check and depends on this.
  const std::size_t perKey =
      static_cast<std::size_t>(components) * (interpolation == Interpolation::CubicSpline ? 3 : 1);
  if (values.size() != times.size() * perKey) {
    return ZELCamAnimationHostProblem{0, "it has " + std::to_string(values.size()) +
                                             " output values for " + std::to_string(times.size()) +
                                             " keys of " + std::to_string(perKey)};
  }
  if (std::any_of(values.begin(), values.end(), [](float v) { return !std::isfinite(v); })) {
    return ZELCamAnimationHostProblem{0, "an output value is not finite"};
  }
  Sampler sampler;
  sampler.Times.assign(times.begin(), times.end());
  sampler.Values = std::move(values);
  sampler.Components = static_cast<std::size_t>(components);
  sampler.Kind = interpolation;
  return sampler;
}

// Of key `key`: its value, or for a spline its in-tangent (which 0), value
// (1) or out-tangent (2), as stored.
Value Sampler::Key(std::size_t key, std::size_t which) const {
  const bool spline = Kind == Interpolation::CubicSpline;
  // For a spline of 3 components, the value (which 1) of key 2 starts at (3 * 2 + 1) * 3 = 21.
  const std::size_t at = (spline ? (3 * key + which) : key) * Components;
  Value value{0, 0, 0, 0};
  for (std::size_t k = 0; k < Components; ++k) {
    value[k] = static_cast<double>(Values[at + k]);
  }
  return value;
}

Value Sampler::Evaluate(double time) const {
  const std::size_t value = Kind == Interpolation::CubicSpline ? 1 : 0;
  const bool rotation = Components == 4;
  const auto last = Times.size() - 1;
  if (time <= Times.front() || Times.size() == 1) {
    return rotation ? Normalized(Key(0, value)) : Key(0, value);
  }
  if (time >= Times.back()) {
    return rotation ? Normalized(Key(last, value)) : Key(last, value);
  }
  // upper_bound finds the first key after the time, so the segment starts one before it. With
  // times 0, 1, 3 and time 1.5, upper is 2, k is 1, span is 2 and t is 0.25. A time equal to a
  // key's starts that key's segment, so STEP changes exactly there.
  const auto upper =
      static_cast<std::size_t>(std::upper_bound(Times.begin(), Times.end(), time) - Times.begin());
  const std::size_t k = std::min(std::max<std::size_t>(upper, 1), last) - 1;
  const double span = Times[k + 1] - Times[k];
  const double t = (time - Times[k]) / span;
  if (Kind == Interpolation::Step) {
    return rotation ? Normalized(Key(k, 0)) : Key(k, 0);
  }
  if (Kind == Interpolation::Linear) {
    if (rotation) {
      // Slerp takes the dot product as a cosine, which holds only for unit quaternions.
      return ZELCamAnimationHostInterpolation::Slerp(Normalized(Key(k, 0)),
                                                     Normalized(Key(k + 1, 0)), t);
    }
    Value blend{};
    const Value a = Key(k, 0);
    const Value b = Key(k + 1, 0);
    for (std::size_t c = 0; c < 4; ++c) {
      blend[c] = a[c] + (b[c] - a[c]) * t;
    }
    return blend;
  }
  // Hermite basis; tangents scaled by the span between the keys.
  const double t2 = t * t;
  const double t3 = t2 * t;
  // The segment leaves key k by its out-tangent and reaches key k + 1 by its in-tangent.
  const Value p0 = Key(k, 1);
  const Value m0 = Key(k, 2);
  const Value p1 = Key(k + 1, 1);
  const Value m1 = Key(k + 1, 0);
  Value point{};
  for (std::size_t c = 0; c < 4; ++c) {
    point[c] = (2 * t3 - 3 * t2 + 1) * p0[c] + (t3 - 2 * t2 + t) * span * m0[c] +
               (-2 * t3 + 3 * t2) * p1[c] + (t3 - t2) * span * m1[c];
  }
  return rotation ? Normalized(point) : point;
}

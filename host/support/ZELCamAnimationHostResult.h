#pragma once
// The outcome of reading or parsing something: a value, or the problem that
// kept it from being had. Nothing in the host program throws past the call
// that can fail; it answers with one of these instead.
//
//   ZELCamAnimationHostResult<double> focal = ZELCamAnimationHostNumbers::ParseReal("35");
//   if (!focal.IsOk()) { report(focal.GetProblem()); }

#include "ZELCamAnimationHostProblem.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

template <class T> class [[nodiscard]] ZELCamAnimationHostResult {
public:
  // Implicit, so that a function returns either a value or a problem.
  ZELCamAnimationHostResult(T value)
      : Value(std::move(value)) {} // NOLINT(google-explicit-constructor)
  ZELCamAnimationHostResult(
      ZELCamAnimationHostProblem problem) // NOLINT(google-explicit-constructor)
      : Problem(std::move(problem)) {}

  [[nodiscard]] static ZELCamAnimationHostResult Failure(int line, std::string reason) {
    return ZELCamAnimationHostResult(ZELCamAnimationHostProblem{line, std::move(reason)});
  }

  [[nodiscard]] bool IsOk() const { return Value.has_value(); }
  [[nodiscard]] T& GetValue() { return *Value; }
  [[nodiscard]] const T& GetValue() const { return *Value; }
  [[nodiscard]] const ZELCamAnimationHostProblem& GetProblem() const { return Problem; }

private:
  std::optional<T> Value;
  ZELCamAnimationHostProblem Problem;
};

// For operations that give nothing back but may fail.
using ZELCamAnimationHostDone = ZELCamAnimationHostResult<std::monostate>;

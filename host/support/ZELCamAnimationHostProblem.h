#pragma once
// What is wrong with an input, told so that a person can mend it: the line it
// was found on (0 when it concerns no line, such as a file that cannot be
// read) and the reason. The input's name is added where the problem is told.
//
//   std::fprintf(stderr, "%s\n", problem.Describe("orbit.keyframes").c_str());
//   // orbit.keyframes:12: Matrix= takes 12 values, found 11

#include <string>
#include <string_view>

struct ZELCamAnimationHostProblem {
  int Line = 0;
  std::string Reason;

  // "INPUT:LINE: reason", or "INPUT: reason" without a line.
  [[nodiscard]] std::string Describe(const std::string& input) const {
    if (Line > 0) {
      return input + ":" + std::to_string(Line) + ": " + Reason;
    }
    return input + ": " + Reason;
  }
};

// A name as a problem quotes it: 'name'.
[[nodiscard]] inline std::string ZELCamAnimationHostQuoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

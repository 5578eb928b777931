#pragma once
// What is wrong with an input, told so that a person can mend it: the line it
// was found on (0 when it concerns no line, such as a file that cannot be
// read) and the reason. The input's name is added where the problem is told.
//
//   std::fprintf(stderr, "%s\n", problem.Describe("orbit.keyframes").c_str());
//   // orbit.keyframes:12: Matrix= takes 12 values, found 11

#include <cstddef>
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

// The most of an offending token that a problem quotes: a message stays one
// readable line whatever the input holds.
inline constexpr std::size_t ZELCamAnimationHostQuotedLength = 60;

// `text` as a problem shows it: whole, or its first
// ZELCamAnimationHostQuotedLength bytes and an ellipsis. The cut never splits
// a UTF-8 sequence.
[[nodiscard]] inline std::string ZELCamAnimationHostShortened(std::string_view text) {
  if (text.size() <= ZELCamAnimationHostQuotedLength) {
    return std::string(text);
  }
  std::size_t cut = ZELCamAnimationHostQuotedLength;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) {
    --cut; // back to the start of the sequence the cut falls in
  }
  return std::string(text.substr(0, cut)) + "\u2026";
}

// A name as a problem quotes it: 'name', shortened.
[[nodiscard]] inline std::string ZELCamAnimationHostQuoted(std::string_view text) {
  return "'" + ZELCamAnimationHostShortened(text) + "'";
}

/*
 * Turns text into integers, reals, sizes and byte counts, and accepts a text only when
 * std::from_chars consumes all of it. The two Read functions answer with a bool and leave `out`
 * untouched on failure. ParseInteger and ParseReal call them first and go through the text a
 * second time only to choose a message, so both forms accept the same texts. A size is two integer
 * parses around an 'x', while a byte count has its own scan because it takes a suffix and no sign.
 */
#include "ZELCamAnimationHostNumbers.h"

#include "ZELCamAnimationHostProblem.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace {

using Problem = ZELCamAnimationHostProblem;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// from_chars takes no '+'; a person may write one.
std::string_view WithoutPlus(std::string_view text) {
  // A plus before another sign stays in place, so "+-5" fails the digit check instead of being
  // read as -5. A lone "+" stays too, so a text that is not empty never becomes empty here.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
    text.remove_prefix(1);
  }
  return text;
}

} // namespace

bool ZELCamAnimationHostNumbers::ReadInteger(std::string_view text, long long min, long long max,
                                             long long& out) {
  const std::string_view digits = WithoutPlus(text);
  const std::size_t first = !digits.empty() && digits.front() == '-' ? 1 : 0;
  // True for an empty text and for a lone "-".
  if (digits.size() == first) {
    return false;
  }
  for (std::size_t i = first; i < digits.size(); ++i) {
    if (!IsDigit(digits[i])) {
      return false;
    }
  }
  long long value = 0;
  // Only digits are left after the optional minus, so the one error from_chars can still give is a
  // value too large for long long.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value < min || value > max) {
    return false;
  }
  out = value;
  return true;
}

ZELCamAnimationHostResult<long long>
ZELCamAnimationHostNumbers::ParseInteger(std::string_view text, long long min, long long max) {
  long long value = 0;
  if (ReadInteger(text, min, max, value)) {
    return value;
  }
  if (text.empty()) {
    return Problem{0, "a number is missing"};
  }
  const std::string_view digits = WithoutPlus(text);
  // front() needs no check: the empty text has returned above, and WithoutPlus leaves at least one
  // character.
  const std::size_t first = digits.front() == '-' ? 1 : 0;
  bool allDigits = digits.size() > first;
  for (std::size_t i = first; i < digits.size(); ++i) {
    allDigits = allDigits && IsDigit(digits[i]);
  }
  const std::string range = "from " + std::to_string(min) + " to " + std::to_string(max);
  if (!allDigits) {
    return Problem{0, ZELCamAnimationHostQuoted(text) + " is not a whole number " + range};
  }
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A number too long for long long and one that merely misses the bounds get the same message:
  // with a range of 1 to 64, "65" and a row of thirty nines are both out of range.
  if (error == std::errc::result_out_of_range ||
      (error == std::errc() && (value < min || value > max))) {
    return Problem{0, ZELCamAnimationHostQuoted(text) + " is out of range: it must be " + range};
  }
  return Problem{0, ZELCamAnimationHostQuoted(text) + " is not a whole number " + range};
}

bool ZELCamAnimationHostNumbers::ReadReal(std::string_view text, double& out) {
  const std::string_view number = WithoutPlus(text);
  // from_chars reads "inf" and "nan" too: only digits make a number here.
  const std::size_t first = !number.empty() && number.front() == '-' ? 1 : 0;
  if (number.size() == first || (!IsDigit(number[first]) && number[first] != '.')) {
    return false;
  }
  double value = 0.0;
  // The general format takes "35" as well as "1e-3" but no hexadecimal: in "0x10" the parse stops
  // after the 0, `end` falls short of the text's end, and the text is refused.
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                            std::chars_format::general);
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
    return false;
  }
  out = value;
  return true;
}

ZELCamAnimationHostResult<double> ZELCamAnimationHostNumbers::ParseReal(std::string_view text) {
  double value = 0.0;
  if (ReadReal(text, value)) {
    return value;
  }
  if (text.empty()) {
    return Problem{0, "a number is missing"};
  }
  const std::string_view number = WithoutPlus(text);
  const std::size_t first = number.front() == '-' ? 1 : 0;
  if (number.size() == first || (!IsDigit(number[first]) && number[first] != '.')) {
    std::string word(number.substr(first));
    for (char& c : word) {
      // Setting this bit turns no character other than a capital into a letter, so nothing else
      // can come to match the words. The sign was left out of `word`, so "-INF" is told as not
      // finite just as "inf" is.
      c = static_cast<char>(c | 0x20); // lower case, for the words below
    }
    const bool infinite = word == "inf" || word == "infinity" || word == "nan";
    return Problem{0, ZELCamAnimationHostQuoted(text) +
                          (infinite ? " is not a finite number" : " is not a number")};
  }
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                            std::chars_format::general);
  // This has to come before the general error test below, which would call "1e999" no number at
  // all, though it is well formed and only too large for a double.
  if (error == std::errc::result_out_of_range) {
    return Problem{0, ZELCamAnimationHostQuoted(text) + " is out of range"};
  }
  if (error != std::errc() || end != number.data() + number.size()) {
    return Problem{0, ZELCamAnimationHostQuoted(text) + " is not a number"};
  }
  return Problem{0, ZELCamAnimationHostQuoted(text) + " is not a finite number"};
}

ZELCamAnimationHostResult<ZELCamAnimationHostNumbers::Size>
ZELCamAnimationHostNumbers::ParseSize(std::string_view text, unsigned int maxSide,
                                      std::uint64_t maxArea) {
  // The split is at the first 'x', lower case only. In "1280x720x2" the height is therefore
  // "720x2", which ParseInteger refuses.
  const std::size_t cross = text.find('x');
  if (cross == std::string_view::npos) {
    return Problem{0, ZELCamAnimationHostQuoted(text) +
                          " is not a size: write WIDTHxHEIGHT, such as 1280x720"};
  }
  const auto width = ParseInteger(text.substr(0, cross), 1, maxSide);
  if (!width.IsOk()) {
    return Problem{0, "the width of " + ZELCamAnimationHostQuoted(text) + ": " +
                          width.GetProblem().Reason};
  }
  const auto height = ParseInteger(text.substr(cross + 1), 1, maxSide);
  if (!height.IsOk()) {
    return Problem{0, "the height of " + ZELCamAnimationHostQuoted(text) + ": " +
                          height.GetProblem().Reason};
  }
  const auto w = static_cast<std::uint64_t>(width.GetValue());
  const auto h = static_cast<std::uint64_t>(height.GetValue());
  // Both sides are at least 1 and fit an unsigned int, so with 32-bit sides the 64-bit product
  // cannot overflow, and the casts below lose nothing.
  if (w * h > maxArea) {
    return Problem{0, ZELCamAnimationHostQuoted(text) + " has more than " +
                          std::to_string(maxArea) + " pixels"};
  }
  return Size{static_cast<unsigned int>(w), static_cast<unsigned int>(h)};
}

ZELCamAnimationHostResult<std::uint64_t>
ZELCamAnimationHostNumbers::ParseByteCount(std::string_view text, std::uint64_t max) {
  if (text.empty()) {
    return Problem{0, "a byte count is missing"};
  }
  std::string_view digits = text;
  unsigned int shift = 0;
  // Digits already have this bit set, so a count without a suffix reaches the default case
  // unchanged.
  switch (digits.back() | 0x20) { // lower case
  case 'k':
    shift = 10;
    break;
  case 'm':
    shift = 20;
    break;
  case 'g':
    shift = 30;
    break;
  default:
    break;
  }
  if (shift > 0) {
    digits.remove_suffix(1);
  }
  // A suffix by itself, such as "K", leaves no digits and is refused here, as is any sign.
  bool allDigits = !digits.empty();
  for (const char c : digits) {
    allDigits = allDigits && IsDigit(c);
  }
  if (!allDigits) {
    return Problem{0, ZELCamAnimationHostQuoted(text) +
                          " is not a byte count: write a whole number with an optional K, M or G "
                          "(powers of 1024), such as 512M"};
  }
  std::uint64_t count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  // Comparing the count with the shifted maximum avoids shifting a count that might overflow. For
  // "512M" and a maximum of 1073741824 the shift is 20, the limit 1024 and the count 512, so the
  // result is 536870912. The bits lost from the maximum do not matter, because count << shift is
  // at most max exactly when count is at most max >> shift.
  const std::uint64_t limit = max >> shift;
  if (error != std::errc() || end != digits.data() + digits.size() || count > limit) {
    return Problem{0, ZELCamAnimationHostQuoted(text) + " is out of range: it must be at most " +
                          std::to_string(max) + " bytes"};
  }
  return count << shift;
}

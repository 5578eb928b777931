#pragma once
// Strict reading of the numbers a person types: in options and in animation
// files. A number is the whole text or nothing: "3abc", "2.9" for a whole
// number and "4294967297" for a 32-bit one are problems, never 3, 2 or 1.
//
//   ZELCamAnimationHostResult<long long> columns =
//       ZELCamAnimationHostNumbers::ParseInteger(text, 1, 64);

#include "ZELCamAnimationHostResult.h"

#include <cstdint>
#include <string_view>

class ZELCamAnimationHostNumbers {
public:
  struct Size {
    unsigned int Width = 0;
    unsigned int Height = 0;
  };

  ZELCamAnimationHostNumbers() = delete;

  // Decimal digits with an optional sign, from `min` to `max`.
  [[nodiscard]] static ZELCamAnimationHostResult<long long>
  ParseInteger(std::string_view text, long long min, long long max);
  // A finite decimal number: an optional sign, digits with an optional
  // point, an optional exponent ("-0.5", "35", "1e-3"). Infinities, NaN and
  // hexadecimal are problems.
  [[nodiscard]] static ZELCamAnimationHostResult<double> ParseReal(std::string_view text);
  // The same two readings for a reader of many numbers: true with the
  // value in `out` exactly where the Parse above gives one, with no
  // message made when it does not.
  [[nodiscard]] static bool ReadInteger(std::string_view text, long long min, long long max,
                                        long long& out);
  [[nodiscard]] static bool ReadReal(std::string_view text, double& out);
  // "WIDTHxHEIGHT" in whole pixels, each side from 1 to `maxSide`, the whole
  // at most `maxArea` pixels.
  [[nodiscard]] static ZELCamAnimationHostResult<Size>
  ParseSize(std::string_view text, unsigned int maxSide, std::uint64_t maxArea);
  // A count of bytes: decimal digits with an optional suffix K, M or G
  // (either case; powers of 1024), at most `max` bytes in all ("512M", "0").
  [[nodiscard]] static ZELCamAnimationHostResult<std::uint64_t>
  ParseByteCount(std::string_view text, std::uint64_t max);
};

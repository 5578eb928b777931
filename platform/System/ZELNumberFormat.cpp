#include "System/ZELNumberFormat.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

bool IsFormat(const char* format, const char* expected) {
  return format != nullptr && std::strcmp(format, expected) == 0;
}

// Writes [first, result.ptr) into text; to_chars cannot fail with the buffer
// sizes used here, but a failure leaves text untouched and reports it.
int Assign(std::string& text, const char* first, std::to_chars_result result) {
  if (result.ec != std::errc{}) {
    return -1;
  }
  text.assign(first, static_cast<std::size_t>(result.ptr - first));
  return 0;
}

// "%g" through the exact conversion: to_chars with a precision is specified
// to give what printf gives. "-1.79769e+308" is the longest result.
int FormatGeneralExact(std::string& text, double value) {
  char buffer[32];
  return Assign(
      text, buffer,
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6));
}

// Powers of ten that a double holds exactly.
constexpr double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The magnitude times 10^(5 - exponent), which lies in [1e5, 2e6) for the
// exponents used below, made with one correctly rounded operation by an
// exact power of ten: the error is below 2^-53 of the result, so below 2.3e-10.
double ScaleToSixDigits(double magnitude, int exponent) {
  const int shift = 5 - exponent;
  return shift >= 0 ? magnitude * exactPowersOfTen[shift] : magnitude / exactPowersOfTen[-shift];
}

// True when a fraction this close to one half could round either way once
// the scaling error is taken into account.
bool NearHalf(double scaled) {
  const double fraction = scaled - std::floor(scaled); // exact below 2^52
  return std::fabs(fraction - 0.5) < 1e-8;
}

// The six significant digits of `magnitude` as an integer and its decimal
// exponent, or false where only the exact conversion can tell them. The
// exponent comes from the binary one: floor(e2 * log10(2)) is the exponent
// of 2^e2, so that of the value is it or the next one. A value that rounds
// to 1000000 belongs to the next decade: scaled again with the next
// exponent, it gives 100000 when it rounded up into that decade.
bool SixDigits(double magnitude, std::uint32_t& digits, int& exponent) {
  const int binaryExponent = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1023;
  exponent = (binaryExponent * 78913) >> 18; // 78913 / 2^18 is log10(2) rounded down
  if (exponent < -16 || exponent > 26) {
    return false;
  }
  double scaled = ScaleToSixDigits(magnitude, exponent);
  if (NearHalf(scaled)) {
    return false;
  }
  digits = static_cast<std::uint32_t>(scaled + 0.5);
  if (digits >= 1000000U) {
    ++exponent;
    scaled = ScaleToSixDigits(magnitude, exponent);
    if (NearHalf(scaled)) {
      return false;
    }
    digits = static_cast<std::uint32_t>(scaled + 0.5);
  }
  return digits >= 100000U && digits <= 999999U; // never otherwise; never print a wrong digit
}

// printf's fixed notation of `count` digits with the decimal `exponent`
// (-4 to 5) at `out`; the end of what was written.
char* LayOutFixed(char* out, const char* digits, int count, int exponent) {
  if (exponent >= 0) {
    for (int i = 0; i <= exponent; ++i) {
      *out++ = i < count ? digits[i] : '0';
    }
    if (count > exponent + 1) {
      *out++ = '.';
      for (int i = exponent + 1; i < count; ++i) {
        *out++ = digits[i];
      }
    }
    return out;
  }
  *out++ = '0';
  *out++ = '.';
  for (int i = -1; i > exponent; --i) {
    *out++ = '0';
  }
  for (int i = 0; i < count; ++i) {
    *out++ = digits[i];
  }
  return out;
}

// printf's d.ddddde+XX, with at least two exponent digits.
char* LayOutExponent(char* out, const char* digits, int count, int exponent) {
  *out++ = digits[0];
  if (count > 1) {
    *out++ = '.';
    for (int i = 1; i < count; ++i) {
      *out++ = digits[i];
    }
  }
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  const int absolute = exponent < 0 ? -exponent : exponent;
  *out++ = static_cast<char>('0' + absolute / 10);
  *out++ = static_cast<char>('0' + absolute % 10);
  return out;
}

// "%g" for the magnitudes met in practice, several times cheaper than the
// exact conversion: the six significant digits are the scaled value rounded
// to an integer, exact unless the scaled value is near a half (see above).
// Everything else goes to the exact conversion.
int FormatGeneral(std::string& text, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= DBL_MIN && magnitude <= DBL_MAX)) { // zero, denormal, infinite, NaN
    return FormatGeneralExact(text, value);
  }
  std::uint32_t digitsValue = 0;
  int exponent = 0;
  if (!SixDigits(magnitude, digitsValue, exponent)) {
    return FormatGeneralExact(text, value);
  }
  char digits[6];
  for (int i = 5; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + digitsValue % 10U);
    digitsValue /= 10U;
  }
  int count = 6;
  while (count > 1 && digits[count - 1] == '0') { // %g drops trailing zeros
    --count;
  }
  char buffer[32];
  char* out = buffer;
  if (value < 0) {
    *out++ = '-';
  }
  out = exponent >= -4 && exponent < 6 ? LayOutFixed(out, digits, count, exponent)
                                       : LayOutExponent(out, digits, count, exponent);
  text.assign(buffer, static_cast<std::size_t>(out - buffer));
  return 0;
}

} // namespace

int ZELFormatNumber(std::string& text, double value, const char* format) {
  if (!IsFormat(format, "%g")) {
    return -1;
  }
  return FormatGeneral(text, value);
}

int ZELFormatNumber(std::string& text, unsigned int value, const char* format) {
  if (!IsFormat(format, "%u")) {
    return -1;
  }
  char buffer[16];
  return Assign(text, buffer, std::to_chars(buffer, buffer + sizeof buffer, value));
}

int ZELFormatNumber(std::string& text, int value, const char* format) {
  if (!IsFormat(format, "%d")) {
    return -1;
  }
  char buffer[16];
  return Assign(text, buffer, std::to_chars(buffer, buffer + sizeof buffer, value));
}

unsigned int ZELHashBytes(const char* bytes, std::size_t length) {
  std::uint32_t hash = 2166136261U; // FNV offset basis
  for (std::size_t i = 0; i < length; ++i) {
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= 16777619U; // FNV prime
  }
  return hash;
}

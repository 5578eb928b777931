// Number formatting of the platform strings: "%g", "%u" and "%d" give exactly
// what printf gives, and every other format is refused, leaving the string
// as it was.

#include "System/ZELString.h"
#include "System/ZELUnicodeString.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks that BuildFromNum writes a number into both platform string types exactly as the C
// library prints it, and refuses any format other than the one its value type takes. The accepted
// formats are compared with snprintf's output, first on tables of edge values and then on
// fixed-seed random samples. The refused ones start from a string with known text, which must
// still be there afterwards. The helpers at the top give the reference text, and the value's type
// at each call picks the conversion under test.
std::string PrintfG(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

std::string PrintfU(unsigned int value) {
  // The longest results are ten digits for UINT_MAX and eleven characters for INT_MIN in PrintfD,
  // so 32 bytes hold either with its terminator.
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%u", value);
  return buffer;
}

std::string PrintfD(int value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  return buffer;
}

// Hexadecimal form shows the exact binary value in a failure message. Two doubles one step apart
// usually look the same under "%g" but differ here.
std::string Hex(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a", value);
  return buffer;
}

// The string starts with other text, so a conversion that appended to it instead of replacing it
// would show. The check is an EXPECT because ASSERT needs a function returning void; after a
// failure the comparison in the caller still runs on whatever the string holds.
template <class String> std::string FormatG(double value) {
  String text("previous");
  EXPECT_EQ(text.BuildFromNum(value, "%g"), 0) << Hex(value);
  // The characters are copied into the returned std::string before `text` is destroyed.
  return text.CastToCharPtr();
}

// ---------------------------------------------------------------------------
// "%g"

struct GRow {
  const char* Label;
  double Value;
  const char* Expected; // what printf("%g") prints under glibc
};

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// The form is chosen from the decimal exponent after rounding to six significant digits: exponent
// form below -4 or from 6 up. So 999999.5, an exact tie, rounds to the even neighbour 1000000 and
// prints as 1e+06, while 9.9999995e-5 rounds up to exponent -4 and prints in fixed form as 0.0001.
const GRow gRows[] = {
    {"zero", 0.0, "0"},
    {"negative zero", -0.0, "-0"},
    {"exponent form below 1e-4", 1e-5, "1e-05"},
    {"fixed form from 1e-4", 0.0001, "0.0001"},
    {"six significant digits", 0.00012345678, "0.000123457"},
    {"six digits whole", 123456, "123456"},
    {"seven digits go to exponent form", 1234567, "1.23457e+06"},
    {"rounding up to 1e6 switches form", 999999.5, "1e+06"},
    {"just below the switch", 999999.4, "999999"},
    {"large", 1e300, "1e+300"},
    {"negative tiny", -1e-300, "-1e-300"},
    {"largest", DBL_MAX, "1.79769e+308"},
    {"lowest", -DBL_MAX, "-1.79769e+308"},
    {"smallest normal", DBL_MIN, "2.22507e-308"},
    {"smallest denormal", 4.9e-324, "4.94066e-324"},
    {"largest denormal", 2.2250738585072009e-308, "2.22507e-308"},
    {"not a number", nan, "nan"},
    {"negative not a number", -nan, "-nan"},
    {"infinity", inf, "inf"},
    {"negative infinity", -inf, "-inf"},
    {"one tenth", 0.1, "0.1"},
    {"one third", 1.0 / 3.0, "0.333333"},
    {"hundred thousand", 100000, "100000"},
    {"million", 1e6, "1e+06"},
    {"small integer", 35, "35"},
    {"negative half", -2.5, "-2.5"},
    {"trailing zeros dropped", 1.5e-7, "1.5e-07"},
    {"three digit exponent", 1.25e-100, "1.25e-100"},
    {"decimal tie settled by the binary value", 0.1234565, "0.123456"},
    {"rounds to a power of ten", 9.9999995e-5, "0.0001"},
    {"exact tie rounds to even down", 123456.5, "123456"},
    {"exact tie rounds to even up", 123457.5, "123458"},
    {"exact tie carries into a new decade", 9999995.0, "1e+07"},
    {"decimal tie just below in binary", 1.0000005, "1"},
    {"decimal tie just above in binary", 0.0001234565, "0.000123457"},
    {"decimal tie below in fixed form", 99999.95, "99999.9"},
};

class ZELNumberFormatG : public testing::TestWithParam<GRow> {};

TEST_P(ZELNumberFormatG, EqualsPrintf) {
  const GRow& row = GetParam();
  // Checks the table itself against the C library in use. The strings are then compared with
  // snprintf rather than with the table, so a library that prints a row differently fails here
  // alone.
  EXPECT_EQ(PrintfG(row.Value), row.Expected) << "table row disagrees with this C library";
  EXPECT_EQ(FormatG<ZELUnicodeString>(row.Value), PrintfG(row.Value));
  EXPECT_EQ(FormatG<ZELString>(row.Value), PrintfG(row.Value));
}

// Test names may hold only letters, digits and underscores, so every other character of a label
// becomes '_': "exponent form below 1e-4" gives exponent_form_below_1e_4. Names must be unique, so
// two labels may not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Values, ZELNumberFormatG, testing::ValuesIn(gRows),
                         [](const testing::TestParamInfo<GRow>& rowInfo) {
                           std::string name;
                           for (const char* p = rowInfo.param.Label; *p != '\0'; ++p) {
                             // isalnum is undefined for negative arguments other than EOF, which a
                             // plain char above 127 can be; hence the cast.
                             name += std::isalnum(static_cast<unsigned char>(*p)) != 0 ? *p : '_';
                           }
                           return name;
                         });

// A fixed-seed sample of doubles: raw bit patterns (denormals, NaN payloads,
// infinities included), human-scale values, log-uniform magnitudes, short
// decimals whose seventh digit decides the rounding, integers, the doubles
// next to seven-digit decimal ties (d.dddddd5 x 10^k, a step or two away),
// values around the smallest normal double, and values a relative 1e-16 to 1e-11 off a tie.
// The double nearest to the seven-digit decimal tie `digits`5 x 10^`power`.
double TieOf(std::int64_t digits, int power) {
  // The decimal is spelled out and converted once; computing it with pow would add rounding errors
  // of its own and could miss the nearest double. For example, digits 123456 and power -3 give
  // "1234565e-3", that is 1234.565.
  const std::string tie = std::to_string(digits) + "5e" + std::to_string(power);
  return std::strtod(tie.c_str(), nullptr);
}

// `value` moved `steps` doubles up (or down, when negative).
double StepsAway(double value, int steps) {
  // Counts towards zero from either side: -2 takes two steps, at -2 and -1. Down means towards
  // 0.0, so `value` must be positive, as the ties are; the caller applies the sign later.
  for (int step = steps; step != 0; step += step > 0 ? -1 : 1) {
    value = std::nextafter(value, step > 0 ? inf : 0.0);
  }
  return value;
}

std::vector<double> SampleDoubles(std::size_t count) {
  // The seed fixes the sequence, so a mismatch comes back on the next run with the same standard
  // library. The kinds share this one generator, so an added or removed draw changes the values
  // after it.
  std::mt19937_64 generator(20240611U);
  std::uniform_real_distribution<double> human(-1e6, 1e6);
  std::uniform_real_distribution<double> exponent(-12.0, 12.0);
  std::uniform_int_distribution<int> decimalExponent(-12, 12);
  std::uniform_int_distribution<int> wideExponent(-300, 300);
  std::uniform_int_distribution<std::int64_t> mantissa(1000000, 9999999);
  std::uniform_int_distribution<std::int64_t> tieMantissa(100000, 999999);
  std::uniform_int_distribution<std::int64_t> integer(-20000000, 20000000);
  std::uniform_int_distribution<int> steps(-2, 2);
  std::uniform_real_distribution<double> nearOne(0.5, 2.0);
  std::uniform_real_distribution<double> offset(-16.0, -11.0);
  std::vector<double> values;
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const bool negative = (generator() & 1U) != 0;
    double value = 0.0;
    // The eight kinds take turns, so 200000 values hold 25000 of each.
    switch (i % 8) {
    case 0:
      value = std::bit_cast<double>(generator());
      break;
    case 1:
      value = human(generator);
      break;
    case 2:
      value = std::pow(10.0, exponent(generator));
      break;
    case 3:
      value = static_cast<double>(mantissa(generator)) *
              std::pow(10.0, static_cast<double>(decimalExponent(generator)));
      break;
    case 4:
      value = static_cast<double>(integer(generator));
      break;
    case 5: {
      // i / 8 numbers the rounds, and this kind alternates between them: i = 5 is round 0 and
      // draws a power from -12 to 12, i = 13 is round 1 and draws from -300 to 300. Even
      // 9999995e300 stays below DBL_MAX.
      const int power = (i / 8) % 2 == 0 ? decimalExponent(generator) : wideExponent(generator);
      const double tie = TieOf(tieMantissa(generator), power);
      value = StepsAway(tie, steps(generator));
      break;
    }
    case 6:
      // Factors below 1 give denormals and the others normal numbers, so both sides of the
      // boundary are covered.
      value = DBL_MIN * nearOne(generator);
      break;
    default: {
      // Relatively 1e-16 to 1e-11 from a seven-digit decimal tie: the six
      // digits are decided a few millionths to a few billionths of a unit
      // away from one half.
      const std::string tie = std::to_string(tieMantissa(generator)) + "5e" +
                              std::to_string(decimalExponent(generator));
      const double relative = std::pow(10.0, offset(generator));
      // At the small end 1.0 + 1e-16 rounds back to 1.0, so some values are the double nearest the
      // tie itself.
      value = std::strtod(tie.c_str(), nullptr) *
              ((generator() & 1U) != 0 ? 1.0 + relative : 1.0 - relative);
      break;
    }
    }
    // Raw bit patterns already carry a random sign bit, so the drawn sign is left out for them.
    values.push_back(negative && i % 8 != 0 ? -value : value);
  }
  return values;
}

TEST(ZELNumberFormatGSample, TwoHundredThousandDoublesEqualPrintf) {
  const std::vector<double> values = SampleDoubles(200000);
  // One string serves for the whole sample, so each result must fully replace the one before,
  // whether longer or shorter.
  ZELUnicodeString text;
  std::size_t mismatches = 0;
  for (const double value : values) {
    ASSERT_EQ(text.BuildFromNum(value, "%g"), 0);
    const std::string expected = PrintfG(value);
    if (expected != text.CastToCharPtr()) {
      // Only the first ten mismatches are printed, but all are counted for the final check.
      // Comparing text rather than numbers lets NaN values take part too.
      if (++mismatches <= 10) {
        ADD_FAILURE() << Hex(value) << ": printf gives " << expected << ", BuildFromNum gives "
                      << text.CastToCharPtr();
      }
    }
  }
  EXPECT_EQ(mismatches, 0U);
}

// ---------------------------------------------------------------------------
// "%u" and "%d"

TEST(ZELNumberFormatInteger, UnsignedEqualsPrintf) {
  struct Row {
    unsigned int Value;
    const char* Expected;
  };
  // 2147483648 is the first value that would come out negative if it were handled as an int.
  const Row rows[] = {{0U, "0"},
                      {1U, "1"},
                      {10U, "10"},
                      {2147483648U, "2147483648"},
                      {UINT_MAX - 1, "4294967294"},
                      {UINT_MAX, "4294967295"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Expected);
    EXPECT_EQ(PrintfU(row.Value), row.Expected);
    ZELUnicodeString unicode("previous");
    ZELString narrow("previous");
    EXPECT_EQ(unicode.BuildFromNum(row.Value, "%u"), 0);
    EXPECT_EQ(narrow.BuildFromNum(row.Value, "%u"), 0);
    EXPECT_EQ(unicode, row.Expected);
    EXPECT_EQ(narrow, row.Expected);
  }
}

TEST(ZELNumberFormatInteger, SignedEqualsPrintf) {
  struct Row {
    int Value;
    const char* Expected;
  };
  // INT_MIN has no positive counterpart in int, so a conversion that simply negated the value
  // would overflow; the row after it is the lowest value that can be negated.
  const Row rows[] = {{0, "0"},
                      {-1, "-1"},
                      {1, "1"},
                      {-10, "-10"},
                      {INT_MAX, "2147483647"},
                      {INT_MIN, "-2147483648"},
                      {INT_MIN + 1, "-2147483647"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Expected);
    EXPECT_EQ(PrintfD(row.Value), row.Expected);
    ZELUnicodeString unicode("previous");
    ZELString narrow("previous");
    EXPECT_EQ(unicode.BuildFromNum(row.Value, "%d"), 0);
    EXPECT_EQ(narrow.BuildFromNum(row.Value, "%d"), 0);
    EXPECT_EQ(unicode, row.Expected);
    EXPECT_EQ(narrow, row.Expected);
  }
}

TEST(ZELNumberFormatInteger, RandomIntegersEqualPrintf) {
  std::mt19937 generator(7U);
  ZELString text;
  for (int i = 0; i < 20000; ++i) {
    const unsigned int bits = static_cast<unsigned int>(generator());
    ASSERT_EQ(text.BuildFromNum(bits, "%u"), 0);
    ASSERT_EQ(text, PrintfU(bits).c_str());
    // The same 32 bits are read again as signed, wrapping modulo 2^32: 4294967295 becomes -1.
    // About half the draws therefore test negative numbers.
    const int value = static_cast<int>(bits);
    ASSERT_EQ(text.BuildFromNum(value, "%d"), 0);
    ASSERT_EQ(text, PrintfD(value).c_str());
  }
}

// ---------------------------------------------------------------------------
// Refused formats

struct RefusedRow {
  const char* Format;
};

// Keeps a null format readable in the failure message.
const char* Shown(const char* format) { return format != nullptr ? format : "(null)"; }

// `Value` is deduced from the argument, so 1.5, 7U and -7 reach the double, unsigned and int
// conversions. The text holds a non-ASCII character, which must survive the refusal as well. Any
// negative status counts as a refusal.
template <class String, class Value> void ExpectRefused(Value value, const char* format) {
  String text("unchanged é");
  const int status = text.BuildFromNum(value, format);
  EXPECT_LT(status, 0) << "format " << Shown(format);
  EXPECT_EQ(text, "unchanged é") << "format " << Shown(format);
}

TEST(ZELNumberFormatRefused, DoubleAcceptsOnlyG) {
  // Several of these, such as "%G", "%e" and "%.3g", are valid for a double in printf and are
  // still refused. "%g " and " %g" show that the whole format must match, not just its start or
  // some part of it.
  const char* formats[] = {"%s", "%n", "%x", "%.3g", "",    "%g%g", nullptr, "%G", "%e",
                           "%f", "%d", "%u", "%lg",  "%g ", " %g",  "g",     "%",  "%%g"};
  for (const char* format : formats) {
    ExpectRefused<ZELUnicodeString>(1.5, format);
    ExpectRefused<ZELString>(1.5, format);
  }
}

TEST(ZELNumberFormatRefused, UnsignedAcceptsOnlyU) {
  // "%d" is refused although an int has the same size: the format must fit the signedness of the
  // value too.
  const char* formats[] = {"%s", "%n", "%x", "%d", "%g", "", "%u%u", nullptr, "%lu", "%5u", "u"};
  for (const char* format : formats) {
    ExpectRefused<ZELUnicodeString>(7U, format);
    ExpectRefused<ZELString>(7U, format);
  }
}

TEST(ZELNumberFormatRefused, SignedAcceptsOnlyD) {
  // "%i" is refused although printf treats it just like "%d".
  const char* formats[] = {"%s", "%n", "%x", "%u", "%i", "%g", "", "%d%d", nullptr, "%ld", "d"};
  for (const char* format : formats) {
    ExpectRefused<ZELUnicodeString>(-7, format);
    ExpectRefused<ZELString>(-7, format);
  }
}

} // namespace

// Strict numbers: the whole text or a problem, never a prefix or a wrapped value.

#include "ZELCamAnimationHostNumbers.h"

#include "ZELHostTestRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// A row either reads, and `same` checks the value, or tells its problem.
template <class T, class Same>
void ExpectRead(const ZELCamAnimationHostResult<T>& result, const char* problem, Same same) {
  // A null problem marks a row that must read. Returning after the other case keeps the value
  // check away from a result that holds no value.
  if (problem != nullptr) {
    ExpectProblem(result, 0, problem);
    return;
  }
  // A failed ASSERT returns from this function, so the value is not asked for when there is none.
  ASSERT_TRUE(result.IsOk()) << result.GetProblem().Reason;
  same(result.GetValue());
}

// Rows with a problem carry 0 as Value, which is not compared: the tests look at Problem first.
struct IntegerRow {
  const char* Name;
  const char* Text;
  long long Value; // when Problem is null
  const char* Problem;
};

class Integers : public testing::TestWithParam<IntegerRow> {};

TEST_P(Integers, ReadWholeTextOrTellWhy) {
  const IntegerRow& row = GetParam();
  // The range is the caller's, so '-1' is a well-formed number that falls outside it, while '-'
  // alone is no number.
  ExpectRead(ZELCamAnimationHostNumbers::ParseInteger(row.Text, 0, 2147483647), row.Problem,
             [&](long long value) { EXPECT_EQ(value, row.Value); });
}

// The reading for many numbers takes the same texts, and leaves its
// output alone for the others.
TEST_P(Integers, ReadWithoutAMessageTakesTheSameTexts) {
  const IntegerRow& row = GetParam();
  // The value -5 lies below the accepted range, so no successful reading could produce it. Finding
  // it afterwards shows that a refused text left the output untouched.
  long long value = -5;
  EXPECT_EQ(ZELCamAnimationHostNumbers::ReadInteger(row.Text, 0, 2147483647, value),
            row.Problem == nullptr);
  EXPECT_EQ(value, row.Problem == nullptr ? row.Value : -5);
}

// The value 4294967297 is 2^32 + 1 and would read as 1 if cut to 32 bits. The twenty nines don't
// fit 64 bits either, so overflow has to be noticed while reading, before the range is compared.
INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostNumbers, Integers,
    testing::Values(IntegerRow{"Plain", "24", 24, nullptr},
                    IntegerRow{"WithPlus", "+7", 7, nullptr},
                    IntegerRow{"Largest", "2147483647", 2147483647, nullptr},
                    IntegerRow{"TrailingLetters", "3abc", 0, "'3abc' is not a whole number"},
                    IntegerRow{"Fraction", "2.9", 0, "'2.9' is not a whole number"},
                    IntegerRow{"WrapsAround32Bits", "4294967297", 0, "out of range"},
                    IntegerRow{"BeyondSixtyFourBits", "99999999999999999999", 0, "out of range"},
                    IntegerRow{"BelowRange", "-1", 0, "out of range"},
                    IntegerRow{"Blank", " 3", 0, "not a whole number"},
                    IntegerRow{"SignAlone", "-", 0, "not a whole number"},
                    IntegerRow{"Empty", "", 0, "missing"}),
    ZELHostRowName());

struct RealRow {
  const char* Name;
  const char* Text;
  double Value;
  const char* Problem;
};

class Reals : public testing::TestWithParam<RealRow> {};

TEST_P(Reals, ReadFiniteDecimalsOnly) {
  const RealRow& row = GetParam();
  // EXPECT_DOUBLE_EQ allows 4 units in the last place, enough for decimals such as 0.001 that have
  // no exact binary form.
  ExpectRead(ZELCamAnimationHostNumbers::ParseReal(row.Text), row.Problem,
             [&](double value) { EXPECT_DOUBLE_EQ(value, row.Value); });
}

TEST_P(Reals, ReadWithoutAMessageTakesTheSameTexts) {
  const RealRow& row = GetParam();
  // Unlike in the integer test, -5.0 would be a valid number here; it works as a marker because no
  // row reads as it.
  double value = -5.0;
  EXPECT_EQ(ZELCamAnimationHostNumbers::ReadReal(row.Text, value), row.Problem == nullptr);
  if (row.Problem == nullptr) {
    EXPECT_DOUBLE_EQ(value, row.Value);
  } else {
    // An exact comparison is right here: the output must not have been written at all.
    EXPECT_EQ(value, -5.0);
  }
}

// '1e999' is a proper decimal too large for a double, hence out of range, while 'inf' and 'nan'
// are words for values that are not finite. Each kind has its own problem text.
INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostNumbers, Reals,
    testing::Values(
        RealRow{"Whole", "35", 35.0, nullptr}, RealRow{"Negative", "-0.5", -0.5, nullptr},
        RealRow{"Exponent", "1e-3", 0.001, nullptr}, RealRow{"LeadingPoint", ".25", 0.25, nullptr},
        RealRow{"TrailingLetters", "3abc", 0, "'3abc' is not a number"},
        RealRow{"Hexadecimal", "0x10", 0, "is not a number"},
        RealRow{"Infinity", "inf", 0, "not a finite number"},
        RealRow{"NegativeInfinity", "-Infinity", 0, "not a finite number"},
        RealRow{"NotANumber", "nan", 0, "not a finite number"},
        RealRow{"Overflow", "1e999", 0, "out of range"},
        RealRow{"Word", "abc", 0, "is not a number"}, RealRow{"Empty", "", 0, "missing"}),
    ZELHostRowName());

// In rows with a problem Width and Height are 0 and are not compared.
struct SizeRow {
  const char* Name;
  const char* Text;
  unsigned int Width;
  unsigned int Height;
  const char* Problem;
};

class Sizes : public testing::TestWithParam<SizeRow> {};

TEST_P(Sizes, ReadWidthByHeightWithinBounds) {
  const SizeRow& row = GetParam();
  // There are two limits: 8192 for a side and 8192 x 4096 = 33554432 for the pixels. '8192x8192'
  // keeps the first and breaks the second with 67108864. The ULL suffix makes the product 64 bits
  // wide.
  ExpectRead(ZELCamAnimationHostNumbers::ParseSize(row.Text, 8192, 8192ULL * 4096), row.Problem,
             [&](const ZELCamAnimationHostNumbers::Size& size) {
               EXPECT_EQ(size.Width, row.Width);
               EXPECT_EQ(size.Height, row.Height);
             });
}

// In '0x0' both sides are wrong and the problem names the width, so the width is judged first. A
// width of 4294967297 would pass as 1 if it were cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostNumbers, Sizes,
    testing::Values(SizeRow{"Plain", "320x180", 320, 180, nullptr},
                    SizeRow{"LargestSide", "8192x16", 8192, 16, nullptr},
                    SizeRow{"Zero", "0x0", 0, 0, "the width of '0x0'"},
                    SizeRow{"NoCross", "abc", 0, 0, "is not a size"},
                    SizeRow{"LettersInWidth", "3abcx2", 0, 0, "'3abc' is not a whole number"},
                    SizeRow{"FractionInHeight", "16x2.9", 0, 0, "the height of '16x2.9'"},
                    SizeRow{"WrappingWidth", "4294967297x10", 0, 0, "out of range"},
                    SizeRow{"TooManyPixels", "8192x8192", 0, 0, "more than"}),
    ZELHostRowName());

// Value is the count after the suffix has been applied, and is left out of the comparison when
// Problem is set.
struct ByteCountRow {
  const char* Name;
  const char* Text;
  std::uint64_t Value;
  const char* Problem;
};

class ByteCounts : public testing::TestWithParam<ByteCountRow> {};

// At most 2^63 - 1 bytes, as the cache limit takes.
constexpr std::uint64_t MaxBytes = 9223372036854775807ULL;

TEST_P(ByteCounts, ReadDigitsWithABinarySuffix) {
  const ByteCountRow& row = GetParam();
  // The limit holds for the product, not just for the digits: '8589934592G' has digits well within
  // range but comes to 2^63, one over MaxBytes.
  ExpectRead(ZELCamAnimationHostNumbers::ParseByteCount(row.Text, MaxBytes), row.Problem,
             [&](std::uint64_t value) { EXPECT_EQ(value, row.Value); });
}

// Suffixes multiply by powers of 1024: '3K' is 3 x 1024 = 3072. The largest count in G is 2^33 -
// 1, giving 2^63 - 2^30. Signs are refused outright here, so '-1' is no byte count rather than out
// of range, and '+1M' fails although the whole numbers take '+7'.
INSTANTIATE_TEST_SUITE_P(
    ZELCamAnimationHostNumbers, ByteCounts,
    testing::Values(ByteCountRow{"Zero", "0", 0, nullptr},
                    ByteCountRow{"Bytes", "1500", 1500, nullptr},
                    ByteCountRow{"Kibibytes", "3K", 3072, nullptr},
                    ByteCountRow{"LowerCaseSuffix", "3k", 3072, nullptr},
                    ByteCountRow{"Mebibytes", "512M", 536870912ULL, nullptr},
                    ByteCountRow{"Gibibytes", "5G", 5368709120ULL, nullptr},
                    ByteCountRow{"ZeroWithSuffix", "0G", 0, nullptr},
                    ByteCountRow{"LargestInGibibytes", "8589934591G", 8589934591ULL << 30U,
                                 nullptr},
                    ByteCountRow{"Largest", "9223372036854775807", MaxBytes, nullptr},
                    ByteCountRow{"OneOverTheLargest", "9223372036854775808", 0, "out of range"},
                    ByteCountRow{"SuffixPastTheLargest", "8589934592G", 0, "out of range"},
                    ByteCountRow{"BeyondSixtyFourBits", "99999999999999999999K", 0, "out of range"},
                    ByteCountRow{"Fraction", "1.5G", 0, "'1.5G' is not a byte count"},
                    ByteCountRow{"Negative", "-1", 0, "is not a byte count"},
                    ByteCountRow{"Plus", "+1M", 0, "is not a byte count"},
                    ByteCountRow{"UnitWord", "10KB", 0, "is not a byte count"},
                    ByteCountRow{"Terabytes", "1T", 0, "is not a byte count"},
                    ByteCountRow{"SuffixAlone", "M", 0, "is not a byte count"},
                    ByteCountRow{"BlankBeforeSuffix", "1 M", 0, "is not a byte count"},
                    ByteCountRow{"Empty", "", 0, "missing"}),
    ZELHostRowName());

} // namespace

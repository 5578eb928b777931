// What both platform strings share (construction, copy, appending,
// comparison with 8-bit text, the persistent hash) and how each counts its
// characters: ZELString in bytes, ZELUnicodeString in UTF-8 code points.

#include "System/ZELString.h"
#include "System/ZELUnicodeString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Holds no state. It exists so that each typed test below is built once for every type in
// StringTypes, with TypeParam standing for the string under test.
template <class String> class ZELBasicStringTest : public testing::Test {};

using StringTypes = testing::Types<ZELString, ZELUnicodeString>;
TYPED_TEST_SUITE(ZELBasicStringTest, StringTypes);

TYPED_TEST(ZELBasicStringTest, ConstructionFromTextCopiesItsBytes) {
  // An array rather than a pointer to a literal, because the next step changes it to prove that
  // the string does not refer to the caller's memory.
  char source[] = "abc";
  const TypeParam text(source);
  source[0] = 'x'; // the string owns its copy
  EXPECT_STREQ(text.CastToCharPtr(), "abc");
  EXPECT_EQ(text.GetLengthInBytes(), 3U);
  EXPECT_FALSE(text.IsEmpty());

  const TypeParam empty;
  // The cast picks the constructor from text; a bare nullptr could also match other pointer-like
  // parameters.
  const TypeParam fromNull(static_cast<const char*>(nullptr));
  const TypeParam fromEmpty("");
  for (const TypeParam* blank : {&empty, &fromNull, &fromEmpty}) {
    EXPECT_TRUE(blank->IsEmpty());
    EXPECT_STREQ(blank->CastToCharPtr(), "");
    EXPECT_EQ(blank->GetLengthInBytes(), 0U);
  }

  // Without the length, reading would stop at the NUL and give 1 byte instead of 3.
  const TypeParam withNul("a\0b", 3);
  EXPECT_EQ(withNul.GetLengthInBytes(), 3U) << "a length-given construction keeps NUL bytes";
}

TYPED_TEST(ZELBasicStringTest, CopyIsIndependentOfTheOriginal) {
  TypeParam original("first");
  TypeParam copy(original);
  TypeParam assigned;
  assigned = original;
  // Lengthening the original after both copies were made would show through in them if they shared
  // its characters.
  original.Append(" changed");
  EXPECT_EQ(copy, "first");
  EXPECT_EQ(assigned, "first");
  EXPECT_EQ(original, "first changed");
}

TYPED_TEST(ZELBasicStringTest, AppendAndPlusEqualConcatenate) {
  struct Row {
    const char* Start;
    const char* Added;
    const char* Expected;
  };
  const Row rows[] = {
      {"", "", ""},         {"", "abc", "abc"}, {"abc", "", "abc"},
      {"ab", "cd", "abcd"}, {"é", "€", "é€"},   {"x", nullptr, "x"},
  };
  for (const Row& row : rows) {
    // Adding a null pointer to a std::string is undefined, so the null row needs a printable
    // substitute here.
    SCOPED_TRACE(std::string(row.Start) + " + " + (row.Added != nullptr ? row.Added : "(null)"));
    TypeParam byText(row.Start);
    // Compares addresses: a returned copy would have equal text but would break the chained calls
    // tested at the end.
    EXPECT_EQ(&byText.Append(row.Added), &byText) << "Append returns the string itself";
    EXPECT_EQ(byText, row.Expected);

    TypeParam byOperator(row.Start);
    EXPECT_EQ(&(byOperator += row.Added), &byOperator);
    EXPECT_EQ(byOperator, row.Expected);

    // The null row concerns only the overload taking text, since a string object cannot be null.
    if (row.Added != nullptr) {
      TypeParam byString(row.Start);
      const TypeParam added(row.Added);
      byString.Append(added);
      EXPECT_EQ(byString, row.Expected);
      TypeParam byStringOperator(row.Start);
      byStringOperator += added;
      EXPECT_EQ(byStringOperator, row.Expected);
    }
  }

  TypeParam chained("a");
  // Every call returns the same string, so the steps all act on chained: "ab", then "abc", then
  // "abcd".
  chained.Append("b").Append(TypeParam("c")) += "d";
  EXPECT_EQ(chained, "abcd");
}

TYPED_TEST(ZELBasicStringTest, AppendingItselfDoublesTheText) {
  TypeParam text("abc");
  // Source and destination are one object. Growth may move the characters, so the old text must
  // remain readable until it has been copied, and the length to add must be the one from before
  // the call.
  text.Append(text);
  EXPECT_EQ(text, "abcabc");
  text += text;
  EXPECT_EQ(text, "abcabcabcabc");
  // Its own characters, passed as 8-bit text, survive the growth too.
  TypeParam grown("0123456789");
  grown.Append(grown.CastToCharPtr());
  EXPECT_EQ(grown, "01234567890123456789");
}

TYPED_TEST(ZELBasicStringTest, ComparesWithEightBitText) {
  const TypeParam text("Caméra");
  EXPECT_TRUE(text == "Caméra");
  EXPECT_FALSE(text == "Camera");
  EXPECT_FALSE(text == "Caméra ");
  // A prefix must not be equal, just as the longer text with a trailing space above must not; a
  // comparison over the shorter length would accept one of them.
  EXPECT_FALSE(text == "Cam");
  EXPECT_FALSE(text == "");
  EXPECT_FALSE(text == static_cast<const char*>(nullptr));
  EXPECT_TRUE(TypeParam() == "");
  EXPECT_TRUE(TypeParam() == static_cast<const char*>(nullptr)) << "null text is empty text";
  EXPECT_TRUE(text == TypeParam("Caméra"));
  EXPECT_FALSE(text == TypeParam("caméra"));
  // Three bytes against one: a comparison that stopped at the NUL would see "a" on both sides.
  EXPECT_FALSE(TypeParam("a\0b", 3) == "a") << "comparison covers every byte";
}

TYPED_TEST(ZELBasicStringTest, ClearEmptiesAndReserveKeepsTheText) {
  TypeParam text("abc");
  // Asks for far more room than the three characters need; only the capacity may change.
  text.Reserve(1000);
  EXPECT_EQ(text, "abc");
  text.Clear();
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_STREQ(text.CastToCharPtr(), "");
}

// 32-bit FNV-1a (offset basis 2166136261, prime 16777619). Persistent cache
// keys are made from this hash, so its values are pinned.
TYPED_TEST(ZELBasicStringTest, HashKeyIsThirtyTwoBitFnv1a) {
  struct Row {
    const char* Text;
    // Given explicitly because the last row has a NUL inside, which would otherwise cut its text
    // to one byte.
    std::size_t Length;
    unsigned int Expected;
  };
  // Empty text leaves the offset basis unchanged. For "a" the basis 0x811c9dc5 is combined by
  // exclusive or with 0x61, giving 0x811c9da4, and multiplied by the prime modulo 2^32, which
  // yields 0xe40c292c.
  const Row rows[] = {
      {"", 0, 2166136261U},
      {"a", 1, 0xe40c292cU},
      {"foobar", 6, 0xbf9cf968U},
      {"Cam\xc3\xa9ra \xe2\x82\xac", 11, 0x7e5f03bdU}, // "Caméra €" in UTF-8
      {"a\0b", 3, 0x10f3abd2U},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Expected);
    EXPECT_EQ(TypeParam(row.Text, row.Length).ComputeHashKey(), row.Expected);
  }
}

TEST(ZELBasicStringHash, BothStringsHashTheSameBytesAlike) {
  const char* texts[] = {"", "PRD", "Custom", "ZELCamAnimation 12.5 é€😀"};
  for (const char* text : texts) {
    EXPECT_EQ(ZELString(text).ComputeHashKey(), ZELUnicodeString(text).ComputeHashKey()) << text;
    // Hashing after a conversion shows that it hands over the bytes unchanged, so a key does not
    // depend on which string type held the text.
    EXPECT_EQ(ZELUnicodeString(ZELString(text)).ComputeHashKey(), ZELString(text).ComputeHashKey())
        << text;
  }
}

struct LengthRow {
  const char* Text;
  int Bytes;
  int CodePoints;
};

// The last row mixes all widths: 1 + 2 + 3 + 4 + 1 bytes make 11, for 5 code points. Escapes fix
// the bytes whatever encoding the source is read in.
const LengthRow lengthRows[] = {
    {"", 0, 0},
    {"abc", 3, 3},
    {"\xc3\xa9", 2, 1},         // é
    {"\xe2\x82\xac", 3, 1},     // €
    {"\xf0\x9f\x98\x80", 4, 1}, // an emoji outside the basic plane
    {"a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z", 11, 5},
};

TEST(ZELBasicStringLength, EightBitStringCountsBytes) {
  for (const LengthRow& row : lengthRows) {
    EXPECT_EQ(ZELString(row.Text).GetLengthInChar(), row.Bytes) << row.Text;
  }
}

// Checks both measures on the same object, since GetLengthInChar must count a multi-byte sequence
// once while GetLengthInBytes still reports its full size.
TEST(ZELBasicStringLength, UnicodeStringCountsCodePoints) {
  for (const LengthRow& row : lengthRows) {
    const ZELUnicodeString text(row.Text);
    EXPECT_EQ(text.GetLengthInChar(), row.CodePoints) << row.Text;
    EXPECT_EQ(static_cast<int>(text.GetLengthInBytes()), row.Bytes) << row.Text;
    EXPECT_EQ(ZELUnicodeString(ZELString(row.Text)).GetLengthInChar(), row.CodePoints)
        << "conversion from ZELString keeps the UTF-8 bytes";
  }
}

} // namespace

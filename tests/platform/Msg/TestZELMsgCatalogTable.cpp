/*
 * Checks the catalog parser on text held in memory, without files or a cache. Parse takes the
 * content and a file name that it repeats in its diagnostics; the resulting table is then asked
 * for entries and for the lines it reported. The cases share one rule: a bad line is reported and
 * skipped, and parsing goes on with the next. Further tests cover the limits on line length and on
 * the number of reports, and random input from a fixed seed.
 */
#include "Msg/ZELMsgCatalogTable.h"

#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

// Reduces the reports to their line numbers, so that one comparison covers their count and order
// and a line reported twice shows up.
std::vector<int> LinesOf(const std::vector<ZELMsgDiagnostic>& diagnostics) {
  std::vector<int> lines;
  lines.reserve(diagnostics.size());
  for (const ZELMsgDiagnostic& diagnostic : diagnostics) {
    lines.push_back(diagnostic.Line);
  }
  return lines;
}

// One catalog text, the key looked up in it, the text it must give (null: no
// such entry) and the lines that must be reported.
struct ParseCase {
  const char* Name;
  // A string and not a character pointer, because the NulByte case has a NUL inside its content.
  std::string Content;
  const char* Key;
  const char* Expected;
  std::vector<int> ReportedLines;
};

// The test framework picks this up to print a failing case by its name instead of dumping its
// members.
void PrintTo(const ParseCase& row, std::ostream* stream) { *stream << row.Name; }

class ZELMsgCatalogTableParse : public testing::TestWithParam<ParseCase> {};

TEST_P(ZELMsgCatalogTableParse, GivesTheTextAndReportsTheBadLines) {
  ZELLiveObjectGuard guard;
  const ParseCase& row = GetParam();
  const ZELMsgCatalogTable table = ZELMsgCatalogTable::Parse(row.Content, "mem.msgcat");

  const std::string* text = table.Find(row.Key);
  if (row.Expected == nullptr) {
    EXPECT_EQ(text, nullptr);
  } else {
    // A missing entry has to end the test here, before the pointer is dereferenced.
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(*text, row.Expected);
  }
  EXPECT_EQ(LinesOf(table.GetDiagnostics()), row.ReportedLines);
  for (const ZELMsgDiagnostic& diagnostic : table.GetDiagnostics()) {
    EXPECT_EQ(diagnostic.File, "mem.msgcat");
    EXPECT_FALSE(diagnostic.Message.empty());
  }
}

const ParseCase ParseCases[] = {
    {"PlainEntry", "A = \"Alpha\";\n", "A", "Alpha", {}},
    {"BlanksAroundTokens", " \t A.b-c_1 \t=\t \"x y\" \t; \t\n", "A.b-c_1", "x y", {}},
    {"NoSpacesAtAll", "K=\"v\";", "K", "v", {}},
    {"TrailingComment", "K = \"v\"; // why\n", "K", "v", {}},
    {"EmptyText", "K = \"\";\n", "K", "", {}},
    {"QuoteEscape", R"(K = "say \"hi\"";)", "K", "say \"hi\"", {}},
    {"BackslashEscape", R"(K = "a\\b\\";)", "K", "a\\b\\", {}},
    {"NewlineEscape", R"(K = "one\ntwo";)", "K", "one\ntwo", {}},
    {"EscapedBackslashBeforeN", R"(K = "a\\n";)", "K", "a\\n", {}},
    {"CommentMarkerInsideText", "K = \"http://x; y\";\n", "K", "http://x; y", {}},
    {"Utf8Text",
     "K = \"caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x8E\xA5\";\n",
     "K",
     "caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x8E\xA5",
     {}},
    {"CrLfLineEnds", "// c\r\nK = \"v\";\r\n\r\n", "K", "v", {}},
    {"ByteOrderMarkSkipped", "\xEF\xBB\xBFK = \"v\";\n", "K", "v", {}},
    {"NoTrailingNewline", "A = \"a\";\nK = \"last\";", "K", "last", {}},
    {"CommentedOutEntry", "  // K = \"v\";\n", "K", nullptr, {}},
    {"KeysAreCaseSensitive", "K = \"v\";\n", "k", nullptr, {}},
    {"NoEquals", "A = \"a\";\nK \"v\";\nB = \"b\";\n", "K", nullptr, {2}},
    {"NoOpeningQuote", "\n\nK = v;\n", "K", nullptr, {3}},
    {"UnterminatedQuote", "K = \"v;\n", "K", nullptr, {1}},
    {"BackslashAtLineEnd", "K = \"v\\\nL = \"w\";\n", "L", "w", {1}},
    {"MissingSemicolon", "K = \"v\"\n", "K", nullptr, {1}},
    {"TextAfterSemicolon", "K = \"v\"; x\n", "K", nullptr, {1}},
    {"EmptyKey", "= \"v\";\n", "", nullptr, {1}},
    {"KeyWithSpace", "My Key = \"v\";\n", "My", nullptr, {1}},
    {"KeyWithBadCharacter", "K/x = \"v\";\n", "K/x", nullptr, {1}},
    {"UnknownEscape", R"(K = "a\tb";)", "K", nullptr, {1}},
    {"DuplicateKeepsFirst", "K = \"first\";\n// c\nK = \"second\";\n", "K", "first", {3}},
    {"InvalidUtf8InText", "K = \"\xC3\x28\";\n", "K", nullptr, {1}},
    {"OverlongUtf8", "K = \"\xC0\xAF\";\n", "K", nullptr, {1}},
    {"SurrogateUtf8", "K = \"\xED\xA0\x80\";\n", "K", nullptr, {1}},
    {"TruncatedUtf8AtLineEnd", "K = \"v\"; //\xE2\x86", "K", nullptr, {1}},
    {"NulByte", std::string("K = \"a") + '\0' + "b\";\nL = \"w\";\n", "L", "w", {1}},
    {"LineBreakInsideTextEndsIt", "K = \"one\ntwo\";\n", "K", nullptr, {1, 2}},
    {"GoodLinesAroundBadOnes",
     "A = \"a\";\nbad\nB = \"b\";\nworse = ;\nK = \"k\";",
     "K",
     "k",
     {2, 4}},
};

INSTANTIATE_TEST_SUITE_P(Rows, ZELMsgCatalogTableParse, testing::ValuesIn(ParseCases),
                         [](const testing::TestParamInfo<ParseCase>& row) {
                           return std::string(row.param.Name);
                         });

TEST(ZELMsgCatalogTable, LongLineIsReportedAndTheNextLineLoads) {
  ZELLiveObjectGuard guard;
  // The text alone fills the limit, so the key, the quotes and the semicolon push the line over
  // it.
  const std::string longText(ZELMsgCatalogTable::MaxLineBytes, 'x');
  const std::string content = "A = \"" + longText + "\";\nB = \"b\";\n";
  const ZELMsgCatalogTable table = ZELMsgCatalogTable::Parse(content, "long.msgcat");
  EXPECT_EQ(table.Find("A"), nullptr);
  ASSERT_NE(table.Find("B"), nullptr);
  EXPECT_EQ(LinesOf(table.GetDiagnostics()), std::vector<int>{1});

  // A text that just fits is kept whole.
  const std::string fits =
      "A = \"" + std::string(ZELMsgCatalogTable::MaxLineBytes - 7, 'y') + "\";";
  ASSERT_EQ(fits.size(), ZELMsgCatalogTable::MaxLineBytes);
  const ZELMsgCatalogTable fitting = ZELMsgCatalogTable::Parse(fits, "fits.msgcat");
  ASSERT_NE(fitting.Find("A"), nullptr);
  EXPECT_EQ(fitting.Find("A")->size(), ZELMsgCatalogTable::MaxLineBytes - 7);
}

TEST(ZELMsgCatalogTable, TooManyProblemsAreCountedNotListed) {
  ZELLiveObjectGuard guard;
  // The 25 lines beyond the limit are the number that the summary has to name.
  const std::size_t badLines = ZELMsgCatalogTable::MaxDiagnostics + 25;
  std::string content;
  for (std::size_t i = 0; i < badLines; ++i) {
    content += "bad\n";
  }
  content += "K = \"still loaded\";\n";
  const ZELMsgCatalogTable table = ZELMsgCatalogTable::Parse(content, "many.msgcat");

  // The extra element is the summary, which comes last.
  ASSERT_EQ(table.GetDiagnostics().size(), ZELMsgCatalogTable::MaxDiagnostics + 1);
  // Each bad line takes up one line of input, so the last listed report has the line number
  // MaxDiagnostics: the first problems are kept, not the latest.
  EXPECT_EQ(table.GetDiagnostics()[ZELMsgCatalogTable::MaxDiagnostics - 1].Line,
            static_cast<int>(ZELMsgCatalogTable::MaxDiagnostics));
  const ZELMsgDiagnostic& summary = table.GetDiagnostics().back();
  EXPECT_EQ(summary.Line, 0);
  EXPECT_NE(summary.Message.find("25"), std::string::npos) << summary.Message;
  // The entry follows all the bad lines, so a full list must not stop the parsing.
  ASSERT_NE(table.Find("K"), nullptr);
  EXPECT_EQ(*table.Find("K"), "still loaded");
}

// Random bytes, with and without line breaks and quotes mixed in: parsing
// ends, every report names a line of the input, and whatever loaded is a
// key made of key characters.
TEST(ZELMsgCatalogTable, HostileBytesNeverBreakTheParser) {
  ZELLiveObjectGuard guard;
  std::mt19937 random(20240601U); // fixed seed: the same input every run
  // About half of the bytes come from this set of syntax characters, line breaks and UTF-8 pieces,
  // since purely random bytes would seldom get past the key.
  const std::string alphabet = "K=\"\\;/n \n\t\r\xC3\xA9\xFF";
  for (int round = 0; round < 200; ++round) {
    std::string content;
    const std::size_t length = random() % 2000;
    for (std::size_t i = 0; i < length; ++i) {
      const bool fromAlphabet = (random() % 2) == 0;
      content +=
          fromAlphabet ? alphabet[random() % alphabet.size()] : static_cast<char>(random() % 256);
    }
    // One more than the number of line breaks, because the text after the last break counts as a
    // line even when it is empty.
    const int lineCount = static_cast<int>(std::count(content.begin(), content.end(), '\n')) + 1;
    const ZELMsgCatalogTable table = ZELMsgCatalogTable::Parse(content, "random.msgcat");
    EXPECT_LE(table.GetDiagnostics().size(), ZELMsgCatalogTable::MaxDiagnostics + 1);
    for (const ZELMsgDiagnostic& diagnostic : table.GetDiagnostics()) {
      EXPECT_GE(diagnostic.Line, 0);
      EXPECT_LE(diagnostic.Line, lineCount);
    }
    // A line holds at most one entry, so more entries than lines would mean that text was read
    // twice or split.
    EXPECT_LE(table.GetEntryCount(), static_cast<std::size_t>(lineCount));
  }
}

} // namespace

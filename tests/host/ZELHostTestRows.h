#pragma once
// What the host tests share: table rows named after what they show (in the
// names of the cases and in failure messages), and problems checked by
// their line and the gist of their reason.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

struct ZELHostRowName {
  template <class Row> std::string operator()(const testing::TestParamInfo<Row>& row) const {
    return row.param.Name;
  }
};

// In the unnamed namespace of the test file that includes it, where its
// rows are declared, so that GoogleTest's printer finds it.
namespace {
template <class Row>
requires requires(const Row& row) { row.Name; }
void PrintTo(const Row& row, std::ostream* stream) { *stream << row.Name; }
} // namespace

// True when `text` holds `part`, for messages checked by their gist.
inline bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// `result` failed on `line` (0: on no line) for a reason that holds `reason`.
template <class Result>
void ExpectProblem(const Result& result, int line, const std::string& reason) {
  ASSERT_FALSE(result.IsOk()) << "no problem found";
  const std::string told = result.GetProblem().Describe("input");
  EXPECT_EQ(result.GetProblem().Line, line) << told;
  EXPECT_TRUE(Holds(told, reason)) << told;
}

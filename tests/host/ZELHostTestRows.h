#pragma once
// Table rows of the host tests are named after what they show: in the
// names of the cases and in failure messages.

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

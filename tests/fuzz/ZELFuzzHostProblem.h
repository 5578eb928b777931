#pragma once
// What every problem of the host program's readers must be, whatever the
// input: on a line of the text (or on none, line 0) and with a reason a
// person can read.

#include "ZELCamAnimationHostProblem.h"
#include "ZELFuzzCheck.h"

#include <algorithm>
#include <string_view>

inline void ZELFuzzCheckHostProblem(const ZELCamAnimationHostProblem& problem,
                                    std::string_view text) {
  const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
  ZEL_FUZZ_CHECK(problem.Line >= 0 && problem.Line <= lines);
  ZEL_FUZZ_CHECK(!problem.Reason.empty());
}

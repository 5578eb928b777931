#pragma once
// What a fuzz target asserts about the code under test. A broken promise is a
// finding like a crash: the condition is printed and the process aborts, so
// libFuzzer keeps the input and the corpus replay fails on it.

#include <cstdio>
#include <cstdlib>

#define ZEL_FUZZ_CHECK(condition)                                                                  \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition);      \
      std::abort();                                                                                \
    }                                                                                              \
  } while (false)

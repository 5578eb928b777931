#include "support/ZELLiveObjectGuard.h"

#include "System/ZELBaseUnknown.h"

#include <gtest/gtest.h>

ZELLiveObjectGuard::ZELLiveObjectGuard() : LiveAtStart(ZELBaseUnknown::GetLiveObjectCount()) {}

ZELLiveObjectGuard::~ZELLiveObjectGuard() {
  EXPECT_EQ(GetExtraObjects(), 0) << "object-model objects leaked or released twice";
}

std::int64_t ZELLiveObjectGuard::GetExtraObjects() const {
  return ZELBaseUnknown::GetLiveObjectCount() - LiveAtStart;
}

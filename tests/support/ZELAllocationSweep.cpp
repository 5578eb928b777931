#include "support/ZELAllocationSweep.h"

#include "System/ZELAllocator.h"
#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a child reports in its exit status.
constexpr int ChildFailed = 1;     // an allocation failed in the step
constexpr int ChildHasFailure = 2; // a check of the step did not hold

} // namespace

ZELAllocationSweep::ZELAllocationSweep(std::string name) : Name(std::move(name)) {}

ZELAllocationSweep& ZELAllocationSweep::Prepare(std::function<void()> prepare) {
  PrepareStep = std::move(prepare);
  return *this;
}

ZELAllocationSweep& ZELAllocationSweep::Run(std::function<void()> operation) {
  Operation = std::move(operation);
  return *this;
}

ZELAllocationSweep& ZELAllocationSweep::Check(std::function<void(const ZELAllocationStep&)> check) {
  CheckStep = std::move(check);
  return *this;
}

ZELAllocationSweep& ZELAllocationSweep::Cleanup(std::function<void()> cleanup) {
  CleanupStep = std::move(cleanup);
  return *this;
}

ZELAllocationSweep& ZELAllocationSweep::InChildProcesses() {
  Fork = true;
  return *this;
}

ZELAllocationSweep& ZELAllocationSweep::MaxSteps(std::uint64_t steps) {
  StepLimit = steps;
  return *this;
}

std::uint64_t ZELAllocationSweep::Sweep() const {
  if (!Operation) {
    ADD_FAILURE() << Name << ": the sweep has no operation";
    return 0;
  }
  for (std::uint64_t failing = 1; failing <= StepLimit; ++failing) {
    const bool failed = Fork ? RunStepInChild(failing) : RunStep(failing);
    if (!failed) {
      Report(failing - 1);
      return failing - 1;
    }
  }
  ADD_FAILURE() << Name << ": still failing allocations after " << StepLimit << " steps";
  return StepLimit;
}

bool ZELAllocationSweep::RunStep(std::uint64_t failing) const {
  SCOPED_TRACE(testing::Message() << Name << ", allocation " << failing << " failing");
  bool failed = false;
  {
    // The guard's scope is the step; it checks for leaks when it goes.
    const ZELLiveObjectGuard guard;
    if (PrepareStep) {
      PrepareStep();
    }
    ZELAllocator::FailNthAllocation(failing);
    Operation();
    failed = ZELAllocator::HasFailed();
    ZELAllocator::CancelFailure();
    if (CheckStep) {
      CheckStep(ZELAllocationStep{failing, failed});
    }
    if (CleanupStep) {
      CleanupStep();
    }
  }
  return failed;
}

bool ZELAllocationSweep::RunStepInChild(std::uint64_t failing) const {
  // Nothing buffered may be written twice, by the parent and by the child.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << Name << ": cannot fork";
    return false;
  }
  if (child == 0) {
    // The child's failures are printed as they happen; its exit status
    // carries whether the allocation failed and whether a check did not hold.
    const bool failed = RunStep(failing);
    std::fflush(nullptr);
    ::_exit((failed ? ChildFailed : 0) | (testing::Test::HasFailure() ? ChildHasFailure : 0));
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    ADD_FAILURE() << Name << ", allocation " << failing << " failing: the child did not exit";
    return false;
  }
  const int code = WEXITSTATUS(status);
  if ((code & ~(ChildFailed | ChildHasFailure)) != 0) {
    // Not a status of ours: a tool watching the child (valgrind) found errors.
    ADD_FAILURE() << Name << ", allocation " << failing << " failing: the child exited with "
                  << code;
    return false;
  }
  EXPECT_EQ(code & ChildHasFailure, 0)
      << Name << ", allocation " << failing << " failing: a check failed in the child (above)";
  return (code & ChildFailed) != 0;
}

void ZELAllocationSweep::Report(std::uint64_t points) const {
  std::printf("[ sweep    ] %s: %llu allocation points\n", Name.c_str(),
              static_cast<unsigned long long>(points));
  std::fflush(stdout);
  // The property's name must be a plain word for the XML report.
  std::string property = "AllocationPoints";
  bool upper = true;
  for (const char c : Name) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      property += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    } else {
      upper = true;
    }
  }
  testing::Test::RecordProperty(property, std::to_string(points));
}

#pragma once
// The allocation-failure sweep that every suite uses: runs an operation with
// its first allocation from ZELAllocator failing, then with its second
// failing, and so on, until a run completes with none failed. Each step
// prepares (optional, no failure armed), runs the operation with the n-th
// allocation set to fail, hands the step to the caller's check (no failure
// armed), which tests what the operation's failure handling promises, cleans
// up (optional), and proves that nothing leaked: the live objects and the
// allocator's live blocks are back at what they were before it prepared.
// The number of allocation points (the steps in which an allocation failed)
// is returned, printed as "[ sweep    ] <name>: N allocation points" and
// recorded as the test property "AllocationPoints<Name>", so CI output shows
// it.

#include <cstdint>
#include <functional>
#include <string>

struct ZELAllocationStep {
  std::uint64_t FailingAllocation; // the allocation set to fail: 1 = the first
  bool Failed;                     // false for the last step, which ran without failure
};

//   ZELAllocationSweep("GetThumbnail")
//       .Prepare([&] { generator = std::make_unique<ZELCamAnimationThumbnailGenerator>(); })
//       .Run([&] { image = generator->GetThumbnail(nullptr, keyframe, 0, 0, 1); })
//       .Check([&](const ZELAllocationStep& step) { EXPECT_EQ(image != nullptr, !step.Failed); })
//       .Cleanup([&] { ZELRefPtr<ZELPixelImage>::Adopt(image); generator.reset(); })
//       .Sweep();
//
// An operation that can run only once per process (a class's first
// registration) sweeps with InChildProcesses(): every step then runs in a
// child forked from the calling process, as it was before the sweep.
class ZELAllocationSweep {
public:
  static constexpr std::uint64_t DefaultMaxSteps = 10000;

  explicit ZELAllocationSweep(std::string name);

  ZELAllocationSweep& Prepare(std::function<void()> prepare);
  ZELAllocationSweep& Run(std::function<void()> operation);
  ZELAllocationSweep& Check(std::function<void(const ZELAllocationStep&)> check);
  ZELAllocationSweep& Cleanup(std::function<void()> cleanup);
  ZELAllocationSweep& InChildProcesses();
  // A sweep that has not completed after this many steps fails.
  ZELAllocationSweep& MaxSteps(std::uint64_t steps);

  // Runs the sweep; the allocation points of the operation.
  std::uint64_t Sweep() const;

private:
  // One step: whether an allocation failed in it.
  [[nodiscard]] bool RunStep(std::uint64_t failing) const;
  [[nodiscard]] bool RunStepInChild(std::uint64_t failing) const;
  void Report(std::uint64_t points) const;

  std::string Name;
  std::function<void()> PrepareStep;
  std::function<void()> Operation;
  std::function<void(const ZELAllocationStep&)> CheckStep;
  std::function<void()> CleanupStep;
  bool Fork = false;
  std::uint64_t StepLimit = DefaultMaxSteps;
};

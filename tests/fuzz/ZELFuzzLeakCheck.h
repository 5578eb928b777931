#pragma once
// Proves that one fuzz input released everything it made: the object model's
// live objects and the allocator's live blocks are counted when the check is
// made and must be back at those counts when Verify is called.
//
//   ZELFuzzLeakCheck leaks;
//   ... run the input ...
//   leaks.Verify();

#include "System/ZELAllocator.h"
#include "System/ZELBaseUnknown.h"
#include "ZELFuzzCheck.h"

#include <cstdint>

class ZELFuzzLeakCheck {
public:
  ZELFuzzLeakCheck()
      : Objects(ZELBaseUnknown::GetLiveObjectCount()), Blocks(ZELAllocator::GetLiveBlockCount()) {}

  void Verify() const {
    ZEL_FUZZ_CHECK(ZELBaseUnknown::GetLiveObjectCount() == Objects);
    ZEL_FUZZ_CHECK(ZELAllocator::GetLiveBlockCount() == Blocks);
  }

private:
  std::int64_t Objects;
  std::uint64_t Blocks;
};

// What one keyframe widget holds in memory beyond what all widgets share
// (the textures and the message catalogs, loaded with the first widget): the
// bytes alive in the allocator's statistics while a dialog holds 1,000 more
// widgets, per widget.
//
// Every allocation of this program goes through ZELAllocator, the standard
// library's too (the replacements of operator new and delete below), so that
// the statistics count all that a widget holds: its objects, their strings
// and vectors, and its share of the subscription table.

#include "ZELBenchRatio.h"

#include "Command/ZELCommand.h"
#include "System/ZELAllocator.h"
#include "System/ZELRefPtr.h"
#include "System/ZELString.h"
#include "widget/ZELCamAnimationThumbnailSnapshot.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

void* operator new(std::size_t size) {
  if (void* block = ZELAllocator::Allocate(size)) {
    return block;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return ZELAllocator::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return ZELAllocator::Allocate(size);
}
void operator delete(void* block) noexcept { ZELAllocator::Free(block); }
void operator delete[](void* block) noexcept { ZELAllocator::Free(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { ZELAllocator::Free(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { ZELAllocator::Free(block); }
void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept {
  ZELAllocator::Free(block);
}
void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept {
  ZELAllocator::Free(block);
}

namespace {

ZELCamAnimationThumbnailSnapshot* MakeWidget(ZELCommand* dialog, long number) {
  const std::string name = "Keyframe" + std::to_string(number);
  return new ZELCamAnimationThumbnailSnapshot(dialog, ZELString(name.c_str()), 1, 1);
}

void BM_MemoryPerWidget(benchmark::State& state) {
  const long count = state.range(0);
  for (auto _ : state) {
    const std::uint64_t start = ZELAllocator::GetLiveByteCount();
    auto dialog = ZELRefPtr<ZELCommand>::Adopt(new ZELCommand(nullptr, ZELString("Dialog")));
    // The first widget loads what all of them share.
    MakeWidget(dialog.Get(), 0);
    // The others hold only their own.
    const std::uint64_t shared = ZELAllocator::GetLiveByteCount();
    const std::uint64_t blocks = ZELAllocator::GetLiveBlockCount();
    const std::uint64_t allocations = ZELAllocator::GetAllocationCount();
    for (long i = 1; i <= count; ++i) {
      MakeWidget(dialog.Get(), i);
    }
    const std::uint64_t all = ZELAllocator::GetLiveByteCount();
    const auto perWidget = [count](std::uint64_t amount) {
      return static_cast<double>(amount) / static_cast<double>(count);
    };
    state.counters["bytes_per_widget"] = perWidget(all - shared);
    state.counters["blocks_per_widget"] = perWidget(ZELAllocator::GetLiveBlockCount() - blocks);
    state.counters["allocations_per_widget"] =
        perWidget(ZELAllocator::GetAllocationCount() - allocations);
    state.counters["shared_bytes"] = static_cast<double>(shared - start);
    // The dialog takes its widgets with it.
    dialog.Reset();
    state.counters["bytes_left"] = static_cast<double>(ZELAllocator::GetLiveByteCount() - start);
  }
}
BENCHMARK(BM_MemoryPerWidget)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

ZEL_BENCHMARK_RATIO_MAIN({"memory per widget (bytes)",
                          "BM_MemoryPerWidget/1000/iterations:1:bytes_per_widget", nullptr, 16384.0,
                          ZELRatioTarget::AtMost})

#pragma once
// Proves that a test released everything it made: remembers how many
// object-model objects and allocator blocks were alive when it was made and
// checks, when asked or when it goes out of scope, that exactly as many are
// alive again.
//
//   TEST(Foo, Bar) {
//     ZELLiveObjectGuard guard;
//     ... make and release objects ...
//   }                                   // fails the test if anything leaked

#include <cstdint>

class ZELLiveObjectGuard {
public:
  ZELLiveObjectGuard();
  ZELLiveObjectGuard(const ZELLiveObjectGuard&) = delete;
  ZELLiveObjectGuard& operator=(const ZELLiveObjectGuard&) = delete;
  ~ZELLiveObjectGuard();

  // Objects made since the guard and not yet released (negative: too many released).
  [[nodiscard]] std::int64_t GetExtraObjects() const;
  // Allocator blocks taken since the guard and not yet given back (pixel
  // buffers and other blocks besides the objects themselves).
  [[nodiscard]] std::int64_t GetExtraBlocks() const;

private:
  std::int64_t LiveAtStart;
  std::uint64_t BlocksAtStart;
};

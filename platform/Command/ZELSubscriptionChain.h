#pragma once
// The subscriptions that one object takes part in, as the subscription table
// threads them: the first and last of its records, in subscription order, and
// how many there are. A command carries one for what it sends, every
// subscriber one for what it receives; only ZELSubscriptionTable reads or
// writes them, so that finding an object's subscriptions needs no lookup.

#include <cstdint>

struct ZELSubscriptionChain {
  static constexpr std::uint32_t None = 0xFFFFFFFFU;

  std::uint32_t First = None;
  std::uint32_t Last = None;
  std::uint32_t Count = 0;
};

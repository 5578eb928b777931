// The reference holder: each way a reference comes in or goes out touches the
// count exactly once, a holder given the object it alone keeps keeps it
// alive, and it compares with the raw pointers of the public interfaces.

#include "System/ZELBaseUnknown.h"
#include "System/ZELRefPtr.h"

#include "support/ZELLiveObjectGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Holder = ZELRefPtr<ZELBaseUnknown>;

TEST(ZELRefPtr, EachWayInAndOutChangesTheCountOnce) {
  ZELLiveObjectGuard guard;
  auto owner = Holder::Adopt(new ZELBaseUnknown());
  ASSERT_TRUE(owner);
  ZELBaseUnknown* object = owner.Get();
  EXPECT_EQ(object->GetRefCount(), 1U) << "Adopt takes the creator's reference";

  Holder retained = Holder::Retain(object);
  EXPECT_EQ(object->GetRefCount(), 2U);
  Holder copy = retained;
  EXPECT_EQ(object->GetRefCount(), 3U);
  Holder moved = std::move(copy);
  EXPECT_EQ(object->GetRefCount(), 3U) << "a move hands the reference on";
  EXPECT_FALSE(copy); // NOLINT(bugprone-use-after-move): moved from, holds nothing
  moved.Reset();
  EXPECT_EQ(object->GetRefCount(), 2U);

  // Out releases what is held before the call fills it with a new reference.
  Holder filled = Holder::Retain(object);
  EXPECT_EQ(object->GetRefCount(), 3U);
  EXPECT_EQ(object->QueryInterface(IID_ZELBaseUnknown, filled.OutVoid()), S_OK);
  EXPECT_EQ(object->GetRefCount(), 3U);

  // Detach hands the reference to the caller without releasing it.
  ZELBaseUnknown* detached = filled.Detach();
  EXPECT_FALSE(filled);
  EXPECT_EQ(object->GetRefCount(), 3U);
  EXPECT_EQ(detached->Release(), 2U);
}

// A setter written as `Member = ZELRefPtr<T>::Retain(object)` must take the
// new reference before the old one goes: given the very object it alone
// keeps, a holder that released first would delete it and then hold a
// dangling pointer.
TEST(ZELRefPtr, RetainAssignmentOfItsOwnSoleObjectKeepsItAlive) {
  ZELLiveObjectGuard guard;
  auto holder = Holder::Adopt(new ZELBaseUnknown());
  ASSERT_TRUE(holder);
  const std::int64_t alive = ZELBaseUnknown::GetLiveObjectCount();
  holder = Holder::Retain(holder.Get());
  EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), alive);
  EXPECT_EQ(holder->GetRefCount(), 1U);
  const Holder& same = holder;
  holder = same; // assigned to itself
  EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), alive);
  EXPECT_EQ(holder->GetRefCount(), 1U);
  holder = Holder();
  EXPECT_EQ(ZELBaseUnknown::GetLiveObjectCount(), alive - 1) << "the last reference went";
}

TEST(ZELRefPtr, ComparesWithRawPointersSoAListCanBeSearched) {
  ZELLiveObjectGuard guard;
  auto first = Holder::Adopt(new ZELBaseUnknown());
  auto second = Holder::Adopt(new ZELBaseUnknown());
  ASSERT_TRUE(first && second);
  const std::vector<Holder> list = {first, Holder(), second};
  EXPECT_EQ(std::find(list.begin(), list.end(), second.Get()) - list.begin(), 2);
  EXPECT_EQ(std::find(list.begin(), list.end(), nullptr) - list.begin(), 1);
  EXPECT_TRUE(list[0] == first.Get());
  EXPECT_FALSE(list[0] == second.Get());
  EXPECT_TRUE(list[1] == nullptr);
}

} // namespace

// The byte-budgeted LRU behind the image store and the texture cache: which
// values stay, in which order they go, and that a dropped value is destroyed;
// the segmented admission and the values held elsewhere of the image store.

#include "System/ZELByteBudgetLRU.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Cache = ZELByteBudgetLRU<std::shared_ptr<int>>;

const char* const Keys[] = {"a", "b", "c", "d", "e"};

std::vector<std::string> KeptKeys(const Cache& cache) {
  std::vector<std::string> kept;
  for (const char* key : Keys) {
    if (cache.Contains(key)) {
      kept.emplace_back(key);
    }
  }
  return kept;
}

void Put(Cache& cache, const char* key, std::size_t bytes) {
  (void)cache.Insert(key, std::make_shared<int>(0), bytes);
}

} // namespace

TEST(ZELByteBudgetLRU, LeastRecentlyUsedGoFirstUntilTheBytesFit) {
  struct Step {
    const char* What;
    void (*Apply)(Cache& cache);
    std::vector<std::string> Kept;
    std::size_t Bytes;
  };
  const Step steps[] = {
      {"a fits", [](Cache& c) { Put(c, "a", 40); }, {"a"}, 40},
      {"b fits", [](Cache& c) { Put(c, "b", 40); }, {"a", "b"}, 80},
      {"a is used, so b is the least recent", [](Cache& c) { (void)c.Find("a"); }, {"a", "b"}, 80},
      {"c pushes b out", [](Cache& c) { Put(c, "c", 30); }, {"a", "c"}, 70},
      {"d fills the budget exactly", [](Cache& c) { Put(c, "d", 30); }, {"a", "c", "d"}, 100},
      {"a replaced by a smaller value", [](Cache& c) { Put(c, "a", 10); }, {"a", "c", "d"}, 70},
      {"larger than the budget: not kept, nothing pushed out",
       [](Cache& c) { Put(c, "e", 101); },
       {"a", "c", "d"},
       70},
      {"too large a value drops the older one of its key",
       [](Cache& c) { Put(c, "c", 500); },
       {"a", "d"},
       40},
      {"b again pushes out d, the least recent",
       [](Cache& c) { Put(c, "b", 90); },
       {"a", "b"},
       100},
      {"a smaller budget drops at once", [](Cache& c) { c.SetBudget(50); }, {}, 0},
      {"erase",
       [](Cache& c) {
         Put(c, "e", 5);
         (void)c.Erase("e");
       },
       {},
       0},
  };
  Cache cache(100);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.What);
    step.Apply(cache);
    EXPECT_EQ(KeptKeys(cache), step.Kept);
    EXPECT_EQ(cache.GetBytes(), step.Bytes);
    EXPECT_EQ(cache.GetCount(), step.Kept.size());
  }
  // b, d, then a and b for the smaller budget; replaced, refused and erased
  // values do not count.
  EXPECT_EQ(cache.GetEvictions(), 4U);
  cache.ResetEvictions();
  EXPECT_EQ(cache.GetEvictions(), 0U);
}

TEST(ZELByteBudgetLRU, DroppedValuesAreDestroyedAtOnce) {
  const auto value = std::make_shared<int>(7);
  Cache cache(10);
  EXPECT_TRUE(cache.Insert("kept", value, 5));
  EXPECT_EQ(value.use_count(), 2);
  ASSERT_NE(cache.Find("kept"), nullptr);
  EXPECT_EQ(cache.Find("kept")->get(), value.get());
  EXPECT_FALSE(cache.Insert("refused", value, 11));
  EXPECT_EQ(value.use_count(), 2); // the refused copy is gone already
  EXPECT_TRUE(cache.Insert("other", std::make_shared<int>(1), 6)); // pushes "kept" out
  EXPECT_EQ(value.use_count(), 1);
  EXPECT_TRUE(cache.Insert("kept", value, 4));
  cache.Clear();
  EXPECT_EQ(value.use_count(), 1);
  EXPECT_EQ(cache.GetCount(), 0U);
  EXPECT_EQ(cache.GetBytes(), 0U);
  EXPECT_EQ(cache.Find("kept"), nullptr);
}

namespace {

// Values held elsewhere: a shared_ptr with more owners than the cache (and,
// while it is stored, than the storer) is held.
struct HeldByOthers {
  bool operator()(const std::shared_ptr<int>& value, bool justStored) const {
    return value.use_count() > (justStored ? 2 : 1);
  }
};
using Segmented = ZELByteBudgetLRU<std::shared_ptr<int>, HeldByOthers>;

void Put(Segmented& cache, const std::string& key, std::size_t bytes) {
  (void)cache.Insert(key, std::make_shared<int>(0), bytes);
}

} // namespace

TEST(ZELByteBudgetLRU, OneSequentialPassDoesNotEmptyTheProtectedPart) {
  const struct {
    const char* What;
    ZELCacheAdmission Admission;
    std::size_t ProtectedLeft;
  } rows[] = {
      {"segmented: the values used twice stay", ZELCacheAdmission::Segmented, 4},
      {"plain: the pass pushes everything older out", ZELCacheAdmission::Plain, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.What);
    Segmented cache(100, row.Admission);
    const char* const used[] = {"u1", "u2", "u3", "u4"};
    for (const char* key : used) {
      Put(cache, key, 10);
      ASSERT_NE(cache.Find(key), nullptr); // used a second time
    }
    for (int i = 0; i < 1000; ++i) {
      Put(cache, "pass" + std::to_string(i), 10); // each seen once
    }
    std::size_t left = 0;
    for (const char* key : used) {
      left += cache.Contains(key) ? 1U : 0U;
      EXPECT_EQ(cache.IsProtected(key), cache.Contains(key) && row.Admission == ZELCacheAdmission::Segmented);
    }
    EXPECT_EQ(left, row.ProtectedLeft);
    EXPECT_LE(cache.GetBytes(), 100U);
    EXPECT_TRUE(cache.Contains("pass999"));
  }
}

TEST(ZELByteBudgetLRU, ProtectedPartKeepsItsShareAndGivesBackTheLeastRecent) {
  Segmented cache(100, ZELCacheAdmission::Segmented);
  for (int i = 0; i < 10; ++i) {
    const std::string key = "p" + std::to_string(i);
    Put(cache, key, 10);
    ASSERT_NE(cache.Find(key), nullptr);
  }
  // Full of protected values; one more value pushes the protected part back
  // to its share: the least recent protected values go to probation, and
  // the least recent of those is dropped.
  Put(cache, "new", 10);
  EXPECT_FALSE(cache.Contains("p0"));
  EXPECT_FALSE(cache.IsProtected("p1"));
  EXPECT_TRUE(cache.Contains("p1"));
  EXPECT_TRUE(cache.IsProtected("p9"));
  EXPECT_TRUE(cache.Contains("new"));
  EXPECT_FALSE(cache.IsProtected("new"));
  EXPECT_EQ(cache.GetBytes(), 100U);
  EXPECT_EQ(cache.GetEvictions(), 1U);
}

TEST(ZELByteBudgetLRU, HeldValuesCostNothingAndAreNeverDropped) {
  Segmented cache(30, ZELCacheAdmission::Segmented);
  std::vector<std::shared_ptr<int>> shown;
  for (int i = 0; i < 10; ++i) {
    shown.push_back(std::make_shared<int>(i));
    ASSERT_TRUE(cache.Insert("held" + std::to_string(i), shown.back(), 20));
    Put(cache, "free" + std::to_string(i), 10);
  }
  std::uint64_t freeKept = 0;
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(cache.Contains("held" + std::to_string(i))) << i;
    freeKept += cache.Contains("free" + std::to_string(i)) ? 1U : 0U;
  }
  EXPECT_EQ(cache.GetHeldBytes(), 200U);
  EXPECT_GE(freeKept, 1U);
  EXPECT_EQ(cache.GetBytes() - cache.GetHeldBytes(), 10 * freeKept);
  EXPECT_LE(10 * freeKept, 30U);
  EXPECT_EQ(cache.GetEvictions(), 10 - freeKept);
  // Held besides the storer, a value larger than the budget is kept too;
  // let go of, it goes at the next trim.
  auto large = std::make_shared<int>(0);
  auto holder = large;
  ASSERT_TRUE(cache.Insert("large", large, 500));
  EXPECT_TRUE(cache.Contains("large"));
  EXPECT_FALSE(cache.Insert("refused", std::make_shared<int>(0), 500)); // nobody else holds it
  shown.clear();
  large.reset();
  holder.reset();
  cache.Trim();
  EXPECT_FALSE(cache.Contains("large"));
  EXPECT_EQ(cache.GetHeldBytes(), 0U);
  EXPECT_LE(cache.GetBytes(), 30U);
}

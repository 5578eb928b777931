// The byte-budgeted LRU behind the image store and the texture cache: which
// values stay, in which order they go, and that a dropped value is destroyed.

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

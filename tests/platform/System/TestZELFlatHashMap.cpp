// The flat hash map against std::unordered_map as a model: the same answers
// after every step of long mixed runs of insertions and erasures, whatever
// the keys (ids in sequence, aligned pointers, keys that share their home
// slot), and erasures that close the gaps of runs wrapping round the end.

#include "System/ZELFlatHashMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Counter {
  int Value = 0;
};

// Every key of `model` is found with its value; the counts agree.
template <class Key>
void ExpectSame(const ZELFlatHashMap<Key, Counter>& map,
                const std::unordered_map<Key, int>& model) {
  ASSERT_EQ(map.GetCount(), model.size());
  for (const auto& [key, value] : model) {
    const Counter* found = map.Find(key);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->Value, value);
  }
}

struct RunCase {
  const char* Name;
  std::uint64_t Stride; // keys are 1 + Stride * n
  int KeySpace;         // n < KeySpace
  int Steps;
};

const RunCase RunCases[] = {
    {"IdsInSequence", 1, 3000, 20000},
    {"AlignedPointers", 64, 500, 20000},
    {"FewKeysChurning", 1, 20, 5000},
    {"WideSpread", 0x10000001ULL, 2000, 20000},
};

class ZELFlatHashMapRun : public testing::TestWithParam<RunCase> {};

TEST_P(ZELFlatHashMapRun, AnswersAsAStandardMapThroughoutAMixedRun) {
  const RunCase& row = GetParam();
  ZELFlatHashMap<std::uint64_t, Counter> map;
  std::unordered_map<std::uint64_t, int> model;
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pick(0, row.KeySpace - 1);
  std::uniform_int_distribution<int> action(0, 2);
  for (int step = 0; step < row.Steps; ++step) {
    const std::uint64_t key = 1 + row.Stride * static_cast<std::uint64_t>(pick(random));
    if (action(random) == 0) {
      EXPECT_EQ(map.Erase(key), model.erase(key) == 1) << "step " << step;
    } else {
      map.FindOrInsert(key).Value += 1;
      model[key] += 1;
    }
    if (step % 997 == 0) {
      ExpectSame(map, model);
    }
  }
  ExpectSame(map, model);
  // Erasing every key leaves nothing to find.
  for (const auto& [key, value] : model) {
    EXPECT_TRUE(map.Erase(key));
    EXPECT_EQ(map.Find(key), nullptr);
  }
  EXPECT_EQ(map.GetCount(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Keys, ZELFlatHashMapRun, testing::ValuesIn(RunCases),
                         [](const testing::TestParamInfo<RunCase>& row) {
                           return std::string(row.param.Name);
                         });

// Pointers as keys, as the subscription table uses them; null is never there.
TEST(ZELFlatHashMap, PointerKeysAndTheReservedNullKey) {
  std::vector<int> objects(100);
  ZELFlatHashMap<const int*, Counter> map;
  for (const int& object : objects) {
    map.FindOrInsert(&object).Value = static_cast<int>(&object - objects.data());
  }
  EXPECT_EQ(map.Find(nullptr), nullptr);
  EXPECT_FALSE(map.Erase(nullptr));
  for (std::size_t i = 0; i < objects.size(); i += 3) {
    EXPECT_TRUE(map.Erase(&objects[i]));
    EXPECT_FALSE(map.Erase(&objects[i])) << "erased twice";
  }
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const Counter* found = map.Find(&objects[i]);
    if (i % 3 == 0) {
      EXPECT_EQ(found, nullptr) << i;
    } else {
      ASSERT_NE(found, nullptr) << i;
      EXPECT_EQ(found->Value, static_cast<int>(i));
    }
  }
  map.Clear();
  EXPECT_EQ(map.GetCount(), 0U);
  EXPECT_EQ(map.Find(&objects[1]), nullptr);
  map.FindOrInsert(&objects[1]).Value = 7;
  EXPECT_EQ(map.Find(&objects[1])->Value, 7);
}

// An empty map answers every question without storage.
TEST(ZELFlatHashMap, EmptyMapFindsAndErasesNothing) {
  ZELFlatHashMap<int, Counter> map;
  EXPECT_EQ(map.GetCount(), 0U);
  EXPECT_EQ(map.Find(1), nullptr);
  EXPECT_FALSE(map.Erase(1));
  EXPECT_EQ(map.Find(0), nullptr);
}

} // namespace

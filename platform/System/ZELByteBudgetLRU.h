#pragma once
// A memory cache bounded in bytes: values stored under a text key, each with
// the number of bytes it stands for, the least recently used going first when
// the bytes exceed the budget. Finding a value makes it the most recent. A
// value larger than the whole budget is not kept at all (storing it drops an
// older value of the same key) and pushes nothing else out. The cache owns
// its values: a dropped value is destroyed at once, so a value that holds a
// reference (a ZELRefPtr) releases it there.
//
// No exception leaves it: when memory for the bookkeeping runs out, Insert
// keeps nothing and says so. It takes no lock; its owner serialises access.
//
//   ZELByteBudgetLRU<ZELRefPtr<ZELPixelImage>> images(64 << 20);
//   images.Insert("12", ZELRefPtr<ZELPixelImage>::Retain(image), image->GetByteSize());
//   if (ZELRefPtr<ZELPixelImage>* found = images.Find("12")) { ... }

#include <cstddef>
#include <cstdint>
#include <list>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>

template <class Value> class ZELByteBudgetLRU {
public:
  explicit ZELByteBudgetLRU(std::size_t budget) : Budget(budget) {}
  ZELByteBudgetLRU(const ZELByteBudgetLRU&) = delete;
  ZELByteBudgetLRU& operator=(const ZELByteBudgetLRU&) = delete;
  ~ZELByteBudgetLRU() = default;

  // The value under `key`, now the most recent, or null. The pointer stays
  // valid until the cache next changes.
  [[nodiscard]] Value* Find(const std::string& key) {
    const auto found = Index.find(key);
    if (found == Index.end()) {
      return nullptr;
    }
    Entries.splice(Entries.begin(), Entries, found->second);
    return &found->second->Stored;
  }

  // True when a value is kept under `key`; its place in the order stays.
  [[nodiscard]] bool Contains(const std::string& key) const { return Index.contains(key); }

  // Stores `value` under `key` as the most recent, replacing the older value,
  // then drops the least recent values until the budget holds. False when it
  // was not kept: larger than the budget, or no memory for the bookkeeping.
  bool Insert(const std::string& key, Value value, std::size_t bytes) noexcept {
    if (bytes > Budget) {
      Erase(key);
      return false;
    }
    try {
      // One lookup: a kept key's entry takes the new value in place.
      const auto [slot, added] = Index.try_emplace(key);
      if (!added) {
        Entry& entry = *slot->second;
        Bytes = Bytes - entry.Bytes + bytes;
        entry.Stored = std::move(value); // the older value goes here
        entry.Bytes = bytes;
        Entries.splice(Entries.begin(), Entries, slot->second);
      } else {
        try {
          Entries.push_front(Entry{key, std::move(value), bytes});
        } catch (const std::bad_alloc&) {
          Index.erase(slot);
          return false;
        }
        slot->second = Entries.begin();
        Bytes += bytes;
      }
    } catch (const std::bad_alloc&) {
      return false; // the key was not kept before: try_emplace allocates only for a new one
    }
    Trim();
    return true;
  }

  // Drops the value under `key`; false when there was none.
  bool Erase(const std::string& key) noexcept {
    const auto found = Index.find(key);
    if (found == Index.end()) {
      return false;
    }
    Bytes -= found->second->Bytes;
    Entries.erase(found->second);
    Index.erase(found);
    return true;
  }

  void Clear() noexcept {
    Index.clear();
    Entries.clear();
    Bytes = 0;
  }

  // A smaller budget drops least recent values at once.
  void SetBudget(std::size_t budget) noexcept {
    Budget = budget;
    Trim();
  }
  [[nodiscard]] std::size_t GetBudget() const { return Budget; }
  [[nodiscard]] std::size_t GetBytes() const { return Bytes; }
  [[nodiscard]] std::size_t GetCount() const { return Entries.size(); }
  // Values dropped to keep the budget since the cache was made or the count
  // was reset; replaced, erased and cleared values are not counted.
  [[nodiscard]] std::uint64_t GetEvictions() const { return Evictions; }
  void ResetEvictions() { Evictions = 0; }

private:
  struct Entry {
    std::string Key;
    Value Stored;
    std::size_t Bytes;
  };

  void Trim() noexcept {
    while (Bytes > Budget && !Entries.empty()) {
      Bytes -= Entries.back().Bytes;
      Index.erase(Entries.back().Key);
      Entries.pop_back();
      ++Evictions;
    }
  }

  std::size_t Budget;
  std::size_t Bytes = 0;
  std::uint64_t Evictions = 0;
  std::list<Entry> Entries; // most recently used first
  std::unordered_map<std::string, typename std::list<Entry>::iterator> Index;
};

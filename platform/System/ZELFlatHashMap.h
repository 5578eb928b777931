#pragma once
// A hash map from small keys (integers, pointers) to values, kept in one
// array: no allocation per entry, only when the array grows. Open addressing
// with linear probing; an erased entry's followers move back into its place,
// so lookups never walk over holes left behind.
//
// The key Key{} (0, null) marks an empty slot and cannot be stored. Values
// must be default-constructible and movable. Pointers to values stay valid
// until the next insertion or erasure. The array grows when half full and
// shrinks when an eighth full; growing may throw std::bad_alloc (the map is
// then unchanged), shrinking keeps the room when it cannot be had.
//
//   ZELFlatHashMap<int, Entry> byId;
//   byId.FindOrInsert(id).Count += 1;
//   if (Entry* entry = byId.Find(id)) { ... }
//   byId.Erase(id);

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <class Key, class Value> class ZELFlatHashMap {
  static_assert(std::is_integral_v<Key> || std::is_pointer_v<Key>, "keys are integers or pointers");

public:
  [[nodiscard]] std::size_t GetCount() const { return Count; }

  [[nodiscard]] Value* Find(Key key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }
  [[nodiscard]] const Value* Find(Key key) const {
    if (Count == 0 || key == Key{}) {
      return nullptr;
    }
    for (std::size_t at = Home(key);; at = Next(at)) {
      const Slot& slot = Slots[at];
      if (slot.SlotKey == key) {
        return &slot.SlotValue;
      }
      if (slot.SlotKey == Key{}) {
        return nullptr;
      }
    }
  }

  // The value stored under `key`, made with Value{} if there was none.
  Value& FindOrInsert(Key key) {
    if (Value* found = Find(key)) {
      return *found;
    }
    // Half full at most, so probes stay short.
    if ((Count + 1) * 2 > Slots.size()) {
      Rehash(Slots.empty() ? 16 : Slots.size() * 2);
    }
    std::size_t at = Home(key);
    while (Slots[at].SlotKey != Key{}) {
      at = Next(at);
    }
    Slots[at].SlotKey = key;
    Slots[at].SlotValue = Value{};
    ++Count;
    return Slots[at].SlotValue;
  }

  // Removes `key`; false when it was not there.
  bool Erase(Key key) {
    if (Count == 0 || key == Key{}) {
      return false;
    }
    std::size_t hole = Home(key);
    while (Slots[hole].SlotKey != key) {
      if (Slots[hole].SlotKey == Key{}) {
        return false;
      }
      hole = Next(hole);
    }
    // Every follower of the run that may sit in the hole's place moves back:
    // one whose home lies cyclically after the hole and up to it must stay.
    for (std::size_t at = Next(hole); Slots[at].SlotKey != Key{}; at = Next(at)) {
      const std::size_t home = Home(Slots[at].SlotKey);
      const bool staysAfterHole =
          hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
      if (!staysAfterHole) {
        Slots[hole] = std::move(Slots[at]);
        hole = at;
      }
    }
    Slots[hole] = Slot{};
    --Count;
    if (Count == 0) {
      Clear();
    } else if (Slots.size() > 16 && Count * 8 < Slots.size()) {
      try {
        Rehash(Slots.size() / 2);
      } catch (const std::bad_alloc&) {
        // Stays as large as it is.
      }
    }
    return true;
  }

  void Clear() {
    Slots.clear();
    Slots.shrink_to_fit();
    Count = 0;
    Shift = 64;
  }

private:
  struct Slot {
    Key SlotKey{};
    Value SlotValue{};
  };

  [[nodiscard]] std::size_t Home(Key key) const {
    // Fibonacci hashing: the product's high bits spread keys that differ
    // only in their low bits (ids in sequence, aligned pointers).
    std::uint64_t bits = 0;
    if constexpr (std::is_pointer_v<Key>) {
      bits = reinterpret_cast<std::uintptr_t>(key);
    } else {
      bits = static_cast<std::uint64_t>(key);
    }
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> Shift);
  }
  [[nodiscard]] std::size_t Next(std::size_t at) const { return (at + 1) & (Slots.size() - 1); }

  // Moves every entry into a new array of `size` slots, a power of two.
  void Rehash(std::size_t size) {
    std::vector<Slot> old(size); // may throw; nothing has changed yet
    old.swap(Slots);
    Shift = 64;
    for (std::size_t s = size; s > 1; s >>= 1U) {
      --Shift;
    }
    for (Slot& slot : old) {
      if (slot.SlotKey != Key{}) {
        std::size_t at = Home(slot.SlotKey);
        while (Slots[at].SlotKey != Key{}) {
          at = Next(at);
        }
        Slots[at] = std::move(slot);
      }
    }
  }

  std::vector<Slot> Slots; // a power of two in size, or empty
  std::size_t Count = 0;
  unsigned int Shift = 64; // 64 - log2(Slots.size())
};

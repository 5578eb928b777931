#pragma once
// A hash map from small keys (integers, pointers) to values, kept in one
// array: no allocation per entry, only when the array grows.
//
// The key Key{} (0, null) marks an empty slot and cannot be stored. Values
// must be default-constructible and movable. Pointers to values stay valid
// until the next insertion or erasure. The array grows when half full (which
// may throw std::bad_alloc, the map then unchanged) and, as a standard
// container's, keeps its size when entries go, until Clear.
//
//   ZELFlatHashMap<int, Entry> byId;
//   byId.FindOrInsert(id).Count += 1;
//   if (Entry* entry = byId.Find(id)) { ... }
//   byId.Erase(id);

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

template <class Key, class Value> class ZELFlatHashMap {
  static_assert(std::is_integral_v<Key> || std::is_pointer_v<Key>, "keys are integers or pointers");

public:
  [[nodiscard]] std::size_t GetCount() const { return Count; }

  [[nodiscard]] Value* Find(Key key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }
  [[nodiscard]] const Value* Find(Key key) const {
    const std::size_t at = Locate(key);
    return at == NotFound ? nullptr : &Slots[at].SlotValue;
  }

  // The value stored under `key`, made with Value{} if there was none.
  Value& FindOrInsert(Key key) {
    if (const std::size_t at = Locate(key); at != NotFound) {
      return Slots[at].SlotValue;
    }
    // Half full at most, so probes stay short.
    if ((Count + 1) * 2 > Slots.size()) {
      Rehash(Slots.empty() ? 16 : Slots.size() * 2);
    }
    ++Count;
    return Slots[Place(Slot{key, Value{}})].SlotValue;
  }

  // Removes `key`; false when it was not there.
  bool Erase(Key key) {
    std::size_t hole = Locate(key);
    if (hole == NotFound) {
      return false;
    }
    // Followers away from their home move back by one, up to the first
    // empty slot or entry at home.
    for (std::size_t next = Next(hole);
         Slots[next].SlotKey != Key{} && Distance(next, Slots[next].SlotKey) > 0;
         next = Next(next)) {
      Slots[hole] = std::move(Slots[next]);
      hole = next;
    }
    Slots[hole] = Slot{};
    --Count;
    return true;
  }

  void Clear() {
    Slots.clear();
    Slots.shrink_to_fit();
    Count = 0;
  }

private:
  static constexpr std::size_t NotFound = static_cast<std::size_t>(-1);

  struct Slot {
    Key SlotKey{};
    Value SlotValue{};
  };

  // Placement: keys are spread by Fibonacci hashing, integers by runs of 16
  // (keys that differ only in their lowest four bits, such as ids handed out
  // in sequence, sit side by side, so that work on related keys stays within
  // a cache line or two). Collisions are resolved by linear probing in Robin
  // Hood order (an entry never sits farther from its home than the one it
  // passed over), so a search for a missing key stops as soon as it is
  // farther from home than the entry in its way; an erased entry's followers
  // move back.
  [[nodiscard]] std::size_t Home(Key key) const {
    constexpr std::uint64_t Golden = 0x9E3779B97F4A7C15ULL; // 2^64 / golden ratio
    if constexpr (std::is_pointer_v<Key>) {
      const std::uint64_t bits = reinterpret_cast<std::uintptr_t>(key) >> 4U; // 16-byte aligned
      return static_cast<std::size_t>((bits * Golden) >> (64U - IndexBits));
    } else {
      const auto bits = static_cast<std::uint64_t>(key);
      const auto run = static_cast<std::size_t>(((bits >> 4U) * Golden) >> (64U - IndexBits));
      return (run + static_cast<std::size_t>(bits & 15U)) & (Slots.size() - 1);
    }
  }
  [[nodiscard]] std::size_t Next(std::size_t at) const { return (at + 1) & (Slots.size() - 1); }
  // How far slot `at`, holding `key`, is from the key's home.
  [[nodiscard]] std::size_t Distance(std::size_t at, Key key) const {
    return (at - Home(key)) & (Slots.size() - 1);
  }

  // The slot of `key`, or NotFound.
  [[nodiscard]] std::size_t Locate(Key key) const {
    if (Count == 0 || key == Key{}) {
      return NotFound;
    }
    std::size_t at = Home(key);
    for (std::size_t distance = 0;; ++distance, at = Next(at)) {
      const Key held = Slots[at].SlotKey;
      if (held == key) {
        return at;
      }
      // Robin Hood order: `key` would sit before an entry nearer its home.
      if (held == Key{} || Distance(at, held) < distance) {
        return NotFound;
      }
    }
  }

  // Puts `slot` in, its key not yet present and room guaranteed; returns
  // where its key ended up.
  std::size_t Place(Slot slot) {
    std::size_t at = Home(slot.SlotKey);
    std::size_t placed = NotFound;
    for (std::size_t distance = 0;; ++distance, at = Next(at)) {
      Slot& resident = Slots[at];
      if (resident.SlotKey == Key{}) {
        resident = std::move(slot);
        return placed == NotFound ? at : placed;
      }
      // The entry nearer its home gives way and moves on.
      if (const std::size_t theirs = Distance(at, resident.SlotKey); theirs < distance) {
        std::swap(resident, slot);
        distance = theirs;
        if (placed == NotFound) {
          placed = at;
        }
      }
    }
  }

  // Moves every entry into a new array of `size` slots, a power of two.
  void Rehash(std::size_t size) {
    std::vector<Slot> old(size); // may throw; nothing has changed yet
    old.swap(Slots);
    IndexBits = 0;
    while ((std::size_t{1} << IndexBits) < size) {
      ++IndexBits;
    }
    for (Slot& slot : old) {
      if (slot.SlotKey != Key{}) {
        (void)Place(std::move(slot));
      }
    }
  }

  std::vector<Slot> Slots; // a power of two in size, or empty
  std::size_t Count = 0;
  unsigned int IndexBits = 0; // log2(Slots.size()), at least 4 once there are slots
};

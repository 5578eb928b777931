#pragma once
// A memory cache bounded in bytes: values stored under a text key, each with
// the number of bytes it stands for, the least recently used going first when
// the bytes exceed the budget. The cache owns its values: a dropped value is
// destroyed at once, so a value that holds a reference (a ZELRefPtr)
// releases it there. A value that someone else holds (the Held test, below)
// costs nothing against the budget and is never dropped while held; a
// segmented admission (ZELCacheAdmission, below) keeps values used twice
// from one pass over many new ones.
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

// Held values. The Held test says whether someone besides the cache keeps a
// value alive (an image that a widget still shows, say). A held value costs
// nothing against the budget, since dropping it would free nothing, and is
// never dropped while it is held; the budget bounds the values that the
// cache alone keeps alive. Whether a value is held is asked when the cache
// trims (after an Insert or a new budget), so a value let go of elsewhere
// counts from the next trim on. The value being stored is asked with
// `justStored` true, so that the test can leave out the storer's own hold
// (a caller handing an image over still holds it during the call). A value
// larger than the whole budget is kept only while it is held (storing an
// unheld one drops an older value of the same key) and pushes nothing else
// out.
//
// The Held test of a cache whose values nobody else keeps.
struct ZELNeverHeld {
  template <class Value> bool operator()(const Value& /*value*/, bool /*justStored*/) const {
    return false;
  }
};

// Admission. Plain: one order, finding a value makes it the most recent.
// Segmented (a segmented LRU): new values enter a probation part and move to
// a protected part when they are found or stored again; values leave the
// probation part first, and the protected part keeps at most 3/4 of the
// budget (ProtectedQuarters): beyond that, at a trim, its least recent
// values go back to the probation part, behind the values there, so they
// are the next to go. One pass over many new values therefore passes
// through the probation part and leaves the values used twice alone.
enum class ZELCacheAdmission { Plain, Segmented };

template <class Value, class Held = ZELNeverHeld> class ZELByteBudgetLRU {
public:
  // The protected part's share of the budget, in quarters.
  static constexpr std::size_t ProtectedQuarters = 3;

  explicit ZELByteBudgetLRU(std::size_t budget,
                            ZELCacheAdmission admission = ZELCacheAdmission::Plain)
      : Budget(budget), Admission(admission) {}
  ZELByteBudgetLRU(const ZELByteBudgetLRU&) = delete;
  ZELByteBudgetLRU& operator=(const ZELByteBudgetLRU&) = delete;
  ~ZELByteBudgetLRU() = default;

  // The value under `key`, now the most recent (and protected, segmented),
  // or null. The pointer stays valid until the cache next changes.
  [[nodiscard]] Value* Find(const std::string& key) {
    const auto found = Index.find(key);
    if (found == Index.end()) {
      return nullptr;
    }
    Promote(found->second);
    return &found->second->Stored;
  }

  // True when a value is kept under `key`; its place in the order stays.
  [[nodiscard]] bool Contains(const std::string& key) const { return Index.contains(key); }
  // True when the value under `key` is in the protected part.
  [[nodiscard]] bool IsProtected(const std::string& key) const {
    const auto found = Index.find(key);
    return found != Index.end() && found->second->Protected;
  }

  // Stores `value` under `key` as the most recent, replacing the older value
  // (a value stored again is protected, segmented), then trims. False when
  // it was not kept: unheld and larger than the budget, or no memory for the
  // bookkeeping.
  bool Insert(const std::string& key, Value value, std::size_t bytes) noexcept {
    if (bytes > Budget && !Held{}(value, true)) {
      Erase(key);
      return false;
    }
    Place stored;
    try {
      // One lookup: a kept key's entry takes the new value in place.
      const auto [slot, added] = Index.try_emplace(key);
      if (!added) {
        Entry& entry = *slot->second;
        Bytes = Bytes - entry.Bytes + bytes;
        entry.Stored = std::move(value); // the older value goes here
        entry.Bytes = bytes;
        Promote(slot->second);
        stored = slot->second;
      } else {
        try {
          Probation.push_front(Entry{key, std::move(value), bytes, false});
        } catch (const std::bad_alloc&) {
          Index.erase(slot);
          return false;
        }
        slot->second = Probation.begin();
        stored = slot->second;
        Bytes += bytes;
      }
    } catch (const std::bad_alloc&) {
      return false; // the key was not kept before: try_emplace allocates only for a new one
    }
    JustStored = &*stored;
    Trim();
    JustStored = nullptr;
    return true;
  }

  // Drops the value under `key`; false when there was none.
  bool Erase(const std::string& key) noexcept {
    const auto found = Index.find(key);
    if (found == Index.end()) {
      return false;
    }
    Bytes -= found->second->Bytes;
    ListOf(*found->second).erase(found->second);
    Index.erase(found);
    return true;
  }

  void Clear() noexcept {
    Index.clear();
    Probation.clear();
    Protected.clear();
    Bytes = 0;
  }

  // Drops unheld values, least recent first (the probation part's before the
  // protected part's), until the unheld values' bytes fit the budget.
  void Trim() noexcept {
    if (Bytes <= Budget) {
      return; // fits even counting the held values
    }
    Demote();
    std::size_t unheld = CountUnheld(Probation) + CountUnheld(Protected);
    DropUnheld(Probation, unheld);
    DropUnheld(Protected, unheld);
  }

  // A smaller budget drops least recent values at once.
  void SetBudget(std::size_t budget) noexcept {
    Budget = budget;
    Trim();
  }
  [[nodiscard]] std::size_t GetBudget() const { return Budget; }
  // Bytes of every value, held or not.
  [[nodiscard]] std::size_t GetBytes() const { return Bytes; }
  // Bytes of the values held elsewhere now.
  [[nodiscard]] std::size_t GetHeldBytes() const {
    return Bytes - CountUnheld(Probation) - CountUnheld(Protected);
  }
  [[nodiscard]] std::size_t GetCount() const { return Index.size(); }
  // Values dropped to keep the budget since the cache was made or the count
  // was reset; replaced, erased and cleared values are not counted.
  [[nodiscard]] std::uint64_t GetEvictions() const { return Evictions; }
  void ResetEvictions() { Evictions = 0; }

private:
  struct Entry {
    std::string Key;
    Value Stored;
    std::size_t Bytes;
    bool Protected;
  };
  using Order = std::list<Entry>; // most recently used first
  using Place = typename Order::iterator;

  Order& ListOf(const Entry& entry) { return entry.Protected ? Protected : Probation; }

  void Promote(Place place) {
    if (Admission == ZELCacheAdmission::Plain) {
      Probation.splice(Probation.begin(), Probation, place);
      return;
    }
    Protected.splice(Protected.begin(), ListOf(*place), place);
    place->Protected = true;
  }

  [[nodiscard]] bool IsHeld(const Entry& entry) const {
    return Held{}(entry.Stored, &entry == JustStored);
  }

  std::size_t CountUnheld(const Order& order) const {
    std::size_t unheld = 0;
    for (const Entry& entry : order) {
      unheld += IsHeld(entry) ? 0 : entry.Bytes;
    }
    return unheld;
  }

  // Moves the protected part's least recent unheld values to the back of
  // the probation part, the least recent last, while its unheld bytes exceed
  // its share: they are the first to go, before the newer values on probation.
  void Demote() noexcept {
    const std::size_t share = Budget / 4 * ProtectedQuarters;
    std::size_t protectedUnheld = CountUnheld(Protected);
    auto before = Probation.end(); // the first value demoted so far
    for (auto place = Protected.end(); protectedUnheld > share && place != Protected.begin();) {
      --place;
      if (IsHeld(*place)) {
        continue;
      }
      const auto demoted = place;
      place = std::next(place); // stays valid: the next value does not move
      protectedUnheld -= demoted->Bytes;
      demoted->Protected = false;
      Probation.splice(before, Protected, demoted);
      before = demoted;
    }
  }

  // Drops `order`'s least recent unheld values while `unheld` exceeds the budget.
  void DropUnheld(Order& order, std::size_t& unheld) noexcept {
    for (auto place = order.end(); unheld > Budget && place != order.begin();) {
      --place;
      if (IsHeld(*place)) {
        continue;
      }
      unheld -= place->Bytes;
      Bytes -= place->Bytes;
      Index.erase(place->Key);
      place = order.erase(place);
      ++Evictions;
    }
  }

  std::size_t Budget;
  ZELCacheAdmission Admission;
  std::size_t Bytes = 0;
  std::uint64_t Evictions = 0;
  Order Probation; // the only part of a plain cache
  Order Protected;
  std::unordered_map<std::string, Place> Index;
  const Entry* JustStored = nullptr; // during an Insert's trim
};

#pragma once
// The memory entries of ZELRbaImageStore: images under (key, text), each
// entry holding one reference on its image, in a segmented LRU bounded in
// bytes (ZELByteBudgetLRU with ZELCacheAdmission::Segmented, which tells the
// policy). An image someone else also holds (a widget's button showing it)
// is a held value there: free against the budget and never evicted while
// held. An evicted image's pixel buffer goes back to the allocator's buffer
// pool, from which the next picture of its size takes it.
//
// An entry stored with a record (ZELRbaCacheRecord) is found only with the
// same record: a colliding key, or another size, is another entry.
//
// The images' reference counts are read and changed here, so the owner
// serialises every call (the store's lock).

#include "Image/ZELPixelImage.h"
#include "Rba/ZELRbaCacheRecord.h"
#include "System/ZELByteBudgetLRU.h"
#include "System/ZELPlatformExport.h"
#include "System/ZELRefPtr.h"
#include "System/ZELUnicodeString.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class ZEL_PLATFORM_EXPORT ZELRbaImageMemory {
public:
  explicit ZELRbaImageMemory(std::size_t budget);

  using Record = std::optional<ZELRbaCacheRecord>;

  // The entry's image, borrowed, now the most recent and protected; or null.
  [[nodiscard]] ZELPixelImage* Find(const ZELUnicodeString& key, const ZELUnicodeString& text,
                                    const Record& record = std::nullopt);
  // Takes a reference of the entry's own; a newer image replaces the older.
  // False when it could not be kept (see ZELByteBudgetLRU::Insert).
  bool Remember(const ZELUnicodeString& key, const ZELUnicodeString& text, ZELPixelImage* image,
                const Record& record = std::nullopt);
  [[nodiscard]] bool IsProtected(const ZELUnicodeString& key, const ZELUnicodeString& text,
                                 const Record& record = std::nullopt) const;
  void Clear() { Entries.Clear(); }

  void SetBudget(std::size_t bytes) { Entries.SetBudget(bytes); }
  [[nodiscard]] std::size_t GetBudget() const { return Entries.GetBudget(); }
  [[nodiscard]] std::size_t GetBytes() const { return Entries.GetBytes(); }
  [[nodiscard]] std::size_t GetHeldBytes() const { return Entries.GetHeldBytes(); }
  [[nodiscard]] std::size_t GetCount() const { return Entries.GetCount(); }
  [[nodiscard]] std::uint64_t GetEvictions() const { return Entries.GetEvictions(); }
  void ResetEvictions() { Entries.ResetEvictions(); }

  // The text key of (key, text, record): the key's length keeps "1" + "2x"
  // apart from "12" + "x"; a record (its size, then its descriptor after
  // the descriptor's length) goes first, after a letter that no length
  // begins with.
  [[nodiscard]] static std::string EntryId(const ZELUnicodeString& key,
                                           const ZELUnicodeString& text,
                                           const Record& record = std::nullopt);

private:
  using ImageRef = ZELRefPtr<ZELPixelImage>;
  // Held elsewhere: a reference besides the entry's own and, while it is
  // being stored, besides the storer's, taken to let go.
  struct HeldElsewhere {
    bool operator()(const ImageRef& image, bool justStored) const {
      return image && image->GetRefCount() > (justStored ? 2U : 1U);
    }
  };

  ZELByteBudgetLRU<ImageRef, HeldElsewhere> Entries;
};

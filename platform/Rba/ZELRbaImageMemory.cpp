/*
 * Keeps images by one string built from key and text, and leaves recency, protection and the byte
 * budget to the LRU beneath. Finding, storing and the protection query build that string the same
 * way, so they agree on the entry.
 */
#include "Rba/ZELRbaImageMemory.h"

ZELRbaImageMemory::ZELRbaImageMemory(std::size_t budget)
    : Entries(budget, ZELCacheAdmission::Segmented) {}

std::string ZELRbaImageMemory::EntryId(const ZELUnicodeString& key,
                                       const ZELUnicodeString& text) {
  // Key "12" with text "x" gives "2:12x", while "1" with "2x" gives "1:12x".
  std::string id = std::to_string(key.GetLengthInBytes());
  id += ':';
  id.append(key.View());
  id.append(text.View());
  return id;
}

ZELPixelImage* ZELRbaImageMemory::Find(const ZELUnicodeString& key,
                                       const ZELUnicodeString& text) {
  const ImageRef* found = Entries.Find(EntryId(key, text));
  return found != nullptr ? found->Get() : nullptr;
}

bool ZELRbaImageMemory::Remember(const ZELUnicodeString& key, const ZELUnicodeString& text,
                                 ZELPixelImage* image) {
  // The image is asked for its size here, so callers must pass a non-null one.
  return Entries.Insert(EntryId(key, text), ImageRef::Retain(image), image->GetByteSize());
}

bool ZELRbaImageMemory::IsProtected(const ZELUnicodeString& key,
                                    const ZELUnicodeString& text) const {
  return Entries.IsProtected(EntryId(key, text));
}

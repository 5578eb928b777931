/*
 * Builds one text key from key, text and record, and uses it for every lookup in the byte-bounded
 * list, so storing and finding agree on what counts as the same entry.
 */
#include "Rba/ZELRbaImageMemory.h"

ZELRbaImageMemory::ZELRbaImageMemory(std::size_t budget)
    : Entries(budget, ZELCacheAdmission::Segmented) {}

std::string ZELRbaImageMemory::EntryId(const ZELUnicodeString& key, const ZELUnicodeString& text,
                                       const Record& record) {
  std::string id;
  if (record) {
    // Key "12" with text "x" gives "2:12x"; with a record of 64 by 48 and descriptor "ab" it gives
    // "R64x48:2:ab2:12x".
    id += 'R';
    id += std::to_string(record->GetWidth());
    id += 'x';
    id += std::to_string(record->GetHeight());
    id += ':';
    id += std::to_string(record->GetDescriptor().size());
    id += ':';
    id += record->GetDescriptor();
  }
  id += std::to_string(key.GetLengthInBytes());
  id += ':';
  id.append(key.View());
  id.append(text.View());
  return id;
}

ZELPixelImage* ZELRbaImageMemory::Find(const ZELUnicodeString& key, const ZELUnicodeString& text,
                                       const Record& record) {
  const ImageRef* found = Entries.Find(EntryId(key, text, record));
  return found != nullptr ? found->Get() : nullptr;
}

bool ZELRbaImageMemory::Remember(const ZELUnicodeString& key, const ZELUnicodeString& text,
                                 ZELPixelImage* image, const Record& record) {
  // The image must not be null, since its size is read here; the store's Write returns before this
  // call for a null one.
  return Entries.Insert(EntryId(key, text, record), ImageRef::Retain(image), image->GetByteSize());
}

bool ZELRbaImageMemory::IsProtected(const ZELUnicodeString& key, const ZELUnicodeString& text,
                                    const Record& record) const {
  return Entries.IsProtected(EntryId(key, text, record));
}

#include "Vid/ZELVidSharedText.h"

#include <cstdint>
#include <functional>
#include <new>
#include <string_view>
#include <unordered_map>

struct ZELVidSharedText::Entry {
  ZELUnicodeString Text;
  std::uint64_t Holders = 0;
};

namespace {

// The texts held now, by their contents; an entry's key views its own text.
using SharedTexts = std::unordered_map<std::string_view, ZELVidSharedText::Entry*>;

SharedTexts& Table() {
  static auto* table = new SharedTexts; // deliberately never destroyed: holders may go at exit
  return *table;
}

} // namespace

ZELVidSharedText::ZELVidSharedText(const ZELUnicodeString& text) {
  if (text.IsEmpty()) {
    return;
  }
  SharedTexts& table = Table();
  try {
    // The copy somebody holds already.
    if (const auto found = table.find(text.View()); found != table.end()) {
      Shared = found->second;
      ++Shared->Holders;
      return;
    }
    // Otherwise a copy of its own, held from now on.
    auto* entry = new Entry{text, 1};
    try {
      table.emplace(entry->Text.View(), entry);
    } catch (const std::bad_alloc&) {
      delete entry;
      throw;
    }
    Shared = entry;
  } catch (const std::bad_alloc&) {
    Shared = nullptr; // no memory: the empty text
  }
}

ZELVidSharedText::ZELVidSharedText(const ZELVidSharedText& other) noexcept : Shared(other.Shared) {
  if (Shared != nullptr) {
    ++Shared->Holders;
  }
}

ZELVidSharedText& ZELVidSharedText::operator=(const ZELVidSharedText& other) noexcept {
  if (other.Shared != nullptr) {
    ++other.Shared->Holders; // first, in case it is the same text
  }
  Drop();
  Shared = other.Shared;
  return *this;
}

ZELVidSharedText::~ZELVidSharedText() { Drop(); }

void ZELVidSharedText::Drop() noexcept {
  if (Shared != nullptr && --Shared->Holders == 0) {
    Table().erase(Shared->Text.View());
    delete Shared;
  }
  Shared = nullptr;
}

const ZELUnicodeString& ZELVidSharedText::Get() const {
  static const ZELUnicodeString empty;
  return Shared != nullptr ? Shared->Text : empty;
}

std::size_t ZELVidSharedText::GetSharedCount() { return Table().size(); }

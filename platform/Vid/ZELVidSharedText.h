#pragma once
// A text that the controls showing it share.
// The tooltips of a dialog's controls repeat from widget to widget (each
// keyframe's buttons say the same): every holder of an equal text points at
// one copy, kept in a process-wide table while anyone holds it, so that a
// control costs a pointer per text instead of a copy of its own.
//
// A value type: copies share the text; it cannot change, only be replaced.
// Like the rest of the toolkit, it belongs to the user-interface thread.
//
//   ZELVidSharedText tooltip(ZELUnicodeString("Delete keyframe"));
//   const ZELUnicodeString& text = tooltip.Get();

#include "System/ZELUnicodeString.h"

#include <cstddef>

class ZEL_PLATFORM_EXPORT ZELVidSharedText {
public:
  ZELVidSharedText() = default; // the empty text
  // The shared copy of `text`, made if nobody holds it yet. Without memory
  // for it, the text stays empty.
  explicit ZELVidSharedText(const ZELUnicodeString& text);
  ZELVidSharedText(const ZELVidSharedText& other) noexcept;
  ZELVidSharedText& operator=(const ZELVidSharedText& other) noexcept;
  ~ZELVidSharedText();

  [[nodiscard]] const ZELUnicodeString& Get() const;

  // Distinct texts held now, for tests.
  [[nodiscard]] static std::size_t GetSharedCount();

  struct Entry; // one shared text and its holders, defined where the table is

private:
  void Drop() noexcept;

  Entry* Shared = nullptr; // null for the empty text
};

#pragma once
// The application's message catalogs: translatable texts looked up by
// catalog name and key. A catalog named "Foo" is the resource file
// "Foo.msgcat", found through ZELResourceLocator, in the format that
// ZELMsgCatalogTable reads. Catalogs load on first use and stay cached per
// file until ClearCache.
//
//   ZELUnicodeString text = ZELMsgCatalog::BuildMessage("ZELCamAnimationPlayerDlg",
//                                                       "Thumbnail.Main.Tooltip", nullptr, 0,
//                                                       ZELUnicodeString(), nullptr);
//
// A lookup never fails as a whole: what cannot be found gives back the
// default text (BuildMessage, below). Nothing is written anywhere unless
// SetDiagnosticEcho(DiagnosticEcho::Stderr) asks for it; the problems found
// while loading are kept for GetDiagnostics. Not thread-safe: used from the
// user-interface thread.

#include "Msg/ZELMsgDiagnostic.h"
#include "System/ZELPlatformExport.h"
#include "System/ZELString.h"
#include "System/ZELUnicodeString.h"

#include <cstddef>
#include <vector>

class ZEL_PLATFORM_EXPORT ZELMsgCatalog {
public:
  enum class DiagnosticEcho { Off, Stderr };

  static constexpr std::size_t MaxCatalogNameBytes = 128;
  static constexpr std::size_t MaxFileBytes = std::size_t{4} * 1024 * 1024;

  ZELMsgCatalog() = delete;

  // The text of `key` in `catalog` with the parameters substituted: "/P"
  // followed by a decimal number n from 1 to parameterCount is replaced by
  // parameters[n - 1] (the longest run of digits is taken, so "/P12" is
  // parameter 12); a number outside that range leaves the text as written.
  // `defaultText`, unchanged, for a catalog name that is not a catalog name
  // (IsCatalogName), a catalog file that is missing, unreadable or over
  // MaxFileBytes, or a key that it does not hold; so too for a catalog file
  // whose text cannot be had for lack of memory (it is read into one block
  // from ZELAllocator), which is not cached: the next lookup reads it again.
  // `last` is not read; it closes the argument list as the platform's
  // callers write it.
  [[nodiscard]] static ZELUnicodeString
  BuildMessage(const ZELString& catalog, const ZELString& key, const ZELUnicodeString* parameters,
               int parameterCount, const ZELUnicodeString& defaultText, const char* last);

  // True for a name made only of letters, digits and '_', not empty and not
  // longer than MaxCatalogNameBytes.
  [[nodiscard]] static bool IsCatalogName(const ZELString& catalog);

  // Every problem found while loading catalogs since the last ClearCache, in
  // the order found. A missing catalog file is reported once, with line 0.
  [[nodiscard]] static std::vector<ZELMsgDiagnostic> GetDiagnostics();

  // Forgets every loaded catalog and every diagnostic; the next lookup reads
  // the files again.
  static void ClearCache();

  // Stderr also prints each diagnostic once, as "file:line: message", when it
  // is found. Off (the default) only collects them.
  static void SetDiagnosticEcho(DiagnosticEcho echo);
  [[nodiscard]] static DiagnosticEcho GetDiagnosticEcho();
};

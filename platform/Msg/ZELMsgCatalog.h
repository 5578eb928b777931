#pragma once
// The application's message catalogs: translatable texts looked up by
// catalog name and key. A catalog named "Foo" is the resource file
// "Foo.msgcat", found through ZELResourceLocator. Catalogs load on first use
// and stay cached per file until ClearCache.
//
//   ZELUnicodeString text = ZELMsgCatalog::BuildMessage("ZELCamAnimationPlayerDlg",
//                                                       "Thumbnail.Main.Tooltip", nullptr, 0,
//                                                       ZELUnicodeString(), nullptr);
//
// Catalog file format: UTF-8 text (an opening byte-order mark is skipped),
// one item per line, lines ended by LF or CR LF:
//
//   // a comment line: "//" as the first non-blank characters
//   Thumbnail.Main.Tooltip = "Keyframe /P1 of /P2";
//
// - Blank lines and comment lines are ignored.
// - An entry is a key, '=', a text in double quotes and ';', with spaces or
//   tabs allowed between them and an optional "// comment" after the ';'.
// - A key is one or more of the characters A-Z a-z 0-9 '_' '.' '-'.
// - Inside the quotes \" stands for a quote, \\ for a backslash and \n for a
//   line break; any other backslash sequence is an error. A text stays on
//   its line.
// - A line that breaks these rules (no '=', no opening or closing quote,
//   missing ';', empty or invalid key, unknown escape, text after the ';',
//   bytes that are not UTF-8, a NUL byte, a line over 64 KiB) is skipped and
//   reported; the rest of the file still loads. A key defined twice keeps its
//   first text; the second definition is reported and skipped.
// - A file over MaxFileBytes is not loaded at all and is reported.
//
// Parameters: in the catalog text, "/P" followed by a decimal number n from 1
// to parameterCount is replaced by parameters[n - 1] (the longest run of
// digits is taken, so "/P12" is parameter 12). A number outside that range
// leaves the text as written. Without parameters the text comes back as it is
// in the catalog.
//
// Failures: a catalog name that is not made of letters, digits and '_' only
// (at most MaxCatalogNameBytes), a catalog file that is missing or unreadable,
// or a key that it does not hold give back `defaultText` unchanged. So does a
// catalog file whose text cannot be had for lack of memory (it is read into
// one block from ZELAllocator); it is not cached, and the next lookup reads
// it again. Nothing
// is written anywhere unless SetDiagnosticEcho(DiagnosticEcho::Stderr) asks
// for it; the problems found while loading are kept for GetDiagnostics.
// Not thread-safe: used from the user-interface thread.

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

  // The text of `key` in `catalog` with the parameters substituted, or
  // `defaultText` (see the header comment). `last` is not read; it closes
  // the argument list as the platform's callers write it.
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

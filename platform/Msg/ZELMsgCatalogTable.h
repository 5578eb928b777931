#pragma once
// The entries of one message catalog, parsed from the catalog's text: a
// table from key to text, and the diagnostics of the lines that were refused.
// A value type; ZELMsgCatalog keeps one per loaded catalog file.
//
// The text is UTF-8 (an opening byte-order mark is skipped), one item per
// line, lines ended by LF or CR LF: blank lines, comment lines ("//" as the
// first non-blank characters) and entries:
//
//   Thumbnail.Main.Tooltip = "Keyframe /P1 of /P2"; // an optional comment
//
// A key is one or more of A-Z a-z 0-9 '_' '.' '-'; spaces or tabs may stand
// between the parts. Inside the quotes \" stands for a quote, \\ for a
// backslash and \n for a line break; a text stays on its line. Parsing never
// fails as a whole: every other line (a broken entry, bytes that are not
// UTF-8, a NUL byte, a line over MaxLineBytes) is reported with its line
// number and skipped, and so is the second definition of a key; the rest
// loads. At most MaxDiagnostics problems are listed per file; one closing
// diagnostic counts the ones left out.

#include "Msg/ZELMsgDiagnostic.h"
#include "System/ZELPlatformExport.h"
#include "System/ZELStringHash.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class ZEL_PLATFORM_EXPORT ZELMsgCatalogTable {
public:
  static constexpr std::size_t MaxLineBytes = std::size_t{64} * 1024;
  static constexpr std::size_t MaxDiagnostics = 100;

  // Parses `content`; `file` names the source in the diagnostics.
  [[nodiscard]] static ZELMsgCatalogTable Parse(std::string_view content, const std::string& file);

  // The text of `key`, or null when the catalog has no such entry.
  [[nodiscard]] const std::string* Find(std::string_view key) const;
  [[nodiscard]] std::size_t GetEntryCount() const { return Entries.size(); }
  [[nodiscard]] const std::vector<ZELMsgDiagnostic>& GetDiagnostics() const { return Diagnostics; }
  [[nodiscard]] const std::string& GetFile() const { return File; }

private:
  struct Entry {
    std::string Text;
    int Line = 0;
  };

  void ParseLine(std::string_view line, int lineNumber);
  void AddDiagnostic(int lineNumber, std::string message);

  std::string File;
  std::unordered_map<std::string, Entry, ZELStringHash, std::equal_to<>> Entries;
  std::vector<ZELMsgDiagnostic> Diagnostics;
  std::size_t LeftOutDiagnostics = 0;
};

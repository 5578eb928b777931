#include "Msg/ZELMsgCatalogTable.h"

#include <cstdio>
#include <utility>

namespace {

// A line read as an entry: its key and unescaped text, or the reason it is not one.
struct ParsedLine {
  enum class Kind { Skip, Entry, Error };
  Kind What = Kind::Skip;
  std::string Key;
  std::string Text;
  std::string Error;
};

ParsedLine Failure(std::string message) {
  ParsedLine result;
  result.What = ParsedLine::Kind::Error;
  result.Error = std::move(message);
  return result;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsKeyCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

// A byte as it can be shown in a message: itself when printable ASCII, else its hex code.
std::string Describe(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20U && byte < 0x7FU) {
    return std::string("'") + c + "'";
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned int>(byte));
  return hex;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0U) == 0x80U; }

// Offset of the first byte that breaks well-formed UTF-8 (overlong forms,
// surrogates and code points over U+10FFFF included) or is NUL; npos if none.
std::size_t FindInvalidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead == 0U) {
      return i;
    }
    if (lead < 0x80U) {
      ++i;
      continue;
    }
    std::size_t followers = 0;
    unsigned char low = 0x80U; // allowed range of the second byte
    unsigned char high = 0xBFU;
    if (lead >= 0xC2U && lead <= 0xDFU) {
      followers = 1;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
      followers = 2;
      low = lead == 0xE0U ? 0xA0U : 0x80U;  // no overlong three-byte forms
      high = lead == 0xEDU ? 0x9FU : 0xBFU; // no surrogates
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
      followers = 3;
      low = lead == 0xF0U ? 0x90U : 0x80U;  // no overlong four-byte forms
      high = lead == 0xF4U ? 0x8FU : 0xBFU; // nothing above U+10FFFF
    } else {
      return i;
    }
    if (text.size() - i <= followers) {
      return i;
    }
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) {
      return i;
    }
    for (std::size_t k = 2; k <= followers; ++k) {
      if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) {
        return i;
      }
    }
    i += followers + 1;
  }
  return std::string_view::npos;
}

std::size_t SkipBlanks(std::string_view line, std::size_t at) {
  while (at < line.size() && IsBlank(line[at])) {
    ++at;
  }
  return at;
}

// Why the line cannot be text, before its syntax is looked at; empty when
// it can.
std::string TextProblem(std::string_view line) {
  if (line.size() > ZELMsgCatalogTable::MaxLineBytes) {
    return "line longer than " + std::to_string(ZELMsgCatalogTable::MaxLineBytes) + " bytes";
  }
  if (const std::size_t bad = FindInvalidUtf8(line); bad != std::string_view::npos) {
    return line[bad] == '\0' ? "NUL byte at column " + std::to_string(bad + 1)
                             : "byte " + Describe(line[bad]) + " at column " +
                                   std::to_string(bad + 1) + " is not UTF-8 text";
  }
  return {};
}

// Each step of an entry reads from `at` on, leaves `at` after what it read
// and gives why the line is no entry, or nothing.

// The key, up to a blank or '='.
std::string ReadKey(std::string_view line, std::size_t& at, std::string& key) {
  const std::size_t keyStart = at;
  while (at < line.size() && !IsBlank(line[at]) && line[at] != '=') {
    if (!IsKeyCharacter(line[at])) {
      return "character " + Describe(line[at]) + " is not allowed in a key";
    }
    ++at;
  }
  if (at == keyStart) {
    return "empty key before '='";
  }
  key.assign(line.substr(keyStart, at - keyStart));
  return {};
}

// '=' and the opening quote.
std::string ReadOpening(std::string_view line, std::size_t& at, const std::string& key) {
  at = SkipBlanks(line, at);
  if (at == line.size() || line[at] != '=') {
    return "missing '=' after the key \"" + key + "\"";
  }
  at = SkipBlanks(line, at + 1);
  if (at == line.size() || line[at] != '"') {
    return "missing opening quote of the text of \"" + key + "\"";
  }
  ++at;
  return {};
}

// The text, unescaped, up to the closing quote.
std::string ReadText(std::string_view line, std::size_t& at, const std::string& key,
                     std::string& text) {
  while (at < line.size()) {
    const char c = line[at++];
    if (c == '"') {
      return {};
    }
    if (c != '\\') {
      text += c;
      continue;
    }
    if (at == line.size()) {
      break; // a backslash at the end of the line escapes nothing: unterminated
    }
    const char escaped = line[at++];
    switch (escaped) {
    case '"':
    case '\\':
      text += escaped;
      break;
    case 'n':
      text += '\n';
      break;
    default:
      return "unknown escape sequence '\\" + std::string(1, escaped) + "' in the text of \"" + key +
             "\"";
    }
  }
  return "unterminated quote in the text of \"" + key + "\"";
}

// The closing ';' and nothing after it but blanks or a comment.
std::string ReadEnd(std::string_view line, std::size_t& at, const std::string& key) {
  at = SkipBlanks(line, at);
  if (at == line.size() || line[at] != ';') {
    return "missing ';' after the text of \"" + key + "\"";
  }
  at = SkipBlanks(line, at + 1);
  if (at != line.size() && line.substr(at, 2) != "//") {
    return "unexpected text after ';' of \"" + key + "\"";
  }
  return {};
}

// Reads one line (without its line break) as blank, comment or entry.
ParsedLine ReadLine(std::string_view line) {
  if (std::string problem = TextProblem(line); !problem.empty()) {
    return Failure(std::move(problem));
  }
  std::size_t at = SkipBlanks(line, 0);
  if (at == line.size() || line.substr(at, 2) == "//") {
    return {}; // blank or comment
  }
  ParsedLine result;
  std::string problem = ReadKey(line, at, result.Key);
  if (problem.empty()) {
    problem = ReadOpening(line, at, result.Key);
  }
  if (problem.empty()) {
    problem = ReadText(line, at, result.Key, result.Text);
  }
  if (problem.empty()) {
    problem = ReadEnd(line, at, result.Key);
  }
  if (!problem.empty()) {
    return Failure(std::move(problem));
  }
  result.What = ParsedLine::Kind::Entry;
  return result;
}

} // namespace

ZELMsgCatalogTable ZELMsgCatalogTable::Parse(std::string_view content, const std::string& file) {
  ZELMsgCatalogTable table;
  table.File = file;

  // An opening byte-order mark is not part of the first line.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") {
    content.remove_prefix(3);
  }

  // Line by line; the last line need not end with a line break.
  int lineNumber = 0;
  while (!content.empty()) {
    ++lineNumber;
    const std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    table.ParseLine(line, lineNumber);
  }

  // Say how many problems did not fit in the list.
  if (table.LeftOutDiagnostics > 0) {
    table.Diagnostics.push_back(
        {file, 0, std::to_string(table.LeftOutDiagnostics) + " further problems not listed"});
  }
  return table;
}

const std::string* ZELMsgCatalogTable::Find(std::string_view key) const {
  const auto found = Entries.find(key);
  return found != Entries.end() ? &found->second.Text : nullptr;
}

void ZELMsgCatalogTable::ParseLine(std::string_view line, int lineNumber) {
  ParsedLine parsed = ReadLine(line);
  switch (parsed.What) {
  case ParsedLine::Kind::Skip:
    return;
  case ParsedLine::Kind::Error:
    AddDiagnostic(lineNumber, std::move(parsed.Error));
    return;
  case ParsedLine::Kind::Entry:
    break;
  }
  const auto [existing, inserted] =
      Entries.try_emplace(std::move(parsed.Key), Entry{std::move(parsed.Text), lineNumber});
  if (!inserted) {
    AddDiagnostic(lineNumber, "duplicate key \"" + existing->first + "\", first defined on line " +
                                  std::to_string(existing->second.Line) + "; this line is ignored");
  }
}

void ZELMsgCatalogTable::AddDiagnostic(int lineNumber, std::string message) {
  if (Diagnostics.size() >= MaxDiagnostics) {
    ++LeftOutDiagnostics;
    return;
  }
  Diagnostics.push_back({File, lineNumber, std::move(message)});
}

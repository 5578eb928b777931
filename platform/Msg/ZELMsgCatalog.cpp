#include "Msg/ZELMsgCatalog.h"

#include "Msg/ZELMsgCatalogTable.h"
#include "System/ZELAllocator.h"
#include "System/ZELFailureReason.h"
#include "System/ZELFileIO.h"
#include "System/ZELResourceLocator.h"
#include "System/ZELStringHash.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace {

// The loaded catalogs, keyed by file path so that a change of resource
// folder loads the catalogs of the new folder, and found again by catalog
// name while the folder stays the one they were resolved in, without
// building the path. Made on first use.
struct CatalogCache {
  std::map<std::string, ZELMsgCatalogTable, std::less<>> Tables;
  std::unordered_map<std::string, const ZELMsgCatalogTable*, ZELStringHash, std::equal_to<>> ByName;
  std::uint64_t ByNameVersion = 0; // ZELResourceLocator::GetDirectoryVersion of ByName
  std::vector<ZELMsgDiagnostic> Diagnostics;
  ZELMsgCatalog::DiagnosticEcho Echo = ZELMsgCatalog::DiagnosticEcho::Off;
};

CatalogCache& Cache() {
  static CatalogCache cache;
  return cache;
}

void Collect(CatalogCache& cache, const ZELMsgDiagnostic& diagnostic) {
  cache.Diagnostics.push_back(diagnostic);
  if (cache.Echo == ZELMsgCatalog::DiagnosticEcho::Stderr) {
    std::fprintf(stderr, "%s:%d: %s\n", diagnostic.File.c_str(), diagnostic.Line,
                 diagnostic.Message.c_str());
  }
}

// The text of a catalog file, in one block of the allocator's: the file is
// the catalog's one large buffer, and an injected failure reaches it.
struct FreeBlock {
  void operator()(char* block) const noexcept { ZELAllocator::Free(block); }
};
struct CatalogText {
  std::unique_ptr<char, FreeBlock> Bytes;
  std::size_t Length = 0;
  [[nodiscard]] std::string_view View() const { return {Bytes.get(), Length}; }
};

// How reading a catalog file went.
enum class ReadOutcome { Read, Problem, OutOfMemory };

// The whole file, or an empty text with `problem` set. The file is read as
// big as it was when opened; a file that shrinks meanwhile cannot be read.
ReadOutcome ReadCatalogFile(const std::string& path, CatalogText& text, std::string& problem) {
  ZELRegularFile file;
  const std::error_code error =
      ZELOpenRegularFile(path.c_str(), ZELMsgCatalog::MaxFileBytes, file, ZELLinkPolicy::Follow);
  if (error == std::errc::file_too_large) {
    problem = "catalog file larger than " + std::to_string(ZELMsgCatalog::MaxFileBytes) +
              " bytes; not loaded";
    return ReadOutcome::Problem;
  }
  if (error == std::errc::no_such_file_or_directory || error == std::errc::is_a_directory ||
      error == std::errc::invalid_argument) {
    problem = "catalog file not found";
    return ReadOutcome::Problem;
  }
  if (error) {
    problem = "catalog file cannot be opened";
    return ReadOutcome::Problem;
  }
  const auto size = static_cast<std::size_t>(file.Status.st_size);
  // One byte more than the text, so that an empty file too has a block.
  text.Bytes.reset(static_cast<char*>(ZELAllocator::Allocate(size + 1)));
  if (!text.Bytes) {
    problem = "catalog file cannot be read: out of memory; it is read again at the next lookup";
    return ReadOutcome::OutOfMemory;
  }
  if (ZELReadAt(file.Descriptor.Get(), 0,
                {reinterpret_cast<std::uint8_t*>(text.Bytes.get()), size})) {
    problem = "catalog file cannot be read";
    return ReadOutcome::Problem;
  }
  text.Length = size;
  return ReadOutcome::Read;
}

// The table of the catalog file at `path`, loaded and cached on first use;
// null when the file could not be read for lack of memory (nothing is cached
// then, so the next lookup reads it again).
const ZELMsgCatalogTable* LoadTable(const std::string& path) {
  CatalogCache& cache = Cache();
  if (const auto found = cache.Tables.find(path); found != cache.Tables.end()) {
    return &found->second;
  }

  // Read the file; an unreadable one is cached empty and reported once.
  std::string problem;
  CatalogText text;
  const ReadOutcome outcome = ReadCatalogFile(path, text, problem);
  if (!problem.empty()) {
    Collect(cache, {path, 0, problem});
    ZELFailureReason::SetFailedResource(path.c_str() + path.find_last_of('/') + 1);
  }
  if (outcome == ReadOutcome::OutOfMemory) {
    return nullptr;
  }

  // Parse it and keep its diagnostics with the others.
  ZELMsgCatalogTable table =
      ZELMsgCatalogTable::Parse(outcome == ReadOutcome::Read ? text.View() : "", path);
  for (const ZELMsgDiagnostic& diagnostic : table.GetDiagnostics()) {
    Collect(cache, diagnostic);
  }
  return &cache.Tables.emplace(path, std::move(table)).first->second;
}

// The table of the catalog named `catalog` in the current resource folder, or
// null when the name is not a plain one, its path cannot be had or its file
// cannot be read for lack of memory.
const ZELMsgCatalogTable* FindTable(const ZELString& catalog) {
  CatalogCache& cache = Cache();
  // Found by name, unless the folder was chosen again since. Only names
  // that passed the check below are remembered.
  const std::uint64_t version = ZELResourceLocator::GetDirectoryVersion();
  if (cache.ByNameVersion != version) {
    cache.ByName.clear();
    cache.ByNameVersion = version;
  }
  if (const auto found = cache.ByName.find(catalog.View()); found != cache.ByName.end()) {
    return found->second;
  }
  // Otherwise by its file, loaded on first use; only a plain catalog name
  // reaches the resource folder.
  if (!ZELMsgCatalog::IsCatalogName(catalog)) {
    return nullptr;
  }
  std::string fileName(catalog.View());
  fileName += ".msgcat";
  std::string path;
  if (ZELFailed(ZELResourceLocator::Resolve(fileName.c_str(), path))) {
    return nullptr;
  }
  // A table that could not be had (no memory) is not remembered: the next
  // lookup tries again.
  const ZELMsgCatalogTable* table = LoadTable(path);
  if (table != nullptr) {
    cache.ByName.emplace(catalog.View(), table);
  }
  return table;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// `text` with every "/Pn" for n in 1..count replaced by parameters[n - 1].
ZELUnicodeString Substitute(std::string_view text, const ZELUnicodeString* parameters, int count) {
  ZELUnicodeString result;
  result.Reserve(text.size());
  std::size_t copiedUpTo = 0;
  std::size_t at = 0;
  while ((at = text.find("/P", at)) != std::string_view::npos) {
    // The longest run of digits after "/P", its value capped so it cannot overflow.
    std::size_t end = at + 2;
    long long number = 0;
    while (end < text.size() && IsDigit(text[end])) {
      if (number <= count) {
        number = number * 10 + (text[end] - '0');
      }
      ++end;
    }
    // Replace it only when it names one of the parameters.
    if (end == at + 2 || number < 1 || number > count) {
      at += 2;
      continue;
    }
    result.Append(ZELUnicodeString(text.data() + copiedUpTo, at - copiedUpTo));
    result.Append(parameters[number - 1]);
    copiedUpTo = end;
    at = end;
  }
  result.Append(ZELUnicodeString(text.data() + copiedUpTo, text.size() - copiedUpTo));
  return result;
}

} // namespace

ZELUnicodeString ZELMsgCatalog::BuildMessage(const ZELString& catalog, const ZELString& key,
                                             const ZELUnicodeString* parameters, int parameterCount,
                                             const ZELUnicodeString& defaultText,
                                             const char* /*last*/) {
  const ZELMsgCatalogTable* table = FindTable(catalog);
  if (table == nullptr) {
    return defaultText;
  }

  const std::string* text = table->Find(key.View());
  if (text == nullptr) {
    return defaultText;
  }

  if (parameters == nullptr || parameterCount <= 0) {
    return ZELUnicodeString(text->data(), text->size());
  }
  return Substitute(*text, parameters, parameterCount);
}

bool ZELMsgCatalog::IsCatalogName(const ZELString& catalog) {
  const std::string_view name = catalog.View();
  if (name.empty() || name.size() > MaxCatalogNameBytes) {
    return false;
  }
  for (const char c : name) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_';
    if (!allowed) {
      return false;
    }
  }
  return true;
}

std::vector<ZELMsgDiagnostic> ZELMsgCatalog::GetDiagnostics() { return Cache().Diagnostics; }

void ZELMsgCatalog::ClearCache() {
  CatalogCache& cache = Cache();
  cache.ByName.clear();
  cache.Tables.clear();
  cache.Diagnostics.clear();
}

void ZELMsgCatalog::SetDiagnosticEcho(DiagnosticEcho echo) { Cache().Echo = echo; }

ZELMsgCatalog::DiagnosticEcho ZELMsgCatalog::GetDiagnosticEcho() { return Cache().Echo; }

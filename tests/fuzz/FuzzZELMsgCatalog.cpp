// A message catalog file holding any bytes, looked up the way the widget
// looks up its texts. The input is: one byte giving the number of parameters
// (0 to 11), the key to look up up to the first line feed, then the file.
// The lookup from the file gives what parsing the same text in memory gives:
// the default text for a key the catalog lacks, the entry's text as written
// when there are no parameters or nothing to replace.

#include "Msg/ZELMsgCatalog.h"
#include "Msg/ZELMsgCatalogTable.h"
#include "System/ZELResourceLocator.h"
#include "System/ZELString.h"
#include "System/ZELUnicodeString.h"
#include "ZELFuzzBytes.h"
#include "ZELFuzzCheck.h"
#include "ZELFuzzFolder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The file of catalog "Foo" is "Foo" + this.
constexpr const char* CatalogExtension = ".msgcat";
constexpr int MaxParameters = 11;

const ZELFuzzFolder& Folder() {
  static const ZELFuzzFolder folder;
  return folder;
}

ZELUnicodeString Look(const char* catalog, std::string_view key, const ZELUnicodeString* parameters,
                      int count) {
  return ZELMsgCatalog::BuildMessage(ZELString(catalog), ZELString(key.data(), key.size()),
                                     parameters, count, ZELUnicodeString("<default>"), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  ZELResourceLocator::SetResourceDirectory(Folder().GetPath());
  // The files must be where the catalog looks, or every input would fuzz a
  // missing file.
  Folder().WriteFile(std::string("Probe") + CatalogExtension, "Probe = \"found\";\n");
  if (!(Look("Probe", "Probe", nullptr, 0) == "found")) {
    std::fprintf(stderr, "catalog files are no longer named <catalog>%s\n", CatalogExtension);
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZELFuzzBytes bytes(data, size);
  const int count = bytes.TakeByte() % (MaxParameters + 1);
  const std::string_view key = bytes.TakeLine();
  const std::string_view content = bytes.TakeRest();
  Folder().WriteFile(std::string("Fuzz") + CatalogExtension, content);
  ZELMsgCatalog::ClearCache();

  std::array<ZELUnicodeString, MaxParameters> parameters;
  for (int i = 0; i < MaxParameters; ++i) {
    parameters[static_cast<std::size_t>(i)] =
        ZELUnicodeString(("<" + std::to_string(i + 1) + ">").c_str());
  }
  const ZELUnicodeString text = Look("Fuzz", key, count > 0 ? parameters.data() : nullptr, count);

  // The same text parsed in memory decides what the lookup gives.
  const ZELMsgCatalogTable table = ZELMsgCatalogTable::Parse(content, "Fuzz");
  const std::string* entry = table.Find(key);
  if (entry == nullptr) {
    ZEL_FUZZ_CHECK(text == "<default>");
  } else if (count == 0 || entry->find("/P") == std::string::npos) {
    ZEL_FUZZ_CHECK(text.View() == *entry);
  }

  // The diagnostics: those of the file, within their bound, on its lines.
  const std::vector<ZELMsgDiagnostic> diagnostics = ZELMsgCatalog::GetDiagnostics();
  ZEL_FUZZ_CHECK(diagnostics.size() == table.GetDiagnostics().size());
  ZEL_FUZZ_CHECK(diagnostics.size() <= ZELMsgCatalogTable::MaxDiagnostics + 1);
  const std::size_t lines =
      static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1;
  for (const ZELMsgDiagnostic& diagnostic : diagnostics) {
    ZEL_FUZZ_CHECK(diagnostic.Line >= 0 && static_cast<std::size_t>(diagnostic.Line) <= lines);
    ZEL_FUZZ_CHECK(!diagnostic.Message.empty());
  }
  return 0;
}

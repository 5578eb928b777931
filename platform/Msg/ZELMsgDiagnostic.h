#pragma once
// One problem found while loading a message catalog: the file it was found
// in, the 1-based line (0 when it concerns the whole file) and a message a
// person can act on. A plain value; ZELMsgCatalog collects them.

#include <string>

struct ZELMsgDiagnostic {
  std::string File;
  int Line = 0;
  std::string Message;
};

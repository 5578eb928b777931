#pragma once
// Forward declarations of the Msg framework.

struct ZELMsgDiagnostic;
class ZELMsgCatalogTable;
class ZELMsgCatalog;

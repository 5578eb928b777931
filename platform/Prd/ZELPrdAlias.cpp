/*
 * Forwards alias reads and writes to the held product, and answers interface queries itself first,
 * then through the product.
 */
#include "Prd/ZELPrdAlias.h"

#include "Prd/ZELPrdProduct.h"

ZEL_DEFINE_CLASS(ZELPrdAlias, ZELIAlias, "ZELProductStructure")

ZELPrdAlias::ZELPrdAlias(ZELPrdProduct* product)
    : Product(ZELRefPtr<ZELPrdProduct>::Retain(product)) {}

// Defaulted here because releasing Product needs ZELPrdProduct as a complete type.
ZELPrdAlias::~ZELPrdAlias() = default;

HRESULT ZELPrdAlias::QueryInterface(const IID& iid, void** object) {
  const HRESULT status = ZELBaseUnknown::QueryInterface(iid, object);
  // Only E_NOINTERFACE passes the query on; success or another failure is returned as it is.
  if (status != E_NOINTERFACE) {
    return status;
  }
  return Product->QueryInterface(iid, object);
}

HRESULT ZELPrdAlias::QueryInterface(const char* interfaceName, void** object) {
  const HRESULT status = ZELBaseUnknown::QueryInterface(interfaceName, object);
  if (status != E_NOINTERFACE) {
    return status;
  }
  return Product->QueryInterface(interfaceName, object);
}

HRESULT ZELPrdAlias::SetAlias(const ZELUnicodeString& alias) { return Product->SetAlias(alias); }

ZELUnicodeString ZELPrdAlias::GetAlias() const { return Product->GetAlias(); }

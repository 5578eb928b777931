#include "Rba/ZELRbaPLMServices.h"

#include "Prd/ZELIPrdObject.h"
#include "System/ZELRefPtr.h"

namespace {

// The root product of the session; its reference goes when the library unloads.
ZELRefPtr<ZELIPrdObject> rootProduct;

} // namespace

HRESULT ZELRbaPLMServices::GetRootProduct(ZELIPrdObject** product) {
  if (product == nullptr) {
    return E_POINTER;
  }
  *product = ZELRefPtr<ZELIPrdObject>(rootProduct).Detach();
  return *product != nullptr ? S_OK : S_FALSE;
}

void ZELRbaPLMServices::SetRootProduct(ZELIPrdObject* product) {
  // The new reference is taken before the old one goes, which may be the same.
  rootProduct = ZELRefPtr<ZELIPrdObject>::Retain(product);
}

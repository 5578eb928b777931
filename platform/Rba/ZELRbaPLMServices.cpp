#include "Rba/ZELRbaPLMServices.h"

#include "Prd/ZELIPrdObject.h"

namespace {

// Holds the root product's reference; drops it when the library unloads.
struct RootProductSlot {
  ZELIPrdObject* Product = nullptr;
  RootProductSlot() = default;
  RootProductSlot(const RootProductSlot&) = delete;
  RootProductSlot& operator=(const RootProductSlot&) = delete;
  ~RootProductSlot() {
    if (Product != nullptr) {
      Product->Release();
    }
  }
};

RootProductSlot rootProduct;

} // namespace

HRESULT ZELRbaPLMServices::GetRootProduct(ZELIPrdObject** product) {
  if (product == nullptr) {
    return E_POINTER;
  }
  *product = rootProduct.Product;
  if (*product == nullptr) {
    return S_FALSE;
  }
  (*product)->AddRef();
  return S_OK;
}

void ZELRbaPLMServices::SetRootProduct(ZELIPrdObject* product) {
  if (product != nullptr) {
    product->AddRef(); // first, in case it is the current root
  }
  ZELIPrdObject* previous = rootProduct.Product;
  rootProduct.Product = product;
  if (previous != nullptr) {
    previous->Release();
  }
}

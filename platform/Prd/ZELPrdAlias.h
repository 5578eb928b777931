#pragma once
// The alias of one ZELPrdProduct, handed out by the product's QueryInterface
// for IID_ZELIAlias. The tear-off holds a reference on its product, so the
// product lives at least as long as the alias; reading and writing go to the
// product. Interfaces that the tear-off itself does not have are asked of the
// product.

#include "Prd/ZELIAlias.h"
#include "System/ZELRefPtr.h"

class ZELPrdProduct;

class ZEL_PLATFORM_EXPORT ZELPrdAlias : public ZELIAlias {
  ZEL_DECLARE_CLASS(ZELPrdAlias)

public:
  // Takes a reference on `product`, which must not be null.
  explicit ZELPrdAlias(ZELPrdProduct* product);
  ZELPrdAlias(const ZELPrdAlias&) = delete;
  ZELPrdAlias& operator=(const ZELPrdAlias&) = delete;
  ~ZELPrdAlias() override;

  HRESULT QueryInterface(const IID& iid, void** object) override;
  HRESULT QueryInterface(const char* interfaceName, void** object) override;

  HRESULT SetAlias(const ZELUnicodeString& alias) override;
  ZELUnicodeString GetAlias() const override;

  // Borrowed.
  [[nodiscard]] ZELPrdProduct* GetProduct() const { return Product.Get(); }

private:
  ZELRefPtr<ZELPrdProduct> Product;
};

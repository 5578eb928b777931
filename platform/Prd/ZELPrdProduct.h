#pragma once
// A product of the stand-in product structure. A product can be
//   - an instance of a reference product (SetReferenceObject; it holds a
//     reference on it), whose GetReferenceObject then yields that product;
//   - the father of child products (AddChild; the father holds a reference
//     on each child, a child's pointer to its father is weak and is cleared
//     when the father goes);
//   - the carrier of an alias (SetAlias): then QueryInterface(IID_ZELIAlias)
//     answers with a new ZELPrdAlias tear-off that keeps the product alive.
//     Without an alias the query fails with E_NOINTERFACE.
// SetReferenceStatus makes GetReferenceObject fail with the given negative
// status, as a reference that cannot be loaded would.
//
//   auto reference = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Engine"));
//   reference->SetAlias("Engine V8");
//   auto root = ZELRefPtr<ZELPrdProduct>::Adopt(new ZELPrdProduct("Engine.1"));
//   root->SetReferenceObject(reference.Get()); // root holds its own reference

#include "Prd/ZELIPrdObject.h"
#include "System/ZELRefPtr.h"

#include <vector>

class ZEL_PLATFORM_EXPORT ZELPrdProduct : public ZELIPrdObject {
  ZEL_DECLARE_CLASS(ZELPrdProduct)

public:
  ZELPrdProduct();
  explicit ZELPrdProduct(const ZELUnicodeString& name);
  explicit ZELPrdProduct(const char* name);
  ZELPrdProduct(const ZELPrdProduct&) = delete;
  ZELPrdProduct& operator=(const ZELPrdProduct&) = delete;
  ~ZELPrdProduct() override;

  // The alias tear-off for IID_ZELIAlias (when there is an alias); every
  // other interface along the class chain.
  HRESULT QueryInterface(const IID& iid, void** object) override;
  HRESULT QueryInterface(const char* interfaceName, void** object) override;

  ZELUnicodeString GetPrdName() const override;
  HRESULT GetPrdFather(ZELIPrdObject** father) override;
  HRESULT GetReferenceObject(void** reference, const IID& iid) override;

  void SetPrdName(const ZELUnicodeString& name);

  // Holds its own reference on `reference`; null removes the reference.
  void SetReferenceObject(ZELIPrdObject* reference);
  // S_OK (the default) lets GetReferenceObject answer normally; a negative
  // status makes it fail with that status. Non-negative values other than
  // S_OK count as S_OK.
  void SetReferenceStatus(HRESULT status);
  [[nodiscard]] HRESULT GetReferenceStatus() const { return ReferenceStatus; }

  // Places `child` in this product (holding a reference on it) and makes
  // this product its father; a child already placed elsewhere moves here.
  // E_POINTER for null, E_INVALIDARG for this product itself or one of its
  // fathers.
  HRESULT AddChild(ZELPrdProduct* child);
  // Takes `child` out of this product and drops the reference; E_INVALIDARG
  // when it is not a child of this product.
  HRESULT RemoveChild(ZELPrdProduct* child);
  [[nodiscard]] int GetChildCount() const { return static_cast<int>(Children.size()); }
  // Borrowed; null outside 0 .. GetChildCount() - 1.
  [[nodiscard]] ZELPrdProduct* GetChild(int index) const;

  // The alias: an empty alias is an alias too; ClearAlias removes it.
  HRESULT SetAlias(const ZELUnicodeString& alias);
  void ClearAlias();
  [[nodiscard]] bool HasAlias() const { return AliasDefined; }
  [[nodiscard]] ZELUnicodeString GetAlias() const { return Alias; }

private:
  ZELUnicodeString Name;
  ZELPrdProduct* Father = nullptr; // weak
  std::vector<ZELRefPtr<ZELPrdProduct>> Children;
  ZELRefPtr<ZELIPrdObject> Reference;
  HRESULT ReferenceStatus = S_OK;
  ZELUnicodeString Alias;
  bool AliasDefined = false;
};

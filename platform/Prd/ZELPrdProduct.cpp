#include "Prd/ZELPrdProduct.h"

#include "Prd/ZELPrdAlias.h"

#include <algorithm>
#include <cstring>
#include <utility>

ZEL_DEFINE_CLASS(ZELPrdProduct, ZELIPrdObject, "ZELProductStructure")

ZELPrdProduct::ZELPrdProduct() = default;

ZELPrdProduct::ZELPrdProduct(const ZELUnicodeString& name) : Name(name) {}

ZELPrdProduct::ZELPrdProduct(const char* name) : Name(name) {}

ZELPrdProduct::~ZELPrdProduct() {
  // Children that others keep alive must not point back here; the members
  // release the references.
  for (const ZELRefPtr<ZELPrdProduct>& child : Children) {
    child->Father = nullptr;
  }
}

HRESULT ZELPrdProduct::QueryInterface(const IID& iid, void** object) {
  if (object == nullptr || !(iid == IID_ZELIAlias)) {
    return ZELBaseUnknown::QueryInterface(iid, object);
  }
  *object = nullptr;
  if (!AliasDefined) {
    return E_NOINTERFACE;
  }
  // The tear-off is made per query; it holds the product while it lives.
  ZELPrdAlias* alias = new ZELPrdAlias(this);
  if (alias == nullptr) {
    return E_OUTOFMEMORY;
  }
  *object = static_cast<ZELIAlias*>(alias);
  return S_OK;
}

HRESULT ZELPrdProduct::QueryInterface(const char* interfaceName, void** object) {
  if (interfaceName != nullptr && std::strcmp(interfaceName, "ZELIAlias") == 0) {
    return QueryInterface(IID_ZELIAlias, object);
  }
  return ZELBaseUnknown::QueryInterface(interfaceName, object);
}

ZELUnicodeString ZELPrdProduct::GetPrdName() const { return Name; }

void ZELPrdProduct::SetPrdName(const ZELUnicodeString& name) { Name = name; }

HRESULT ZELPrdProduct::GetPrdFather(ZELIPrdObject** father) {
  if (father == nullptr) {
    return E_POINTER;
  }
  *father = ZELRefPtr<ZELIPrdObject>::Retain(Father).Detach(); // the caller's reference
  return S_OK;
}

HRESULT ZELPrdProduct::GetReferenceObject(void** reference, const IID& iid) {
  if (reference == nullptr) {
    return E_POINTER;
  }
  *reference = nullptr;
  if (ZELFailed(ReferenceStatus)) {
    return ReferenceStatus;
  }
  if (!Reference) {
    return S_OK;
  }
  return Reference->QueryInterface(iid, reference);
}

void ZELPrdProduct::SetReferenceObject(ZELIPrdObject* reference) {
  Reference = ZELRefPtr<ZELIPrdObject>::Retain(reference);
}

void ZELPrdProduct::SetReferenceStatus(HRESULT status) {
  ReferenceStatus = ZELFailed(status) ? status : S_OK;
}

HRESULT ZELPrdProduct::AddChild(ZELPrdProduct* child) {
  if (child == nullptr) {
    return E_POINTER;
  }
  // Refuse a cycle: the child may be neither this product nor a father of it.
  for (const ZELPrdProduct* ancestor = this; ancestor != nullptr; ancestor = ancestor->Father) {
    if (ancestor == child) {
      return E_INVALIDARG;
    }
  }
  if (child->Father == this) {
    return S_OK;
  }
  // Take the new reference before the old father drops its own, so that
  // a child held by its father alone survives the move.
  auto held = ZELRefPtr<ZELPrdProduct>::Retain(child);
  if (child->Father != nullptr) {
    (void)child->Father->RemoveChild(child);
  }
  // This product becomes its father and holds it.
  Children.push_back(std::move(held));
  child->Father = this;
  return S_OK;
}

HRESULT ZELPrdProduct::RemoveChild(ZELPrdProduct* child) {
  const auto found = std::find(Children.begin(), Children.end(), child);
  if (child == nullptr || found == Children.end()) {
    return E_INVALIDARG;
  }
  // The father is cleared before the reference goes.
  const ZELRefPtr<ZELPrdProduct> removed = std::move(*found);
  Children.erase(found);
  child->Father = nullptr;
  return S_OK;
}

ZELPrdProduct* ZELPrdProduct::GetChild(int index) const {
  if (index < 0 || index >= GetChildCount()) {
    return nullptr;
  }
  return Children[static_cast<std::size_t>(index)].Get();
}

HRESULT ZELPrdProduct::SetAlias(const ZELUnicodeString& alias) {
  Alias = alias;
  AliasDefined = true;
  return S_OK;
}

void ZELPrdProduct::ClearAlias() {
  Alias.Clear();
  AliasDefined = false;
}

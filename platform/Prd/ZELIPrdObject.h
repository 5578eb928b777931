#pragma once
// An object of the product structure: a product instance with a name, the
// product it is placed in (its father) and the reference product it is an
// instance of. Reference counted.
//
// The order of the virtual operations is part of the platform's binary
// interface: GetPrdName, GetPrdFather, then GetReferenceObject, right after
// those of ZELBaseUnknown.
//
//   ZELRefPtr<ZELIPrdObject> reference;
//   if (instance->GetReferenceObject(reference.OutVoid(), IID_ZELIPrdObject) >= 0 && reference) {
//     ZELUnicodeString name = reference->GetPrdName(); // released when `reference` goes
//   }

#include "System/ZELBaseUnknown.h"
#include "System/ZELUnicodeString.h"

extern ZEL_PLATFORM_EXPORT const IID IID_ZELIPrdObject;

class ZEL_PLATFORM_EXPORT ZELIPrdObject : public ZELBaseUnknown {
  ZEL_DECLARE_CLASS(ZELIPrdObject)

public:
  // The instance name shown in the product tree.
  virtual ZELUnicodeString GetPrdName() const = 0;
  // The product this one is placed in, with a reference for the caller, or
  // null for a root; S_OK either way, E_POINTER for a null out-pointer.
  virtual HRESULT GetPrdFather(ZELIPrdObject** father) = 0;
  // The reference product of this instance, asked for the interface `iid`:
  // on success *reference holds it with a reference for the caller, or null
  // when the instance has no reference. On failure *reference is null and the
  // status negative.
  virtual HRESULT GetReferenceObject(void** reference, const IID& iid) = 0;

protected:
  ZELIPrdObject() = default;
  ZELIPrdObject(const ZELIPrdObject&) = default;
  ZELIPrdObject& operator=(const ZELIPrdObject&) = default;
};

#pragma once
// The root interface of the object model: interface queries and reference
// counting. An object starts with one reference, held by whoever made it;
// Release deletes the object when the last reference goes.

#include "System/GUID.h"
#include "System/ZELTypes.h"

extern ZEL_PLATFORM_EXPORT const IID IID_IUnknown;

class ZEL_PLATFORM_EXPORT IUnknown {
public:
  // On success *object receives the interface with a reference for the caller.
  virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

protected:
  IUnknown() = default;
  IUnknown(const IUnknown&) = default;
  IUnknown& operator=(const IUnknown&) = default;
  ~IUnknown() = default;
};

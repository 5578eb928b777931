#pragma once
// Late-bound automation interface. The stand-in platform offers no type
// information, so its operations answer E_NOTIMPL unless a class overrides them.

#include "System/IUnknown.h"

extern ZEL_PLATFORM_EXPORT const IID IID_IDispatch;

class ZEL_PLATFORM_EXPORT IDispatch : public IUnknown {
public:
  virtual HRESULT GetTypeInfoCount(unsigned int* count) = 0;
  virtual HRESULT GetTypeInfo(unsigned int index, unsigned long locale, void** typeInfo) = 0;
  virtual HRESULT GetIDsOfNames(const IID& iid, char** names, unsigned int count,
                                unsigned long locale, long* dispatchIds) = 0;
  virtual HRESULT Invoke(long dispatchId, const IID& iid, unsigned long locale,
                         unsigned short flags, void* parameters, void* result, void* exceptionInfo,
                         unsigned int* argumentError) = 0;

protected:
  IDispatch() = default;
  IDispatch(const IDispatch&) = default;
  IDispatch& operator=(const IDispatch&) = default;
  ~IDispatch() = default;
};

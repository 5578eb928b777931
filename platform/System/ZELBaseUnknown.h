#pragma once
// The reference-counted root class of the object model.
//
// A new object carries one reference, owned by whoever made it; AddRef adds
// one, Release drops one and deletes the object at zero. Objects are
// allocated by ZELAllocator through the class-level operators below, which
// yield null instead of throwing, so `new ZELFoo(...)` may give null and then
// runs no constructor. Every live object is counted, so a test can prove that
// everything it made was released.
//
// The order of the virtual operations is part of the platform's binary
// interface and must not change.

#include "System/IDispatch.h"
#include "System/ZELClassMacros.h"
#include "System/ZELMetaClass.h"

#include <cstddef>
#include <cstdint>

extern ZEL_PLATFORM_EXPORT const IID IID_ZELBaseUnknown;

class ZEL_PLATFORM_EXPORT ZELBaseUnknown : public IDispatch {
public:
  ZELBaseUnknown();
  // A copy is a new object: it starts with its own single reference.
  ZELBaseUnknown(const ZELBaseUnknown& other);
  ZELBaseUnknown& operator=(const ZELBaseUnknown& other);

  // 1-3: IUnknown. An interface is found when it names this object's class or
  // one of its bases.
  HRESULT QueryInterface(const IID& iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // 4-7: IDispatch; no type information is offered.
  HRESULT GetTypeInfoCount(unsigned int* count) override;
  HRESULT GetTypeInfo(unsigned int index, unsigned long locale, void** typeInfo) override;
  HRESULT GetIDsOfNames(const IID& iid, char** names, unsigned int count, unsigned long locale,
                        long* dispatchIds) override;
  HRESULT Invoke(long dispatchId, const IID& iid, unsigned long locale, unsigned short flags,
                 void* parameters, void* result, void* exceptionInfo,
                 unsigned int* argumentError) override;
  // 8: the query by class or interface name.
  virtual HRESULT QueryInterface(const char* interfaceName, void** object);
  // 9: the destructor.
  virtual ~ZELBaseUnknown();
  // 10-12: identity, answered from the class's meta-object.
  virtual ZELMetaClass* GetMetaObject() const;
  virtual const char* IsA() const;
  virtual int IsAKindOf(const char* name) const;
  // 13-14: the object that implements this one (itself unless set otherwise).
  virtual ZELBaseUnknown* GetImpl() const;
  virtual void SetImpl(ZELBaseUnknown* implementation);
  // 15: non-zero for an object that stands for nothing.
  virtual int IsNull() const;
  // 16: non-zero when both stand for the same implementation.
  virtual int IsEqual(const ZELBaseUnknown* other) const;
  // 17: a notice from the component that owns the object; ignored by default.
  virtual HRESULT ChangeComponentState(int state);

  // Identity of the class itself; the class registers on first use.
  static ZELMetaClass* MetaObject();
  static const CLSID& ClassId();
  static const char* ClassName();
  static ZELBaseUnknown* CreateItself();

  [[nodiscard]] ULONG GetRefCount() const { return RefCount; }

  // Class-level allocation: null instead of an exception.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block) noexcept;
  // Objects constructed in caller-provided storage (members, the stack).
  static void* operator new(std::size_t /*size*/, void* place) noexcept { return place; }
  static void operator delete(void* block, void* place) noexcept;

  // Objects constructed and not yet destroyed in this process; read on the
  // user-interface thread.
  [[nodiscard]] static std::int64_t GetLiveObjectCount();

private:
  static ZELMetaClass* meta_object;
  ULONG RefCount = 1;
  ZELBaseUnknown* Impl = nullptr;
};

#include "System/ZELBaseUnknown.h"

#include "System/ZELAllocator.h"

#include <atomic>
#include <cstring>

constinit const IID IID_IUnknown = GUID::FromName("IUnknown");
constinit const IID IID_IDispatch = GUID::FromName("IDispatch");
constinit const IID IID_ZELBaseUnknown = GUID::FromName("ZELBaseUnknown");

namespace {

// Objects made less objects unmade: the user-interface thread's in a plain
// integer, so that making a widget's dozens of objects costs no locked
// instruction; other threads' (the image store's writer lets images go) in
// an atomic one. Either may go below zero for objects made on one thread and
// unmade on another; the sum is the count.
std::int64_t ownThreadLiveObjects = 0;
std::atomic<std::int64_t> otherThreadsLiveObjects{0};

void CountObjects(std::int64_t change) {
  if (ZELAllocator::IsObjectThread()) {
    ownThreadLiveObjects += change;
  } else {
    otherThreadsLiveObjects.fetch_add(change, std::memory_order_relaxed);
  }
}

// The two COM interfaces at the root of the class tree.
const ZELMetaClass* RootInterfaceMeta() {
  static const ZELMetaClass* dispatch = fct_RetrieveMetaObject(
      "IDispatch", ZEL_InterfaceClass,
      fct_RetrieveMetaObject("IUnknown", ZEL_InterfaceClass, nullptr, "ZELNull", "System",
                             static_cast<long>(sizeof(void*))),
      "ZELNull", "System", static_cast<long>(sizeof(void*)));
  return dispatch;
}

} // namespace

ZELMetaClass* ZELBaseUnknown::meta_object = nullptr;

ZELBaseUnknown::ZELBaseUnknown() { CountObjects(1); }

ZELBaseUnknown::ZELBaseUnknown(const ZELBaseUnknown& /*other*/) : IDispatch() { CountObjects(1); }

ZELBaseUnknown& ZELBaseUnknown::operator=(const ZELBaseUnknown& /*other*/) {
  // The reference count belongs to the object, not to its value.
  return *this;
}

ZELBaseUnknown::~ZELBaseUnknown() { CountObjects(-1); }

HRESULT ZELBaseUnknown::QueryInterface(const IID& iid, void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  if (GetMetaObject()->IsAKindOf(iid) == 0) {
    return E_NOINTERFACE;
  }
  AddRef();
  *object = this;
  return S_OK;
}

HRESULT ZELBaseUnknown::QueryInterface(const char* interfaceName, void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  if (interfaceName == nullptr || IsAKindOf(interfaceName) == 0) {
    return E_NOINTERFACE;
  }
  AddRef();
  *object = this;
  return S_OK;
}

ULONG ZELBaseUnknown::AddRef() { return ++RefCount; }

ULONG ZELBaseUnknown::Release() {
  const ULONG remaining = --RefCount;
  if (remaining == 0) {
    delete this;
  }
  return remaining;
}

HRESULT ZELBaseUnknown::GetTypeInfoCount(unsigned int* count) {
  if (count != nullptr) {
    *count = 0;
  }
  return S_OK;
}

HRESULT ZELBaseUnknown::GetTypeInfo(unsigned int /*index*/, unsigned long /*locale*/,
                                    void** typeInfo) {
  if (typeInfo != nullptr) {
    *typeInfo = nullptr;
  }
  return E_NOTIMPL;
}

HRESULT ZELBaseUnknown::GetIDsOfNames(const IID& /*iid*/, char** /*names*/, unsigned int /*count*/,
                                      unsigned long /*locale*/, long* /*dispatchIds*/) {
  return E_NOTIMPL;
}

HRESULT ZELBaseUnknown::Invoke(long /*dispatchId*/, const IID& /*iid*/, unsigned long /*locale*/,
                               unsigned short /*flags*/, void* /*parameters*/, void* /*result*/,
                               void* /*exceptionInfo*/, unsigned int* /*argumentError*/) {
  return E_NOTIMPL;
}

ZELBaseUnknown* ZELBaseUnknown::GetImpl() const {
  return Impl != nullptr ? Impl : const_cast<ZELBaseUnknown*>(this);
}

void ZELBaseUnknown::SetImpl(ZELBaseUnknown* implementation) { Impl = implementation; }

int ZELBaseUnknown::IsNull() const { return 0; }

int ZELBaseUnknown::IsEqual(const ZELBaseUnknown* other) const {
  return other != nullptr && other->GetImpl() == GetImpl() ? 1 : 0;
}

HRESULT ZELBaseUnknown::ChangeComponentState(int /*state*/) { return S_OK; }

ZELMetaClass* ZELBaseUnknown::MetaObject() {
  if (meta_object == nullptr) {
    meta_object =
        fct_RetrieveMetaObject("ZELBaseUnknown", ZEL_ImplementationClass, RootInterfaceMeta(),
                               "ZELNull", "System", static_cast<long>(sizeof(ZELBaseUnknown)));
  }
  return meta_object;
}

const CLSID& ZELBaseUnknown::ClassId() { return MetaObject()->GetClassId(); }

const char* ZELBaseUnknown::ClassName() { return MetaObject()->GetClassName(); }

ZELBaseUnknown* ZELBaseUnknown::CreateItself() { return nullptr; }

ZELMetaClass* ZELBaseUnknown::GetMetaObject() const { return MetaObject(); }

const char* ZELBaseUnknown::IsA() const { return ClassName(); }

int ZELBaseUnknown::IsAKindOf(const char* name) const { return MetaObject()->IsAKindOf(name); }

void* ZELBaseUnknown::operator new(std::size_t size) noexcept {
  return ZELAllocator::Allocate(size);
}

void ZELBaseUnknown::operator delete(void* block) noexcept { ZELAllocator::Free(block); }

void ZELBaseUnknown::operator delete(void* /*block*/, void* /*place*/) noexcept {}

std::int64_t ZELBaseUnknown::GetLiveObjectCount() {
  return ownThreadLiveObjects + otherThreadsLiveObjects.load(std::memory_order_relaxed);
}

#pragma once
// The meta-object of a class of the object model: its identifier, name,
// base class and registration record. Meta-objects are made once per class
// name by fct_RetrieveMetaObject and live as long as the process; nobody
// releases them.
//
// It knows nothing of the objects it describes: the object root includes it,
// never the other way round. `base` is the base class's meta-object:
//
//   ZELMetaClass* meta = fct_RetrieveMetaObject("ZELFoo", ZEL_ImplementationClass, base,
//                                               "ZELNull", "ZELFooComponent", sizeof(ZELFoo));

#include "System/GUID.h"
#include "System/ZELPlatformExport.h"

#include <string>

enum ENUMTypeOfClass : int {
  ZEL_InterfaceClass = 0,
  ZEL_ImplementationClass = 1,
  ZEL_ExtensionClass = 2,
};

class ZEL_PLATFORM_EXPORT ZELMetaClass {
public:
  ZELMetaClass(const char* className, ENUMTypeOfClass kind, const ZELMetaClass* base,
               const char* extendedName, const char* componentName, long instanceSize);
  ZELMetaClass(const ZELMetaClass&) = delete;
  ZELMetaClass& operator=(const ZELMetaClass&) = delete;

  [[nodiscard]] const GUID& GetClassId() const { return ClassId; }
  [[nodiscard]] const char* GetClassName() const { return ClassName.c_str(); }
  [[nodiscard]] ENUMTypeOfClass GetTypeOfClass() const { return Kind; }
  [[nodiscard]] const ZELMetaClass* GetBaseMetaObject() const { return Base; }
  [[nodiscard]] const char* GetExtendedName() const { return ExtendedName.c_str(); }
  [[nodiscard]] const char* GetComponentName() const { return ComponentName.c_str(); }
  [[nodiscard]] long GetInstanceSize() const { return InstanceSize; }

  // Non-zero when this class is the class named `name` or derives from it.
  [[nodiscard]] int IsAKindOf(const char* name) const;
  // Non-zero when `iid` is the identifier of this class or of one of its bases.
  [[nodiscard]] int IsAKindOf(const GUID& iid) const;

  // How often fct_RetrieveMetaObject was asked for `className` in this
  // process; lets a test show that a class registers lazily, once.
  [[nodiscard]] static int GetRetrieveCount(const char* className);

private:
  GUID ClassId;
  std::string ClassName;
  ENUMTypeOfClass Kind;
  const ZELMetaClass* Base;
  std::string ExtendedName;
  std::string ComponentName;
  long InstanceSize;
};

// Finds or makes the meta-object of `className`. The same name always gives
// the same meta-object, never null; the first call's record is kept.
ZEL_PLATFORM_EXPORT ZELMetaClass*
fct_RetrieveMetaObject(const char* className, ENUMTypeOfClass kind, const ZELMetaClass* base,
                       const char* extendedName, const char* componentName, long instanceSize);

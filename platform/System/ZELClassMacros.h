#pragma once
// Identity members of an object-model class derived from ZELBaseUnknown. Put
// ZEL_DECLARE_CLASS(Class) first in the class body (it ends in a private
// section) and ZEL_DEFINE_CLASS(Class, Base, component) in its source file.
// The identity operations override those of ZELBaseUnknown, so their place
// in the body does not move any virtual slot. The class registers with the object model the first
// time one of its identity operations is asked, never at load.

#define ZEL_DECLARE_CLASS(Class)                                                                   \
public:                                                                                            \
  static ZELMetaClass* MetaObject();                                                               \
  static const CLSID& ClassId();                                                                   \
  static const char* ClassName();                                                                  \
  static ZELBaseUnknown* CreateItself();                                                           \
  ZELMetaClass* GetMetaObject() const override;                                                    \
  const char* IsA() const override;                                                                \
  int IsAKindOf(const char* name) const override;                                                  \
                                                                                                   \
private:                                                                                           \
  static ZELMetaClass* meta_object;

#define ZEL_DEFINE_CLASS_WITH_BASE_META(Class, BaseMeta, Component)                                \
  ZELMetaClass* Class::meta_object = nullptr;                                                      \
  ZELMetaClass* Class::MetaObject() {                                                              \
    if (meta_object == nullptr) {                                                                  \
      meta_object = fct_RetrieveMetaObject(#Class, ZEL_ImplementationClass, BaseMeta, "ZELNull",   \
                                           Component, static_cast<long>(sizeof(Class)));           \
    }                                                                                              \
    return meta_object;                                                                            \
  }                                                                                                \
  const CLSID& Class::ClassId() { return MetaObject()->GetClassId(); }                             \
  const char* Class::ClassName() { return MetaObject()->GetClassName(); }                          \
  ZELBaseUnknown* Class::CreateItself() { return nullptr; }                                        \
  ZELMetaClass* Class::GetMetaObject() const { return MetaObject(); }                              \
  const char* Class::IsA() const { return ClassName(); }                                           \
  int Class::IsAKindOf(const char* name) const { return MetaObject()->IsAKindOf(name); }

#define ZEL_DEFINE_CLASS(Class, Base, Component)                                                   \
  ZEL_DEFINE_CLASS_WITH_BASE_META(Class, Base::MetaObject(), Component)

/*
 * Keeps one ZELMetaClass per class name for the whole process and answers kinship questions by
 * following base pointers. fct_RetrieveMetaObject makes the object on the first request for a name
 * and returns the same pointer afterwards. Since the base is passed in as a finished object, a
 * base class is registered before the classes derived from it.
 */
#include "System/ZELMetaClass.h"

#include <cstring>
#include <map>
#include <memory>
#include <string_view>

namespace {

struct Registration {
  std::unique_ptr<ZELMetaClass> Meta;
  int RetrieveCount = 0;
};

// The process-wide class registry, keyed by class name.
std::map<std::string, Registration, std::less<>>& Registry() {
  // Built on first use, so a registration made while other static objects are being initialised
  // still finds it ready.
  static std::map<std::string, Registration, std::less<>> registry;
  return registry;
}

// Building a std::string from a null pointer is undefined, hence the empty text.
const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

} // namespace

// `base` is kept as a plain pointer and not owned, so it must outlive this object.
ZELMetaClass::ZELMetaClass(const char* className, ENUMTypeOfClass kind, const ZELMetaClass* base,
                           const char* extendedName, const char* componentName, long instanceSize)
    : ClassId(GUID::FromName(OrEmpty(className))), ClassName(OrEmpty(className)), Kind(kind),
      Base(base), ExtendedName(OrEmpty(extendedName)), ComponentName(OrEmpty(componentName)),
      InstanceSize(instanceSize) {}

int ZELMetaClass::IsAKindOf(const char* name) const {
  if (name == nullptr) {
    return 0;
  }
  // The walk starts at this class, so a class is a kind of itself, and ends at the root's null
  // Base.
  for (const ZELMetaClass* meta = this; meta != nullptr; meta = meta->Base) {
    if (meta->ClassName == name) {
      return 1;
    }
  }
  return 0;
}

int ZELMetaClass::IsAKindOf(const GUID& iid) const {
  for (const ZELMetaClass* meta = this; meta != nullptr; meta = meta->Base) {
    if (meta->ClassId == iid) {
      return 1;
    }
  }
  return 0;
}

int ZELMetaClass::GetRetrieveCount(const char* className) {
  const auto& registry = Registry();
  // find, unlike operator[], adds no entry for an unknown name.
  const auto found = registry.find(std::string_view(OrEmpty(className)));
  return found == registry.end() ? 0 : found->second.RetrieveCount;
}

ZELMetaClass* fct_RetrieveMetaObject(const char* className, ENUMTypeOfClass kind,
                                     const ZELMetaClass* base, const char* extendedName,
                                     const char* componentName, long instanceSize) {
  auto& registry = Registry();
  const std::string_view name(OrEmpty(className));
  auto found = registry.find(name);
  // The first registration wins: for a known name, the other arguments are ignored.
  if (found == registry.end()) {
    found = registry.emplace(std::string(name), Registration{}).first;
    found->second.Meta = std::make_unique<ZELMetaClass>(className, kind, base, extendedName,
                                                        componentName, instanceSize);
  }
  // The creating call counts too, so a new class starts at 1.
  ++found->second.RetrieveCount;
  return found->second.Meta.get();
}

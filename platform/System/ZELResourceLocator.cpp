#include "System/ZELResourceLocator.h"

#include <cstdlib>
#include <cstring>

#ifndef ZEL_DEFAULT_RESOURCE_DIR
#define ZEL_DEFAULT_RESOURCE_DIR "resources"
#endif

namespace {

std::string& OverrideDirectory() {
  static std::string directory;
  return directory;
}

} // namespace

bool ZELResourceLocator::IsPlainName(const char* name) {
  if (name == nullptr || *name == '\0' || std::strcmp(name, ".") == 0 ||
      std::strcmp(name, "..") == 0) {
    return false;
  }
  return std::strpbrk(name, "/\\") == nullptr;
}

HRESULT ZELResourceLocator::Resolve(const char* name, std::string& path) {
  if (!IsPlainName(name)) {
    return E_INVALIDARG;
  }
  path = GetResourceDirectory();
  path += '/';
  path += name;
  return S_OK;
}

std::string ZELResourceLocator::GetResourceDirectory() {
  if (!OverrideDirectory().empty()) {
    return OverrideDirectory();
  }
  if (const char* fromEnvironment = std::getenv("ZEL_RESOURCE_DIR");
      fromEnvironment != nullptr && *fromEnvironment != '\0') {
    return fromEnvironment;
  }
  return ZEL_DEFAULT_RESOURCE_DIR;
}

void ZELResourceLocator::SetResourceDirectory(const std::string& directory) {
  OverrideDirectory() = directory;
}

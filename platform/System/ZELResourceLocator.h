#pragma once
// Finds the application's resource files (icons, textures, message catalogs)
// by plain file name inside one resource folder. A name that holds a path
// separator, is "." or "..", or is empty is refused: resource names never
// reach outside the folder.
//
// The folder is, in this order: the one set with SetResourceDirectory, the
// environment variable ZEL_RESOURCE_DIR, or the folder built in at compile time.

#include "System/ZELPlatformExport.h"
#include "System/ZELTypes.h"

#include <string>

class ZEL_PLATFORM_EXPORT ZELResourceLocator {
public:
  // Fills `path` with the full path of `name` and returns S_OK, or returns
  // E_INVALIDARG for a refused name and leaves `path` alone. The file need not exist.
  [[nodiscard]] static HRESULT Resolve(const char* name, std::string& path);
  [[nodiscard]] static bool IsPlainName(const char* name);

  [[nodiscard]] static std::string GetResourceDirectory();
  // An empty folder goes back to the environment or built-in one.
  static void SetResourceDirectory(const std::string& directory);
};

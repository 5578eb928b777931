#pragma once
// Finds the application's resource files (icons, textures, message catalogs)
// by plain file name inside one resource folder. A name that holds a path
// separator, is "." or "..", or is empty is refused: resource names never
// reach outside the folder.
//
// The folder is, in this order: the one set with SetResourceDirectory, the
// environment variable ZEL_RESOURCE_DIR, or the folder that the installation
// puts beside the platform library (<prefix>/lib/../share/...). The build tree
// has the same layout, so a program run from it finds the resources as an
// installed one does; no source or install path is compiled in.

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
  // An empty folder goes back to the environment's or the installed one.
  static void SetResourceDirectory(const std::string& directory);
  // The folder beside the platform library, whatever is set: where the
  // installation (or the build tree) keeps the resources.
  [[nodiscard]] static std::string GetInstalledResourceDirectory();
};

#pragma once
// Finds the application's resource files (icons, textures, message catalogs)
// by plain file name inside one resource folder. A name that holds a path
// separator, is "." or "..", or is empty is refused: resource names never
// reach outside the folder.

#include "System/ZELPlatformExport.h"
#include "System/ZELTypes.h"

#include <cstdint>
#include <string>

// The folder is, in this order: the one set with SetResourceDirectory, the
// environment variable ZEL_RESOURCE_DIR, or the installed folder. For the
// shared platform library that is the folder the installation puts beside it
// (<prefix>/lib/../share/...), found from the real path of the library's
// own file (links resolved, wherever the loader mapped it from); the build
// tree has the same layout, so a program run from it finds the resources as
// an installed one does, and no path is compiled in. A static platform
// becomes part of each program, so it compiles in the installation's folder
// (<install prefix>/share/...) and the build tree's, and takes the first that
// exists: a moved static installation needs ZEL_RESOURCE_DIR.
//
// The folder is chosen once, at the first lookup, and again at every
// SetResourceDirectory (which is also how a changed environment is taken);
// lookups in between cost no environment search. GetDirectoryVersion changes
// whenever the folder is chosen again, so that callers can keep what they
// found by plain name for as long as it stays the same.
class ZEL_PLATFORM_EXPORT ZELResourceLocator {
public:
  // Fills `path` with the full path of `name` and returns S_OK, or returns
  // E_INVALIDARG for a refused name and leaves `path` alone. The file need not exist.
  [[nodiscard]] static HRESULT Resolve(const char* name, std::string& path);
  [[nodiscard]] static bool IsPlainName(const char* name);

  [[nodiscard]] static std::string GetResourceDirectory();
  // An empty folder goes back to the environment's, read now, or the
  // installed one.
  static void SetResourceDirectory(const std::string& directory);
  // Grows each time the folder is chosen again (never 0).
  [[nodiscard]] static std::uint64_t GetDirectoryVersion();
  // The installed folder, whatever is set: where the installation (or the
  // build tree) keeps the resources.
  [[nodiscard]] static std::string GetInstalledResourceDirectory();
};

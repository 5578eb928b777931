#include "System/ZELResourceLocator.h"

#include "System/ZELFailureReason.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// The resource folder relative to the folder that holds the platform
// library; the build system sets it from the installation layout.
#ifndef ZEL_RESOURCES_FROM_LIBRARY
#define ZEL_RESOURCES_FROM_LIBRARY "../share/ZELCamAnimationThumbnail"
#endif

namespace {

// The folder in use and what it was chosen from.
struct ChosenFolder {
  std::string Override; // set with SetResourceDirectory, or empty
  std::string Directory;
  std::uint64_t Version = 0; // 0: not chosen yet
};

ChosenFolder& Folder() {
  static ChosenFolder folder;
  return folder;
}

// Chooses the folder again from the setting, the environment and the
// installation.
void Choose(ChosenFolder& folder) {
  if (!folder.Override.empty()) {
    folder.Directory = folder.Override;
  } else if (const char* fromEnvironment = std::getenv("ZEL_RESOURCE_DIR");
             fromEnvironment != nullptr && *fromEnvironment != '\0') {
    folder.Directory = fromEnvironment;
  } else {
    folder.Directory = ZELResourceLocator::GetInstalledResourceDirectory();
  }
  ++folder.Version;
}

const ChosenFolder& CurrentFolder() {
  ChosenFolder& folder = Folder();
  if (folder.Version == 0) {
    Choose(folder);
  }
  return folder;
}

#if !defined(ZEL_STATIC_PLATFORM)
// An object inside the platform library: its address tells the loader which
// file the library was loaded from.
const char LibraryAnchor = 0;

// The file the platform library was loaded from, or an empty path.
std::filesystem::path LibraryFile() {
#if defined(_WIN32)
  HMODULE module = nullptr;
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&LibraryAnchor), &module) == 0) {
    return {};
  }
  wchar_t name[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, name, MAX_PATH);
  if (length == 0 || length == MAX_PATH) {
    return {};
  }
  return std::filesystem::path(name, name + length);
#else
  Dl_info info{};
  if (dladdr(&LibraryAnchor, &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  return info.dli_fname;
#endif
}
#endif

#if defined(ZEL_STATIC_PLATFORM)
// A static platform is part of each program that links it, wherever that
// lies: the installation's folder, compiled in, or else the build tree's.
std::string FindInstalledResourceDirectory() {
  std::error_code error;
  if (std::filesystem::is_directory(ZEL_INSTALLED_RESOURCE_DIR, error)) {
    return ZEL_INSTALLED_RESOURCE_DIR;
  }
  return ZEL_BUILD_TREE_RESOURCE_DIR;
}
#else
// The resource folder beside the platform library's file.
std::string FindInstalledResourceDirectory() {
  const std::filesystem::path library = LibraryFile();
  if (library.empty()) {
    return ZEL_RESOURCES_FROM_LIBRARY; // no loader answer: relative to the current folder
  }
  // The loader gives the path it opened, which may be relative to the
  // current folder or pass through links: /lib/<arch>/libZELPlatform.so.2
  // where /lib links to usr/lib. The relative path to the resources holds
  // from the library's real folder only, so the links are resolved before
  // ".." is taken, never normalised away.
  std::error_code error;
  std::filesystem::path folder = std::filesystem::canonical(library, error).parent_path();
  if (error) {
    folder = std::filesystem::absolute(library, error).parent_path();
    if (error) {
      folder = library.parent_path();
    }
  }
  return (folder / ZEL_RESOURCES_FROM_LIBRARY).lexically_normal().generic_string();
}
#endif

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
    ZELFailureReason::SetFailedResource(name);
    return E_INVALIDARG;
  }
  const std::string& directory = CurrentFolder().Directory;
  const std::size_t nameLength = std::strlen(name);
  path.clear();
  path.reserve(directory.size() + 1 + nameLength);
  path += directory;
  path += '/';
  path.append(name, nameLength);
  return S_OK;
}

std::string ZELResourceLocator::GetResourceDirectory() { return CurrentFolder().Directory; }

std::uint64_t ZELResourceLocator::GetDirectoryVersion() { return CurrentFolder().Version; }

std::string ZELResourceLocator::GetInstalledResourceDirectory() {
  // The library does not move while it is loaded: the folder is found once,
  // at the first lookup, which also fixes a relative loader path against the
  // current folder of that moment.
  static const std::string directory = FindInstalledResourceDirectory();
  return directory;
}

void ZELResourceLocator::SetResourceDirectory(const std::string& directory) {
  ChosenFolder& folder = Folder();
  folder.Override = directory;
  Choose(folder);
}

// Loads the shared platform library from the path it is given, as the
// dynamic loader of an installed system would map it, and prints the
// installed resource folder the library finds from there. The program does
// not link the platform, so the loader maps the library from that path and
// from no other; TestZELResourceLocatorLoad runs it.
//
//   ZELResourceLocatorProbe <path of libZELPlatform.so.N>

#include "System/ZELResourceLocator.h"

#include <cstdio>
#include <string>

#include <dlfcn.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <library>\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  // ZELResourceLocator::GetInstalledResourceDirectory(), by its symbol.
  using Getter = std::string (*)();
  auto getter = reinterpret_cast<Getter>(
      dlsym(library, "_ZN18ZELResourceLocator29GetInstalledResourceDirectoryB5cxx11Ev"));
  if (getter == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  std::printf("%s\n", getter().c_str());
  return 0;
}

// The library entry where the library is a dynamic-link library. Beyond the
// runtime's own attach and detach it only turns off the thread attach and
// detach notifications: the library keeps no per-thread state.

#include <windows.h>

// The runtime's own entry calls it under this plain name.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(module);
  }
  return TRUE;
}

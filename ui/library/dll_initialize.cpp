// The printer-interface library's load and unload notification: the core takes the interface
// library's record of values, and its seven numbered locks live from process attach to process
// detach.
#include "ui/library/dll_initialize.h"

#include "core/services/flavour.h"
#include "core/services/sys_locks.h"

extern "C" BOOL WINAPI DllInitialize(HINSTANCE module, DWORD reason) {
    if (reason == DLL_PROCESS_ATTACH) {
        flavour::Choose(flavour::kInterface);
        Sys_InitAllLocks();
        Sys_SetModuleHandle(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        Sys_DeleteAllLocks();
    }
    return TRUE;
}

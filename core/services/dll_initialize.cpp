// The printer-interface library's load and unload notification: its seven numbered locks
// live from process attach to process detach.
#include "core/services/sys_locks.h"

extern "C" BOOL WINAPI DllInitialize(HINSTANCE module, DWORD reason) {
    if (reason == DLL_PROCESS_ATTACH) {
        Sys_InitAllLocks();
        Sys_SetModuleHandle(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        Sys_DeleteAllLocks();
    }
    return TRUE;
}

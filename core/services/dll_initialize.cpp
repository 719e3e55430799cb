// The printer-interface library's load and unload notification: its seven numbered locks
// live from process attach to process detach.
#include "core/services/flavour.h"
#include "core/services/sys_locks.h"

extern "C" BOOL WINAPI DllInitialize(HINSTANCE module, DWORD reason) {
    if (reason == DLL_PROCESS_ATTACH) {
        for (int slot = 0; slot < flavour::kLockSlotCount; ++slot)
            Sys_InitLock(slot);
        Sys_SetModuleHandle(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        for (int slot = 0; slot < flavour::kLockSlotCount; ++slot)
            Sys_DeleteLock(slot);
    }
    return TRUE;
}

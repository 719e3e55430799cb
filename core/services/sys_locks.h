// Numbered locks and the process-wide values of a driver library: its module handle, the
// folder it was loaded from and the resource module with the user-interface texts.
#pragma once

#include <windows.h>

// Creation and deletion may race with each other from any thread. Entering or leaving a slot
// of the library's table (its record, core/services/flavour.h) that was never created is a
// programming error: builds with VQ_CHECKS (Debug and sanitizer builds) stop there, others do
// nothing, as for a number past the table.
int Sys_InitLock(int slot);
void Sys_EnterLock(int slot);
void Sys_LeaveLock(int slot);
void Sys_DeleteLock(int slot);

// Every slot of the library's table, as its start-up creates them (DllInitialize, the
// renderer's driver enable) and its detach deletes them; tools and benchmarks that use the
// core without that start-up call these themselves. 1 when every slot exists.
int Sys_InitAllLocks();
void Sys_DeleteAllLocks();

void Sys_SetModuleHandle(HMODULE module);
HMODULE Sys_GetModuleHandle();

// Size in bytes; fails below 520 bytes (room for a full path).
int Sys_GetDriverFolder(WCHAR* buffer, DWORD bufferBytes);

void Sys_LoadResourceModule();
void Sys_ReleaseResourceModule();
HMODULE Sys_GetResourceModule();
HINSTANCE Sys_GetResourceInstance();
int Sys_GetResourceLanguageNumber(int* number);

// Holds the lock of a slot for a scope.
class SlotLock {
  public:
    explicit SlotLock(int slot) : slot_(slot) { Sys_EnterLock(slot_); }
    ~SlotLock() { Sys_LeaveLock(slot_); }
    SlotLock(const SlotLock&) = delete;
    SlotLock& operator=(const SlotLock&) = delete;

  private:
    int slot_;
};

// Returns every process-wide value of the core to the state of a library just started, every
// lock slot created anew (tests only; also run by the platform layer's reset).
void Sys_ResetProcessState();

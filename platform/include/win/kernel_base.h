// The thread's last error and CloseHandle, which every module of the layer uses.
#pragma once

#include "win/types.h"

extern "C" {
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD error);
BOOL WINAPI CloseHandle(HANDLE handle);
}

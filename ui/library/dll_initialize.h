// vqprnui's start and end, exported by name as well as run by its DllMain.
#pragma once

#include <windows.h>

extern "C" BOOL WINAPI DllInitialize(HINSTANCE module, DWORD reason);

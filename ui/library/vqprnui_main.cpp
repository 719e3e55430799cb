// vqprnui's load and unload notification. The platform's loader calls every library's DllMain;
// vqprnui's work at attach and detach is its DllInitialize, which it also exports by name.
#include <windows.h>

#include "ui/library/dll_initialize.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    return DllInitialize(module, reason);
}

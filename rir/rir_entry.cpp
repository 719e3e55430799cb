// vqpsw's entry routine: at process attach the library chooses its record, which makes no
// device-information collector; unloading needs no work of the library's own.
#include <windows.h>

#include "rir_flavour.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) NRir::flavour::Choose(NRir::flavour::kVqpsw);
    return TRUE;
}

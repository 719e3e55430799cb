// vqrender's load and unload notification: the module handle is kept at attach, the numbered
// locks go at detach; thread notifications do nothing.
#include <windows.h>

#include "render/ddi/ddi_driver.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) Rdr_ProcessAttach(instance);
    if (reason == DLL_PROCESS_DETACH) Rdr_ProcessDetach();
    return TRUE;
}

// vqlangmon2, the language monitor of the Vellumo 5260: the monitor's code with that model's
// record, chosen at process attach before the spooler can call InitializePrintMonitor2.
#include <windows.h>

#include "lm_entry.h"

extern "C" {

LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT pMonitorInit, PHANDLE phMonitor) {
    return lm::Lm_InitializePrintMonitor2(pMonitorInit, phMonitor);
}

BOOL WINAPI DllEntryPoint(HINSTANCE module, DWORD reason, LPVOID) {
    return lm::Lm_DllEntryPoint(module, reason, lm::kModel5260);
}

// The layer's loader calls DllMain by name.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    return DllEntryPoint(module, reason, reserved);
}
}

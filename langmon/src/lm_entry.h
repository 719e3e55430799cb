// The monitor's exported entry and the one the tests of the inner parts call directly.
#pragma once

#include "lm_monitor.h"

namespace lm {

LPMONITOR2 Lm_InitializePrintMonitor2(PMONITORINIT init, PHANDLE monitorHandle);

}  // namespace lm

extern "C" {
LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT pMonitorInit, PHANDLE phMonitor);
BOOL WINAPI DllEntryPoint(HINSTANCE module, DWORD reason, LPVOID reserved);
}

// The monitor's entry, which both deliverables export, and its load and unload: each
// deliverable's DllEntryPoint passes its model's record, chosen before anything else runs.
#pragma once

#include "lm_model.h"
#include "lm_monitor.h"

namespace lm {

LPMONITOR2 Lm_InitializePrintMonitor2(PMONITORINIT init, PHANDLE monitorHandle);
BOOL Lm_DllEntryPoint(HINSTANCE module, DWORD reason, const LmModel& model);

}  // namespace lm

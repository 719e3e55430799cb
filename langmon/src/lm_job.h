// The job entries of the monitor's MONITOR2 table.
#pragma once

#include "lm_monitor.h"

namespace lm {

BOOL Lm_StartDocPort(HANDLE port, LPWSTR printerName, DWORD jobId, DWORD level, LPBYTE docInfo);
BOOL Lm_WritePortEntry(HANDLE port, LPBYTE buffer, DWORD length, LPDWORD written);
BOOL Lm_EndDocPort(HANDLE port);
BOOL Lm_FinishJobs(LmPortContext* c, bool deleteCurrent);

}  // namespace lm

// The spooler's notices to the interface library about a printer that uses the driver: it was
// installed, connected, deleted or its driver upgraded. Each prepares or removes the data the
// driver keeps for the printer: its PRNID and printer-id value, the user-mode driver name, the
// stored settings records in the current layout, the model's forms and the job-owner flag.
#pragma once

#include <windows.h>

struct ModelHandle;

// full 0: only the font substitution table, unless one is stored. full 1: every stored record
// brought to the current layout and written back, and "SupportJobOwnerTool".
int Ui_InitPrinterData(HANDLE printer, ModelHandle* model, int full);

extern "C" {
BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM lParam);
BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE info);
}

// The spooler's information about a printer and its driver, fetched whole into a new buffer.
#pragma once

#include <windows.h>

// GetPrinterW / GetPrinterDriverW of that level in a new zero-filled global-heap block the
// caller frees; null when the spooler cannot answer.
BYTE* Prd_GetPrinterInfo(HANDLE printer, DWORD level);
BYTE* Prd_GetDriverInfo(HANDLE printer, DWORD level);

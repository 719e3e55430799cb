// A printer's own DEVMODE as the driver starts from it: the spooler's stored DEVMODE (or the
// model's defaults when the printer has none) converted into a settings container with the
// configuration's enforced values applied, and the check of a DEVMODE for DevQueryPrintEx.
#pragma once

#include <windows.h>

struct ModelHandle;

// The printer's PRINTER_INFO_2 (a global block the caller frees) whose DEVMODE pointer is the
// caller's container, now holding the printer's settings; null with *ok 0 on failure.
PRINTER_INFO_2W* Dmv_LoadPrinterDevmode(HANDLE printer, ModelHandle* model, void* container,
                                        void* printerRecord, int* ok);
// 1 when the DEVMODE's dmSpecVersion, sizes and private version are this driver's.
int Dmv_CheckDevQueryPrint(const DEVMODEW* devmode);

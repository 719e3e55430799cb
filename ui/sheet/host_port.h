// What the framework asks of the entry-point layer above it: which program hosts the sheet, told
// from its window hierarchy and titles. The library layer answers (library/host_kind.cpp).
#pragma once

#include <windows.h>

// 1 an application, 2 the printer's Properties ("Printing Defaults"), 3 the user's "Printing
// Preferences".
WORD Ui_GetHostKind(HWND window, WORD sheetFlags);

// Settings-change warnings and paper checks as the dispatch reaches them: the warnings a sheet
// opens with, the paper size reconciled with the printer's forms, and the pending WarningPair
// that the sheet state holds until it is shown.
#pragma once

#include <windows.h>

#include "core/services/sheet_services.h"

struct RuleContext;

// The pending warnings: two allocated texts, either may be null; made only when one exists.
struct WarningPair {
    WCHAR* text[2];
};

// 0 when the warnings were already built for this sheet or one was posted, 1 otherwise.
int Sht_InitialSettingsCheck(HWND window, SheetSession* session);
// 0 usable or replaced, 1 failure, 2 no form name.
int Sht_ReconcilePaperSize(HANDLE printer, RuleContext* context);
// Frees both texts and the pair and clears the pointer; 1, or 0 for a null pointer.
int Sht_FreeWarnings(WarningPair** pair);

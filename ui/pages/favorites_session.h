// The favorites session of a document or device sheet: created when the sheet's context is made,
// stored and freed when the sheet closes. The favorites pages fill them in; until then the
// session is an empty one and closing a sheet stores no favorite.
#pragma once

#include <windows.h>

#include "core/services/sheet_services.h"

// Nonzero when the sheet's favorites session exists.
int Fav_CreateSessionList(SheetState* state);
void Fav_FreeSessionList(SheetState* state);
// At sheet close: the closing sheet's settings as the user's last-used favorite, then the
// session is freed.
void Fav_StoreOnSheetClose(SheetState* state, BYTE* settings, BYTE* printerData, DWORD applied);

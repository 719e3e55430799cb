// Queries of a sheet's state that choose page variants and behaviours: the model's capability
// bits as the sheet copied them, the user's units, the page list and main page variants, a
// setting read through a handler's context, and the print resolution kept in step with the
// print quality.
#pragma once

#include <windows.h>

#include "core/services/sheet_services.h"
#include "ui/sheet/message_context.h"

// 1 when the capability test holds (0xFFFF0000 + n names bit n, any other value is a mask of
// bits 0-31), 0 otherwise or without a state.
int Sht_TestCapability(const SheetState* state, DWORD test);
// The locale units: the user's measurement system when capability bit 23 asks for it and the
// locale answers, else metric.
int Sht_InitLocaleUnits(SheetState* state);
SHORT Sht_GetLocaleUnits(const SheetState* state);
// 1 with mode 0 (no page list), 1, or 2.
int Sht_GetPageListMode(const SheetState* state, int* mode);
// 1, 2 or 3; 0 on a null argument, a zero flag or a setting that cannot be read.
int Sht_GetMainPageVariant(int flag, BYTE* settings, BYTE* printerData, const SheetState* state);
// 1 with the value read from the context's current settings.
int Sht_GetSetting(const MessageContext* context, WORD ddmid, LONG* value);
// 1 with the width and length of the user paper slot of a paper code (given in its value
// type), 0 when the code names no slot or a size cannot be read.
int Sht_GetCustomPaperSize(BYTE* settings, BYTE* printerData, WORD code, LONG* width, LONG* length,
                           WORD codeType);
// 1 with the current snapshot's settings pair of the window's session.
int Sht_GetWindowSettings(HWND window, BYTE** settings, BYTE** printerData);
// With capability bit 19, the resolution settings 20 and 21 follow the print quality 271
// (`changed` is the DDMID that changed: 271, or another that asks for the quality's
// resolution). 1 done or nothing to do, 0 without a state or on a failed read or write.
int Sht_SyncResolutionFromQuality(const MessageContext* context, WORD changed);

// Operations of the Watermark tab that the edit dialogs call; the tab's own file provides them.
#pragma once

#include <windows.h>

#include "core/storage/stamp_store.h"

int Wmk_BuildStampRecord(HWND window, void* modelData, BYTE* settings, BYTE* printerData,
                         StampRecord* record);
int Wmk_LoadStampIntoSettings(const WCHAR* name, HWND window, int mode, void* modelData,
                              BYTE* settings, BYTE* printerData);

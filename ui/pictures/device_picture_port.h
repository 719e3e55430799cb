// What the picture controls and the page pictures ask of the device and colour pictures: the
// providers of the device picture and the colour-adjustment preview, the preview's data kept
// while its page is active, and the state icons of the binding-edge and stamp settings. Their
// own files answer; until they exist device_picture_stubs.cpp answers "no picture".
#pragma once

#include <windows.h>

#include "core/services/sheet_services.h"
#include "ui/pictures/picture_table.h"

// Providers of controls 1187 and 1310, and of control 1282.
WORD Pic_DevicePictureProvider(HINSTANCE resources, HWND dialog, int controlId, PictureTable* table,
                               HPALETTE* palette);
WORD Pic_AdjustPreviewProvider(HINSTANCE resources, HWND dialog, int controlId, PictureTable* table,
                               HPALETTE* palette);
// The colour-adjustment preview's data in the SheetState: a provider status / nothing.
WORD Pic_LoadAdjustPreviewBase(HINSTANCE resources, SheetState* state);
void Pic_FreeAdjustPreview(SheetState* state);
// 0 shown, 1 no icon for the values, 3 a setting cannot be read, 5 the icon is missing.
int Pic_ShowStateIcon(HINSTANCE resources, HWND dialog, BYTE* settings, int controlId);

// The watermark preview's paint: the subclass procedure of the picture controls that show the
// current watermark on a page, and its item handler on the Watermark tab and edit dialogs.
#pragma once

#include <windows.h>

#include "ui/sheet/message_context.h"
#include "win/gdi_dc.h"

struct StampTransform;

int Wmk_BuildPreviewFont(HDC dc, BYTE* settings, BYTE* printerData, COLORREF colour,
                         const LOGFONTW* source, LOGFONTW* font, LOGPEN* pen);
// frame 1: four corners of the turned rectangle; 2: the circle's bounding corners (two points).
int Wmk_GetFrameOutline(const StampTransform* transform, int frame, double width, double height,
                        const LOGPEN* pen, int tile, POINT origin, POINT* points);
int Wmk_DrawFrame(HDC dc, int frame, const LOGPEN* pen, const POINT* points);
LRESULT CALLBACK Wmk_PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR Wmk_PreviewItemHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* typeData);

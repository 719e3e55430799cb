// Region handles: rectangles combined into areas, as windows' update regions and clips use
// them. DeleteObject frees one.
#pragma once

#include "win/types.h"

// Region kinds that the region calls answer.
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

// CombineRgn.
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#ifndef RGN_COPY
#define RGN_COPY 5
#endif

extern "C" {
HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom);
HRGN WINAPI CreateRectRgnIndirect(const RECT* rect);
BOOL WINAPI SetRectRgn(HRGN region, int left, int top, int right, int bottom);
int WINAPI CombineRgn(HRGN destination, HRGN first, HRGN second, int mode);
int WINAPI GetRgnBox(HRGN region, LPRECT rect);
int WINAPI OffsetRgn(HRGN region, int dx, int dy);
BOOL WINAPI PtInRegion(HRGN region, int x, int y);
BOOL WINAPI RectInRegion(HRGN region, const RECT* rect);
BOOL WINAPI EqualRgn(HRGN a, HRGN b);
}

// Colour-page detection: whether the pixels of an image, or a run of colours, are grey, exactly
// (all three components equal) or nearly (all within a small tolerance of their mean). The
// page's decision and its set of colours belong to the job lifecycle; this keeps the result of
// the last image check for the colour engine's grey queries.
#pragma once

#include <windows.h>

#include "render/colour/colour_set.h"
#include "render/colour/image_queue.h"
#include "render/colour/page_colour_state.h"

// The result of a check, also kept in the PageColourCheck (0 before the first check).
enum ColourCheckResult : LONG {
    kCheckNone = 0,
    kCheckColour = 1,
    kCheckGreyExact = 2,
    kCheckGreyNear = 3,
    kCheckNotChecked = 4,
};

// Grey tests.
inline constexpr int kGreyTestExact = 1;
inline constexpr int kGreyTestNear = 2;

struct PageColourCheck {
    LONG result;  // ColourCheckResult
};
static_assert(sizeof(PageColourCheck) == 4);

// 0; -1 without a place for it; -2 when memory is short.
int Clr_CreatePageColourCheck(PageColourCheck** check);
// 0, the reference cleared; -1 without a reference.
int Clr_FreePageColourCheck(PageColourCheck** check);

int Clr_IsNearGrey(BYTE c0, BYTE c1, BYTE c2);
// kCheckColour at the first colour pixel, else the grey result of the mode; kCheckNotChecked
// for another mode (or depth).
int Clr_CheckRgbRows(const BYTE* data, DWORD width, DWORD rows, int mode);
// 1, 4 or 8-bit indexes into a palette of 3-byte entries, most significant bits first, rows
// (width x bits + 7) / 8 bytes apart. Indexes at or beyond the entry count read as black.
int Clr_CheckIndexedRows(const BYTE* data, DWORD width, DWORD rows, const BYTE* palette,
                         DWORD entries, int bitsPerPixel, int mode);
// Tests an image while the page's colour is undecided, marks the page colour on finding
// colour, and feeds the image to the page's colour set while it counts. 0, or -1.
int Clr_CheckImageColour(PageColourCheck* check, ColourSet* set, const PageColourState* page,
                         const BYTE* data, DWORD width, DWORD rows, const BYTE* palette,
                         DWORD entries, int kind, int bitsPerPixel);
// 2 grey, 1 colour, -1 cannot say. The answer is not kept.
int Clr_QueryGreyData(const PageColourCheck* check, const BYTE* data, DWORD width, DWORD rows,
                      int kind, int bitsPerPixel, BOOL shortcut);

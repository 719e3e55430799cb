// Printing from the application's side: a printer's device context (CreateDCW of an installed
// printer) takes documents and pages, escapes to its driver, and the few mapping and clip calls
// a driver's decorations use. Like win/gdi_dc.h it stays out of <windows.h>, so that the
// renderer cannot call it; the printer's context lives in vqplatform_dc.
#pragma once

#include <cstddef>

#include "win/gdi_dc.h"
#include "win/types.h"

// GetDeviceCaps of a printer: the sheet's size and where the printable area lies on it.
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113

#define MM_TEXT 1

typedef struct _DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;
    LPCWSTR lpszDatatype;
    DWORD fwType;
} DOCINFOW, *LPDOCINFOW;

static_assert(sizeof(DOCINFOW) == (sizeof(void*) == 8 ? 40 : 20));
static_assert(offsetof(DOCINFOW, lpszDocName) == sizeof(void*));
static_assert(offsetof(DOCINFOW, fwType) == 4 * sizeof(void*));

extern "C" {
// The spool job's number, or a value <= 0 when the document could not start.
int WINAPI StartDocW(HDC dc, const DOCINFOW* info);
int WINAPI StartPage(HDC dc);
int WINAPI EndPage(HDC dc);
int WINAPI EndDoc(HDC dc);
int WINAPI AbortDoc(HDC dc);
// The context again with the new DEVMODE, or null; inside a document between pages only.
HDC WINAPI ResetDCW(HDC dc, const DEVMODEW* devmode);
// The driver's answer to the escape; a context that is no printer's answers -1.
int WINAPI ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);
// Only the text mode exists here: MM_TEXT answers the mode before, any other 0.
int WINAPI SetMapMode(HDC dc, int mode);
int WINAPI GetMapMode(HDC dc);
// The window origin stays (0, 0): no call here moves it.
BOOL WINAPI GetWindowOrgEx(HDC dc, POINT* origin);
// A null region removes the clip (SIMPLEREGION); regions themselves are not kept here, so any
// other answers ERROR (0).
int WINAPI SelectClipRgn(HDC dc, HRGN region);
}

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

// Fill modes of SetPolyFillMode.
#define ALTERNATE 1
#define WINDING 2

// SelectClipPath: the path replaces the clip.
#define RGN_COPY 5

// ExtCreatePen: the pen's type, its dashes and, for a geometric pen, its ends and joins.
#define PS_USERSTYLE 7
#define PS_STYLE_MASK 0x0000000F
#define PS_ENDCAP_ROUND 0x00000000
#define PS_ENDCAP_SQUARE 0x00000100
#define PS_ENDCAP_FLAT 0x00000200
#define PS_ENDCAP_MASK 0x00000F00
#define PS_JOIN_ROUND 0x00000000
#define PS_JOIN_BEVEL 0x00001000
#define PS_JOIN_MITER 0x00002000
#define PS_JOIN_MASK 0x0000F000
#define PS_COSMETIC 0x00000000
#define PS_GEOMETRIC 0x00010000
#define PS_TYPE_MASK 0x000F0000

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
// Paths, on a printer's context only: between BeginPath and EndPath, MoveToEx, LineTo,
// PolyBezierTo and CloseFigure build the path instead of drawing; FillPath, StrokePath and
// StrokeAndFillPath hand it to the driver as one call with the selected brush, pen and fill
// mode, and SelectClipPath makes it the clip. Each of them uses the path up.
BOOL WINAPI BeginPath(HDC dc);
BOOL WINAPI EndPath(HDC dc);
BOOL WINAPI CloseFigure(HDC dc);
BOOL WINAPI PolyBezierTo(HDC dc, const POINT* points, DWORD count);
BOOL WINAPI FillPath(HDC dc);
BOOL WINAPI StrokePath(HDC dc);
BOOL WINAPI StrokeAndFillPath(HDC dc);
// Only RGN_COPY is taken.
BOOL WINAPI SelectClipPath(HDC dc, int mode);
int WINAPI SetPolyFillMode(HDC dc, int mode);
int WINAPI GetPolyFillMode(HDC dc);
// Solid or user-styled pens of a solid brush: cosmetic (one pixel, its dashes in style units)
// or geometric (its width, ends, joins and dashes in pixels).
HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                         const DWORD* styles);
// The DIB at its own size, a source copy, as GDI hands the driver DrvCopyBits; the whole DIB
// only, as StretchDIBits takes it on a printer.
int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSource,
                             int ySource, UINT startScan, UINT lines, const void* bits,
                             const BITMAPINFO* info, UINT usage);
// Only the text mode exists here: MM_TEXT answers the mode before, any other 0.
int WINAPI SetMapMode(HDC dc, int mode);
int WINAPI GetMapMode(HDC dc);
// The window origin stays (0, 0): no call here moves it.
BOOL WINAPI GetWindowOrgEx(HDC dc, POINT* origin);
// A copy of the region (device coordinates) becomes the clip of a window-side context, within
// what its window shows; a null region removes the clip (SIMPLEREGION). A printer's context
// takes only the null region and answers ERROR (0) for any other.
int WINAPI SelectClipRgn(HDC dc, HRGN region);
}

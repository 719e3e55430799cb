// GDI's palettes, bitmaps and icons as the option lists use them: a logical palette selected
// and realised in a display context, a device-dependent bitmap made from a DIB, its bits read
// back, and an icon made from a mask and colour bits. Objects live in memory only;
// plat/gdi_bitmaps.h lets tests read them back.
#pragma once

#include <cstddef>

#include "win/types.h"

#define BI_RGB 0
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04
#define GDI_ERROR 0xFFFFFFFFu

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;

typedef struct tagBITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
} BITMAPCOREHEADER;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO;

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY;

typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE;

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
} BITMAP;

// What GetObjectW answers for a DIB section given room for it.
typedef struct tagDIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
} DIBSECTION;

static_assert(sizeof(RGBQUAD) == 4 && sizeof(PALETTEENTRY) == 4);
static_assert(sizeof(BITMAPINFOHEADER) == 40 && offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);
static_assert(sizeof(BITMAPCOREHEADER) == 12 && offsetof(BITMAPCOREHEADER, bcBitCount) == 10);
static_assert(sizeof(BITMAPINFO) == 44 && sizeof(LOGPALETTE) == 8);
static_assert(offsetof(BITMAP, bmBits) == (sizeof(void*) == 8 ? 24 : 20));
static_assert(sizeof(BITMAP) == (sizeof(void*) == 8 ? 32 : 24));
static_assert(offsetof(DIBSECTION, dsBmih) == sizeof(BITMAP));
static_assert(offsetof(DIBSECTION, dsBitfields) == sizeof(BITMAP) + 40);
static_assert(offsetof(DIBSECTION, dshSection) == (sizeof(void*) == 8 ? 88 : 76));
static_assert(offsetof(DIBSECTION, dsOffset) == (sizeof(void*) == 8 ? 96 : 80));
static_assert(sizeof(DIBSECTION) == (sizeof(void*) == 8 ? 104 : 84));

extern "C" {
// Null with ERROR_INVALID_PARAMETER unless the version is 0x300 and it holds 1 to 256 entries.
HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette);
// The palette selected before (the context's default palette at first); null for a handle
// that is not a context or not a palette.
HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL background);
// The number of entries mapped, or GDI_ERROR.
UINT WINAPI RealizePalette(HDC dc);
// A bitmap of the display context in the DIB's size and bit count (1, 4, 8, 16, 24 or 32),
// set from `bits` with CBM_INIT. Uncompressed DIBs with a BITMAPINFOHEADER only.
HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage);
// A bitmap in the DIB's size and format (1, 4, 8, 16, 24 or 32 bits, BI_RGB) whose pixels the
// caller reaches at *bits: rows padded to 32 bits, bottom-up unless the height is negative, zeroed.
// Its colour table comes from `info` (DIB_RGB_COLORS) or from the entries of `dc`'s selected
// palette that the table indexes (DIB_PAL_COLORS). A section of a file mapping (`section`) is
// refused.
HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD offset);
// GDI draws at once, so nothing is ever waiting: TRUE.
BOOL WINAPI GdiFlush(void);
// Sets rows [start, start + lines) of the bitmap from a bottom-up DIB; the rows set, or 0.
int WINAPI SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                     const BITMAPINFO* info, UINT usage);
// The bitmap's rows top-down, each padded to 16 bits; the bytes copied, or 0.
LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG size, void* bits);
int WINAPI GetObjectW(HGDIOBJ object, int size, void* buffer);
// Bitmaps and palettes; the default palette is never deleted.
BOOL WINAPI DeleteObject(HGDIOBJ object);
// The AND mask has rows padded to 16 bits; the colour bits are in the given format, rows
// padded to 16 bits, one plane after the other.
HICON WINAPI CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPixel,
                        const BYTE* andBits, const BYTE* xorBits);
BOOL WINAPI DestroyIcon(HICON icon);
}

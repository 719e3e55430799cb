// PCL XL graphics-state operators and the skip-when-unchanged rules of the state cache in the
// Pdev: colour space and palette, brush and pen, clip, line style, transparency and raster
// operation. A skipped call writes nothing and answers 0; a failed write answers -1 and leaves
// the cache as it was.
#pragma once

#include <windows.h>

struct Pdev;

// Enumerated values the renderer sends.
enum : BYTE {
    kXlColorSpaceGray = 1,
    kXlColorSpaceRgb = 2,
    kXlColorSpaceSrgb = 6,
    kXlPaletteDepth8 = 2,
    kXlFillNonZero = 0,
    kXlFillEvenOdd = 1,
    kXlClipInterior = 0,
    kXlClipModeEvenOdd = 1,
    kXlTxOpaque = 0,
    kXlTxTransparent = 1,
};
inline constexpr SHORT kXlRopSource = 0xCC;
inline constexpr SHORT kXlRopPattern = 0xF0;

// A raster-pattern brush or pen, its fields in the order the operators take them.
struct XlRasterPattern {
    BYTE colorSpace;
    BYTE paletteDepth;
    WORD paletteLength;  // bytes
    const BYTE* palette;
    BYTE colorMapping;
    BYTE colorDepth;
    WORD sourceWidth;
    WORD sourceHeight;
    WORD destinationWidth;
    WORD destinationHeight;
    SHORT patternId;
    BYTE persistence;
    BYTE compressMode;
    BYTE padBytesMultiple;
    DWORD dataLength;
    const BYTE* data;
    LONG originX;
    LONG originY;
};

int Xl_SetColorSpace(Pdev* pdev, BYTE colorSpace);
// The palette goes out zero-padded to 2, 16 or 256 entries; -1 without writing for a palette
// longer than its colour space allows.
int Xl_SetColorSpacePalette(Pdev* pdev, BYTE colorSpace, BYTE depth, WORD length,
                            const BYTE* palette);

int Xl_SetBrushNull(Pdev* pdev);
int Xl_SetBrushGray(Pdev* pdev, BYTE gray);
int Xl_SetBrushRgb(Pdev* pdev, BYTE r, BYTE g, BYTE b);
int Xl_SetBrushPattern(Pdev* pdev, SHORT id, LONG originX, LONG originY, WORD width, WORD height);
int Xl_SetBrushRastPattern(Pdev* pdev, const XlRasterPattern& pattern);
int Xl_SetPenNull(Pdev* pdev);
int Xl_SetPenGray(Pdev* pdev, BYTE gray);
int Xl_SetPenRgb(Pdev* pdev, BYTE r, BYTE g, BYTE b);
int Xl_SetPenPattern(Pdev* pdev, SHORT id, LONG originX, LONG originY, WORD width, WORD height);
int Xl_SetPenRastPattern(Pdev* pdev, const XlRasterPattern& pattern);

int Xl_SetFillMode(Pdev* pdev, BYTE mode);
int Xl_SetMiterLimit(Pdev* pdev, WORD length);
// Goes out as uint16: a fraction rounded to the nearest whole limit, at least 1.
int Xl_SetMiterLimitReal(Pdev* pdev, FLOAT length);
int Xl_SetLineCap(Pdev* pdev, BYTE cap);
int Xl_SetLineJoin(Pdev* pdev, BYTE join);
int Xl_SetLineSolid(Pdev* pdev);
// Sends at most the first kXlLineDashMax values.
int Xl_SetLineDash(Pdev* pdev, WORD count, const WORD* values, SHORT offset);
int Xl_SetPenWidth(Pdev* pdev, WORD width);

int Xl_SetClipReplace(Pdev* pdev, BYTE region);
int Xl_SetClipRectangle(Pdev* pdev, BYTE region, POINTL corner1, POINTL corner2);
int Xl_SetClipToPage(Pdev* pdev);
int Xl_SetClipMode(Pdev* pdev, BYTE mode);

int Xl_SetPaintTxMode(Pdev* pdev, BYTE mode);
int Xl_SetSourceTxMode(Pdev* pdev, BYTE mode);
// Only the low byte of the raster operation counts.
int Xl_SetRop(Pdev* pdev, LONG rop);
int Xl_SetCursor(Pdev* pdev, POINTL point);

// Every cached value to unknown, then the font state reset.
void Xl_InvalidateStateCache(Pdev* pdev);
// The font state alone: every font operator is sent until the next Text.
void Xl_ResetFontState(Pdev* pdev);

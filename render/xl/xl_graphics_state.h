// PCL XL graphics-state operators and the skip-when-unchanged rules of the state cache in the
// stream: colour space and palette, brush and pen, clip, line style, transparency and raster
// operation. A skipped call writes nothing and answers 0; a failed write answers -1 and leaves
// the cache as it was.
#pragma once

#include <windows.h>

struct XlStream;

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

int Xl_SetColorSpace(XlStream* xl, BYTE colorSpace);
// The palette goes out zero-padded to 2, 16 or 256 entries; -1 without writing for a palette
// longer than its colour space allows.
int Xl_SetColorSpacePalette(XlStream* xl, BYTE colorSpace, BYTE depth, WORD length,
                            const BYTE* palette);

int Xl_SetBrushNull(XlStream* xl);
int Xl_SetBrushGray(XlStream* xl, BYTE gray);
int Xl_SetBrushRgb(XlStream* xl, BYTE r, BYTE g, BYTE b);
int Xl_SetBrushPattern(XlStream* xl, SHORT id, LONG originX, LONG originY, WORD width, WORD height);
int Xl_SetBrushRastPattern(XlStream* xl, const XlRasterPattern& pattern);
int Xl_SetPenNull(XlStream* xl);
int Xl_SetPenGray(XlStream* xl, BYTE gray);
int Xl_SetPenRgb(XlStream* xl, BYTE r, BYTE g, BYTE b);
int Xl_SetPenPattern(XlStream* xl, SHORT id, LONG originX, LONG originY, WORD width, WORD height);
int Xl_SetPenRastPattern(XlStream* xl, const XlRasterPattern& pattern);

int Xl_SetFillMode(XlStream* xl, BYTE mode);
int Xl_SetMiterLimit(XlStream* xl, WORD length);
// Goes out as uint16: a fraction rounded to the nearest whole limit, at least 1.
int Xl_SetMiterLimitReal(XlStream* xl, FLOAT length);
int Xl_SetLineCap(XlStream* xl, BYTE cap);
int Xl_SetLineJoin(XlStream* xl, BYTE join);
int Xl_SetLineSolid(XlStream* xl);
// Sends at most the first kXlLineDashMax values.
int Xl_SetLineDash(XlStream* xl, WORD count, const WORD* values, SHORT offset);
int Xl_SetPenWidth(XlStream* xl, WORD width);

int Xl_SetClipReplace(XlStream* xl, BYTE region);
// The current clip cut to the current path.
int Xl_SetClipIntersect(XlStream* xl, BYTE region);
int Xl_SetClipRectangle(XlStream* xl, BYTE region, POINTL corner1, POINTL corner2);
int Xl_SetClipToPage(XlStream* xl);
int Xl_SetClipMode(XlStream* xl, BYTE mode);

int Xl_SetPaintTxMode(XlStream* xl, BYTE mode);
int Xl_SetSourceTxMode(XlStream* xl, BYTE mode);
// Only the low byte of the raster operation counts.
int Xl_SetRop(XlStream* xl, LONG rop);
int Xl_SetCursor(XlStream* xl, POINTL point);

// Every cached value to unknown, then the font state reset.
void Xl_InvalidateStateCache(XlStream* xl);
// The font state alone: every font operator is sent until the next Text.
void Xl_ResetFontState(XlStream* xl);

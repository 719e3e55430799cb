// The PCL XL graphics-state values last sent to the printer, kept in the stream so that state set
// before every drawing call goes out only when it changes. Every "unknown" value differs from
// anything a caller sends, so the first operator of each kind after an invalidation is written.
#pragma once

#include <windows.h>

#include <cstddef>

inline constexpr WORD kXlPaletteMax = 768;      // bytes of a cached palette
inline constexpr WORD kXlPatternDataMax = 192;  // bytes of cached raster-pattern data
inline constexpr int kXlDashMax = 20;           // cached dash values
inline constexpr int kXlFontNameMax = 98;       // cached font name with its NUL

inline constexpr BYTE kXlUnknownByte = 255;
inline constexpr WORD kXlPaletteTooLong = 0xFFFF;  // a palette longer than kXlPaletteMax

// What a brush or pen was last set to.
enum XlPaintKind : LONG {
    kXlPaintNull = 0,
    kXlPaintGray = 1,
    kXlPaintRgb = 2,
    kXlPaintRasterPattern = 3,
    kXlPaintUnknown = 4,
};

enum XlClipState : LONG {
    kXlClipPage = 0,
    kXlClipRectangle = 1,
    kXlClipPath = 2,
    kXlClipUnknown = 4,
};

// The brush and the pen each keep one of these.
struct XlPaintCache {
    LONG kind;  // XlPaintKind
    BYTE patternColorSpace;
    BYTE patternPaletteDepth;
    WORD patternPaletteLength;  // 0 none, kXlPaletteTooLong
    BYTE patternPalette[kXlPaletteMax];
    BYTE gray;
    BYTE rgb[3];
    WORD patternDataLength;  // 0 also when the data was longer than kXlPatternDataMax
    BYTE patternData[kXlPatternDataMax];
    // How the cached pattern's bytes are laid out and placed: equal bytes under another
    // geometry are another pattern.
    BYTE patternColorMapping;
    BYTE patternColorDepth;
    BYTE patternCompressMode;
    BYTE patternPadBytes;
    WORD patternWidth;
    WORD patternHeight;
    WORD patternDestinationWidth;
    WORD patternDestinationHeight;
    LONG patternOriginX;
    LONG patternOriginY;
};
static_assert(sizeof(XlPaintCache) == 996);
static_assert(offsetof(XlPaintCache, patternPalette) == 8 && offsetof(XlPaintCache, gray) == 776);
static_assert(offsetof(XlPaintCache, rgb) == 777 &&
              offsetof(XlPaintCache, patternDataLength) == 780);
static_assert(offsetof(XlPaintCache, patternData) == 782 &&
              offsetof(XlPaintCache, patternColorMapping) == 974);
static_assert(offsetof(XlPaintCache, patternWidth) == 978 &&
              offsetof(XlPaintCache, patternOriginX) == 988);

struct XlStateCache {
    BYTE colorSpace;
    BYTE paletteDepth;
    WORD paletteLength;  // 0 colour space without palette, kXlPaletteTooLong
    BYTE palette[kXlPaletteMax];
    XlPaintCache brush;
    XlPaintCache pen;
    LONG clipState;  // XlClipState
    BYTE clipMode;
    BYTE clipRegion;
    LONG clipBox[4];  // corners as given, before fitting
    BYTE fillMode;
    LONG miterLimit;       // -1 unknown
    FLOAT miterLimitReal;  // unused: every miter limit goes out whole
    BYTE lineCap;
    BYTE lineJoin;
    LONG dashCount;  // -1 unknown, 0 solid
    WORD dashValues[kXlDashMax];
    SHORT dashOffset;
    LONG penWidth;  // -1 unknown
    BYTE paintTxMode;
    BYTE sourceTxMode;
    SHORT rop3;  // -1 unknown
    // The font state: set together by Xl_ResetFontState.
    LONG fontStateUnknown;  // 1 until a Text operator went out
    SHORT charAngle;
    FLOAT charScale[2];
    FLOAT charShear[2];
    FLOAT charBoldValue;
    BYTE charSubMode;
    BYTE writingMode;
    char fontName[kXlFontNameMax];
    FLOAT charSize;
    WORD symbolSet;
};
static_assert(offsetof(XlStateCache, palette) == 4 && offsetof(XlStateCache, brush) == 772);
static_assert(offsetof(XlStateCache, pen) == 1768 && offsetof(XlStateCache, clipState) == 2764);
static_assert(offsetof(XlStateCache, clipMode) == 2768 && offsetof(XlStateCache, clipBox) == 2772);
static_assert(offsetof(XlStateCache, fillMode) == 2788 &&
              offsetof(XlStateCache, miterLimit) == 2792);
static_assert(offsetof(XlStateCache, lineCap) == 2800 && offsetof(XlStateCache, dashCount) == 2804);
static_assert(offsetof(XlStateCache, dashValues) == 2808 &&
              offsetof(XlStateCache, dashOffset) == 2848);
static_assert(offsetof(XlStateCache, penWidth) == 2852 && offsetof(XlStateCache, rop3) == 2858);
static_assert(offsetof(XlStateCache, fontStateUnknown) == 2860 &&
              offsetof(XlStateCache, charScale) == 2868);
static_assert(offsetof(XlStateCache, charBoldValue) == 2884 &&
              offsetof(XlStateCache, fontName) == 2890);
static_assert(offsetof(XlStateCache, charSize) == 2988 && sizeof(XlStateCache) == 2996);

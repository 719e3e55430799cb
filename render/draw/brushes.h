// Brushes and pens: the driver's realization of GDI brushes, and the PCL XL pen or brush source
// of a BRUSHOBJ (grey or RGB colour, hatch, two-colour pattern, colour pattern, watermark
// screen) with its raster operation and transparency. Colours go through the document's colour
// engine and feed the page's colour detection on the way. Colour triples are blue, green, red.
#pragma once

#include <windows.h>

#include <cstddef>

struct Pdev;
struct PageColourCheck;
struct ColourEngine;

// The driver's form of a brush, in the block GDI allocates for it: the header, the pattern
// rows top-down (each padded to 4 bytes; none for a hatch), then the translation table.
struct RealizedBrush {
    LONG width, height;
    LONG format;           // kBrush... below
    LONG paletteCount;     // entries of the translation table kept
    LONG palettePosition;  // byte offset of the table from the start of the block
    LONG style;            // 0-5 a standard hatch; anything else not a hatch
};
static_assert(sizeof(RealizedBrush) == 24 && offsetof(RealizedBrush, style) == 20);

inline constexpr LONG kBrushOneBit = 1;
inline constexpr LONG kBrushFourBit = 2;
inline constexpr LONG kBrushEightBit = 3;
inline constexpr LONG kBrushRgb = 5;  // 16-, 24- and 32-bit patterns become blue, green, red
inline constexpr LONG kBrushStyleSolid = 6;
inline constexpr LONG kHatchCount = 6;

// Gfx_SelectBrush kinds; the second watermark pass uses its own two.
inline constexpr int kSelectPen = 1;
inline constexpr int kSelectBrush = 2;
inline constexpr int kSelectBoth = 3;
inline constexpr int kSelectPenSecondPass = 255;
inline constexpr int kSelectBrushSecondPass = 254;

// Two-colour pattern background and kind.
inline constexpr int kBackgroundOpaque = 1;
inline constexpr int kBackgroundTransparent = 2;
enum PatternKind { kPatternHatch, kPatternBitmap, kPatternScreen };

// 1, or 0 (with ERROR_INVALID_PARAMETER for a missing object or a target without a Pdev).
BOOL Gfx_RealizeBrushWork(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                          XLATEOBJ* xlate, ULONG hatch);

// 1, or 0 when the brush has no realization, a colour cannot be had or a write failed. A null
// origin is the origin 0, 0; a null rop4 sends no raster operation and paints opaque.
int Gfx_SelectBrush(Pdev* pdev, int kind, const POINTL* origin, BRUSHOBJ* brush, const ROP4* rop4);
// use: kSelectPen, kSelectBrush or kSelectBoth; text selects the text pipeline.
int Gfx_SelectSolidColour(Pdev* pdev, const BYTE colour[3], int use, int text);
// colourA paints 0 bits, colourB 1 bits; rows are padded to 4 bytes.
int Gfx_SelectTwoColourPattern(Pdev* pdev, int use, int background, const BYTE colourA[3],
                               const BYTE colourB[3], const POINTL* origin, LONG width, LONG height,
                               const BYTE* rows, PatternKind kind);
int Gfx_SelectHatchBrush(Pdev* pdev, int use, int background, LONG style, const BYTE line[3],
                         const BYTE back[3], const POINTL* origin);
int Gfx_SelectColourPattern(Pdev* pdev, int use, const RealizedBrush* brush, const POINTL* origin);
int Gfx_SelectWatermarkScreen(Pdev* pdev, int use, const BYTE colour[3], int secondPass);

// kConvertedColour (3 bytes a pixel into out), kConvertedGrey (1 byte), or 0.
int Gfx_ConvertColours(Pdev* pdev, PageColourCheck* check, ColourEngine* engine,
                       const BYTE* triples, DWORD width, DWORD rows, BYTE* out, int text);

ROP4 Gfx_MixToRop4(MIX mix);
// A byte outside the table reads as copy pen.
MIX Gfx_Rop4ToMix(ROP4 rop4);
// Multiplies a pattern's size by factor / 1200 on the printer.
LONG Gfx_PatternScale(Pdev* pdev, int hatch);

// The rows of one of the six hatches: 16 rows of 2 data bytes and 2 bytes 0xFF.
const BYTE* Gfx_HatchRows(LONG style);

// Text output, the work of DrvTextOut: the opaque background, each run of glyphs in the text
// colour, then GDI's extra rectangles. A run prints with a printer-resident font (chosen by the
// application or substituted for a TrueType font), as a downloaded TrueType font in outline
// form, or as a downloaded bitmap font; the font transform becomes the PCL XL character angle,
// scale, shear and size.
#pragma once

#include <windows.h>

#include "render/font/soft_fonts.h"

struct Pdev;

enum TextFontKind : BYTE { kTextDevice = 0, kTextTrueType = 1, kTextBitmap = 2 };

// The values the text operators send for one run.
inline constexpr int kTextFontNameBytes = 97;
struct TextRunState {
    WORD angle;  // degrees, 0..359
    FLOAT scaleX;
    FLOAT scaleY;
    FLOAT shearX;
    FLOAT shearY;
    FLOAT bold;
    BYTE subMode;
    BYTE writingMode;
    char fontName[kTextFontNameBytes + 1];
    FLOAT charSize;
    WORD symbolSet;
};

BOOL Fnt_TextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                 RECTL* opaque, BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* origin,
                 MIX mix);

// 28.4 points to whole pixels, shifted right by 4 (arithmetic).
void Fnt_PointsFromFix(POINTL* out, const POINTFIX* in, ULONG count);

// The character angle, scales and shears of a 2 x 2 font matrix.
void Fnt_DecomposeTransform(FLOAT m11, FLOAT m12, FLOAT m21, FLOAT m22, TextRunState* state);

// The stream font name of a run: the face part shortened first so that the whole name fits
// its 94 bytes. Kind 0 takes the device font's own name.
void Fnt_MakeStreamFontName(const WCHAR* face, BYTE kind, FLONG simulations, USHORT selection,
                            TextRunState* state);

// The numeric helpers of the decomposition, in 32-bit floats as the printer's driver has them.
FLOAT Fnt_Hypot(FLOAT a, FLOAT b);
LONG Fnt_Angle(FLOAT a, FLOAT b);
FLOAT Fnt_Sin(FLOAT x);
FLOAT Fnt_Cos(FLOAT x);
FLOAT Fnt_Sqrt(FLOAT x);
FLOAT Fnt_Atan(FLOAT x);
FLOAT Fnt_Asin(FLOAT x);

// The Pdev's soft-font cache as the font layer takes it, for the text runs and for the page's
// and the document's ends.
SoftFontCache Rdr_SoftFontsOf(Pdev* pdev);

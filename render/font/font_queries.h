// GDI's questions about the device fonts of a Pdev: the IFIMETRICS of a face, its glyph set and
// kerning pairs, advance widths and glyph metrics under the font's transform, and DEVINFO's
// default font. Every answer points into memory that lives as long as the Pdev or the driver.
#pragma once

#include <windows.h>

struct Pdev;

PIFIMETRICS Fnt_QueryFont(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
PVOID Fnt_QueryFontTree(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
LONG Fnt_QueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                       PVOID buffer, ULONG size);
BOOL Fnt_QueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths,
                            ULONG count);

// 1 after filling lfDefaultFont from the font whose id number is the default-font setting; 0
// when no device font has that id.
int Fnt_GetDefaultLogFont(Pdev* pdev, DEVINFO* info);

// The length of the integer vector, rounded up.
LONG Fnt_VectorLength(LONG x, LONG y);

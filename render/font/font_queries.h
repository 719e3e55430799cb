// GDI's questions about the device fonts a Pdev offers: the IFIMETRICS of a face, its glyph set
// and kerning pairs, advance widths and glyph metrics under the font's transform, and DEVINFO's
// default font. Every answer points into memory that lives as long as the fonts' tables or the
// driver. The questions read the tables alone; the DDI work (render/ddi/ddi_work.h) takes them
// from the Pdev the entry names.
#pragma once

#include <windows.h>

struct DeviceFontEntry;
struct DeviceFontInfo;

// The device-font tables a Pdev keeps: face n (1-based) of the offered fonts is entries[n - 1],
// and every device-font record has its short record in infos. `entries` and `infos` are null
// when the tables were not loaded.
struct DeviceFontSet {
    DWORD offeredCount = 0;
    DeviceFontEntry* const* entries = nullptr;
    DWORD recordCount = 0;
    DeviceFontInfo* const* infos = nullptr;
};

// Null `fonts` stands for a Pdev that is not one: each question then fails as for a face it
// does not offer. `yDpi`: the vertical resolution the extents are measured at.
PIFIMETRICS Fnt_QueryFont(const DeviceFontSet* fonts, ULONG face, ULONG_PTR* id);
PVOID Fnt_QueryFontTree(const DeviceFontSet* fonts, ULONG face, ULONG mode, ULONG_PTR* id);
LONG Fnt_QueryFontData(const DeviceFontSet* fonts, LONG yDpi, FONTOBJ* font, ULONG mode,
                       HGLYPH glyph, GLYPHDATA* data, PVOID buffer);
BOOL Fnt_QueryAdvanceWidths(const DeviceFontSet* fonts, FONTOBJ* font, ULONG mode, HGLYPH* glyphs,
                            PVOID widths, ULONG count);

// 1 after filling lfDefaultFont from the usable font whose id number is `fontId`, `height`
// logical units high; 0 when no device font has that id.
int Fnt_GetDefaultLogFont(const DeviceFontSet& fonts, WORD fontId, LONG height, DEVINFO* info);

// The length of the integer vector, rounded up.
LONG Fnt_VectorLength(LONG x, LONG y);

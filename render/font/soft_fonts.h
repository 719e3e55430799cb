// The fonts downloaded on the current page: TrueType fonts as PCL XL TrueType soft fonts and
// other fonts as bitmap soft fonts. Each glyph gets the next character code of its font the
// first time a run uses it; headers and glyphs go out once a page, and every font is removed
// from the printer at the page's end. The cache lives in the Pdev, which hands it over as a
// SoftFontCache, and never evicts by size.
#pragma once

#include <windows.h>

#include "render/font/truetype_subset.h"

struct XlStream;
struct FontHeaderStore;

inline constexpr int kStreamFontNameBytes = 94;
inline constexpr DWORD kSmallGlyphTable = 1024;
inline constexpr WORD kBitmapSymbolSet = 309;
// Model attribute 26, word 0: glyphs carry their own horizontal metrics.
inline constexpr DWORD kCapGlyphsCarryMetrics = 0x20000000;

enum SoftFontKind : BYTE { kSoftFontTrueType = 1, kSoftFontBitmap = 2 };

// One downloaded font. Entry n of the glyph table holds the glyph (TrueType glyph index or the
// whole GDI glyph handle of a bitmap font) sent with character code n.
struct SoftFont {
    SoftFont* next;
    char name[kStreamFontNameBytes + 1];
    BYTE kind;
    WORD glyphCount;
    DWORD smallTable[kSmallGlyphTable];
    DWORD large;
    DWORD capacity;
    DWORD* largeTable;  // capacity entries, zero-filled global memory, or null
};

// What the cache works on, none of it its own: the fonts' list and count and the job's stored
// TrueType headers (the holder's fields, which a reset hands on), the stream the fonts go to,
// the model's capability word 0, and the settings a bitmap font's resolution is read from.
struct SoftFontCache {
    SoftFont** fonts;  // most recently used first
    DWORD* count;
    FontHeaderStore** headers;
    XlStream* xl;
    DWORD capabilities;
    void* settings;     // the settings container
    void* printerData;  // the printer-level record
};

// The page's start: fonts a failed page left in the cache are freed (the printer's copies went
// with that page's stream), then the cache is empty. 0.
int Fnt_StartPage(const SoftFontCache& cache);
// The page's end: every font removed from the printer, least recent first. 0 or -1.
int Fnt_EndPage(const SoftFontCache& cache);
// Frees the cache's memory without writing (the Pdev's end).
void Fnt_FreeSoftFonts(const SoftFontCache& cache);

int Fnt_FindOrAddSoftFont(const SoftFontCache& cache, BYTE kind, DWORD large, DWORD capacity,
                          const char* name, DWORD* found);
// 1 when a cached font with a small table would reach 1024 glyphs with n more, else 0.
int Fnt_SoftFontIsFull(const SoftFontCache& cache, const char* name, DWORD n);
// The code of a glyph in the named font, appended when new (found 0). -1 when the font is not
// cached or its table is full.
int Fnt_GetGlyphCode(const SoftFontCache& cache, DWORD glyph, WORD* code, const char* name,
                     DWORD* found);
int Fnt_RemoveSoftFont(const SoftFontCache& cache, const char* name);
int Fnt_RemoveLeastRecentSoftFont(const SoftFontCache& cache);
int Fnt_RemoveAllSoftFonts(const SoftFontCache& cache);

// 0 with the tables of the font object's TrueType file, -1 without a usable file.
int Fnt_ReadTrueTypeTables(FONTOBJ* font, const WCHAR* face, TrueTypeFontInfo* info);
// The font's header, once a page. `name` is the run's stream font name.
int Fnt_DownloadFont(const SoftFontCache& cache, FONTOBJ* font, const char* name, DWORD count,
                     BYTE kind, const TrueTypeFontInfo* info);
// Each new glyph of the run; `glyphs` (the run's handles in, whole) become the codes in `codes`.
int Fnt_DownloadGlyphs(const SoftFontCache& cache, FONTOBJ* font, const char* name, DWORD count,
                       const GLYPHPOS* positions, BYTE kind, FLOAT charSize,
                       const TrueTypeFontInfo* info, const DWORD* glyphs, WORD* codes);
// Fnt_DownloadFont then Fnt_DownloadGlyphs, their bytes sent in one write.
int Fnt_DownloadRun(const SoftFontCache& cache, FONTOBJ* font, const char* name, DWORD count,
                    const GLYPHPOS* positions, BYTE kind, FLOAT charSize,
                    const TrueTypeFontInfo* info, const DWORD* glyphs, WORD* codes);

// The margins a simulated-bold glyph bitmap grows by at a size of b hundredths of a point.
struct BoldMargins {
    LONG left, top, right, bottom;
};
BoldMargins Fnt_BoldMargins(LONG hundredthsOfPoint);

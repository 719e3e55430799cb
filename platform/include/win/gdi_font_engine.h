// The engine's font services a printer driver calls while it prints text: a font's glyphs as
// bitmaps or outlines, its TrueType file, every glyph handle of its face, and a run's glyph
// positions handed out batch by batch. TrueType glyph handles are glyph indices of the face.
#pragma once

#include "win/gdi_engine.h"

#define FO_TYPE_RASTER 0x00000001
#define FO_SIM_BOLD_ITALIC (FO_SIM_BOLD | FO_SIM_ITALIC)
#define SO_FLAG_DEFAULT_PLACEMENT 0x00000001
#define SO_VERTICAL 0x00000004
#define SO_REVERSED 0x00000008
#define SO_GLYPHINDEX_TEXTOUT 0x00000100
#define DDI_ERROR 0xFFFFFFFF

// A glyph's 1-bit raster: rows top-down, each (cx + 7) / 8 bytes, most significant bit first.
// ptlOrigin is the raster's top-left corner from the glyph's origin on the baseline.
typedef struct _GLYPHBITS {
    POINTL ptlOrigin;
    SIZEL sizlBitmap;
    BYTE aj[1];
} GLYPHBITS;
static_assert(sizeof(GLYPHBITS) == 20 && offsetof(GLYPHBITS, aj) == 16);

extern "C" {

// The glyph data of `cGlyph` (only 1 is served) handles in FO_GLYPHBITS or FO_PATHOBJ form:
// 1 with *ppvGlyph pointing at the GLYPHDATA, 0 on failure. The answer lives as long as the
// font object.
ULONG WINAPI FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg,
                                PVOID* ppvGlyph);
// The bytes of the font's TrueType file (a whole collection for a member of one) and its size;
// null for a font without one.
PVOID WINAPI FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);
// The number of glyphs of the font's face; with `phg` also each handle, 0 upwards.
ULONG WINAPI FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg);

// Restarts the hand-out of a run's glyph positions.
void WINAPI STROBJ_vEnumStart(STROBJ* pstro);
// The next batch: its count and first position. TRUE while more batches follow, FALSE with
// the last one, DDI_ERROR for a null object.
BOOL WINAPI STROBJ_bEnum(STROBJ* pstro, ULONG* pc, PGLYPHPOS* ppgpos);
}

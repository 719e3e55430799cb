// A TrueType font as the printer receives it: the tables read from the font file (a member of a
// collection chosen by its full name), the font header whose "GT" segment holds a subset sfnt of
// six or eight tables with their directory and checksums, and each glyph's character data in
// class 0 or class 1 with the components of composite glyphs. The file comes from outside:
// every offset, length and index is checked against it before it is read.
#pragma once

#include <windows.h>

#include <vector>

inline constexpr int kTrueTypeTableSlots = 19;
inline constexpr DWORD kTableListEnd = 0xFFFFFFFF;
inline constexpr DWORD kCollectionTag = 0x74746366;  // "ttcf"
inline constexpr WORD kComponentCode = 0xFFFF;
// Composite glyphs nest at most this deep; a deeper one is refused.
inline constexpr int kMaxComponentDepth = 8;
// A collection member's name is compared through a buffer of this many characters.
inline constexpr size_t kMemberNameChars = 67;
inline constexpr WORD kTrueTypeSymbolSet = 590;

struct TrueTypeTable {
    DWORD tag;  // the four tag bytes as they stand in the file, most significant first
    const BYTE* data;
    DWORD length;
};

struct TrueTypeFontInfo {
    DWORD version;  // the sfnt version, or "ttcf" for a collection member
    const BYTE* offsetTable;
    WORD glyphCount;
    WORD hMetricCount;
    DWORD vertical;
    WORD longVerticalMetrics;
    SHORT locaFormat;
    TrueTypeTable tables[kTrueTypeTableSlots];
};

// 0 with the tables of `face` (a collection's member whose Windows full name is the face name,
// without a leading '@'), -1 when a table the download needs is missing or anything lies
// outside the file.
int Fnt_ParseTrueType(const BYTE* file, DWORD size, const WCHAR* face, TrueTypeFontInfo* info);
// The table of that tag, or null.
const TrueTypeTable* Fnt_FindTable(const TrueTypeFontInfo& info, DWORD tag);

// The whole font header (the "GT" segment and the closing null segment) for a font announcing
// `capacity` characters; with `withMetrics` glyphs carry their own horizontal metrics and the
// header holds six tables, else eight.
int Fnt_BuildTrueTypeHeader(const TrueTypeFontInfo& info, WORD capacity, bool withMetrics,
                            std::vector<BYTE>* header);
// True when `header`, made by Fnt_BuildTrueTypeHeader, is what it would make of these arguments
// now: the same announcement and table list, and each table the same length and bytes.
bool Fnt_HeaderMatches(const TrueTypeFontInfo& info, WORD capacity, bool withMetrics,
                       const std::vector<BYTE>& header);

// The character data of glyph `glyph` under code `code`, followed by one record under code
// 0xFFFF for each component glyph of a composite (nested ones included, each once). -1 for a
// glyph index at or past the glyph count, data outside its table, or nesting past the limit.
struct GlyphRecord {
    WORD code;
    std::vector<BYTE> data;
};
int Fnt_BuildTrueTypeGlyph(const TrueTypeFontInfo& info, WORD glyph, WORD code, bool withMetrics,
                           std::vector<GlyphRecord>* records);
// The tables a glyph is read from, found once for the glyphs of a run; a missing one is empty.
struct TrueTypeGlyphTables {
    TrueTypeTable loca, glyf, hmtx;
};
TrueTypeGlyphTables Fnt_GlyphTables(const TrueTypeFontInfo& info);
// As above, from tables found once for the run. `records` may hold the records of an earlier
// glyph: their memory is used again, and only this glyph's are left.
int Fnt_BuildTrueTypeGlyph(const TrueTypeFontInfo& info, const TrueTypeGlyphTables& tables,
                           WORD glyph, WORD code, bool withMetrics,
                           std::vector<GlyphRecord>* records);

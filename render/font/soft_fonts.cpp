// The soft-font cache and the downloads. Entries are zero-filled global blocks; the most
// recently used font stands first. Font names are compared byte for byte. The cache works on
// the records it is handed, never on the Pdev that holds them.
#include "render/font/soft_fonts.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/services/sys_locale.h"
#include "render/device/dma_binding.h"
#include "render/font/font_header_store.h"
#include "render/output/output_channel.h"
#include "render/xl/xl_graphics_state.h"
#include "render/xl/xl_text.h"
#include "setting_ids.h"
#include "value_access.h"
#include "win/gdi_font_engine.h"

namespace {

constexpr WORD kMaxHeaderPiece = 0xFFFF;
constexpr BYTE kBitmapFormat = 0;
constexpr BYTE kBitmapTechnology = 254;
constexpr WORD kSegmentBr = 0x4252;  // "BR"
constexpr WORD kNullSegment = 0xFFFF;
constexpr size_t kBitmapHeaderSize = 24;
constexpr LONG kPointsHundredthsPerInch = 7200;
constexpr LONG kDefaultResolution = 72;

WORD NameLength(const char* name) {
    return static_cast<WORD>(strnlen(name, kStreamFontNameBytes));
}

SoftFont* Find(const SoftFontCache& cache, const char* name, SoftFont** previous) {
    SoftFont* before = nullptr;
    for (SoftFont* f = *cache.fonts; f; before = f, f = f->next) {
        if (std::strncmp(f->name, name, kStreamFontNameBytes) == 0) {
            if (previous) *previous = before;
            return f;
        }
    }
    return nullptr;
}

void FreeEntry(SoftFont* font) {
    if (font->largeTable) GlobalFree(font->largeTable);
    GlobalFree(font);
}

// Unlinks the entry, tells the printer, frees it.
int Remove(const SoftFontCache& cache, SoftFont* font, SoftFont* previous) {
    if (previous)
        previous->next = font->next;
    else
        *cache.fonts = font->next;
    const int sent =
        Xl_RemoveFont(cache.xl, NameLength(font->name), reinterpret_cast<const BYTE*>(font->name));
    if (*cache.count) --*cache.count;
    FreeEntry(font);
    return sent == 0 ? 0 : -1;
}

DWORD* Table(SoftFont* font) {
    return font->large ? font->largeTable : font->smallTable;
}

void Put16(std::vector<BYTE>* out, DWORD v) {
    out->push_back(static_cast<BYTE>(v >> 8));
    out->push_back(static_cast<BYTE>(v));
}

void AppendHeader(const char* name, const std::vector<BYTE>& header, std::vector<BYTE>* out) {
    const auto* bytes = reinterpret_cast<const BYTE*>(name);
    Xl_AppendBeginFontHeader(out, NameLength(name), bytes);
    for (size_t at = 0; at < header.size(); at += kMaxHeaderPiece) {
        const WORD piece = static_cast<WORD>(std::min<size_t>(kMaxHeaderPiece, header.size() - at));
        Xl_AppendReadFontHeader(out, piece, header.data() + at);
    }
    Xl_AppendEndFontHeader(out);
}

// A resolution setting, read as the job's settings hold it; 0 when it cannot be read.
LONG Resolution(const SoftFontCache& cache, WORD ddmid) {
    WORD type = 0;
    LONG size = 0;
    ULONGLONG slot = 0;
    if (Rdr_DmaGetValue(ddmid, cache.settings, cache.printerData, &type, &size, &slot) != kDdmOk)
        return 0;
    SHORT value = 0;
    std::memcpy(&value, &slot, sizeof value);
    return value;
}

// The bitmap glyph's character data: its rows, grown by the bold margins where the system did
// not embolden them, each position the OR of the glyph placed along the margin's edges.
int BitmapCharacter(const SoftFontCache& cache, FONTOBJ* font, const GLYPHPOS& position,
                    FLOAT charSize, std::vector<BYTE>* data) {
    const GLYPHBITS* bits = nullptr;
    if (position.pgdf && position.pgdf->pgb) {
        bits = position.pgdf->pgb;
    } else {
        HGLYPH glyph = position.hg;
        void* answer = nullptr;
        if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &glyph, &answer) != 1 || !answer) return -1;
        bits = static_cast<GLYPHDATA*>(answer)->gdf.pgb;
    }
    if (!bits) return -1;
    const LONG width = bits->sizlBitmap.cx, height = bits->sizlBitmap.cy;
    if (width < 0 || height < 0 || width > 0x7FFF || height > 0x7FFF) return -1;
    BoldMargins m{0, 0, 0, 0};
    if ((font->flFontType & FO_SIM_BOLD) && !Sys_IsOs51OrLater()) {
        LONG resolution = Resolution(cache, setting::kPrintQuality);
        if (resolution <= 0) resolution = kDefaultResolution;
        m = Fnt_BoldMargins(static_cast<LONG>(charSize * kPointsHundredthsPerInch / resolution));
    }
    const LONG w = width + m.left + m.right, h = height + m.top + m.bottom;
    if (w > 0xFFFF || h > 0xFFFF) return -1;
    const size_t inRow = static_cast<size_t>(width + 7) / 8;
    const size_t outRow = static_cast<size_t>(w + 7) / 8;
    data->clear();
    data->push_back(kBitmapFormat);
    data->push_back(0);  // class 0
    Put16(data, static_cast<WORD>(static_cast<SHORT>(bits->ptlOrigin.x - m.left)));
    Put16(data, static_cast<WORD>(static_cast<SHORT>(m.top - bits->ptlOrigin.y)));
    Put16(data, static_cast<WORD>(w));
    Put16(data, static_cast<WORD>(h));
    const size_t rowsAt = data->size();
    data->resize(rowsAt + outRow * static_cast<size_t>(h), 0);
    BYTE* rows = data->data() + rowsAt;
    // The glyph's rows ORed in at an offset, a byte at a time: the bold simulation places each
    // glyph dozens of times. Bits beyond the width in a row's last byte are not the glyph's.
    const BYTE lastMask = static_cast<BYTE>(0xFF << ((8 - width % 8) % 8));
    auto place = [&](LONG dx, LONG dy) {
        const LONG offset = m.left + dx;  // at least 0: dx is never left of -m.left
        const size_t at = static_cast<size_t>(offset / 8);
        const int shift = static_cast<int>(offset % 8);
        for (LONG y = 0; y < height; ++y) {
            const BYTE* from = bits->aj + inRow * static_cast<size_t>(y);
            BYTE* to = rows + outRow * static_cast<size_t>(y + m.top + dy);
            for (size_t i = 0; i < inRow; ++i) {
                const BYTE b = i + 1 == inRow ? static_cast<BYTE>(from[i] & lastMask) : from[i];
                if (!b) continue;
                to[at + i] |= static_cast<BYTE>(b >> shift);
                if (shift && at + i + 1 < outRow)
                    to[at + i + 1] |= static_cast<BYTE>(b << (8 - shift));
            }
        }
    };
    if (!m.left && !m.top && !m.right && !m.bottom) {
        // The usual glyph: its rows as they stand, in one copy; then the bits past the width.
        if (inRow == 0) return 0;
        std::memcpy(rows, bits->aj, inRow * static_cast<size_t>(height));
        if (lastMask != 0xFF)
            for (LONG y = 0; y < height; ++y)
                rows[inRow * static_cast<size_t>(y) + inRow - 1] &= lastMask;
        return 0;
    }
    for (LONG x = -m.left; x <= m.right - 1; ++x)
        place(x, -m.top);
    for (LONG y = -m.top; y <= m.bottom - 1; ++y)
        place(-m.left, y);
    for (LONG x = m.right; x >= -m.left + 1; --x)
        place(x, m.bottom);
    for (LONG y = m.bottom; y >= -m.top + 1; --y)
        place(m.right, y);
    place(0, 0);
    return 0;
}

}  // namespace

BoldMargins Fnt_BoldMargins(LONG b) {
    if (b < 650) return {0, 0, 0, 0};
    if (b < 1500) return {0, 1, 1, 0};
    if (b < 2100) return {1, 1, 1, 1};
    if (b < 2500) return {1, 2, 2, 1};
    if (b < 2900) return {2, 2, 2, 2};
    const LONG t = (b - 2900) / 600 + 5;
    return {t / 2, t - t / 2, t - t / 2, t / 2};
}

namespace {

void FreeEntries(const SoftFontCache& cache) {
    while (SoftFont* font = *cache.fonts) {
        *cache.fonts = font->next;
        FreeEntry(font);
    }
    *cache.count = 0;
}

}  // namespace

int Fnt_StartPage(const SoftFontCache& cache) {
    FreeEntries(cache);
    return 0;
}

void Fnt_FreeSoftFonts(const SoftFontCache& cache) {
    FreeEntries(cache);
    Fnt_FreeHeaderStore(cache.headers);
}

int Fnt_EndPage(const SoftFontCache& cache) {
    return Fnt_RemoveAllSoftFonts(cache);
}

int Fnt_FindOrAddSoftFont(const SoftFontCache& cache, BYTE kind, DWORD large, DWORD capacity,
                          const char* name, DWORD* found) {
    SoftFont* previous = nullptr;
    if (SoftFont* font = Find(cache, name, &previous)) {
        if (previous) {
            previous->next = font->next;
            font->next = *cache.fonts;
            *cache.fonts = font;
        }
        *found = 1;
        return 0;
    }
    auto* font = static_cast<SoftFont*>(GlobalAlloc(GPTR, sizeof(SoftFont)));
    if (!font) return -1;
    if (large) {
        font->largeTable = static_cast<DWORD*>(GlobalAlloc(GPTR, sizeof(DWORD) * capacity));
        if (!font->largeTable) {
            GlobalFree(font);
            return -1;
        }
        font->large = 1;
        font->capacity = capacity;
    } else {
        font->capacity = kSmallGlyphTable;
    }
    std::strncpy(font->name, name, kStreamFontNameBytes);
    font->kind = kind;
    font->next = *cache.fonts;
    *cache.fonts = font;
    ++*cache.count;
    *found = 0;
    return 0;
}

int Fnt_SoftFontIsFull(const SoftFontCache& cache, const char* name, DWORD n) {
    const SoftFont* font = Find(cache, name, nullptr);
    return font && !font->large && font->glyphCount + n >= kSmallGlyphTable ? 1 : 0;
}

namespace {

int GlyphCodeIn(SoftFont* font, DWORD glyph, WORD* code, DWORD* found) {
    DWORD* table = Table(font);
    for (DWORD i = 0; i < font->glyphCount; ++i) {
        if (table[i] == glyph) {
            *code = static_cast<WORD>(i);
            *found = 1;
            return 0;
        }
    }
    // The table must not be written beyond its capacity.
    if (font->glyphCount >= font->capacity) return -1;
    table[font->glyphCount] = glyph;
    *code = font->glyphCount++;
    *found = 0;
    return 0;
}

}  // namespace

int Fnt_GetGlyphCode(const SoftFontCache& cache, DWORD glyph, WORD* code, const char* name,
                     DWORD* found) {
    SoftFont* font = Find(cache, name, nullptr);
    return font ? GlyphCodeIn(font, glyph, code, found) : -1;
}

int Fnt_RemoveSoftFont(const SoftFontCache& cache, const char* name) {
    SoftFont* previous = nullptr;
    SoftFont* font = Find(cache, name, &previous);
    return font ? Remove(cache, font, previous) : -1;
}

int Fnt_RemoveLeastRecentSoftFont(const SoftFontCache& cache) {
    SoftFont* previous = nullptr;
    SoftFont* last = *cache.fonts;
    if (!last) return -1;
    while (last->next) {
        previous = last;
        last = last->next;
    }
    const bool only = previous == nullptr;
    const int result = Remove(cache, last, previous);
    if (only) Xl_ResetFontState(cache.xl);
    return result;
}

int Fnt_RemoveAllSoftFonts(const SoftFontCache& cache) {
    int result = 0;
    while (*cache.count && *cache.fonts)
        if (Fnt_RemoveLeastRecentSoftFont(cache) != 0 && result == 0) result = -1;
    return result;
}

int Fnt_ReadTrueTypeTables(FONTOBJ* font, const WCHAR* face, TrueTypeFontInfo* info) {
    ULONG size = 0;
    const auto* file = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(font, &size));
    if (!file || size == 0) return -1;
    return Fnt_ParseTrueType(file, size, face, info);
}

namespace {

// The font's header, appended to `gathered` when the font is new on the page. Removing a full
// font goes out at once: nothing is gathered before it.
int GatherFont(const SoftFontCache& cache, const char* name, DWORD count, BYTE kind,
               const TrueTypeFontInfo* info, std::vector<BYTE>* gathered) {
    if (Fnt_SoftFontIsFull(cache, name, count)) {
        if (Fnt_RemoveSoftFont(cache, name) != 0) return -1;
        Xl_ResetFontState(cache.xl);
    }
    DWORD large = 0, capacity = kSmallGlyphTable;
    if (count >= kSmallGlyphTable) {
        large = 1;
        if (kind == kSoftFontTrueType) {
            if (!info || info->glyphCount == 0) return -1;
            capacity = info->glyphCount;
        } else {
            capacity = count;
        }
    }
    DWORD found = 0;
    if (Fnt_FindOrAddSoftFont(cache, kind, large, capacity, name, &found) != 0) return -1;
    if (found) return 0;
    const WORD announced = static_cast<WORD>(std::min<DWORD>(capacity, 0xFFFF));
    if (kind == kSoftFontTrueType) {
        if (!info) return -1;
        const bool withMetrics = cache.capabilities & kCapGlyphsCarryMetrics;
        const std::vector<BYTE>* stored = nullptr;
        if (Fnt_StoredTrueTypeHeader(cache.headers, *info, announced, withMetrics, &stored) != 0)
            return -1;
        AppendHeader(name, *stored, gathered);
        return 0;
    }
    std::vector<BYTE> header;
    header.push_back(kBitmapFormat);
    header.push_back(0);  // orientation
    Put16(&header, kBitmapSymbolSet);
    header.push_back(kBitmapTechnology);
    header.push_back(0);  // variety
    Put16(&header, announced);
    Put16(&header, kSegmentBr);
    Put16(&header, 0);
    Put16(&header, 4);
    Put16(&header, static_cast<WORD>(Resolution(cache, setting::kPrintQuality)));
    Put16(&header, static_cast<WORD>(Resolution(cache, setting::kYResolution)));
    Put16(&header, kNullSegment);
    Put16(&header, 0);
    Put16(&header, 0);
    if (header.size() != kBitmapHeaderSize) return -1;
    AppendHeader(name, header, gathered);
    return 0;
}

// What a run gathers before it is sent: a long run of large glyphs goes out in blocks of this
// size or a little more, so the memory it takes stays bounded.
constexpr size_t kMostGathered = 64 * 1024;

// Each new glyph of the run appended to `gathered`, after a BeginChar and before an EndChar.
int GatherGlyphs(const SoftFontCache& cache, FONTOBJ* font, const char* name, DWORD count,
                 const GLYPHPOS* positions, BYTE kind, FLOAT charSize, const TrueTypeFontInfo* info,
                 const DWORD* glyphs, WORD* codes, std::vector<BYTE>* gathered) {
    const auto* nameBytes = reinterpret_cast<const BYTE*>(name);
    bool begun = false;
    const bool withMetrics = cache.capabilities & kCapGlyphsCarryMetrics;
    std::vector<GlyphRecord> records;
    std::vector<BYTE> data;
    const TrueTypeGlyphTables tables =
        kind == kSoftFontTrueType && info ? Fnt_GlyphTables(*info) : TrueTypeGlyphTables{};
    // The run's font is found by its name once, not again for every glyph.
    SoftFont* cached = Find(cache, name, nullptr);
    if (!cached) return -1;
    // A run asks for the same few glyphs again and again: a code kept by the glyph's low byte,
    // checked against the font's table, finds most of them without a walk through the table.
    WORD hints[256];
    std::fill(std::begin(hints), std::end(hints), WORD{0xFFFF});
    const DWORD* table = Table(cached);
    for (WORD i = 0; i < cached->glyphCount; ++i)
        hints[table[i] & 0xFF] = i;
    for (DWORD i = 0; i < count; ++i) {
        WORD code = 0;
        DWORD found = 0;
        WORD& hint = hints[glyphs[i] & 0xFF];
        if (hint < cached->glyphCount && table[hint] == glyphs[i]) {
            code = hint;
            found = 1;
        } else if (GlyphCodeIn(cached, glyphs[i], &code, &found) != 0) {
            return -1;
        } else {
            hint = code;
        }
        if (!found) {
            if (!begun) {
                Xl_AppendBeginChar(gathered, NameLength(name), nameBytes);
                begun = true;
            }
            if (kind == kSoftFontTrueType) {
                if (!info || glyphs[i] > 0xFFFF ||
                    Fnt_BuildTrueTypeGlyph(*info, tables, static_cast<WORD>(glyphs[i]), code,
                                           withMetrics, &records) != 0)
                    return -1;
                for (const GlyphRecord& r : records)
                    Xl_AppendReadChar(gathered, r.code, static_cast<DWORD>(r.data.size()),
                                      r.data.data());
            } else {
                if (BitmapCharacter(cache, font, positions[i], charSize, &data) != 0) return -1;
                Xl_AppendReadChar(gathered, code, static_cast<DWORD>(data.size()), data.data());
            }
            if (gathered->size() > kOutBufferSize + kMostGathered) {
                if (Xl_WriteGathered(cache.xl, gathered, kOutBufferSize) != 0) {
                    gathered->resize(kOutBufferSize);
                    return -1;
                }
                gathered->resize(kOutBufferSize);
            }
        }
        codes[i] = code;
    }
    if (begun) Xl_AppendEndChar(gathered);
    return 0;
}

// Headers and glyphs gather behind room for the channel's buffered bytes and leave in one
// write: a write for each header and each glyph was most of a text page's spool writes. What
// was gathered before a failure still goes out, as it did piece by piece: the font's table
// holds the codes of the glyphs gathered.
int SendGathered(const SoftFontCache& cache, std::vector<BYTE>* gathered, int result) {
    const int sent = Xl_WriteGathered(cache.xl, gathered, kOutBufferSize);
    return result == 0 && sent == 0 ? 0 : -1;
}

}  // namespace

int Fnt_DownloadFont(const SoftFontCache& cache, FONTOBJ*, const char* name, DWORD count, BYTE kind,
                     const TrueTypeFontInfo* info) {
    std::vector<BYTE> gathered(kOutBufferSize);
    return SendGathered(cache, &gathered, GatherFont(cache, name, count, kind, info, &gathered));
}

int Fnt_DownloadGlyphs(const SoftFontCache& cache, FONTOBJ* font, const char* name, DWORD count,
                       const GLYPHPOS* positions, BYTE kind, FLOAT charSize,
                       const TrueTypeFontInfo* info, const DWORD* glyphs, WORD* codes) {
    std::vector<BYTE> gathered(kOutBufferSize);
    return SendGathered(cache, &gathered,
                        GatherGlyphs(cache, font, name, count, positions, kind, charSize, info,
                                     glyphs, codes, &gathered));
}

int Fnt_DownloadRun(const SoftFontCache& cache, FONTOBJ* font, const char* name, DWORD count,
                    const GLYPHPOS* positions, BYTE kind, FLOAT charSize,
                    const TrueTypeFontInfo* info, const DWORD* glyphs, WORD* codes) {
    std::vector<BYTE> gathered(kOutBufferSize);
    int result = GatherFont(cache, name, count, kind, info, &gathered);
    if (result == 0)
        result = GatherGlyphs(cache, font, name, count, positions, kind, charSize, info, glyphs,
                              codes, &gathered);
    return SendGathered(cache, &gathered, result);
}

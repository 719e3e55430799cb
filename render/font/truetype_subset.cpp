// The TrueType font file read for download and the subset the printer receives. All values
// inside the file and inside the header and character data are big-endian. Reads go through
// one bounded view so that no offset or length taken from the file reaches past it.
#include "render/font/truetype_subset.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// Turns a TrueType file in memory into what a download needs: a font header with a reduced set of
// tables, and data records for single glyphs. Fnt_ParseTrueType comes first and fills a
// TrueTypeFontInfo whose tables point into the caller's bytes, so those bytes must outlive its
// use. The header builder copies tables from it, the header check compares an existing header with
// it, and the glyph builder follows a glyph and its components through loca, glyf and hmtx. Header
// and glyphs must agree on withMetrics, because horizontal metrics travel in one or the other.
constexpr DWORD Tag(const char (&t)[5]) {
    return static_cast<DWORD>(static_cast<BYTE>(t[0])) << 24 |
           static_cast<DWORD>(static_cast<BYTE>(t[1])) << 16 |
           static_cast<DWORD>(static_cast<BYTE>(t[2])) << 8 | static_cast<BYTE>(t[3]);
}

// The tables recorded, in the font directory's own order, and the header's two lists.
constexpr DWORD kRecorded[] = {
    Tag("cmap"), Tag("cvt "), Tag("fpgm"), Tag("glyf"), Tag("GSUB"), Tag("head"),
    Tag("hhea"), Tag("hmtx"), Tag("loca"), Tag("maxp"), Tag("mort"), Tag("name"),
    Tag("OS/2"), Tag("PCLT"), Tag("post"), Tag("prep"), Tag("vhea"), Tag("vmtx"),
};
// Keeps one slot free for the kTableListEnd mark that stops Fnt_FindTable.
static_assert(std::size(kRecorded) < kTrueTypeTableSlots);
// Both lists are in ascending tag order, as a TrueType directory requires, and Fnt_HeaderMatches
// depends on the same order. This one leaves out hhea and hmtx because each glyph record then
// carries its own advance and bearing.
constexpr DWORD kHeaderTablesWithMetrics[] = {Tag("cvt "), Tag("fpgm"), Tag("gdir"),
                                              Tag("head"), Tag("maxp"), Tag("prep")};
constexpr DWORD kHeaderTables[] = {Tag("cvt "), Tag("fpgm"), Tag("gdir"), Tag("head"),
                                   Tag("hhea"), Tag("hmtx"), Tag("maxp"), Tag("prep")};
// This entry has no table data behind it: the header holds just its tag, and the glyphs are sent
// separately.
constexpr DWORD kGdir = Tag("gdir");

constexpr BYTE kFontFormat = 0;
constexpr BYTE kTrueTypeTechnology = 1;
constexpr WORD kSegmentGt = 0x4754;  // "GT"
// Written with a zero size after the last segment to close the header.
constexpr WORD kNullSegment = 0xFFFF;

// Composite glyph flags.
constexpr WORD kArgsAreWords = 0x0001;
constexpr WORD kHaveScale = 0x0008;
constexpr WORD kMoreComponents = 0x0020;
constexpr WORD kHaveXYScale = 0x0040;
constexpr WORD kHaveTwoByTwo = 0x0080;

// A bounded big-endian view of bytes.
struct View {
    // U16 and U32 do not check bounds, so Has must have covered the bytes first. A missing table
    // is a view of size 0, on which any read of one byte or more is refused.
    const BYTE* data;
    DWORD size;
    // Written as a subtraction because at + n could wrap around and pass for a small offset.
    bool Has(DWORD at, DWORD n) const { return at <= size && n <= size - at; }
    WORD U16(DWORD at) const { return static_cast<WORD>(data[at] << 8 | data[at + 1]); }
    DWORD U32(DWORD at) const { return static_cast<DWORD>(U16(at)) << 16 | U16(at + 2); }
};

// Keeps the low 16 bits only; callers check the range where a larger value is possible.
void Put16(std::vector<BYTE>* out, DWORD v) {
    out->push_back(static_cast<BYTE>(v >> 8));
    out->push_back(static_cast<BYTE>(v));
}
void Put32(std::vector<BYTE>* out, DWORD v) {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}
// Fills in bytes that already exist, for sizes and directory entries known only after later data
// is written.
void Set32(std::vector<BYTE>* out, size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i)
        (*out)[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (24 - 8 * i));
}

// The sum of a table's big-endian words over its length rounded up to 4, zeros beyond it.
DWORD Checksum(const BYTE* data, DWORD length) {
    // The sum wraps at 32 bits by design of the format. Example: the bytes 00 00 00 01 02 give
    // 0x00000001 + 0x02000000 = 0x02000001.
    DWORD sum = 0;
    for (DWORD at = 0; at < length; at += 4) {
        DWORD word = 0;
        for (DWORD k = 0; k < 4; ++k)
            word = word << 8 | (at + k < length ? data[at + k] : 0);
        sum += word;
    }
    return sum;
}

// The Windows full name (platform 3, name 4) of the font at `offsetTable` equals `face`.
bool MemberHasName(const View& file, DWORD offsetTable, const WCHAR* face) {
    // Picks the member of a collection by name. Damaged structures answer false, so the caller
    // moves on to the next member.
    if (!file.Has(offsetTable, 12)) return false;
    const WORD tables = file.U16(offsetTable + 4);
    if (!file.Has(offsetTable + 12, DWORD{tables} * 16)) return false;
    for (WORD t = 0; t < tables; ++t) {
        const DWORD entry = offsetTable + 12 + 16u * t;
        if (file.U32(entry) != Tag("name")) continue;
        const DWORD at = file.U32(entry + 8), length = file.U32(entry + 12);
        if (!file.Has(at, length) || length < 6) return false;
        const View name{file.data + at, length};
        const WORD count = name.U16(2), strings = name.U16(4);
        // A font can hold the full name in several languages, so a record that differs does not
        // end the search.
        for (WORD r = 0; r < count; ++r) {
            const DWORD record = 6 + 12u * r;
            if (!name.Has(record, 12)) return false;
            if (name.U16(record) != 3 || name.U16(record + 6) != 4) continue;
            const DWORD textLength = name.U16(record + 8);
            // Text offsets count from the start of the string area, which itself is given relative
            // to the name table.
            const DWORD textAt = DWORD{strings} + name.U16(record + 10);
            if (!name.Has(textAt, textLength)) continue;
            // A name longer than the comparison buffer cannot be a face name GDI hands out.
            if (textLength / 2 > kMemberNameChars) continue;
            WCHAR text[kMemberNameChars + 1] = {};
            for (DWORD k = 0; k < textLength / 2; ++k)
                text[k] = static_cast<WCHAR>(name.U16(textAt + 2 * k));
            size_t n = 0;
            // Stops one past the limit, so an overlong face gets a length that no accepted text
            // can have.
            while (face[n] && n <= kMemberNameChars)
                ++n;
            if (n == textLength / 2 && std::equal(text, text + n, face)) return true;
        }
        return false;
    }
    return false;
}

}  // namespace

// Returns the first entry with the tag, so a duplicate in the file has no effect. The pointer is
// into info and is null when the font lacks the table.
const TrueTypeTable* Fnt_FindTable(const TrueTypeFontInfo& info, DWORD tag) {
    for (const TrueTypeTable& t : info.tables) {
        if (t.tag == kTableListEnd) break;
        if (t.tag == tag) return &t;
    }
    return nullptr;
}

// On -1 the contents of info may be partly filled and must not be used.
int Fnt_ParseTrueType(const BYTE* bytes, DWORD size, const WCHAR* face, TrueTypeFontInfo* info) {
    if (!bytes || !info) return -1;
    *info = {};
    const View file{bytes, size};
    if (!file.Has(0, 12)) return -1;
    DWORD offsetTable = 0;
    info->version = file.U32(0);
    if (info->version == kCollectionTag) {
        if (!face) return -1;
        // The @ marks GDI's vertical variant of a face and is not part of the name in the file.
        if (face[0] == u'@') ++face;
        const DWORD fonts = file.U32(8);
        if (!file.Has(12, 4)) return -1;
        bool found = false;
        // The count comes from the file, so each offset is also checked against the file's end.
        for (DWORD i = 0; i < fonts && file.Has(12 + 4 * i, 4); ++i) {
            const DWORD at = file.U32(12 + 4 * i);
            if (MemberHasName(file, at, face)) {
                offsetTable = at;
                found = true;
                break;
            }
        }
        if (!found) return -1;
    }
    if (!file.Has(offsetTable, 12)) return -1;
    const WORD tables = file.U16(offsetTable + 4);
    if (!file.Has(offsetTable + 12, DWORD{tables} * 16)) return -1;
    info->offsetTable = bytes + offsetTable;
    int recorded = 0;
    // The slot limit matters for a directory that repeats tags, which could otherwise overrun the
    // array and its end mark.
    for (WORD t = 0; t < tables && recorded < kTrueTypeTableSlots - 1; ++t) {
        const DWORD entry = offsetTable + 12 + 16u * t;
        const DWORD tag = file.U32(entry);
        if (std::find(std::begin(kRecorded), std::end(kRecorded), tag) == std::end(kRecorded))
            continue;
        // Table offsets count from the start of the file, also for a member of a collection, so
        // they are added to bytes and not to offsetTable.
        const DWORD at = file.U32(entry + 8), length = file.U32(entry + 12);
        if (!file.Has(at, length)) return -1;
        info->tables[recorded++] = {tag, bytes + at, length};
    }
    info->tables[recorded].tag = kTableListEnd;
    const TrueTypeTable* maxp = Fnt_FindTable(*info, Tag("maxp"));
    const TrueTypeTable* hhea = Fnt_FindTable(*info, Tag("hhea"));
    const TrueTypeTable* head = Fnt_FindTable(*info, Tag("head"));
    // These lengths just reach the fields read next: bytes 4 to 5 of maxp, 34 to 35 of hhea and 50
    // to 51 of head. The tables for glyph data are not required here; their absence shows when a
    // glyph is built.
    if (!maxp || maxp->length < 6 || !hhea || hhea->length < 36 || !head || head->length < 52)
        return -1;
    info->glyphCount = View{maxp->data, maxp->length}.U16(4);
    info->hMetricCount = View{hhea->data, hhea->length}.U16(34);
    info->locaFormat = static_cast<SHORT>(View{head->data, head->length}.U16(50));
    return 0;
}

int Fnt_BuildTrueTypeHeader(const TrueTypeFontInfo& info, WORD capacity, bool withMetrics,
                            std::vector<BYTE>* header) {
    const DWORD* list = withMetrics ? kHeaderTablesWithMetrics : kHeaderTables;
    const WORD n = withMetrics ? std::size(kHeaderTablesWithMetrics) : std::size(kHeaderTables);
    // Finds the largest power of two not above n for the directory's search fields. With 8 tables
    // the fields are 128, 3 and 0; with 6 they are 64, 2 and 32.
    WORD power = 1, log2 = 0;
    while (power * 2 <= n)
        power = static_cast<WORD>(power * 2), ++log2;
    std::vector<BYTE>& out = *header;
    out.clear();
    out.push_back(kFontFormat);
    out.push_back(0);  // orientation
    Put16(&out, kTrueTypeSymbolSet);
    out.push_back(kTrueTypeTechnology);
    out.push_back(0);  // variety
    Put16(&out, capacity);
    Put16(&out, kSegmentGt);
    // The size is unknown until the tables are written, so its place is kept and filled in at the
    // end. The font data begins right after it, at byte 14, which Fnt_HeaderMatches relies on.
    const size_t segmentSizeAt = out.size();
    Put32(&out, 0);
    const size_t sfnt = out.size();
    Put32(&out, info.version);
    Put16(&out, n);
    Put16(&out, 16u * power);
    Put16(&out, log2);
    Put16(&out, 16u * n - 16u * power);
    const size_t directory = out.size();
    // The directory is laid down as zeros first, so table data can be appended behind it while the
    // entries are filled in.
    out.resize(directory + 16u * n, 0);
    size_t slot = 0;
    // Offsets count from the start of the font data, not of the header. With 8 entries the first
    // table lies at 12 + 128 = 140; if it is 5 bytes long, it is padded to 8 and the next lies at
    // 148.
    DWORD offset = 12 + 16u * n;
    for (WORD i = 0; i < n; ++i) {
        const size_t entry = directory + 16 * slot;
        if (list[i] == kGdir) {
            Set32(&out, entry, kGdir);
            ++slot;
            continue;
        }
        const TrueTypeTable* table = Fnt_FindTable(info, list[i]);
        if (!table) continue;  // its slot stays zero at the directory's end
        const DWORD padded = (table->length + 3) & ~DWORD{3};
        // The first test catches a length whose rounding wrapped to a small number, the second an
        // offset that would pass 32 bits.
        if (padded < table->length || offset > 0xFFFFFFFFu - padded) return -1;
        Set32(&out, entry, list[i]);
        Set32(&out, entry + 4, Checksum(table->data, table->length));
        Set32(&out, entry + 8, offset);
        Set32(&out, entry + 12, table->length);
        out.insert(out.end(), table->data, table->data + table->length);
        out.resize(out.size() + (padded - table->length), 0);
        offset += padded;
        ++slot;
    }
    // The size covers the font data alone; the closing segment is added afterwards so that it is
    // not counted.
    Set32(&out, segmentSizeAt, static_cast<DWORD>(out.size() - sfnt));
    Put16(&out, kNullSegment);
    Put32(&out, 0);
    return 0;
}

// Compares the header with what Fnt_BuildTrueTypeHeader would write, without building one.
// Checksums are not compared because the table bytes themselves are.
bool Fnt_HeaderMatches(const TrueTypeFontInfo& info, WORD capacity, bool withMetrics,
                       const std::vector<BYTE>& header) {
    const DWORD* list = withMetrics ? kHeaderTablesWithMetrics : kHeaderTables;
    const WORD n = withMetrics ? std::size(kHeaderTablesWithMetrics) : std::size(kHeaderTables);
    constexpr DWORD kSfnt = 14;
    const View h{header.data(), static_cast<DWORD>(header.size())};
    // This also proves the whole directory is present, so the reads in the loop need no check of
    // their own. The entry count differs between the two table lists, so a header made with the
    // other metrics choice fails here.
    if (!h.Has(0, kSfnt + 12 + 16u * n) || h.U16(6) != capacity || h.U32(kSfnt) != info.version ||
        h.U16(kSfnt + 4) != n)
        return false;
    // The directory holds the listed tables the font had, in the list's order, then zero slots.
    DWORD slot = 0;
    // slot moves on only for tables the font has, as in the builder, and so can fall behind i.
    for (WORD i = 0; i < n; ++i) {
        if (list[i] == kGdir) {
            ++slot;
            continue;
        }
        const DWORD entry = kSfnt + 12 + 16 * slot;
        const TrueTypeTable* table = Fnt_FindTable(info, list[i]);
        const bool stored = h.U32(entry) == list[i];
        // A table the font lacks must not be in the header either; the entry found here belongs to
        // a later table or is zero.
        if (!table) {
            if (stored) return false;
            continue;
        }
        const DWORD at = kSfnt + h.U32(entry + 8);
        // The comparison with kSfnt catches an offset so large that the addition wrapped.
        if (!stored || h.U32(entry + 12) != table->length || at < kSfnt ||
            !h.Has(at, table->length) ||
            (table->length && std::memcmp(header.data() + at, table->data, table->length)))
            return false;
        ++slot;
    }
    return true;
}

namespace {

// The state of one glyph's walk. The set of sent components lasts for this walk only, so two
// glyphs that share a component each bring it along.
struct GlyphWalk {
    const TrueTypeFontInfo& info;
    View loca, glyf, hmtx;
    bool withMetrics;
    WORD root;
    // The components already sent, the glyph itself aside: only a composite fills it, so a
    // simple glyph costs no allocation here.
    std::set<WORD> sent;
    std::vector<GlyphRecord>* records;
    size_t used = 0;  // records filled; those past it are spares whose memory is used again

    // The reference holds only until the next call, which may grow the vector and move its
    // records.
    GlyphRecord& Next(WORD code) {
        if (used == records->size()) records->emplace_back();
        GlyphRecord& record = (*records)[used++];
        record.code = code;
        record.data.clear();
        return record;
    }

    // The glyph's data in "glyf"; false when it lies outside.
    bool Locate(WORD glyph, DWORD* at, DWORD* length) const {
        // A glyph of equal start and end, such as a space, is valid and has length 0.
        if (glyph >= info.glyphCount) return false;
        DWORD start = 0, end = 0;
        // The short format stores half of each offset: entries 10 and 25 mean bytes 20 to 50, a
        // length of 30. The entry after the glyph's own marks its end.
        if (info.locaFormat == 0) {
            if (!loca.Has(2u * glyph, 4)) return false;
            start = 2u * loca.U16(2u * glyph);
            end = 2u * loca.U16(2u * glyph + 2);
        } else {
            if (!loca.Has(4u * glyph, 8)) return false;
            start = loca.U32(4u * glyph);
            end = loca.U32(4u * glyph + 4);
        }
        if (end < start || !glyf.Has(start, end - start)) return false;
        *at = start;
        *length = end - start;
        return true;
    }

    bool Metrics(WORD glyph, WORD* advance, WORD* bearing) const {
        const DWORD h = info.hMetricCount;
        DWORD advanceAt = 0, bearingAt = 2;
        // Glyphs from h onward share the last advance, and their bearings follow the pairs as
        // single words. With h = 3, glyph 5 takes its advance at byte 8 and its bearing at 2 * (3
        // + 5) = 16.
        if (h != 0 && h != info.glyphCount && glyph >= h) {
            advanceAt = 4 * (h - 1);
            bearingAt = 2 * (h + glyph);
        } else if (h != 0) {
            advanceAt = 4u * glyph;
            bearingAt = 4u * glyph + 2;
        }
        if (!hmtx.Has(advanceAt, 2) || !hmtx.Has(bearingAt, 2)) return false;
        *advance = hmtx.U16(advanceAt);
        *bearing = hmtx.U16(bearingAt);
        return true;
    }

    // Writes the glyph's own record first, then those of its components by recursion. A failure
    // anywhere is passed up, and the public function discards the records made so far.
    int Send(WORD glyph, WORD code, int depth) {
        // Stops overly deep nesting in a damaged font before it exhausts the stack.
        if (depth > kMaxComponentDepth) return -1;
        DWORD at = 0, length = 0;
        if (!Locate(glyph, &at, &length)) return -1;
        // The prefix is 6 bytes, or 10 with metrics. The size field leaves out the first two
        // bytes, so 30 bytes of glyph data give 34 without metrics and 38 with them, and it has to
        // fit in 16 bits.
        const DWORD total = (withMetrics ? 10u : 6u) + length;
        if (total - 2 > 0xFFFF) return -1;
        // d must be finished before the recursion below, because a component's record can make the
        // vector move its contents.
        std::vector<BYTE>& d = Next(code).data;
        d.reserve(total);
        d.push_back(1);
        d.push_back(withMetrics ? 1 : 0);
        Put16(&d, total - 2);
        if (withMetrics) {
            WORD advance = 0, bearing = 0;
            if (!Metrics(glyph, &advance, &bearing)) return -1;
            // The bearing goes before the advance, the reverse of their order in hmtx.
            Put16(&d, bearing);
            Put16(&d, advance);
        }
        Put16(&d, glyph);
        d.insert(d.end(), glyf.data + at, glyf.data + at + length);
        // A negative contour count marks a composite. Data shorter than the 10-byte glyph header
        // cannot be one.
        if (length < 10 || static_cast<SHORT>(glyf.U16(at)) >= 0) return 0;
        // A composite: each component goes out too, once, under the component code.
        const View g{glyf.data + at, length};
        DWORD p = 10;
        WORD flags = 0;
        do {
            if (!g.Has(p, 4)) return -1;
            flags = g.U16(p);
            const WORD component = g.U16(p + 2);
            // Steps over the flags, the glyph index and the placement arguments, then over a scale
            // of 2, 4 or 8 bytes. Without a scale, word arguments move p from 10 to 16 and byte
            // arguments to 14.
            p += 4 + ((flags & kArgsAreWords) ? 4 : 2);
            if (flags & kHaveScale)
                p += 2;
            else if (flags & kHaveXYScale)
                p += 4;
            else if (flags & kHaveTwoByTwo)
                p += 8;
            // Excluding the root and inserting before the recursion keeps a component from going
            // out twice and ends a cycle of composites that refer to each other.
            if (component != root && sent.insert(component).second &&
                Send(component, kComponentCode, depth + 1) != 0)
                return -1;
        } while (flags & kMoreComponents);
        return 0;
    }
};

View TableView(const TrueTypeTable& t) {
    return {t.data, t.length};
}

// A missing table becomes an empty one, so the walk needs no null tests and fails through its
// bounds checks.
TrueTypeTable Found(const TrueTypeFontInfo& info, const char (&tag)[5]) {
    const TrueTypeTable* t = Fnt_FindTable(info, Tag(tag));
    return t ? *t : TrueTypeTable{Tag(tag), nullptr, 0};
}

}  // namespace

// Looks the three tables up once, so a caller with many glyphs need not search the list for each.
TrueTypeGlyphTables Fnt_GlyphTables(const TrueTypeFontInfo& info) {
    return {Found(info, "loca"), Found(info, "glyf"), Found(info, "hmtx")};
}

// The requested glyph is the first record, under code; its components follow under kComponentCode.
// On -1 the vector is empty, so no partial glyph can be sent.
int Fnt_BuildTrueTypeGlyph(const TrueTypeFontInfo& info, const TrueTypeGlyphTables& tables,
                           WORD glyph, WORD code, bool withMetrics,
                           std::vector<GlyphRecord>* records) {
    GlyphWalk walk{info,
                   TableView(tables.loca),
                   TableView(tables.glyf),
                   TableView(tables.hmtx),
                   withMetrics,
                   glyph,
                   {},
                   records};
    if (walk.Send(glyph, code, 0) != 0) {
        records->clear();
        return -1;
    }
    // Drops records left over from an earlier, longer glyph, which would otherwise be taken as
    // part of this one.
    records->resize(walk.used);
    return 0;
}

// For single glyphs: it repeats the table lookup on each call.
int Fnt_BuildTrueTypeGlyph(const TrueTypeFontInfo& info, WORD glyph, WORD code, bool withMetrics,
                           std::vector<GlyphRecord>* records) {
    return Fnt_BuildTrueTypeGlyph(info, Fnt_GlyphTables(info), glyph, code, withMetrics, records);
}

// Device fonts from metrics blocks written as the model holds them: widths over the four
// tables, the entry GDI is offered, blocks whose offsets point outside themselves, and the
// name and symbol set carried between records.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/model/model_records.h"
#include "ddm/shared/model_vocabulary.h"
#include "modelgen/font_metrics.h"
#include "render/font/device_fonts.h"
#include "render/font/glyph_sets.h"

namespace {

using modelgen::Bytes;
using modelgen::FontMetrics;

// Baseline the tests alter one field at a time. The direct table has one width per code from
// firstCode to lastCode, so 32 to 126 needs 126 - 32 + 1 = 95 entries; a test that moves either
// code must resize widths to match.
FontMetrics Plain() {
    FontMetrics m = FontMetrics::Named("Face", "Family", "1A");
    m.firstCode = 32;
    m.lastCode = 126;
    m.widths.assign(95, 500);
    m.maximumWidth = 900;
    // Low nibble 1 is nonzero and has bit 0 set, so the metrics and the width reader both take
    // this face as proportional.
    m.pitchAndFamily = 0x21;
    return m;
}

// Encodes the metrics and opens a reader on the result. Width passes on only the reader, so the
// encoded bytes stay in the same object for as long as widths are asked for.
struct Reader {
    explicit Reader(const FontMetrics& m) : block(modelgen::EncodeFontMetrics(m)) {
        // The reader's base is the first byte after the head, and the limit counts from that base,
        // so the head is taken off both. EXPECT is used because a fatal ASSERT cannot return from
        // a constructor.
        EXPECT_EQ(Fnt_OpenMetrics(block.data() + kFontMetricsHead, &reader,
                                  static_cast<DWORD>(block.size() - kFontMetricsHead)),
                  0);
    }
    SHORT Width(WORD code) { return Fnt_GetCharWidth(&reader, code); }
    Bytes block;
    FontMetricsReader reader{};
};

// The heap the entries are allocated from.
struct EntryHeap {
    EntryHeap() : heap(HeapCreate(0, 0, 0)) {}
    // Destroying the heap releases every entry at once, so the tests free none themselves, and no
    // entry pointer may be used after its EntryHeap leaves scope.
    ~EntryHeap() { HeapDestroy(heap); }
    // The entry carries its own copy of the block at recordOffset, so a caller may pass a
    // temporary.
    DeviceFontEntry* Build(const Bytes& block) {
        return Fnt_BuildDeviceFontEntry(heap, block.data(), static_cast<DWORD>(block.size()));
    }
    HANDLE heap;
};

TEST(DeviceFontWidths, EachTableAnswersInItsOrder) {
    FontMetrics m = Plain();
    // The table is indexed from firstCode: 'A' is 65, so its width sits at 65 - 32 = 33.
    m.widths['A' - 32] = 722;
    // As a SHORT, 0xFFFF is -1, the same value the reader gives for a code without a width.
    m.widths['B' - 32] = 0xFFFF;
    m.pairs = {{150, 0x8000}, {200, 600}, {210, 610}, {220, 620}};
    // The second and third ranges overlap on purpose. Code 171 meets 0x8001 first, which is
    // negative; if the search then went on to the next range it would return 444.
    m.ranges = {{150, 160, 333}, {170, 180, 0x8001}, {170, 175, 444}};
    // A segment is indexed from its first code: 171 - 170 = 1 gives 12. For 300 the width 0x9000
    // is 36864, which as a SHORT is 36864 - 65536 = -28672.
    m.segments = {{170, {11, 12, 13}}, {300, {0x9000}}};
    Reader r(m);
    struct Case {
        WORD code;
        SHORT width;
    } cases[] = {
        {'A', 722},    {'B', -1},  // no width
        {200, 600},                // pairs, found by the search
        {220, 620},                // the last pair, compared once more after the loop
        {201, -1},                 // between pairs, in no range or segment
        {150, 333},                // a negative pair width passes on to the ranges
        {171, 12},      // a negative range width passes on to the segments, not to the next range
        {300, -28672},  // a segment's width is final whatever its sign
        {31, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Width(c.code), c.width) << c.code;
}

TEST(DeviceFontWidths, CodesOfTheDirectRangeAskNoOtherTable) {
    FontMetrics m = Plain();
    // Clearing the widths leaves firstCode and lastCode at 32 and 126, so 'A' and 'B' still belong
    // to the direct range and get -1 instead of the 600 and 700 the other tables hold.
    m.widths.clear();
    m.pairs = {{'A', 600}};
    m.ranges = {{'B', 'C', 700}};
    Reader r(m);
    EXPECT_EQ(r.Width('A'), -1);
    EXPECT_EQ(r.Width('B'), -1);
    // Without an extended area nothing outside the direct range has a width.
    FontMetrics bare = Plain();
    Reader plain(bare);
    EXPECT_EQ(plain.Width(200), -1);
}

TEST(DeviceFontWidths, TheReaderNeverReadsAtOrPastItsLimit) {
    FontMetrics m = Plain();
    m.pairs = {{200, 600}};
    Bytes block = modelgen::EncodeFontMetrics(m);
    FontMetricsReader r{};
    // The limit cuts the block in the middle of its direct table.
    const DWORD limit = 0x60;
    // Opening succeeds although the block is cut short, so a return of 0 does not show that the
    // block is whole; the ok field has to be looked at as well.
    ASSERT_EQ(Fnt_OpenMetrics(block.data() + kFontMetricsHead, &r, limit), 0);
    EXPECT_EQ(Fnt_OpenMetrics(nullptr, &r, 0), -1);
    EXPECT_EQ(Fnt_OpenMetrics(block.data(), nullptr, 0), -1);
    // The reader was handed to a failing open just above, so it is opened afresh before widths are
    // read from it.
    ASSERT_EQ(Fnt_OpenMetrics(block.data() + kFontMetricsHead, &r, limit), 0);
    // Code 126 is entry 94 of the direct table, beyond the 96 bytes allowed. Such a read gives 0,
    // not -1, so only the cleared ok field tells it from a real width of 0.
    EXPECT_EQ(Fnt_GetCharWidth(&r, 126), 0);
    EXPECT_EQ(r.ok, 0u);
    EXPECT_EQ(r.identifier, 0xFFFF) << "the id text lies past the limit";
}

TEST(DeviceFontEntry, MetricsNamesAndSizesAreExact) {
    FontMetrics m = Plain();
    m.face = "CG Times";           // 8 characters: 18 bytes, 20 aligned
    m.family = "CG Times Family";  // 15: 32 bytes
    m.kerning = {{'A', 'V', -80}, {'T', 'o', -40}};
    // An average of 0 makes the entry work one out from the three widths below.
    m.averageWidth = 0;
    m.firstCode = 32;
    m.lastCode = 34;
    m.widths = {500, 600, 601};
    m.ascent = 750;
    m.descentBase = 0;  // descender 250
    m.lineSpacingBase = 100;
    m.underscoreSize = 51;
    m.strikeOutBase = 900;
    m.strikeOutSize = 40;
    m.italicAngle = 0;
    // This weight is not passed on: the entry reports 400.
    m.weight = 1200;
    const Bytes block = modelgen::EncodeFontMetrics(m);
    EntryHeap h;
    DeviceFontEntry* e = h.Build(block);
    ASSERT_NE(e, nullptr);
    // The fixed metrics take 192 bytes, the aligned face name 20 and the family name 32. The last
    // 72 are the simulations: 12 bytes of offsets and three FONTDIFF records of 20.
    const DWORD ifiSize = 192 + 20 + 32 + 72;
    EXPECT_EQ(e->version, 0x10000u);
    EXPECT_EQ(e->ifiOffset, sizeof(DeviceFontEntry));
    // The sum has no room for padding between the parts. Kerning takes three records of 6 bytes
    // for two pairs, as a zero record closes the list.
    EXPECT_EQ(e->totalSize, sizeof(DeviceFontEntry) + ifiSize + 3 * 6 + block.size());
    EXPECT_EQ(e->kerningCount, 2u);
    EXPECT_EQ(e->kerningOffset, sizeof(DeviceFontEntry) + ifiSize);
    EXPECT_EQ(e->recordSize, block.size());
    EXPECT_EQ(
        0, std::memcmp(reinterpret_cast<BYTE*>(e) + e->recordOffset, block.data(), block.size()));
    // The identifier text "1A" is read as hexadecimal, giving 26.
    EXPECT_EQ(e->id, 0x1Au);
    EXPECT_EQ(e->readerOk, 1u);

    const IFIMETRICS* ifi = Fnt_EntryMetrics(e);
    EXPECT_EQ(ifi->cjThis, ifiSize);
    const auto* base = reinterpret_cast<const BYTE*>(ifi);
    // Name offsets count from the start of IFIMETRICS, not from the start of the entry.
    EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(base + ifi->dpwszFaceName)),
              u"CG Times");
    EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(base + ifi->dpwszFamilyName)),
              u"CG Times Family");
    EXPECT_EQ(ifi->dpwszFamilyName, 192 + 20);
    EXPECT_EQ(*reinterpret_cast<const WCHAR*>(base + ifi->dpwszStyleName), 0);
    EXPECT_EQ(ifi->dpFontSim, 192 + 20 + 32);
    EXPECT_EQ(ifi->fwdAveCharWidth, 567);  // (500 + 600 + 601 + 1) / 3
    EXPECT_EQ(ifi->fwdMaxCharInc, 900);
    EXPECT_EQ(ifi->fwdWinAscender, 750);
    EXPECT_EQ(ifi->fwdWinDescender, 250);
    // The Win descender is a positive distance, while the typographic one is a signed position
    // below the baseline, hence the same 250 with opposite signs.
    EXPECT_EQ(ifi->fwdTypoDescender, -250);
    EXPECT_EQ(ifi->fwdTypoLineGap, 100);
    // Half of 51, cut toward zero; rounding down would give -26.
    EXPECT_EQ(ifi->fwdUnderscorePosition, -25);
    EXPECT_EQ(ifi->fwdStrikeoutPosition, 225);  // a quarter above 880
    EXPECT_EQ(ifi->usWinWeight, 400);
    EXPECT_EQ(ifi->panose.bWeight, 5);
    EXPECT_EQ(ifi->panose.bSerifStyle, PAN_SERIF_NORMAL_SANS);
    EXPECT_EQ(ifi->cKerningPairs, 2u);
    EXPECT_EQ(ifi->rclFontBox.top, 750);
    EXPECT_EQ(ifi->rclFontBox.bottom, -250);
    // The vendor field is four characters without a terminator, so it is compared by length.
    EXPECT_EQ(0, std::memcmp(ifi->achVendId, "Unkn", 4));
    const auto* sim = reinterpret_cast<const FONTSIM*>(base + ifi->dpFontSim);
    // These offsets count from the FONTSIM itself. The first difference follows the three 4-byte
    // offsets at 12, and the others come 20 bytes apart, at 32 and 52.
    EXPECT_EQ(sim->dpBold, 12);
    EXPECT_EQ(sim->dpItalic, 32);
    EXPECT_EQ(sim->dpBoldItalic, 52);
    const auto* bold = reinterpret_cast<const FONTDIFF*>(reinterpret_cast<const BYTE*>(sim) + 12);
    EXPECT_EQ(bold->usWinWeight, 700);
    EXPECT_EQ(bold->bWeight, 6);
    EXPECT_EQ(bold->fwdAveCharWidth, 568);
    const auto* boldItalic =
        reinterpret_cast<const FONTDIFF*>(reinterpret_cast<const BYTE*>(sim) + 52);
    EXPECT_EQ(boldItalic->fsSelection, FM_SEL_BOLD | FM_SEL_ITALIC);
    EXPECT_EQ(boldItalic->ptlCaret.y, 3);

    const auto* pairs =
        reinterpret_cast<const FD_KERNINGPAIR*>(reinterpret_cast<BYTE*>(e) + e->kerningOffset);
    EXPECT_EQ(pairs[0].wcFirst, u'A');
    EXPECT_EQ(pairs[0].wcSecond, u'V');
    EXPECT_EQ(pairs[0].fwdKern, -80);
    // The closing zero record is stored but left out of kerningCount, which stays 2.
    EXPECT_EQ(pairs[2].wcFirst, 0);
    EXPECT_EQ(pairs[2].fwdKern, 0);
}

TEST(DeviceFontEntry, WidthTableAndPitch) {
    FontMetrics m = Plain();
    m.widths['B' - 32] = 0xFFFF;
    // The default character is stored as an index from firstCode, not as a code: 33 here means
    // 'A'.
    m.defaultOffset = 'A' - 32;
    m.widths['A' - 32] = 640;
    EntryHeap h;
    DeviceFontEntry* e = h.Build(modelgen::EncodeFontMetrics(m));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->widths[static_cast<BYTE>('B')], 0) << "a width with its top bit set counts as 0";
    EXPECT_EQ(e->widths[200], 640) << "codes outside the table take the default character's";
    EXPECT_EQ(e->widths[static_cast<BYTE>('C')], 500);

    // Without a direct table every code takes the maximum width, half of it for double-byte
    // character sets.
    m.widths.clear();
    // Character set 0x80 is a double-byte one, so the maximum of 1000 is halved to 500 for each
    // code.
    m.maximumWidth = 1000;
    m.charSet = 0x80;
    m.pitchAndFamily = 0x10;
    e = h.Build(modelgen::EncodeFontMetrics(m));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->widths[static_cast<BYTE>('A')], 500);
    const IFIMETRICS* ifi = Fnt_EntryMetrics(e);
    // The low pitch nibble is 0, yet a double-byte face reports its fixed pitch through the DBCS
    // flag and not through the constant-width one.
    EXPECT_EQ(ifi->flInfo & FM_INFO_CONSTANT_WIDTH, 0u);
    EXPECT_NE(ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH, 0u);
    EXPECT_EQ(ifi->wcDefaultChar, 0xFF65);
    EXPECT_EQ(ifi->wcLastChar, 0xFFE5);

    // Pitch byte 2: the metrics read its nonzero low nibble as proportional, the width reader
    // its clear bit 0 as fixed.
    m = Plain();
    m.pitchAndFamily = 0x12;
    e = h.Build(modelgen::EncodeFontMetrics(m));
    ASSERT_NE(e, nullptr);
    ifi = Fnt_EntryMetrics(e);
    // The high nibble, the family, passes through unchanged, while the low nibble is replaced by a
    // GDI pitch constant.
    EXPECT_EQ(ifi->jWinPitchAndFamily, 0x10 | VARIABLE_PITCH);
    EXPECT_EQ(ifi->flInfo, 0x82010u);
    EXPECT_EQ(ifi->panose.bProportion, 0);
    EXPECT_EQ(e->reader.proportional, 0);
    m.pitchAndFamily = 0x30;
    e = h.Build(modelgen::EncodeFontMetrics(m));
    ASSERT_NE(e, nullptr);
    ifi = Fnt_EntryMetrics(e);
    EXPECT_EQ(ifi->jWinPitchAndFamily, 0x30 | FIXED_PITCH);
    // The single-byte fixed face keeps the flags of the proportional one and adds two.
    EXPECT_EQ(ifi->flInfo, 0x82010u | FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH);
    EXPECT_EQ(ifi->panose.bProportion, PAN_PROP_MONOSPACED);
}

// Puts a 32-bit value at an offset from the metrics base.
void Put32(Bytes* block, DWORD at, DWORD value) {
    // Offsets such as 0x27 and 0x4D are odd, so values are copied bytewise instead of through a
    // DWORD pointer. Stored offsets count from the metrics base, hence the added head.
    std::memcpy(block->data() + kFontMetricsHead + at, &value, sizeof value);
}
void Put16(Bytes* block, DWORD at, WORD value) {
    std::memcpy(block->data() + kFontMetricsHead + at, &value, sizeof value);
}
DWORD Get32(const Bytes& block, DWORD at) {
    DWORD value;
    std::memcpy(&value, block.data() + kFontMetricsHead + at, sizeof value);
    return value;
}

TEST(DeviceFontEntry, BlocksPointingOutsideThemselvesAreLeftOut) {
    FontMetrics m = Plain();
    m.kerning = {{'A', 'V', -80}};
    m.ranges = {{200, 210, 500}};
    m.segments = {{220, {1, 2}}};
    m.pairs = {{230, 5}};
    const Bytes good = modelgen::EncodeFontMetrics(m);
    // Measured from the metrics base like the stored offsets, so an offset equal to size points
    // just past the last byte.
    const DWORD size = static_cast<DWORD>(good.size() - kFontMetricsHead);
    // The extended area is found through the offset at 0x4D; within it, +6 leads to the ranges,
    // +10 to the segments and +14 to the pairs.
    const DWORD area = Get32(good, 0x4D);
    const DWORD segments = Get32(good, area + 10);
    // Each damage breaks one rule, often by the least amount. The extended area's last offset ends
    // at 14 + 4 = 18, so starting it at size - 17 leaves it one byte short. Segment widths at size
    // - 2 have room for one of two. Default offset 95 is one past the last index, 94. A segment
    // from 220 to 219 runs backwards. The lambdas convert to plain function pointers and so cannot
    // capture, which is why size, area and segments come as arguments.
    struct Damage {
        const char* what;
        void (*apply)(Bytes*, DWORD size, DWORD area, DWORD segments);
    } damages[] = {
        {"names past the end", [](Bytes* b, DWORD s, DWORD, DWORD) { Put32(b, 0x27, s); }},
        {"family without its terminator",
         [](Bytes* b, DWORD s, DWORD, DWORD) { Put32(b, 0x27, s - 1), (*b)[b->size() - 1] = 'x'; }},
        {"id past the end", [](Bytes* b, DWORD s, DWORD, DWORD) { Put32(b, 0x49, s + 10); }},
        {"extra metrics past the end",
         [](Bytes* b, DWORD s, DWORD, DWORD) { Put32(b, 0x35, s - 51); }},
        {"direct table past the end",
         [](Bytes* b, DWORD s, DWORD, DWORD) { Put32(b, 0x39, s - 2); }},
        {"default character outside the table",
         [](Bytes* b, DWORD, DWORD, DWORD) { (*b)[kFontMetricsHead + 0x1F] = 95; }},
        {"first code above the last",
         [](Bytes* b, DWORD, DWORD, DWORD) { (*b)[kFontMetricsHead + 0x1D] = 127; }},
        {"kerning count past the end",
         [](Bytes* b, DWORD, DWORD, DWORD) { Put16(b, Get32(*b, 0x41), 0x7FFF); }},
        {"extended area past the end",
         [](Bytes* b, DWORD s, DWORD, DWORD) { Put32(b, 0x4D, s - 17); }},
        {"range count past the end",
         [](Bytes* b, DWORD, DWORD a, DWORD) { Put16(b, Get32(*b, a + 6), 0x7FFF); }},
        {"segment widths past the end",
         [](Bytes* b, DWORD s, DWORD, DWORD g) { Put32(b, g + 10, s - 2); }},
        {"segment running backwards",
         [](Bytes* b, DWORD, DWORD, DWORD g) { Put16(b, g + 8, 219); }},
        {"pair count past the end",
         [](Bytes* b, DWORD, DWORD a, DWORD) { Put16(b, Get32(*b, a + 14), 0x7FFF); }},
    };
    EntryHeap h;
    // The undamaged block must build first; otherwise the refusals below could have a cause other
    // than the damage.
    ASSERT_NE(h.Build(good), nullptr);
    FontNameState names{};
    Fnt_InitNameState(&names);
    for (const Damage& d : damages) {
        // A fresh copy for each case keeps damages from adding up.
        Bytes bad = good;
        d.apply(&bad, size, area, segments);
        EXPECT_EQ(Fnt_CheckMetrics(bad.data(), static_cast<DWORD>(bad.size())), 0) << d.what;
        EXPECT_EQ(h.Build(bad), nullptr) << d.what;
        DeviceFontInfo info{};
        Fnt_FillDeviceFontInfo(bad.data(), static_cast<DWORD>(bad.size()), names, &info);
        EXPECT_EQ(info.usable, 0) << d.what;
    }
    // Shorter than the head and the fixed part.
    EXPECT_EQ(Fnt_CheckMetrics(good.data(), kFontMetricsHead + kFontMetricsFixed - 1), 0);
}

// A device-font record with the given values.
std::unique_ptr<DeviceFontRecord> RecordWith(std::initializer_list<SlotValue> values) {
    auto r = std::make_unique<DeviceFontRecord>();
    r->kind = ddd::kKindDeviceFont;
    for (const SlotValue& v : values)
        r->values.push_back(v);
    return r;
}
SlotValue TextValue(const char16_t* text) {
    SlotValue v;
    v.type = ddd::kTypeText;
    v.text = text;
    // The size is in bytes and includes the terminator: "Univers" gives (7 + 1) * 2 = 16.
    v.size = static_cast<DWORD>((v.text.size() + 1) * 2);
    return v;
}
SlotValue U16Value(WORD value) {
    SlotValue v;
    v.type = ddd::kTypeUint16;
    v.size = 2;
    // The number fills the first two bytes of the slot, matching the size of 2.
    std::memcpy(v.slot, &value, 2);
    return v;
}

TEST(DeviceFontNames, ShorterNamesArePaddedAndOneValueInheritsBoth) {
    FontNameState names{};
    Fnt_InitNameState(&names);
    // The name fills its 16 bytes with spaces and need not end in a terminator, so the length is
    // given explicitly.
    EXPECT_EQ(std::string(names.xlName, 16), "Courier         ");
    EXPECT_EQ(names.symbolSet, 590);

    // The values are taken by position, name first and symbol set second. The record is a
    // temporary that dies after the call, so the state must hold its own copy of the name. The
    // steps below share this state and depend on their order.
    Fnt_TakeRecordValues(RecordWith({TextValue(u"LetterGothicBold"), U16Value(629)}).get(), &names);
    EXPECT_EQ(std::string(names.xlName, 16), "LetterGothicBold");
    EXPECT_EQ(names.symbolSet, 629);
    // A shorter name leaves nothing of the longer one before it.
    Fnt_TakeRecordValues(RecordWith({TextValue(u"Univers"), U16Value(0)}).get(), &names);
    EXPECT_EQ(std::string(names.xlName, 16), "Univers         ");
    EXPECT_EQ(names.symbolSet, 590) << "symbol set 0 reads as 590";
    // A name longer than 16 bytes is cut.
    Fnt_TakeRecordValues(RecordWith({TextValue(u"AVeryLongFontNameX"), U16Value(12)}).get(),
                         &names);
    EXPECT_EQ(std::string(names.xlName, 16), "AVeryLongFontNam");
    // Fewer than two values: the name and symbol set of the record before stay.
    Fnt_TakeRecordValues(RecordWith({TextValue(u"Other")}).get(), &names);
    EXPECT_EQ(std::string(names.xlName, 16), "AVeryLongFontNam");
    EXPECT_EQ(names.symbolSet, 12);
    // A symbol set of another type reads as 590.
    Fnt_TakeRecordValues(RecordWith({TextValue(u"Univers"), TextValue(u"629")}).get(), &names);
    EXPECT_EQ(names.symbolSet, 590);
}

// The glyph-set resource: four u32 of the head, runs of {u16 first, u16 count, u32}, then the
// handles of all runs.
Bytes GlyphSetResource(const std::vector<std::pair<WORD, WORD>>& runs, DWORD handles) {
    Bytes out;
    // Writes the low byte first, so the layout does not depend on struct packing.
    auto put = [&out](DWORD v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    // The run count is the fourth value and starts at byte 12. The handle count is given
    // separately from the runs, so a caller has to make the two agree.
    put(0, 4), put(0, 4), put(handles, 4), put(static_cast<DWORD>(runs.size()), 4);
    for (const auto& [low, count] : runs)
        put(low, 2), put(count, 2), put(0, 4);
    for (DWORD h = 0; h < handles; ++h)
        put(0x100 + h, 4);
    return out;
}

TEST(GlyphSetResource, ConvertedWithItsCountsChecked) {
    // Static storage keeps the large area off the stack, and the alignment suits the pointers in
    // the glyph set.
    alignas(8) static BYTE area[kShiftJisGlyphSetArea];
    const Bytes good = GlyphSetResource({{0x20, 3}, {0xFF61, 2}}, 5);
    const FD_GLYPHSET* set = Fnt_ConvertGlyphSetResource(
        good.data(), static_cast<DWORD>(good.size()), area, sizeof area);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->cRuns, 2u);
    EXPECT_EQ(set->cGlyphsSupported, 5u);
    EXPECT_EQ(set->awcrun[1].wcLow, 0xFF61);
    EXPECT_EQ(set->awcrun[1].cGlyphs, 2);
    EXPECT_EQ(set->awcrun[0].phg[2], 0x102u);
    // The first run uses three handles, so the second begins at index 3, which is 0x103. The set
    // is checked before the calls below, since they are given the same area.
    EXPECT_EQ(set->awcrun[1].phg[0], 0x103u);
    // Handles the runs count but the resource lacks, runs past its end, and a set larger than
    // the area are all refused.
    const Bytes shortHandles(good.begin(), good.end() - 1);
    EXPECT_EQ(Fnt_ConvertGlyphSetResource(
                  shortHandles.data(), static_cast<DWORD>(shortHandles.size()), area, sizeof area),
              nullptr);
    Bytes manyRuns = good;
    // Byte 12 is the low byte of the run count, so 2 becomes 255. Those runs would need 255 * 8 =
    // 2040 bytes, while the whole resource has 16 + 16 + 20 = 52.
    manyRuns[12] = 0xFF;
    EXPECT_EQ(Fnt_ConvertGlyphSetResource(manyRuns.data(), static_cast<DWORD>(manyRuns.size()),
                                          area, sizeof area),
              nullptr);
    // The counts agree with the data here, 2 * 65535 = 131070 handles, so the size of the area is
    // the only ground for refusal.
    const Bytes huge = GlyphSetResource({{0x8140, 0xFFFF}, {0x0020, 0xFFFF}}, 2 * 0xFFFF);
    EXPECT_EQ(Fnt_ConvertGlyphSetResource(huge.data(), static_cast<DWORD>(huge.size()), area,
                                          sizeof area),
              nullptr);
}

}  // namespace

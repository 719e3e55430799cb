// The soft-font download: the TrueType file read with every offset checked, the subset font
// header and character data as the printer receives them, and the page's cache of fonts and
// codes. Fonts are small synthetic ones built from the sfnt layout (truetype_builder.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <numeric>

#include "core/services/sys_locale.h"
#include "draw_pdev.h"
#include "render/font/font_header_store.h"
#include "render/font/soft_fonts.h"

#include "plat/spooler.h"
#include "render/font/truetype_subset.h"
#include "render/text/text_output.h"
#include "truetype_builder.h"
#include "win/gdi_font_engine.h"

namespace {

using ttb::Bytes;
using ttb::Get16;
using ttb::Get32;

constexpr DWORD Tag(const char (&t)[5]) {
    return static_cast<DWORD>(static_cast<BYTE>(t[0])) << 24 |
           static_cast<DWORD>(static_cast<BYTE>(t[1])) << 16 |
           static_cast<DWORD>(static_cast<BYTE>(t[2])) << 8 | static_cast<BYTE>(t[3]);
}

ttb::Font ThreeGlyphs() {
    ttb::Font font;
    font.glyphs = {ttb::SimpleGlyph(0xAA), ttb::SimpleGlyph(0xBB, 9), ttb::SimpleGlyph(0xCC, 3)};
    font.metrics = {{500, 10}, {600, -20}, {700, 30}};
    return font;
}

// The checksum as the sfnt format defines it: big-endian words, zeros past the end.
DWORD Sum(const Bytes& table) {
    DWORD sum = 0;
    for (size_t at = 0; at < table.size(); at += 4) {
        DWORD word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = word << 8 | (at + k < table.size() ? table[at + k] : 0);
        sum += word;
    }
    return sum;
}

TEST(TrueTypeSubset, HeaderHoldsTheListedTablesWithDirectoryAndChecksums) {
    ttb::Font font = ThreeGlyphs();
    font.drop = {"fpgm"};
    const Bytes file = ttb::Sfnt(font);
    const auto tables = font.Tables();
    TrueTypeFontInfo info{};
    ASSERT_EQ(Fnt_ParseTrueType(file.data(), static_cast<DWORD>(file.size()), u"x", &info), 0);
    EXPECT_EQ(info.glyphCount, 3);
    EXPECT_EQ(info.hMetricCount, 3);

    const struct {
        bool withMetrics;
        std::vector<const char*> order;  // the tables present, in directory order
        WORD n, searchRange, selector, shift;
    } cases[] = {
        {false, {"cvt ", "gdir", "head", "hhea", "hmtx", "maxp", "prep"}, 8, 128, 3, 0},
        {true, {"cvt ", "gdir", "head", "maxp", "prep"}, 6, 64, 2, 32},
    };
    for (const auto& c : cases) {
        Bytes header;
        ASSERT_EQ(Fnt_BuildTrueTypeHeader(info, 1024, c.withMetrics, &header), 0);
        EXPECT_EQ(Bytes(header.begin(), header.begin() + 10),
                  (Bytes{0, 0, 0x02, 0x4E, 1, 0, 0x04, 0x00, 'G', 'T'}));
        const size_t sfnt = 14;
        EXPECT_EQ(Get32(header, sfnt), 0x00010000u);
        EXPECT_EQ(Get16(header, sfnt + 4), c.n);
        EXPECT_EQ(Get16(header, sfnt + 6), c.searchRange);
        EXPECT_EQ(Get16(header, sfnt + 8), c.selector);
        EXPECT_EQ(Get16(header, sfnt + 10), c.shift);
        DWORD offset = 12 + 16u * c.n;
        for (size_t i = 0; i < c.n; ++i) {
            const size_t entry = sfnt + 12 + 16 * i;
            if (i >= c.order.size()) {
                // The missing "fpgm" leaves a zero slot at the directory's end.
                EXPECT_EQ(Get32(header, entry) | Get32(header, entry + 8), 0u);
                continue;
            }
            const std::string tag = c.order[i];
            EXPECT_EQ(Get32(header, entry), Tag(*reinterpret_cast<const char(*)[5]>(c.order[i])))
                << tag;
            if (tag == "gdir") {
                EXPECT_EQ(
                    Get32(header, entry + 4) | Get32(header, entry + 8) | Get32(header, entry + 12),
                    0u);
                continue;
            }
            const Bytes& table = tables.at(tag);
            EXPECT_EQ(Get32(header, entry + 4), Sum(table)) << tag;
            EXPECT_EQ(Get32(header, entry + 8), offset) << tag;
            EXPECT_EQ(Get32(header, entry + 12), table.size()) << tag;
            EXPECT_TRUE(std::equal(table.begin(), table.end(), header.begin() + sfnt + offset))
                << tag;
            offset += static_cast<DWORD>((table.size() + 3) & ~size_t{3});
        }
        EXPECT_EQ(Get32(header, 10), offset);  // the segment's size
        EXPECT_EQ(header.size(), sfnt + offset + 6);
        EXPECT_EQ(Bytes(header.end() - 6, header.end()), (Bytes{0xFF, 0xFF, 0, 0, 0, 0}));
    }
}

TEST(TrueTypeSubset, GlyphsGoOutInClassZeroOrOneWithTheirComponentsOnce) {
    ttb::Font font = ThreeGlyphs();
    // Glyph 3 is made of 1 and 4; glyph 4 of 2 and 1 again.
    font.glyphs.push_back(ttb::CompositeGlyph({1, 4}));
    font.glyphs.push_back(ttb::CompositeGlyph({2, 1}));
    font.metrics.push_back({800, 0});
    font.metrics.push_back({900, 5});
    const Bytes file = ttb::Sfnt(font);
    TrueTypeFontInfo info{};
    ASSERT_EQ(Fnt_ParseTrueType(file.data(), static_cast<DWORD>(file.size()), nullptr, &info), 0);

    std::vector<GlyphRecord> records;
    ASSERT_EQ(Fnt_BuildTrueTypeGlyph(info, 1, 7, false, &records), 0);
    ASSERT_EQ(records.size(), 1u);
    // Glyph 1 as "loca" bounds it: its 19 bytes and the pad to the next even offset.
    Bytes glyph = font.glyphs[1];
    glyph.push_back(0);
    // Format 1, class 0, the size of what follows the first two bytes, the glyph index.
    Bytes expected{1, 0, 0, static_cast<BYTE>(4 + glyph.size()), 0, 1};
    expected.insert(expected.end(), glyph.begin(), glyph.end());
    EXPECT_EQ(records[0].code, 7);
    EXPECT_EQ(records[0].data, expected);

    ASSERT_EQ(Fnt_BuildTrueTypeGlyph(info, 1, 7, true, &records), 0);
    // Class 1: the bearing -20 and the advance 600 of "hmtx" ahead of the glyph index.
    Bytes class1{1, 1, 0, static_cast<BYTE>(8 + glyph.size()), 0xFF, 0xEC, 0x02, 0x58, 0, 1};
    class1.insert(class1.end(), glyph.begin(), glyph.end());
    EXPECT_EQ(records[0].data, class1);

    ASSERT_EQ(Fnt_BuildTrueTypeGlyph(info, 3, 9, false, &records), 0);
    std::vector<std::pair<WORD, WORD>> sent;  // code, glyph
    for (const GlyphRecord& r : records)
        sent.push_back({r.code, Get16(r.data, 4)});
    EXPECT_EQ(sent,
              (std::vector<std::pair<WORD, WORD>>{{9, 3}, {0xFFFF, 1}, {0xFFFF, 4}, {0xFFFF, 2}}));

    // The records of the composite are used again for a simple glyph, with the tables found once
    // for a run: only the glyph's own record is left, as it was the first time.
    ASSERT_EQ(Fnt_BuildTrueTypeGlyph(info, Fnt_GlyphTables(info), 1, 7, false, &records), 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, 7);
    EXPECT_EQ(records[0].data, expected);
}

TEST(TrueTypeSubset, EveryOffsetLengthAndIndexIsCheckedAgainstTheFile) {
    ttb::Font font = ThreeGlyphs();
    const Bytes good = ttb::Sfnt(font);
    TrueTypeFontInfo info{};
    std::vector<GlyphRecord> records;
    ASSERT_EQ(Fnt_ParseTrueType(good.data(), static_cast<DWORD>(good.size()), nullptr, &info), 0);
    EXPECT_EQ(Fnt_BuildTrueTypeGlyph(info, 3, 0, false, &records), -1) << "past numGlyphs";

    // A table reaching past the end of the file, and a file cut inside its directory.
    Bytes longTable = good;
    longTable[12 + 12] = 0x7F;  // the first table's length
    EXPECT_EQ(
        Fnt_ParseTrueType(longTable.data(), static_cast<DWORD>(longTable.size()), nullptr, &info),
        -1);
    EXPECT_EQ(Fnt_ParseTrueType(good.data(), 40, nullptr, &info), -1);
    // Each table the download reads must be there.
    for (const char* missing : {"hhea", "maxp", "head"}) {
        ttb::Font lacking = ThreeGlyphs();
        lacking.drop = {missing};
        const Bytes file = ttb::Sfnt(lacking);
        EXPECT_EQ(Fnt_ParseTrueType(file.data(), static_cast<DWORD>(file.size()), nullptr, &info),
                  -1)
            << missing;
    }

    // "loca" pointing beyond "glyf", an "hmtx" too short for the glyph, components nested past
    // eight levels, and a component that names a glyph the font lacks.
    ttb::Font broken = ThreeGlyphs();
    for (WORD g = 3; g < 13; ++g)
        broken.glyphs.push_back(ttb::CompositeGlyph({static_cast<WORD>(g + 1)}));
    broken.glyphs.push_back(ttb::SimpleGlyph(0x11));
    broken.glyphs.push_back(ttb::CompositeGlyph({200}));
    broken.metrics.resize(1);
    const Bytes file = ttb::Sfnt(broken);
    ASSERT_EQ(Fnt_ParseTrueType(file.data(), static_cast<DWORD>(file.size()), nullptr, &info), 0);
    EXPECT_EQ(Fnt_BuildTrueTypeGlyph(info, 5, 0, false, &records), 0) << "eight levels";
    EXPECT_EQ(records.size(), 9u);
    EXPECT_EQ(Fnt_BuildTrueTypeGlyph(info, 3, 0, false, &records), -1) << "ten levels";
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(Fnt_BuildTrueTypeGlyph(info, 14, 0, false, &records), -1) << "glyph 200";
    // One long metric: glyph 2's bearing lies at byte 2 x (1 + 2) = 6, past the 4-byte table.
    EXPECT_EQ(Fnt_BuildTrueTypeGlyph(info, 0, 0, true, &records), 0);
    EXPECT_EQ(Fnt_BuildTrueTypeGlyph(info, 2, 0, true, &records), -1);
    TrueTypeFontInfo cut = info;
    for (TrueTypeTable& t : cut.tables)
        if (t.tag == Tag("glyf")) t.length = 10;
    EXPECT_EQ(Fnt_BuildTrueTypeGlyph(cut, 1, 0, false, &records), -1) << "loca past glyf";
}

TEST(TrueTypeSubset, ACollectionMemberIsChosenByItsFullName) {
    ttb::Font first = ThreeGlyphs(), second = ThreeGlyphs(), third = ThreeGlyphs();
    first.fullName = u"Alpha Sans";
    second.fullName = u"Beta Serif";
    second.glyphs.push_back(ttb::SimpleGlyph(0x22));
    second.metrics.push_back({1, 1});
    third.fullName = std::u16string(70, u'L');
    const Bytes file = ttb::Collection({first, second, third});
    const DWORD size = static_cast<DWORD>(file.size());
    TrueTypeFontInfo info{};
    ASSERT_EQ(Fnt_ParseTrueType(file.data(), size, u"Beta Serif", &info), 0);
    EXPECT_EQ(info.version, kCollectionTag);
    EXPECT_EQ(info.glyphCount, 4);
    EXPECT_EQ(info.offsetTable, file.data() + Get32(file, 16));
    ASSERT_EQ(Fnt_ParseTrueType(file.data(), size, u"@Alpha Sans", &info), 0) << "vertical";
    EXPECT_EQ(info.glyphCount, 3);
    EXPECT_EQ(Fnt_ParseTrueType(file.data(), size, u"Beta", &info), -1) << "exact names only";
    // A name longer than the comparison buffer matches nothing, even itself.
    EXPECT_EQ(Fnt_ParseTrueType(file.data(), size, third.fullName.c_str(), &info), -1);
    // A member offset past the end of the file is passed over.
    Bytes bad = file;
    bad[12] = 0x7F;
    EXPECT_EQ(Fnt_ParseTrueType(bad.data(), size, u"Alpha Sans", &info), -1);
    EXPECT_EQ(Fnt_ParseTrueType(bad.data(), size, u"Beta Serif", &info), 0);
}

TEST(SoftFontCache, BoldMarginsFollowTheSizeInHundredthsOfAPoint) {
    const struct {
        LONG b;
        BoldMargins m;
    } cases[] = {{649, {0, 0, 0, 0}},  {650, {0, 1, 1, 0}},  {1499, {0, 1, 1, 0}},
                 {1500, {1, 1, 1, 1}}, {2100, {1, 2, 2, 1}}, {2500, {2, 2, 2, 2}},
                 {2900, {2, 3, 3, 2}}, {3500, {3, 3, 3, 3}}, {4100, {3, 4, 4, 3}}};
    for (const auto& c : cases) {
        const BoldMargins m = Fnt_BoldMargins(c.b);
        EXPECT_EQ(std::vector<LONG>({m.left, m.top, m.right, m.bottom}),
                  std::vector<LONG>({c.m.left, c.m.top, c.m.right, c.m.bottom}))
            << c.b;
    }
}

class SoftFontDownload : public PdevDrawTest {
  protected:
    // Downloads a run of these glyph indices of the font file and answers its codes.
    std::vector<WORD> Run(const char* name, const TrueTypeFontInfo& info,
                          const std::vector<DWORD>& glyphs, int* result = nullptr) {
        std::vector<WORD> codes(glyphs.size());
        int r = Fnt_DownloadFont(Rdr_SoftFontsOf(pdev()), nullptr, name,
                                 static_cast<DWORD>(glyphs.size()), kSoftFontTrueType, &info);
        if (r == 0)
            r = Fnt_DownloadGlyphs(Rdr_SoftFontsOf(pdev()), nullptr, name,
                                   static_cast<DWORD>(glyphs.size()), nullptr, kSoftFontTrueType, 0,
                                   &info, glyphs.data(), codes.data());
        if (result) *result = r;
        EXPECT_EQ(r, 0);
        return codes;
    }
    static size_t Count(const Lines& lines, const std::string& prefix) {
        return static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

TEST_F(SoftFontDownload, HeaderAndGlyphsGoOutOnceAPageAndFontsLeaveAtItsEnd) {
    const ttb::Bytes file = ttb::Sfnt(ThreeGlyphs());
    TrueTypeFontInfo info{};
    ASSERT_EQ(Fnt_ParseTrueType(file.data(), static_cast<DWORD>(file.size()), nullptr, &info), 0);
    EXPECT_EQ(Run("Face:OL", info, {2, 0, 2}), (std::vector<WORD>{0, 1, 0}));
    Lines first = Take();
    EXPECT_EQ(Count(first, "BeginFontHeader"), 1u);
    EXPECT_EQ(Count(first, "ReadFontHeader"), 1u);
    EXPECT_EQ(Count(first, "BeginChar"), 1u);
    EXPECT_EQ(Count(first, "ReadChar"), 2u);
    EXPECT_EQ(Count(first, "EndChar"), 1u);
    // The same run again only has its codes; a new glyph alone goes out.
    EXPECT_EQ(Run("Face:OL", info, {0, 2}), (std::vector<WORD>{1, 0}));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(Run("Face:OL", info, {1}), (std::vector<WORD>{2}));
    EXPECT_EQ(Count(Take(), "ReadChar"), 1u);
    EXPECT_EQ(Run("Other:OL", info, {1}), (std::vector<WORD>{0}));
    Take();
    EXPECT_EQ(pdev()->softFontCount, 2u);

    // Least recent first: "Face:OL" was used before "Other:OL".
    ASSERT_EQ(Fnt_EndPage(Rdr_SoftFontsOf(pdev())), 0);
    const Lines removed = Take();
    ASSERT_EQ(Count(removed, "RemoveFont"), 2u);
    EXPECT_NE(removed[0].find("Face:OL"), std::string::npos) << removed[0];
    EXPECT_EQ(pdev()->softFontCount, 0u);
    EXPECT_EQ(pdev()->softFonts, nullptr);
}

TEST_F(SoftFontDownload, AFullFontIsDownloadedAfreshAndALongRunGetsALargeTable) {
    ttb::Font big;
    for (int g = 0; g < 3000; ++g)
        big.glyphs.push_back(ttb::SimpleGlyph(static_cast<BYTE>(g)));
    big.metrics = {{500, 0}};
    const ttb::Bytes file = ttb::Sfnt(big);
    TrueTypeFontInfo info{};
    ASSERT_EQ(Fnt_ParseTrueType(file.data(), static_cast<DWORD>(file.size()), nullptr, &info), 0);

    std::vector<DWORD> thousand(1000);
    std::iota(thousand.begin(), thousand.end(), 0);
    Run("Big:OL", info, thousand);
    Take();
    // 1000 + 24 reaches 1024: the font goes and comes back with codes from 0.
    std::vector<DWORD> more{5, 6, 5};
    for (DWORD g = 2000; g < 2021; ++g)
        more.push_back(g);
    const std::vector<WORD> codes = Run("Big:OL", info, more);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 1);
    EXPECT_EQ(codes[2], 0);
    EXPECT_EQ(codes.back(), 22);
    const Lines again = Take();
    EXPECT_EQ(Count(again, "RemoveFont"), 1u);
    EXPECT_EQ(Count(again, "BeginFontHeader"), 1u);

    std::vector<DWORD> long1500(1500);
    std::iota(long1500.begin(), long1500.end(), 100);
    Run("Long:OL", info, long1500);
    const SoftFont* font = pdev()->softFonts;
    ASSERT_TRUE(font);
    EXPECT_EQ(font->large, 1u);
    EXPECT_EQ(font->capacity, 3000u);
    EXPECT_EQ(font->glyphCount, 1500);
    // The header announces the font's 3000 glyphs.
    const std::vector<BYTE> bytes = TakeBytes();
    const BYTE announce[] = {0, 0, 0x02, 0x4E, 1, 0, 0x0B, 0xB8, 'G', 'T'};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), std::begin(announce), std::end(announce)),
              bytes.end());
    Fnt_FreeSoftFonts(Rdr_SoftFontsOf(pdev()));
}

TEST_F(SoftFontDownload, AHeaderBeyondOneReadGoesOutInPiecesAndAFailedPageIsFreedAtTheNext) {
    ttb::Font font = ThreeGlyphs();
    font.extra["prep"] = ttb::Bytes(70000, 0xB0);
    const ttb::Bytes file = ttb::Sfnt(font);
    TrueTypeFontInfo info{};
    ASSERT_EQ(Fnt_ParseTrueType(file.data(), static_cast<DWORD>(file.size()), nullptr, &info), 0);
    Run("Huge:OL", info, {1});
    const Lines lines = Take();
    EXPECT_EQ(Count(lines, "ReadFontHeader"), 2u);
    // The page fails before its end: the next page start frees what it left (the leak check of
    // the sanitizer build sees the rest).
    EXPECT_EQ(pdev()->softFontCount, 1u);
    EXPECT_EQ(Fnt_StartPage(Rdr_SoftFontsOf(pdev())), 0);
    EXPECT_EQ(pdev()->softFonts, nullptr);
    EXPECT_EQ(pdev()->softFontCount, 0u);
    EXPECT_TRUE(Take().empty());
}

}  // namespace

namespace {

// A run's new glyphs leave in few spool writes, and a long run of large glyphs in blocks of
// about 64 KiB, not all at once: every glyph is there, in order, under its own code.
TEST_F(SoftFontDownload, ALongRunOfLargeGlyphsLeavesInBoundedBlocks) {
    UseSpoolJob();
    const DWORD job = Jobs().at(0).id;
    constexpr LONG kWidth = 256, kHeight = 128;  // 4 KiB of rows a glyph
    constexpr DWORD kGlyphs = 60;
    const size_t rowBytes = kWidth / 8;
    std::vector<std::vector<BYTE>> blocks;
    std::vector<GLYPHDEF> defs(kGlyphs);
    std::vector<GLYPHPOS> positions(kGlyphs);
    std::vector<DWORD> glyphs(kGlyphs);
    for (DWORD g = 0; g < kGlyphs; ++g) {
        blocks.emplace_back(offsetof(GLYPHBITS, aj) + rowBytes * kHeight);
        auto* bits = reinterpret_cast<GLYPHBITS*>(blocks.back().data());
        bits->ptlOrigin = {0, -kHeight};
        bits->sizlBitmap = {kWidth, kHeight};
        for (size_t i = 0; i < rowBytes * kHeight; ++i)
            bits->aj[i] = static_cast<BYTE>(i * 7 + g);
        defs[g].pgb = bits;
        positions[g].hg = glyphs[g] = 100 + g;
        positions[g].pgdf = &defs[g];
    }
    FONTOBJ font{};
    font.flFontType = FO_TYPE_RASTER;
    std::vector<WORD> codes(kGlyphs);
    ASSERT_EQ(Out_Flush(channel()), 0);
    const size_t writesBefore = plat::SpoolJobPieces(job).size();
    TakeBytes();
    ASSERT_EQ(Fnt_DownloadRun(Rdr_SoftFontsOf(pdev()), &font, "Large:BM", kGlyphs, positions.data(),
                              kSoftFontBitmap, 150, nullptr, glyphs.data(), codes.data()),
              0);
    ASSERT_EQ(Out_Flush(channel()), 0);
    const std::vector<DWORD> pieces = plat::SpoolJobPieces(job);
    const size_t writes = pieces.size() - writesBefore;
    const size_t glyphBytes = kGlyphs * rowBytes * kHeight;
    EXPECT_GE(writes, glyphBytes / (80 * 1024));
    EXPECT_LE(writes, glyphBytes / (60 * 1024) + 2);
    for (size_t i = writesBefore; i < pieces.size(); ++i)
        EXPECT_LE(pieces[i], 64u * 1024 + 2048 + rowBytes * kHeight + 64) << "write " << i;
    const Lines lines = Take();
    ASSERT_EQ(Count(lines, "ReadChar"), kGlyphs);
    for (DWORD g = 0; g < kGlyphs; ++g)
        EXPECT_EQ(codes[g], g);
    size_t readChar = 0;
    for (const std::string& line : lines) {
        if (line.rfind("ReadChar", 0) != 0) continue;
        EXPECT_EQ(line.rfind("ReadChar CharCode:uint16=" + std::to_string(readChar) + " ", 0), 0u)
            << line;
        ++readChar;
    }
}

// A bitmap glyph goes out as its rows, only the bits within its width; with simulated bold
// (where the system is older than 5.1) it is ORed in at every place of its margins' outline,
// in the order the simulation walks it.
TEST_F(SoftFontDownload, ABitmapGlyphGoesOutWithItsBoldMarginsFilledIn) {
    constexpr LONG kWidth = 10, kHeight = 3;
    // Rows of two bytes; the bits after the tenth are padding, set here to show they stay out.
    const BYTE rows[kHeight][2] = {{0x80, 0x7F}, {0x18, 0x00}, {0x01, 0xC0}};
    std::vector<BYTE> block(offsetof(GLYPHBITS, aj) + sizeof rows);
    auto* bits = reinterpret_cast<GLYPHBITS*>(block.data());
    bits->ptlOrigin = {-1, -3};
    bits->sizlBitmap = {kWidth, kHeight};
    std::memcpy(bits->aj, rows, sizeof rows);
    GLYPHDEF def{};
    def.pgb = bits;
    GLYPHPOS position{};
    position.hg = 5;
    position.pgdf = &def;
    FONTOBJ font{};
    font.flFontType = FO_TYPE_RASTER | FO_SIM_BOLD;
    constexpr FLOAT kCharSize = 150;  // 1,800 hundredths of a point at 600 dpi
    const DWORD glyph = 5;
    WORD code = 0xFFFF;
    ASSERT_EQ(
        Fnt_DownloadFont(Rdr_SoftFontsOf(pdev()), &font, "Bold:BM", 1, kSoftFontBitmap, nullptr),
        0);
    ASSERT_EQ(Fnt_DownloadGlyphs(Rdr_SoftFontsOf(pdev()), &font, "Bold:BM", 1, &position,
                                 kSoftFontBitmap, kCharSize, nullptr, &glyph, &code),
              0);
    const std::vector<BYTE> bytes = TakeBytes();
    XldStream stream;
    XldError error;
    ASSERT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Fragment, &stream, &error), 0)
        << error.message;
    const XldOperator* readChar = nullptr;
    for (const XldOperator& op : stream.operators)
        if (Xld_FormatOperator(op).rfind("ReadChar", 0) == 0) readChar = &op;
    ASSERT_NE(readChar, nullptr);

    const BoldMargins m =
        Sys_IsOs51OrLater() ? BoldMargins{0, 0, 0, 0} : Fnt_BoldMargins(kCharSize * 7200 / 600);
    const LONG w = kWidth + m.left + m.right, h = kHeight + m.top + m.bottom;
    const size_t outRow = static_cast<size_t>(w + 7) / 8;
    std::vector<BYTE> expected = {0, 0};  // format 0, class 0
    auto be16 = [&](LONG v) {
        expected.push_back(static_cast<BYTE>(static_cast<WORD>(v) >> 8));
        expected.push_back(static_cast<BYTE>(v));
    };
    be16(-1 - m.left);
    be16(m.top + 3);
    be16(w);
    be16(h);
    std::vector<BYTE> out(outRow * static_cast<size_t>(h), 0);
    auto place = [&](LONG dx, LONG dy) {
        for (LONG y = 0; y < kHeight; ++y)
            for (LONG x = 0; x < kWidth; ++x)
                if (rows[y][x / 8] & (0x80 >> (x % 8))) {
                    const LONG tx = x + m.left + dx, ty = y + m.top + dy;
                    out[outRow * static_cast<size_t>(ty) + static_cast<size_t>(tx / 8)] |=
                        static_cast<BYTE>(0x80 >> (tx % 8));
                }
    };
    if (m.left || m.top || m.right || m.bottom) {
        for (LONG x = -m.left; x <= m.right - 1; ++x)
            place(x, -m.top);
        for (LONG y = -m.top; y <= m.bottom - 1; ++y)
            place(-m.left, y);
        for (LONG x = m.right; x >= -m.left + 1; --x)
            place(x, m.bottom);
        for (LONG y = m.bottom; y >= -m.top + 1; --y)
            place(m.right, y);
    }
    place(0, 0);
    expected.insert(expected.end(), out.begin(), out.end());
    EXPECT_EQ(readChar->data, expected);
}

}  // namespace

namespace {

// A job builds a face's header once and answers it on every page after, but only while the
// font file's tables are the bytes it was built of: a file changed in place, another
// announcement or the other table list gets a header of its own.
TEST(FontHeaderStore, AHeaderIsReusedOnlyWhileItsTablesAndFormStayTheSame) {
    ttb::Font font = ThreeGlyphs();
    Bytes file = ttb::Sfnt(font);
    TrueTypeFontInfo info{};
    ASSERT_EQ(Fnt_ParseTrueType(file.data(), static_cast<DWORD>(file.size()), nullptr, &info), 0);
    FontHeaderStore* store = nullptr;
    auto built = [&](WORD capacity, bool withMetrics) {
        Bytes header;
        EXPECT_EQ(Fnt_BuildTrueTypeHeader(info, capacity, withMetrics, &header), 0);
        return header;
    };
    auto stored = [&](WORD capacity, bool withMetrics) {
        const std::vector<BYTE>* header = nullptr;
        EXPECT_EQ(Fnt_StoredTrueTypeHeader(&store, info, capacity, withMetrics, &header), 0);
        return header;
    };
    const std::vector<BYTE>* first = stored(1024, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, built(1024, false));
    EXPECT_EQ(stored(1024, false), first) << "the same header, not built again";
    EXPECT_EQ(Fnt_StoredHeaderCount(store), 1u);

    const struct {
        const char* what;
        WORD capacity;
        bool withMetrics;
        const char* changedTable;  // a byte of it changed in the file, or null
    } cases[] = {
        {"another announcement", 3000, false, nullptr},
        {"the six-table form", 1024, true, nullptr},
        {"\"prep\" changed in place", 1024, false, "prep"},
        {"\"hmtx\" changed, sent only in the eight-table form", 1024, false, "hmtx"},
    };
    size_t count = 1;
    for (const auto& c : cases) {
        if (c.changedTable) {
            const TrueTypeTable* t =
                Fnt_FindTable(info, Tag(*reinterpret_cast<const char(*)[5]>(c.changedTable)));
            ASSERT_TRUE(t) << c.what;
            file[static_cast<size_t>(t->data - file.data())] ^= 0x5A;
        }
        const std::vector<BYTE>* header = stored(c.capacity, c.withMetrics);
        EXPECT_EQ(*header, built(c.capacity, c.withMetrics)) << c.what;
        EXPECT_EQ(Fnt_StoredHeaderCount(store), ++count) << c.what;
    }
    // A change to a table that the header does not hold leaves the stored header in use.
    const std::vector<BYTE>* six = stored(1024, true);
    file[static_cast<size_t>(Fnt_FindTable(info, Tag("hmtx"))->data - file.data())] ^= 0x33;
    EXPECT_EQ(stored(1024, true), six) << "\"hmtx\" is not in the six-table header";

    // The store keeps the most recently used headers only.
    for (int i = 0; i < 20; ++i) {
        file[static_cast<size_t>(Fnt_FindTable(info, Tag("prep"))->data - file.data())] =
            static_cast<BYTE>(i);
        stored(1024, false);
    }
    EXPECT_EQ(Fnt_StoredHeaderCount(store), kStoredFontHeaders);
    Fnt_FreeHeaderStore(&store);
    EXPECT_EQ(store, nullptr);
}

// Every page downloads the font again, header and glyphs, with the same header bytes; the
// job's end frees the store with the page's fonts.
TEST_F(SoftFontDownload, EveryPageSendsTheSameHeaderAndTheJobEndFreesTheStore) {
    const ttb::Bytes file = ttb::Sfnt(ThreeGlyphs());
    TrueTypeFontInfo info{};
    ASSERT_EQ(Fnt_ParseTrueType(file.data(), static_cast<DWORD>(file.size()), nullptr, &info), 0);
    std::vector<std::vector<BYTE>> pages;
    for (int page = 0; page < 3; ++page) {
        ASSERT_EQ(Fnt_StartPage(Rdr_SoftFontsOf(pdev())), 0);
        EXPECT_EQ(Run("Face:OL", info, {1, 2}), (std::vector<WORD>{0, 1}));
        ASSERT_EQ(Fnt_EndPage(Rdr_SoftFontsOf(pdev())), 0);
        pages.push_back(TakeBytes());
    }
    EXPECT_EQ(pages[1], pages[0]);
    EXPECT_EQ(pages[2], pages[0]);
    EXPECT_EQ(Fnt_StoredHeaderCount(pdev()->fontHeaders), 1u);
    Fnt_FreeSoftFonts(Rdr_SoftFontsOf(pdev()));
    EXPECT_EQ(pdev()->fontHeaders, nullptr);
}

}  // namespace

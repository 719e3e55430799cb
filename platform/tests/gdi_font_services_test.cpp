// The engine's font services over the machine's TrueType faces: metrics, the file a driver
// downloads, glyph rasters and outlines under turned and simulated fonts, and glyph positions
// handed out in batches. Expected values come from the font files' own tables.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <latch>
#include <thread>
#include <vector>

#include "plat/font_faces.h"
#include "plat/gdi_objects.h"
#include "win/gdi.h"
#include "win/gdi_font_engine.h"

namespace plat::gdi {
namespace {

std::shared_ptr<FaceFont> OpenFamily(const std::u16string& family, bool bold = false,
                                     bool italic = false) {
    std::string path;
    int index = 0;
    if (!FindFaceFile(family, bold, italic, &path, &index)) return nullptr;
    return FaceFont::Open(path, index);
}

uint32_t Be16(const std::vector<BYTE>& b, size_t at) {
    return static_cast<uint32_t>(b.at(at) << 8 | b.at(at + 1));
}
uint32_t Be32(const std::vector<BYTE>& b, size_t at) {
    return Be16(b, at) << 16 | Be16(b, at + 2);
}
// A table of an sfnt by its tag, straight from the directory.
size_t TableAt(const std::vector<BYTE>& file, const char* tag) {
    const uint32_t wanted = static_cast<uint32_t>(tag[0]) << 24 |
                            static_cast<uint32_t>(tag[1]) << 16 |
                            static_cast<uint32_t>(tag[2]) << 8 | static_cast<uint32_t>(tag[3]);
    for (uint32_t i = 0; i < Be16(file, 4); ++i)
        if (Be32(file, 12 + 16 * i) == wanted) return Be32(file, 12 + 16 * i + 8);
    return 0;
}

// yMax of a simple glyph's box, from "loca" and "glyf".
LONG GlyphTop(const std::vector<BYTE>& file, HGLYPH glyph) {
    const bool longOffsets = Be16(file, TableAt(file, "head") + 50) == 1;
    const size_t loca = TableAt(file, "loca");
    const size_t offset =
        longOffsets ? Be32(file, loca + 4 * glyph) : 2 * Be16(file, loca + 2 * glyph);
    return static_cast<LONG>(static_cast<int16_t>(Be16(file, TableAt(file, "glyf") + offset + 8)));
}

const GLYPHBITS* Bits(Font& font, HGLYPH glyph) {
    void* data = nullptr;
    if (FONTOBJ_cGetGlyphs(font.Object(), FO_GLYPHBITS, 1, &glyph, &data) != 1) return nullptr;
    return static_cast<const GLYPHDATA*>(data)->gdf.pgb;
}

TEST(GdiFontServices, FaceMetricsFileAndHandlesComeFromTheFontFile) {
    auto face = OpenFamily(u"DejaVu Sans");
    ASSERT_TRUE(face);
    auto font = Font::OfFace(face, 100, 600, {});
    FONTOBJ* object = font->Object();
    EXPECT_EQ(object->flFontType, static_cast<FLONG>(FO_TYPE_TRUETYPE));

    ULONG size = 0;
    const auto* bytes = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(object, &size));
    ASSERT_TRUE(bytes);
    const std::vector<BYTE> file(bytes, bytes + size);
    EXPECT_EQ(Be32(file, 0), 0x00010000u);  // a TrueType sfnt
    std::string path;
    int index = 0;
    ASSERT_TRUE(FindFaceFile(u"DejaVu Sans", false, false, &path, &index));
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(file == std::vector<BYTE>(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(FONTOBJ_cGetAllGlyphHandles(object, nullptr), Be16(file, TableAt(file, "maxp") + 4));
    std::vector<HGLYPH> handles(FONTOBJ_cGetAllGlyphHandles(object, nullptr));
    FONTOBJ_cGetAllGlyphHandles(object, handles.data());
    EXPECT_EQ(handles.back(), handles.size() - 1);

    const IFIMETRICS* ifi = FONTOBJ_pifi(object);
    ASSERT_TRUE(ifi);
    EXPECT_EQ(static_cast<uint32_t>(ifi->fwdUnitsPerEm), Be16(file, TableAt(file, "head") + 18));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) +
                                                               ifi->dpwszFaceName)),
              u"DejaVu Sans");
    EXPECT_EQ(ifi->fsSelection & (FM_SEL_BOLD | FM_SEL_ITALIC), 0);

    // Bold and italic faces of their own are no simulations; a family without them is.
    auto bold = Font::OfFace(OpenFamily(u"DejaVu Sans", true), 100, 600, {true, false});
    EXPECT_EQ(bold->Object()->flFontType & FO_SIM_BOLD, 0u);
    EXPECT_EQ(FONTOBJ_pifi(bold->Object())->fsSelection & FM_SEL_BOLD, FM_SEL_BOLD);
    auto math = OpenFamily(u"DejaVu Math TeX Gyre", true, true);
    ASSERT_TRUE(math);
    auto simulated = Font::OfFace(math, 100, 600, {true, true});
    EXPECT_EQ(simulated->Object()->flFontType & FO_SIM_BOLD_ITALIC,
              static_cast<FLONG>(FO_SIM_BOLD_ITALIC));

    // A bitmap font has no file to download.
    FontStyle raster;
    raster.raster = true;
    auto bitmap = Font::OfFace(face, 100, 600, raster);
    EXPECT_EQ(bitmap->Object()->flFontType, static_cast<FLONG>(FO_TYPE_RASTER));
    EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(bitmap->Object(), &size), nullptr);
    EXPECT_EQ(size, 0u);
}

std::u16string NameAt(const IFIMETRICS* ifi, PTRDIFF at) {
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) + at);
}

// Drivers match a TrueType face to a printer font by its Windows family and pitch, which GDI
// reports for these faces as for the faces they stand in for (Times New Roman, Arial, Courier
// New): roman, swiss and modern.
TEST(GdiFontServices, MetricsReportTheFamilyBesideThePitch) {
    struct Case {
        const char16_t* family;
        BYTE pitchAndFamily;
    } cases[] = {
        {u"Liberation Serif", FF_ROMAN | VARIABLE_PITCH},
        {u"Liberation Sans", FF_SWISS | VARIABLE_PITCH},
        {u"DejaVu Sans", FF_SWISS | VARIABLE_PITCH},
        {u"Liberation Mono", FF_MODERN | FIXED_PITCH},
        {u"DejaVu Sans Mono", FF_MODERN | FIXED_PITCH},
    };
    for (const Case& c : cases) {
        auto face = OpenFamily(c.family);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->Metrics()->jWinPitchAndFamily, c.pitchAndFamily)
            << std::string(c.family, c.family + std::char_traits<char16_t>::length(c.family));
    }
}

// A face the machine serves through fontconfig's metric-compatible alias goes by the name the
// application asked for; a mere fallback keeps its own.
TEST(GdiFontServices, AFaceServedThroughAMetricAliasGoesByTheAskedName) {
    struct Case {
        const char16_t* asked;
        bool bold;
        const char16_t* servedAs;
        const char16_t* family;
        const char16_t* face;
    } cases[] = {
        {u"Arial", false, u"Arial", u"Arial", u"Arial"},
        {u"Arial", true, u"Arial", u"Arial", u"Arial Bold"},
        {u"Times New Roman", false, u"Times New Roman", u"Times New Roman", u"Times New Roman"},
        {u"Liberation Sans", false, u"", u"Liberation Sans", u"Liberation Sans"},
        {u"Verdana", false, u"", u"DejaVu Sans", u"DejaVu Sans"},
    };
    for (const Case& c : cases) {
        std::string path;
        int index = 0;
        std::u16string servedAs = u"unset";
        ASSERT_TRUE(FindFaceFile(c.asked, c.bold, false, &path, &index, &servedAs));
        EXPECT_EQ(servedAs, c.servedAs);
        auto face = FaceFont::Open(path, index);
        ASSERT_TRUE(face);
        auto font = Font::OfFace(face, 100, 600, {c.bold, false}, servedAs);
        const IFIMETRICS* ifi = FONTOBJ_pifi(font->Object());
        ASSERT_TRUE(ifi);
        EXPECT_EQ(NameAt(ifi, ifi->dpwszFamilyName), c.family);
        EXPECT_EQ(NameAt(ifi, ifi->dpwszFaceName), c.face);
        EXPECT_EQ(ifi->fwdUnitsPerEm, face->Metrics()->fwdUnitsPerEm);
        EXPECT_EQ(ifi->jWinPitchAndFamily, face->Metrics()->jWinPitchAndFamily);
    }
}

TEST(GdiFontServices, AdvancesAreTheHintedWidthsOfTheHorizontalMetrics) {
    // Liberation Mono: every glyph advances 1229 of 2048 units.
    auto face = OpenFamily(u"Liberation Mono");
    ASSERT_TRUE(face);
    const HGLYPH m = face->GlyphOf(u'M');
    EXPECT_NE(m, 0u);
    EXPECT_EQ(face->GlyphOf(u'\uFFFF'), 0u);
    EXPECT_EQ(face->Advance(m, 100), 60 * 64);  // 60.01 pixels
    EXPECT_EQ(face->Advance(m, 2048), 1229 * 64);

    // A run laid at once: each character's glyph and advance, the one the face lacks included.
    std::vector<HGLYPH> glyphs{7};
    std::vector<LONG> advances{9};
    face->Lay(u"M\uFFFFM", 100, &glyphs, &advances);
    EXPECT_EQ(glyphs, (std::vector<HGLYPH>{7, m, 0, m}));
    EXPECT_EQ(advances[1], 60 * 64);
    EXPECT_EQ(advances[3], 60 * 64);
    EXPECT_EQ(advances.size(), 4u);

    // Many sizes in turn: each near its share of the em, and the first asked again still right.
    for (LONG em = 100; em <= 2000; em += 100)
        EXPECT_NEAR(face->Advance(m, em), em * 1229 * 64 / 2048, 64) << em;
    EXPECT_EQ(face->Advance(m, 100), 60 * 64);
}

TEST(GdiFontServices, GlyphRastersFollowTheTransformAndTheSimulations) {
    // DejaVu Sans' capital I is one upright stem from the baseline to the cap height.
    auto face = OpenFamily(u"DejaVu Sans");
    ASSERT_TRUE(face);
    const HGLYPH i = face->GlyphOf(u'I');
    const std::span<const BYTE> bytes = face->FileBytes();
    const std::vector<BYTE> file(bytes.begin(), bytes.end());
    const LONG cap = (GlyphTop(file, i) * 200 + 1024) / 2048;  // at a 200-pixel em

    auto upright = Font::OfFace(face, 200, 600, {});
    const GLYPHBITS* bits = Bits(*upright, i);
    ASSERT_TRUE(bits);
    EXPECT_NEAR(-bits->ptlOrigin.y, cap, 1);
    EXPECT_NEAR(bits->sizlBitmap.cy, cap, 1);
    const LONG stem = bits->sizlBitmap.cx;
    EXPECT_GT(stem, 10);
    EXPECT_LT(stem, 40);
    // Every pixel of the stem's middle row is set.
    const size_t rowBytes = static_cast<size_t>(bits->sizlBitmap.cx + 7) / 8;
    const BYTE* middle = bits->aj + rowBytes * static_cast<size_t>(bits->sizlBitmap.cy / 2);
    for (LONG x = 0; x < stem; ++x)
        EXPECT_TRUE(middle[x / 8] & (0x80 >> (x % 8))) << x;

    // Turned a quarter counter-clockwise, the stem lies along x, to the left of the origin.
    FontStyle turned;
    turned.angle = 900;
    auto quarter = Font::OfFace(face, 200, 600, turned);
    const GLYPHBITS* lying = Bits(*quarter, i);
    ASSERT_TRUE(lying);
    EXPECT_NEAR(lying->sizlBitmap.cx, cap, 1);
    EXPECT_NEAR(lying->sizlBitmap.cy, stem, 1);
    EXPECT_NEAR(-lying->ptlOrigin.x, cap, 1);

    // Simulated bold widens the stem; simulated italic leans it over a wider box.
    auto math = OpenFamily(u"DejaVu Math TeX Gyre");
    ASSERT_TRUE(math);
    const HGLYPH mi = math->GlyphOf(u'I');
    auto plainFont = Font::OfFace(math, 200, 600, {});
    const GLYPHBITS* plain = Bits(*plainFont, mi);
    auto boldFont = Font::OfFace(math, 200, 600, {true, false});
    auto italicFont = Font::OfFace(math, 200, 600, {false, true});
    const GLYPHBITS* bold = Bits(*boldFont, mi);
    const GLYPHBITS* italic = Bits(*italicFont, mi);
    ASSERT_TRUE(plain && bold && italic);
    EXPECT_GT(bold->sizlBitmap.cx, plain->sizlBitmap.cx + 4);
    EXPECT_GT(italic->sizlBitmap.cx, plain->sizlBitmap.cx + plain->sizlBitmap.cy / 5);

    HGLYPH beyond = face->GlyphCount();
    void* data = nullptr;
    EXPECT_EQ(FONTOBJ_cGetGlyphs(upright->Object(), FO_GLYPHBITS, 1, &beyond, &data), 0u);
}

TEST(GdiFontServices, OutlinesAreClosedFiguresInFixedPoint) {
    auto face = OpenFamily(u"DejaVu Sans");
    ASSERT_TRUE(face);
    auto font = Font::OfFace(face, 200, 600, {});
    HGLYPH glyph = face->GlyphOf(u'I');
    void* data = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(font->Object(), FO_PATHOBJ, 1, &glyph, &data), 1u);
    PATHOBJ* path = static_cast<const GLYPHDATA*>(data)->gdf.ppo;
    RECTFX bounds{};
    PATHOBJ_vGetBounds(path, &bounds);
    const GLYPHBITS* bits = Bits(*font, glyph);
    ASSERT_TRUE(bits);
    // The outline's box is the raster's, in 28.4 from the glyph origin.
    EXPECT_NEAR(bounds.yTop / 16.0, bits->ptlOrigin.y, 1.0);
    EXPECT_NEAR(bounds.yBottom / 16.0, 0, 1.0);
    EXPECT_NEAR((bounds.xRight - bounds.xLeft) / 16.0, bits->sizlBitmap.cx, 1.0);
    PATHOBJ_vEnumStart(path);
    PATHDATA piece{};
    int figures = 0;
    bool more = true;
    while (more) {
        more = PATHOBJ_bEnum(path, &piece);
        if (piece.flags & PD_BEGINSUBPATH) ++figures;
        if (piece.flags & PD_ENDSUBPATH) {
            EXPECT_TRUE(piece.flags & PD_CLOSEFIGURE);
        }
    }
    EXPECT_EQ(figures, 1);
}

TEST(GdiFontServices, RunsBeyondABatchAreHandedOutBatchByBatch) {
    const std::vector<POINTL> at{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
    auto run = Text::Place(u"abcde", {1, 2, 3, 4, 5}, at, SO_HORIZONTAL, 0, {0, -10, 50, 0}, 2);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->Object()->pgp, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        STROBJ_vEnumStart(run->Object());
        std::vector<ULONG> counts;
        std::vector<HGLYPH> handles;
        ULONG count = 0;
        GLYPHPOS* glyphs = nullptr;
        BOOL more = TRUE;
        while (more == TRUE) {
            more = STROBJ_bEnum(run->Object(), &count, &glyphs);
            counts.push_back(count);
            for (ULONG k = 0; k < count; ++k)
                handles.push_back(glyphs[k].hg);
        }
        EXPECT_EQ(counts, (std::vector<ULONG>{2, 2, 1}));
        EXPECT_EQ(handles, (std::vector<HGLYPH>{1, 2, 3, 4, 5}));
    }
    auto whole = Text::Place(u"ab", {1, 2}, {{0, 0}, {5, 0}}, SO_HORIZONTAL, 0, {}, 64);
    EXPECT_NE(whole->Object()->pgp, nullptr);
    ULONG count = 0;
    GLYPHPOS* glyphs = nullptr;
    EXPECT_EQ(STROBJ_bEnum(whole->Object(), &count, &glyphs), FALSE);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(STROBJ_bEnum(nullptr, &count, &glyphs), static_cast<BOOL>(DDI_ERROR));
}

}  // namespace
}  // namespace plat::gdi

namespace plat::gdi {
namespace {

const void* GlyphData(Font& font, ULONG mode, HGLYPH glyph) {
    void* data = nullptr;
    return FONTOBJ_cGetGlyphs(font.Object(), mode, 1, &glyph, &data) == 1 ? data : nullptr;
}

// An application makes a font for each run; the engine realizes a face under one transform and
// simulation once, so every font of it hands out the same glyph data, and another size or
// simulation its own.
TEST(GdiFontServices, FontsOfOneRealizationShareTheirGlyphs) {
    auto face = OpenFamily(u"DejaVu Sans");
    ASSERT_TRUE(face);
    const HGLYPH a = face->GlyphOf(u'A');
    auto first = Font::OfFace(face, 100, 600, {});
    const void* bits = GlyphData(*first, FO_GLYPHBITS, a);
    ASSERT_TRUE(bits);
    auto second = Font::OfFace(face, 100, 600, {});
    EXPECT_EQ(GlyphData(*second, FO_GLYPHBITS, a), bits);
    EXPECT_NE(GlyphData(*second, FO_PATHOBJ, a), nullptr);
    auto bold = Font::OfFace(face, 100, 600, {true, false});
    const void* boldBits = GlyphData(*bold, FO_GLYPHBITS, a);
    ASSERT_TRUE(boldBits);
    EXPECT_NE(boldBits, bits);
    EXPECT_GT(static_cast<const GLYPHDATA*>(boldBits)->gdf.pgb->sizlBitmap.cx,
              static_cast<const GLYPHDATA*>(bits)->gdf.pgb->sizlBitmap.cx);
    auto larger = Font::OfFace(face, 120, 600, {});
    EXPECT_NE(GlyphData(*larger, FO_GLYPHBITS, a), bits);
    // The glyph data stays while a font of the realization lives.
    first.reset();
    const auto* kept = static_cast<const GLYPHDATA*>(GlyphData(*second, FO_GLYPHBITS, a));
    ASSERT_EQ(kept, bits);
    EXPECT_EQ(kept->hg, a);
}

// Jobs of several threads realize the same font at once: each thread's font hands out the one
// shared realization's glyphs, made once.
TEST(GdiFontServices, ThreadsShareARealizationSafely) {
    auto face = OpenFamily(u"Liberation Sans");
    ASSERT_TRUE(face);
    constexpr int kThreads = 4;
    constexpr HGLYPH kGlyphs = 60;
    std::latch start(kThreads);
    std::vector<std::vector<const void*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            auto font = Font::OfFace(face, 90, 600, {});
            start.arrive_and_wait();
            for (HGLYPH g = 1; g <= kGlyphs; ++g) {
                seen[t].push_back(GlyphData(*font, FO_GLYPHBITS, g));
                seen[t].push_back(GlyphData(*font, FO_PATHOBJ, g));
            }
            // The pointers are compared after the threads end, while the face's fonts are gone:
            // only their identity counts.
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), 2 * kGlyphs);
        for (size_t i = 0; i < seen[t].size(); ++i) {
            EXPECT_NE(seen[t][i], nullptr) << i;
            EXPECT_EQ(seen[t][i], seen[0][i]) << "thread " << t << ", entry " << i;
        }
    }
}

}  // namespace
}  // namespace plat::gdi

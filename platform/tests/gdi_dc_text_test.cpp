// Text in the window side's contexts, with fixed font files (the DejaVu faces of
// fonts-dejavu-core) so that every machine measures alike: metrics by the TrueType rules GDI
// follows (the cell is the OS/2 table's Windows ascent and descent), extents that add up, and
// DrawTextW's layout as documented: prefixes, line ends, word breaks, DT_CALCRECT's rectangle,
// end ellipses and vertical centring.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

#include "machine_test.h"
#include "plat/gdi_dc.h"
#include "plat/machine.h"
#include "win/gdi_dc.h"

namespace {

// DejaVu Sans and DejaVu Sans Mono: 2048 units to the em, Windows ascent 1901 and descent 483,
// average width 1038 (Sans).
constexpr double kUnits = 2048, kWinAscent = 1901, kWinDescent = 483, kAverage = 1038;
const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";

class GdiDcText : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        plat::SetFontFiles({{u"Test Sans", kFonts + "DejaVuSans.ttf"},
                            {u"Test Sans", kFonts + "DejaVuSans-Bold.ttf", FW_BOLD},
                            {u"Test Mono", kFonts + "DejaVuSansMono.ttf"}});
        screen_ = plat::CreateScreenDC(200, 60);
        ASSERT_NE(screen_, nullptr);
    }
    void TearDown() override {
        DeleteDC(screen_);
        for (HFONT font : fonts_)
            DeleteObject(font);
        MachineTest::TearDown();
    }
    HFONT Font(const char16_t* face, LONG height, LONG weight = FW_NORMAL) {
        LOGFONTW logical{};
        logical.lfHeight = height;
        logical.lfWeight = weight;
        std::u16string name(face);
        std::copy(name.begin(), name.end(), logical.lfFaceName);
        HFONT font = CreateFontIndirectW(&logical);
        fonts_.push_back(font);
        return font;
    }
    SIZE Extent(const std::u16string& text) {
        SIZE size{};
        EXPECT_TRUE(
            GetTextExtentPoint32W(screen_, text.c_str(), static_cast<int>(text.size()), &size));
        return size;
    }
    plat::Picture Picture() {
        plat::Picture picture;
        EXPECT_TRUE(plat::ReadPicture(screen_, &picture));
        return picture;
    }
    void Clear() {
        RECT all{0, 0, 200, 60};
        FillRect(screen_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    HDC screen_ = nullptr;
    std::vector<HFONT> fonts_;
};

TEST_F(GdiDcText, MetricsFollowTheTrueTypeCellOfTheRequestedHeight) {
    struct Case {
        LONG lfHeight;
        double em;  // a negative height is the em; a positive one the cell
    } const cases[] = {
        {-12, 12}, {-24, 24}, {16, std::round(16 * kUnits / (kWinAscent + kWinDescent))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lfHeight);
        SelectObject(screen_, Font(u"Test Sans", c.lfHeight));
        TEXTMETRICW m{};
        ASSERT_TRUE(GetTextMetricsW(screen_, &m));
        const LONG ascent = std::lround(kWinAscent * c.em / kUnits);
        const LONG descent = std::lround(kWinDescent * c.em / kUnits);
        EXPECT_EQ(m.tmAscent, ascent);
        EXPECT_EQ(m.tmDescent, descent);
        EXPECT_EQ(m.tmHeight, ascent + descent);
        EXPECT_EQ(m.tmInternalLeading, ascent + descent - static_cast<LONG>(c.em));
        EXPECT_EQ(m.tmAveCharWidth, std::lround(kAverage * c.em / kUnits));
        EXPECT_EQ(m.tmWeight, FW_NORMAL);
        EXPECT_EQ(m.tmPitchAndFamily & 0x05, 0x05);  // variable pitch, TrueType
        if (c.lfHeight > 0) {
            EXPECT_EQ(m.tmHeight, c.lfHeight);
        }
    }
    SelectObject(screen_, Font(u"Test Mono", -12));
    TEXTMETRICW mono{};
    ASSERT_TRUE(GetTextMetricsW(screen_, &mono));
    EXPECT_EQ(mono.tmPitchAndFamily & 0x01, 0);  // fixed pitch
    WCHAR name[32]{};
    EXPECT_EQ(GetTextFaceW(screen_, 32, name), 17);
    EXPECT_EQ(std::u16string(name), u"DejaVu Sans Mono");
    EXPECT_FALSE(GetTextMetricsW(reinterpret_cast<HDC>(8), &mono));

    // A stock font takes the font files set after it was first used.
    SelectObject(screen_, GetStockObject(DEFAULT_GUI_FONT));
    plat::SetFontFiles({{u"Other", kFonts + "DejaVuSansMono.ttf"}});
    ASSERT_EQ(GetTextFaceW(screen_, 32, name), 17);
    plat::SetFontFiles({{u"Other", kFonts + "DejaVuSans.ttf"}});
    ASSERT_EQ(GetTextFaceW(screen_, 32, name), 12);
    EXPECT_EQ(std::u16string(name), u"DejaVu Sans");

    // Without a table the machine's fonts serve, through fontconfig: the dialog font is its
    // sans-serif face (the build's packages install one).
    plat::ResetAll();
    HDC screen = plat::CreateScreenDC(1, 1);
    SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW machine{};
    ASSERT_TRUE(GetTextMetricsW(screen, &machine));
    EXPECT_GT(machine.tmHeight, 11);
    EXPECT_GT(GetTextFaceW(screen, 32, name), 1);
    DeleteDC(screen);
}

TEST_F(GdiDcText, ExtentsAreWholePixelAdvancesThatAddUp) {
    SelectObject(screen_, Font(u"Test Sans", -12));
    TEXTMETRICW m{};
    GetTextMetricsW(screen_, &m);
    EXPECT_EQ(Extent(u"").cx, 0);
    EXPECT_EQ(Extent(u"").cy, m.tmHeight);
    EXPECT_EQ(Extent(u"Paper size").cx, Extent(u"Paper").cx + Extent(u" size").cx);
    EXPECT_GT(Extent(u"W").cx, Extent(u"i").cx);
    // A bold face is wider.
    SelectObject(screen_, Font(u"Test Sans", -12, FW_BOLD));
    const LONG bold = Extent(u"Paper size").cx;
    SelectObject(screen_, fonts_[0]);
    EXPECT_GT(bold, Extent(u"Paper size").cx);
    // A fixed-pitch face gives every character one advance.
    SelectObject(screen_, Font(u"Test Mono", -12));
    EXPECT_EQ(Extent(u"iiii").cx, Extent(u"WWWW").cx);
    EXPECT_EQ(Extent(u"iiii").cx, 4 * Extent(u"i").cx);
}

TEST_F(GdiDcText, TextOutFillsItsCellInOpaqueModeAndDrawsInTheTextColour) {
    SelectObject(screen_, Font(u"Test Sans", -12));
    Clear();
    SetTextColor(screen_, RGB(0, 0, 0));
    SetBkColor(screen_, RGB(0, 255, 0));
    ASSERT_TRUE(TextOutW(screen_, 10, 5, u"Hx", 2));
    const SIZE size = Extent(u"Hx");
    const plat::Picture opaque = Picture();
    int dark = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool inCell = x >= 10 && x < 10 + size.cx && y >= 5 && y < 5 + size.cy;
            const COLORREF c = opaque.At(x, y);
            if (!inCell) {
                ASSERT_EQ(c, RGB(255, 255, 255)) << x << "," << y;
            }
            dark += GetGValue(c) < 128;
        }
    EXPECT_GT(dark, 20);  // the H's stems
    EXPECT_EQ(opaque.At(10, 5), RGB(0, 255, 0));

    // Transparent mode leaves what is under the text; the baseline alignment puts the cell's
    // top the ascent above y.
    Clear();
    SetBkMode(screen_, TRANSPARENT);
    SetTextAlign(screen_, TA_BASELINE);
    TEXTMETRICW m{};
    GetTextMetricsW(screen_, &m);
    ASSERT_TRUE(TextOutW(screen_, 10, 5 + m.tmAscent, u"Hx", 2));
    const plat::Picture transparent = Picture();
    int green = 0, same = 0;
    for (int y = 5; y < 5 + size.cy; ++y)
        for (int x = 10; x < 10 + size.cx; ++x) {
            green += transparent.At(x, y) == RGB(0, 255, 0);
            same += (transparent.At(x, y) == RGB(0, 0, 0)) == (opaque.At(x, y) == RGB(0, 0, 0));
        }
    EXPECT_EQ(green, 0);
    EXPECT_EQ(same, size.cx * size.cy);
}

TEST_F(GdiDcText, DrawTextMeasuresAsDocumented) {
    SelectObject(screen_, Font(u"Test Sans", -12));
    TEXTMETRICW m{};
    GetTextMetricsW(screen_, &m);
    const LONG h = m.tmHeight;
    const LONG oneTwo = Extent(u"one two").cx;
    struct Case {
        const char16_t* text;
        UINT format;
        LONG width;          // of the rectangle given
        LONG expectedWidth;  // of the rectangle DT_CALCRECT gives back
        LONG lines;
    } const cases[] = {
        {u"Hello", DT_SINGLELINE, 0, Extent(u"Hello").cx, 1},
        {u"&Hello", DT_SINGLELINE, 0, Extent(u"Hello").cx, 1},  // the prefix goes
        {u"A&&B", DT_SINGLELINE, 0, Extent(u"A&B").cx, 1},
        {u"&Hello", DT_SINGLELINE | DT_NOPREFIX, 0, Extent(u"&Hello").cx, 1},
        {u"ab\ncdef", 0, 0, Extent(u"cdef").cx, 2},
        {u"ab\r\ncdef\r\n", 0, 0, Extent(u"cdef").cx, 3},
        // Word breaks: the width shrinks to the widest line.
        {u"one two three", DT_WORDBREAK, oneTwo + 2, std::max(oneTwo, Extent(u"three").cx), 2},
        // A word wider than the rectangle widens it.
        {u"a abcdefghij", DT_WORDBREAK, 5, Extent(u"abcdefghij").cx, 2},
        // An end ellipsis keeps the text within the width.
        {u"Hello world", DT_SINGLELINE | DT_END_ELLIPSIS, Extent(u"Hello").cx, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        RECT r{10, 20, 10 + c.width, 20};
        EXPECT_EQ(DrawTextW(screen_, c.text, -1, &r, c.format | DT_CALCRECT), h * c.lines);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 20);
        EXPECT_EQ(r.bottom, 20 + h * c.lines);
        if (c.expectedWidth >= 0) {
            EXPECT_EQ(r.right - r.left, c.expectedWidth);
        } else {
            EXPECT_LE(r.right - r.left, c.width);
        }
    }
    // Vertically centred single lines answer the offset of the text's bottom.
    RECT box{0, 0, 100, 40};
    EXPECT_EQ(DrawTextW(screen_, u"Hi", -1, &box, DT_SINGLELINE | DT_VCENTER), (40 - h) / 2 + h);
    EXPECT_EQ(DrawTextW(screen_, u"Hi", -1, &box, DT_SINGLELINE | DT_BOTTOM), 40);
    EXPECT_EQ(DrawTextW(screen_, nullptr, 2, &box, 0), 0);
}

TEST_F(GdiDcText, DrawTextPlacesAndCutsWhatItDraws) {
    SelectObject(screen_, Font(u"Test Sans", -12));
    SetBkMode(screen_, TRANSPARENT);
    const auto draw = [&](const char16_t* text, RECT r, UINT format) {
        Clear();
        DrawTextW(screen_, text, -1, &r, format);
        return Picture().pixels;
    };
    // Centred text is the left-aligned text moved by half the room left.
    const LONG width = Extent(u"Tray").cx;
    EXPECT_EQ(draw(u"Tray", {0, 0, 100, 20}, DT_CENTER | DT_SINGLELINE | DT_NOCLIP),
              draw(u"Tray", {(100 - width) / 2, 0, 100, 20}, DT_SINGLELINE | DT_NOCLIP));
    // An end ellipsis draws the longest start of the text that fits with "...".
    const LONG room = Extent(u"Hello w").cx;
    std::u16string cut = u"Hello world";
    while (Extent(cut + u"...").cx > room)
        cut.pop_back();
    EXPECT_EQ(draw(u"Hello world", {0, 0, room, 20}, DT_SINGLELINE | DT_END_ELLIPSIS),
              draw((cut + u"...").c_str(), {0, 0, 200, 20}, DT_SINGLELINE));
    // Without DT_NOCLIP nothing is drawn outside the rectangle.
    const std::vector<COLORREF> clipped = draw(u"Hello world", {0, 0, 20, 8}, DT_SINGLELINE);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (x >= 20 || y >= 8) {
                ASSERT_EQ(clipped[static_cast<size_t>(y) * 200 + x], RGB(255, 255, 255));
            }
    // A prefix underlines its character: drawing "&Hi" differs from "Hi" below the baseline.
    EXPECT_NE(draw(u"&Hi", {0, 0, 100, 20}, DT_SINGLELINE),
              draw(u"Hi", {0, 0, 100, 20}, DT_SINGLELINE));
    EXPECT_EQ(draw(u"&Hi", {0, 0, 100, 20}, DT_SINGLELINE | DT_HIDEPREFIX),
              draw(u"Hi", {0, 0, 100, 20}, DT_SINGLELINE));
}

}  // namespace

namespace {

// The mappings of a font file in this process: FreeType maps the file of each face it opens.
int MappingsOf(const std::string& file) {
    std::ifstream maps("/proc/self/maps");
    int count = 0;
    for (std::string line; std::getline(maps, line);)
        count += line.size() >= file.size() && line.ends_with(file);
    return count;
}

// Applications make a font for each run of text: the faces behind them are shared while the
// fonts live and, once the fonts are gone, a bounded number of them stays open, so a long job's
// memory does not grow with its fonts.
TEST_F(GdiDcText, FacesStayOpenWhileUsedAndBoundedAfter) {
    const std::string file = kFonts + "DejaVuSansMono.ttf";
    const int before = MappingsOf(file);
    constexpr int kSizes = 80;
    std::vector<HFONT> sizes;
    for (int size = 0; size < kSizes; ++size) {
        HFONT font = Font(u"Test Mono", -10 - size);
        sizes.push_back(font);
        SelectObject(screen_, font);
        TEXTMETRICW metrics{};
        ASSERT_TRUE(GetTextMetricsW(screen_, &metrics));
        EXPECT_EQ(metrics.tmHeight - metrics.tmInternalLeading, 10 + size);
    }
    EXPECT_EQ(MappingsOf(file) - before, kSizes) << "every font in use keeps its face";
    // A second font of a size already open shares its face.
    SelectObject(screen_, Font(u"Test Mono", -10));
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(screen_, &metrics));
    EXPECT_EQ(MappingsOf(file) - before, kSizes);

    SelectObject(screen_, GetStockObject(SYSTEM_FONT));
    for (HFONT font : fonts_)
        DeleteObject(font);
    fonts_.clear();
    SelectObject(screen_, Font(u"Test Mono", -200));
    ASSERT_TRUE(GetTextMetricsW(screen_, &metrics));
    EXPECT_LE(MappingsOf(file) - before, kSizes / 2) << "faces no font uses are let go";
    EXPECT_GE(MappingsOf(file) - before, 1);
}

}  // namespace

namespace {

const std::string kCjkFallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// Pixels of the picture darker than mid grey, and the leftmost column holding one.
struct Ink {
    int count = 0;
    int left = -1;
};
Ink InkOf(const plat::Picture& p, int fromX = 0) {
    Ink ink;
    for (int x = fromX; x < p.width; ++x)
        for (int y = 0; y < p.height; ++y)
            if (GetGValue(p.At(x, y)) < 128) {
                ++ink.count;
                if (ink.left < 0) ink.left = x;
            }
    return ink;
}

}  // namespace

TEST_F(GdiDcText, CharactersTheFaceLacksComeFromAFaceThatHasThem) {
    if (!std::filesystem::exists(kCjkFallback)) GTEST_SKIP() << "no CJK face: " << kCjkFallback;
    const std::u16string text = u"日本";
    const auto draw = [&](const std::vector<plat::FontFile>& files, SIZE* extent) {
        plat::SetFontFiles(files);
        SelectObject(screen_, Font(u"Test Sans", -16));
        Clear();
        SetBkMode(screen_, TRANSPARENT);
        TextOutW(screen_, 0, 0, text.c_str(), static_cast<int>(text.size()));
        GetTextExtentPoint32W(screen_, text.c_str(), static_cast<int>(text.size()), extent);
        return InkOf(Picture());
    };
    SIZE linked{}, alone{}, lacking{};
    // DejaVu Sans has no such characters: they come from the CJK face, drawn as that face
    // draws them, a full em each.
    const Ink withFallback =
        draw({{u"Test Sans", kFonts + "DejaVuSans.ttf"}, {u"Other", kCjkFallback}}, &linked);
    const Ink fromTheFace = draw({{u"Test Sans", kCjkFallback}}, &alone);
    const Ink boxes = draw({{u"Test Sans", kFonts + "DejaVuSans.ttf"}}, &lacking);
    EXPECT_EQ(linked.cx, alone.cx);
    EXPECT_EQ(linked.cx, 32);
    EXPECT_EQ(withFallback.count, fromTheFace.count);
    EXPECT_NE(withFallback.count, boxes.count);
    EXPECT_NE(linked.cx, lacking.cx);
}

TEST_F(GdiDcText, ABoldFontOfAFaceWithoutABoldDesignIsStruckTwice) {
    const std::u16string text = u"lll";
    const auto measure = [&](LONG weight, Ink* ink) {
        SelectObject(screen_, Font(u"Test Sans", -16, weight));
        Clear();
        SetBkMode(screen_, TRANSPARENT);
        TextOutW(screen_, 0, 0, text.c_str(), 3);
        *ink = InkOf(Picture());
        SIZE size{};
        GetTextExtentPoint32W(screen_, text.c_str(), 3, &size);
        return size.cx;
    };
    Ink plain, bold;
    plat::SetFontFiles({{u"Test Sans", kFonts + "DejaVuSans.ttf"}});
    const LONG plainWidth = measure(FW_NORMAL, &plain);
    const LONG boldWidth = measure(FW_BOLD, &bold);
    EXPECT_EQ(boldWidth, plainWidth + 3);  // a pixel more a character
    EXPECT_GT(bold.count, plain.count * 3 / 2);

    // With a bold design the face itself is bold, not struck twice.
    plat::SetFontFiles({{u"Test Sans", kFonts + "DejaVuSans.ttf"},
                        {u"Test Sans", kFonts + "DejaVuSans-Bold.ttf", FW_BOLD}});
    Ink designed;
    const LONG designedWidth = measure(FW_BOLD, &designed);
    SIZE one{};
    SelectObject(screen_, Font(u"Test Sans", -16, FW_BOLD));
    GetTextExtentPoint32W(screen_, u"l", 1, &one);
    EXPECT_EQ(designedWidth, 3 * one.cx);
}

TEST_F(GdiDcText, TabsGoToTheirStops) {
    SelectObject(screen_, Font(u"Test Sans", -12));
    TEXTMETRICW m{};
    ASSERT_TRUE(GetTextMetricsW(screen_, &m));
    SIZE x{};
    GetTextExtentPoint32W(screen_, u"X", 1, &x);
    struct Case {
        UINT format;
        int stop;  // where the X after the tab starts
    } const cases[] = {
        {DT_EXPANDTABS, 8 * m.tmAveCharWidth},
        {DT_EXPANDTABS | DT_TABSTOP | (4u << 8), 4 * m.tmAveCharWidth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        RECT r{0, 0, 200, 60};
        // DT_TABSTOP's count takes the byte where DT_CALCRECT would be.
        if (!(c.format & DT_TABSTOP)) {
            EXPECT_GT(DrawTextW(screen_, u"\tX", -1, &r, c.format | DT_CALCRECT), 0);
            EXPECT_EQ(r.right, c.stop + x.cx);
        }
        Clear();
        r = {0, 0, 200, 60};
        SetBkMode(screen_, TRANSPARENT);
        DrawTextW(screen_, u"\tX", -1, &r, c.format);
        const Ink ink = InkOf(Picture());
        EXPECT_GE(ink.left, c.stop);
        EXPECT_LT(ink.left, c.stop + x.cx);
    }

    // Tabbed text: listed stops from the origin, or one distance repeated.
    SIZE a{};
    GetTextExtentPoint32W(screen_, u"a", 1, &a);
    const INT stops[] = {30, 70};
    EXPECT_EQ(LOWORD(GetTabbedTextExtentW(screen_, u"a\tb\tX", 5, 2, stops)), 70 + x.cx);
    const INT every[] = {25};
    EXPECT_EQ(LOWORD(GetTabbedTextExtentW(screen_, u"\t\tX", 3, 1, every)), 50 + x.cx);
    Clear();
    // The origin lies 10 pixels left of the text: the stop at 30 is 20 pixels into it.
    const LONG drawn = TabbedTextOutW(screen_, 10, 0, u"\tX", 2, 2, stops, 0);
    EXPECT_EQ(LOWORD(drawn), 20 + x.cx);
    EXPECT_EQ(HIWORD(drawn), m.tmHeight);
    const Ink ink = InkOf(Picture());
    EXPECT_GE(ink.left, 30);
    EXPECT_LT(ink.left, 30 + x.cx);
}

namespace {

// A font's escapement turns the run counter-clockwise about its reference point: a quarter turn
// stands the run upright, going up from the point with its cell to the right; half a turn
// runs it leftwards and upside down, its cell above the point.
TEST_F(GdiDcText, AnEscapementTurnsTheRunAboutItsReferencePoint) {
    for (const LONG escapement : {900, 1800}) {
        const bool upright = escapement == 900;
        HDC page = plat::CreateScreenDC(240, 240);
        ASSERT_NE(page, nullptr);
        RECT all{0, 0, 240, 240};
        FillRect(page, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        LOGFONTW logical{};
        logical.lfHeight = -20;
        logical.lfEscapement = logical.lfOrientation = escapement;
        std::copy_n(u"Test Sans", 9, logical.lfFaceName);
        HFONT font = CreateFontIndirectW(&logical);
        HGDIOBJ old = SelectObject(page, font);
        SetBkMode(page, TRANSPARENT);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32W(page, u"HHHH", 4, &size));
        ASSERT_TRUE(TextOutW(page, 120, 120, u"HHHH", 4));
        plat::Picture picture;
        ASSERT_TRUE(plat::ReadPicture(page, &picture));
        SelectObject(page, old);
        DeleteObject(font);
        DeleteDC(page);
        int left = 240, top = 240, right = -1, bottom = -1;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 240; ++x)
                if (GetRValue(picture.At(x, y)) < 128) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, left) << escapement;
        // The turned cell: the run's width w along it, its height h across it.
        EXPECT_GE(left, 120 - (upright ? 0 : size.cx) - 1) << escapement;
        EXPECT_LE(right, 120 + (upright ? size.cy : 0) + 1) << escapement;
        EXPECT_GE(top, 120 - (upright ? size.cx : size.cy) - 1) << escapement;
        EXPECT_LE(bottom, 120 + 1) << escapement;
        // The run is longer than it is high: the long side of the ink follows the turn.
        if (upright)
            EXPECT_GT(bottom - top, 2 * (right - left));
        else
            EXPECT_GT(right - left, 2 * (bottom - top));
    }
}

}  // namespace

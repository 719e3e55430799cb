// DrvTextOut's work through the engine's own objects: TrueType runs of the machine's faces go
// out as downloaded outline or bitmap fonts with their spacing arrays, the transform becomes
// the character angle, scales and shear, and the stream names fit their 94 bytes. Expected
// values come from the driver's rules and the glyph positions the run was built with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "draw_pdev.h"
#include "plat/font_faces.h"
#include "plat/gdi_objects.h"
#include "render/text/text_output.h"
#include "win/gdi_font_engine.h"

namespace {

using plat::gdi::Brush;
using plat::gdi::FaceFont;
using plat::gdi::Font;
using plat::gdi::FontStyle;
using plat::gdi::Text;

// A MIX holds the foreground ROP2 in its low byte and the background ROP2 in the next, so the copy
// pen is given twice.
constexpr MIX kCopyPen = R2_COPYPEN | (R2_COPYPEN << 8);

// Returns null when no font file is found for the family, so a caller must check the result before
// using it.
std::shared_ptr<FaceFont> Face(const std::u16string& family) {
    std::string path;
    int index = 0;
    return plat::gdi::FindFaceFile(family, false, false, &path, &index)
               ? FaceFont::Open(path, index)
               : nullptr;
}

// Searching backwards from position 0 can only match at the start of the line, which makes this a
// prefix test. The matches keep their stream order, and the tests rely on that when they index
// them. The space in "Text " keeps out operators whose longer names merely begin with Text.
std::vector<std::string> Matching(const Lines& lines, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) found.push_back(l);
    return found;
}

// Draws runs of one face on a device surface tied to the base fixture's pdev. A test calls Print
// and then Take, and reads the resulting stream lines. In loops Take follows each Print, so that
// one case's lines are not counted with the next.
class TextOutput : public PdevDrawTest {
  protected:
    void SetUp() override {
        PdevDrawTest::SetUp();
        surface_.dhpdev = pdev();
        surface_.iType = STYPE_DEVICE;
        face_ = Face(u"DejaVu Sans");
        // A fatal failure in SetUp keeps the test body from running, so Print can use face_
        // without checking it.
        ASSERT_TRUE(face_);
    }
    // A run of `text` at these positions in the font.
    BOOL Print(Font& font, const std::u16string& text, std::vector<POINTL> at, FLONG accel = 0,
               ULONG increment = 0, RECTL* extra = nullptr, RECTL* opaque = nullptr) {
        // One glyph handle is looked up per UTF-16 unit, and the tests give one position for each
        // of them.
        std::vector<HGLYPH> glyphs;
        for (char16_t c : text)
            glyphs.push_back(face_->GlyphOf(c));
        auto run = Text::Place(text, glyphs, std::move(at), accel, increment, {}, 64);
        // Black paints the glyphs and white fills the opaque rectangle, if there is one. Both
        // brushes and the run are locals, so they live just long enough for the call.
        Brush black(0), white(0xFFFFFF);
        POINTL origin{0, 0};
        return Fnt_TextOut(&surface_, run->Object(), font.Object(), nullptr, extra, opaque,
                           black.Object(), white.Object(), &origin, kCopyPen);
    }

    SURFOBJ surface_{};
    std::shared_ptr<FaceFont> face_;
};

// Rows are told apart by handedness: the half turn comes out as 180 degrees with positive scales,
// while the mirrored matrix keeps angle 0 and gets a negative y scale, because no rotation can
// express a mirror.
TEST(TextTransform, TheFontMatrixBecomesAngleScalesAndShear) {
    const struct {
        FLOAT m11, m12, m21, m22;
        WORD angle;
        FLOAT scaleX, scaleY, shearX;
    } cases[] = {
        {1, 0, 0, 1, 0, 1, 1, 0},
        {0, -1, 1, 0, 90, 1, 1, 0},
        {2, 0, 0, 2, 0, 2, 2, 0},
        {-1, 0, 0, -1, 180, 1, 1, 0},
        {1, 0, 0, -1, 0, 1, -1, 0},
        // A y axis leaning right by a third of its height: shear 1/3, its height kept.
        {1, 0, -1.0f / 3, 1, 0, 1, 1, 1.0f / 3},
    };
    for (const auto& c : cases) {
        TextRunState s{};
        Fnt_DecomposeTransform(c.m11, c.m12, c.m21, c.m22, &s);
        EXPECT_EQ(s.angle, c.angle) << c.m11 << " " << c.m12 << " " << c.m21 << " " << c.m22;
        EXPECT_NEAR(s.scaleX, c.scaleX, 1e-3);
        // In the leaning row the y axis is (-1/3, 1), about 1.054 long. A scale taken from that
        // length would miss 1 by more than the tolerance, so this proves that the height is kept.
        EXPECT_NEAR(s.scaleY, c.scaleY, 2e-2);
        EXPECT_NEAR(s.shearX, c.shearX, 2e-2);
        EXPECT_EQ(s.shearY, 0);
    }
    // Angles are in radians: 0.5236 is about a sixth of pi, and 4.0 lies beyond pi, where the
    // cosine is negative.
    EXPECT_NEAR(Fnt_Sin(0.5236f), 0.5f, 1e-4);
    EXPECT_NEAR(Fnt_Cos(4.0f), -0.6536f, 1e-3);
    EXPECT_NEAR(Fnt_Atan(3.0f), 1.2490f, 1e-4);
    // A negative argument gives 0, not NaN.
    EXPECT_EQ(Fnt_Sqrt(-4), 0);
    // The result is in whole degrees and uses the signs of both arguments. The ratio alone would
    // give 45.
    EXPECT_EQ(Fnt_Angle(-1, -1), 225);
}

TEST(TextNames, StreamNamesFitTheirBytesWithTheFaceShortenedFirst) {
    TextRunState s{};
    const std::u16string face32(32, u'F');
    Fnt_MakeStreamFontName(face32.c_str(), kTextTrueType, 0, FM_SEL_BOLD | FM_SEL_ITALIC, &s);
    // An outline name carries no size, angle or scale, unlike the bitmap name below. Here the
    // style suffixes come from the font's selection flags, there from the simulation flags.
    EXPECT_EQ(std::string(s.fontName), std::string(32, 'F') + ":OL:B:I");
    EXPECT_EQ(s.symbolSet, 590);

    s = {};
    s.charSize = 100;  // 0x42C80000
    s.angle = 30;
    s.scaleX = 1;  // 0x3F800000
    Fnt_MakeStreamFontName(face32.c_str(), kTextBitmap, FO_SIM_BOLD, 0, &s);
    // Size and x scale appear as the hex bits of their floats, and the angle as four decimal
    // digits.
    EXPECT_EQ(std::string(s.fontName), std::string(32, 'F') + ":42C80000:0030:3F800000:BM:B");
    EXPECT_EQ(s.symbolSet, 309);
    // The name keeps the 30 degrees, but the state's angle is cleared because the raster is
    // already turned. Left in place, it would turn the glyphs twice.
    EXPECT_EQ(s.angle, 0);

    // With the fields of the bitmap name above, the suffix takes 30 bytes, which leaves 64 of the
    // 100 letters within the 94.
    const std::u16string face100(100, u'G');
    s = {};
    Fnt_MakeStreamFontName(face100.c_str(), kTextBitmap, FO_SIM_BOLD | FO_SIM_ITALIC, 0, &s);
    const std::string name = s.fontName;
    EXPECT_EQ(name.size(), 94u);
    EXPECT_EQ(name.substr(name.size() - 7), ":BM:B:I");
}

TEST_F(TextOutput, SpacingArraysFollowTheIncrementOrThePositions) {
    auto font = Font::OfFace(face_, 100, 600, {});
    // Each entry is the distance to the next glyph and the last is 0. In "positions", x gives
    // 150-100=50 and 230-150=80, and y gives 190-200=-10 and then 0. Reversed runs step by the
    // negated increment.
    const struct {
        const char* what;
        std::vector<POINTL> at;
        FLONG accel;
        ULONG increment;
        std::string text;  // the Text operator's spacing as xldump shows it
    } cases[] = {
        {"one glyph", {{100, 200}}, SO_HORIZONTAL, 0, "XSpacingData:sint16_array=[0]"},
        {"increment",
         {{100, 200}, {700, 200}, {1300, 200}},
         SO_HORIZONTAL,
         600,
         "XSpacingData:sint16_array=[600,600,0]"},
        {"reversed",
         {{1300, 200}, {700, 200}, {100, 200}},
         SO_HORIZONTAL | SO_REVERSED,
         600,
         "XSpacingData:sint16_array=[-600,-600,0]"},
        {"positions",
         {{100, 200}, {150, 190}, {230, 190}},
         0,
         0,
         "XSpacingData:sint16_array=[50,80,0] YSpacingData:sint16_array=[-10,0,0]"},
    };
    for (const auto& c : cases) {
        const std::u16string text = std::u16string(u"Abc").substr(0, c.at.size());
        ASSERT_TRUE(Print(*font, text, c.at, c.accel, c.increment)) << c.what;
        const auto texts = Matching(Take(), "Text ");
        ASSERT_EQ(texts.size(), 1u) << c.what;
        EXPECT_NE(texts[0].find(c.text), std::string::npos) << c.what << "\n" << texts[0];
        // Only "positions" has three glyphs and no accelerator flags. The other cases stay on one
        // baseline and must send no y array at all.
        if (c.at.size() < 3 || c.accel) {
            EXPECT_EQ(texts[0].find("YSpacing"), std::string::npos) << texts[0];
        }
    }
}

// A step of 40000 exceeds the sint16 limit of 32767, so the run breaks after a and again after c.
// The pieces are a, bc and d, and just the middle one has a step to send, 100.
TEST_F(TextOutput, DeltasBeyondSixteenBitsSplitTheRun) {
    auto font = Font::OfFace(face_, 100, 600, {});
    ASSERT_TRUE(Print(*font, u"abcd", {{0, 100}, {40000, 100}, {40100, 100}, {80100, 100}}));
    const Lines lines = Take();
    const auto texts = Matching(lines, "Text ");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find("XSpacingData:sint16_array=[0]"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("XSpacingData:sint16_array=[100,0]"), std::string::npos) << texts[1];
    EXPECT_NE(texts[2].find("XSpacingData:sint16_array=[0]"), std::string::npos) << texts[2];
    EXPECT_GE(Matching(lines, "SetCursor").size(), 3u) << "each piece has its own cursor";
}

TEST_F(TextOutput, TrueTypeRunsDownloadOutlinesOnceAndBitmapFontsTheirRasters) {
    auto font = Font::OfFace(face_, 100, 600, {});
    ASSERT_TRUE(Print(*font, u"aba", {{0, 100}, {60, 100}, {120, 100}}));
    Lines lines = Take();
    EXPECT_EQ(Matching(lines, "BeginFontHeader").size(), 1u);
    // The text has three characters but two distinct glyphs, and each is downloaded once. The text
    // data then refers to them by index in order of first use, hence 0,1,0.
    EXPECT_EQ(Matching(lines, "ReadChar").size(), 2u);
    const auto setFont = Matching(lines, "SetFont");
    ASSERT_EQ(setFont.size(), 1u);
    // A 100-pixel em: the size, and the face's own name.
    EXPECT_NE(setFont[0].find("\"DejaVu Sans:OL\" CharSize:real32=100 SymbolSet:uint16=590"),
              std::string::npos)
        << setFont[0];
    EXPECT_NE(Matching(lines, "Text ")[0].find("TextData:uint16_array=[0,1,0]"), std::string::npos);

    // The style's angle is in tenths of a degree, so 900 appears in the font name as 0090.
    FontStyle turned;
    turned.raster = true;
    turned.angle = 900;
    auto bitmap = Font::OfFace(face_, 100, 600, turned);
    ASSERT_TRUE(Print(*bitmap, u"a", {{0, 100}}));
    lines = Take();
    const auto header = Matching(lines, "BeginFontHeader");
    ASSERT_EQ(header.size(), 1u);
    EXPECT_NE(header[0].find(":0090:"), std::string::npos) << header[0];
    EXPECT_NE(header[0].find(":BM\""), std::string::npos) << header[0];
    // The raster is turned already: the printer draws it at angle 0 (the angle the stream has).
    for (const std::string& angle : Matching(lines, "SetCharAngle"))
        EXPECT_NE(angle.find("CharAngle:uint16=0"), std::string::npos) << angle;
}

TEST_F(TextOutput, OpaqueAndExtraRectanglesFrameTheRun) {
    auto font = Font::OfFace(face_, 100, 600, {});
    RECTL opaque{10, 20, 300, 120};
    // The fourth rectangle lies behind the terminator and must not be drawn. One opaque and two
    // extra rectangles make the three expected.
    RECTL extra[] = {{10, 110, 300, 115}, {10, 60, 300, 64}, {0, 0, 0, 0}, {1, 1, 2, 2}};
    ASSERT_TRUE(Print(*font, u"ab", {{10, 100}, {70, 100}}, 0, 0, extra, &opaque));
    const Lines lines = Take();
    const auto rectangles = Matching(lines, "Rectangle");
    ASSERT_EQ(rectangles.size(), 3u) << "the list ends at the rectangle of four zeros";
    EXPECT_NE(rectangles[0].find("(10,20,300,120)"), std::string::npos) << rectangles[0];
    // The background comes before the glyphs and the extra rectangles after them.
    const auto text = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return l.rfind("Text ", 0) == 0; });
    const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("Rectangle", 0) == 0;
    });
    EXPECT_LT(first, text);
    // With three rectangles in total, two from the text onwards leave exactly one before it, the
    // opaque one.
    EXPECT_EQ(std::count_if(text, lines.end(),
                            [](const std::string& l) { return l.rfind("Rectangle", 0) == 0; }),
              2);
}

TEST_F(TextOutput, MissingObjectsAreInvalidParameters) {
    auto font = Font::OfFace(face_, 100, 600, {});
    auto run = Text::Place(u"a", {1}, {{0, 0}}, 0, 0, {}, 0);
    Brush black(0);
    // Clearing the last error first ensures that the value read below was set by this call.
    SetLastError(0);
    EXPECT_FALSE(Fnt_TextOut(&surface_, nullptr, font->Object(), nullptr, nullptr, nullptr,
                             black.Object(), nullptr, nullptr, kCopyPen));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // This surface has no dhpdev, while the run and font are valid, so the surface alone causes
    // the refusal.
    SURFOBJ other{};
    SetLastError(0);
    EXPECT_FALSE(Fnt_TextOut(&other, run->Object(), font->Object(), nullptr, nullptr, nullptr,
                             black.Object(), nullptr, nullptr, kCopyPen));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace

namespace {

// A face whose name starts with '@' is a vertical font: a bitmap font, written vertically.
TEST_F(TextOutput, AVerticalFaceGoesOutAsABitmapFontWrittenVertically) {
    auto font = Font::OfFace(face_, 100, 600, {});
    const IFIMETRICS* ifi = FONTOBJ_pifi(font->Object());
    ASSERT_TRUE(ifi);
    const std::u16string vertical = u"@DejaVu Sans";
    // The block holds the fixed metrics followed by the new name and its terminator: 13 characters
    // for this name.
    std::vector<BYTE> block(sizeof(IFIMETRICS) + (vertical.size() + 1) * sizeof(WCHAR));
    std::memcpy(block.data(), ifi, sizeof(IFIMETRICS));
    std::memcpy(block.data() + sizeof(IFIMETRICS), vertical.c_str(),
                (vertical.size() + 1) * sizeof(WCHAR));
    auto* metrics = reinterpret_cast<IFIMETRICS*>(block.data());
    // The name is located by its byte offset from the start of the structure, so it begins right
    // after the fixed part.
    metrics->dpwszFaceName = sizeof(IFIMETRICS);
    metrics->cjThis = static_cast<ULONG>(block.size());
    // The block stays in scope until the test ends, so the pointer remains good throughout Print.
    font->SetMetrics(metrics);
    ASSERT_TRUE(Print(*font, u"a", {{0, 100}}));
    const Lines lines = Take();
    const auto header = Matching(lines, "BeginFontHeader");
    ASSERT_EQ(header.size(), 1u);
    // The closing quote is left out of the pattern because the bitmap name continues with its
    // size, angle and scale fields.
    EXPECT_NE(header[0].find("\"@DejaVu Sans:"), std::string::npos) << header[0];
    EXPECT_NE(header[0].find(":BM\""), std::string::npos) << header[0];
    const auto mode = Matching(lines, "SetCharAttributes");
    ASSERT_EQ(mode.size(), 1u);
    EXPECT_NE(mode[0].find("WritingMode:ubyte=1"), std::string::npos) << mode[0];
    const auto sub = Matching(lines, "SetCharSubMode");
    ASSERT_EQ(sub.size(), 1u);
    EXPECT_NE(sub[0].find("[1]"), std::string::npos) << sub[0];
}

}  // namespace

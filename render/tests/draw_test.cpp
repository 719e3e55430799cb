// Brushes, pens, paths and clipping as the printer receives them: drawing calls with GDI's
// objects (paths, clips, brushes, line attributes, transforms) on a Pdev with the dictionary
// and a colour engine, read back as decoded operators.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "core/services/sys_locks.h"
#include "draw_pdev.h"
#include "plat/gdi_objects.h"
#include "plat/library.h"
#include "ppm_reader.h"
#include "render/colour/colour_detect.h"
#include "render/colour/colour_engine.h"
#include "render/colour/image_flush.h"
#include "render/colour/image_queue.h"
#include "render/device/dma_binding.h"
#include "render/draw/brushes.h"
#include "render/draw/paths.h"
#include "render/xl/xl_encoder.h"
#include "render/xl/xl_page.h"
#include "setting_table.h"
#include "xl_stream_fixture.h"

namespace {

using plat::gdi::Bitmap;
using plat::gdi::Brush;
using plat::gdi::Clip;
using plat::gdi::Path;
using plat::gdi::Transform;
using plat::gdi::Xlate;

// Device colours of the 24-bit surface: blue in the low byte.
constexpr ULONG kBlackDevice = 0x000000, kWhiteDevice = 0xFFFFFF, kRedDevice = 0xFF0000,
                kBlueDevice = 0x0000FF;

POINTFIX Fix(LONG x, LONG y) {
    return POINTFIX{x * 16, y * 16};
}

std::unique_ptr<Path> Polygon(std::initializer_list<POINTFIX> points, bool close = true) {
    auto path = std::make_unique<Path>();
    bool first = true;
    for (POINTFIX p : points) {
        if (first)
            path->MoveTo(p);
        else
            path->LineTo(p);
        first = false;
    }
    if (close) path->CloseFigure();
    path->Object();
    return path;
}
std::unique_ptr<Path> Box(LONG l, LONG t, LONG r, LONG b) {
    return Polygon({Fix(l, t), Fix(r, t), Fix(r, b), Fix(l, b)});
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}
size_t Count(const Lines& lines, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return StartsWith(l, prefix); }));
}
std::string Find(const Lines& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (StartsWith(l, prefix)) return l;
    return "<no " + prefix + ">";
}

class Draw : public PdevDrawTest {
  protected:
    void SetUp() override {
        PdevDrawTest::SetUp();
        surface_.dhpdev = pdev();
        surface_.iType = STYPE_DEVICE;
    }

    void Set(WORD ddmid, SHORT value) {
        ASSERT_EQ(
            Rdr_DmaSetValueV(pdev()->settings, pdev()->printerData, ddmid,
                             ddmid == setting::kPrintQuality ? kDdmInt16 : kDdmUint16, 2, value),
            0);
        ASSERT_EQ(Rdr_GetSettingShort(pdev(), ddmid), value) << ddmid;
    }

    BOOL Fill(Path& path, BRUSHOBJ* brush, CLIPOBJ* clip = nullptr,
              MIX mix = R2_COPYPEN | (R2_COPYPEN << 8)) {
        return Gfx_FillPathWork(&surface_, path.Object(), clip, brush, nullptr, mix,
                                FP_ALTERNATEMODE);
    }
    BOOL Stroke(Path& path, BRUSHOBJ* brush, LINEATTRS* line, XFORMOBJ* transform = nullptr,
                CLIPOBJ* clip = nullptr) {
        return Gfx_StrokePathWork(&surface_, path.Object(), clip, transform, brush, nullptr, line,
                                  R2_COPYPEN | (R2_COPYPEN << 8));
    }

    // A brush GDI had the driver realize from a pattern bitmap and its colour table.
    std::unique_ptr<Brush> Realized(LONG width, ULONG format,
                                    const std::vector<std::vector<BYTE>>& rows,
                                    std::vector<ULONG> colours, ULONG hatch = 99) {
        auto bitmap = Bitmap::FromRows(width, format, rows);
        auto xlate = colours.empty() ? Xlate::Trivial() : Xlate::Table(std::move(colours));
        auto brush = std::make_unique<Brush>(0xFFFFFFFF);
        EXPECT_TRUE(Gfx_RealizeBrushWork(brush->Object(), &surface_, bitmap->Object(), nullptr,
                                         xlate->Object(), hatch));
        return brush;
    }
    std::unique_ptr<Brush> Hatch(ULONG style, ULONG line, ULONG back) {
        std::vector<std::vector<BYTE>> rows(16, std::vector<BYTE>{0xFF, 0xFF});
        return Realized(16, BMF_1BPP, rows, {back, line}, style);
    }

    SURFOBJ surface_{};
};

TEST(DrawBrushTables, MixesAndRopsMapBothWays) {
    for (MIX r2 = 1; r2 <= 16; ++r2) {
        const ROP4 rop4 = Gfx_MixToRop4(r2 | (r2 << 8));
        EXPECT_EQ(rop4 & 0xFF, (rop4 >> 8) & 0xFF);
        EXPECT_EQ(Gfx_Rop4ToMix(rop4), r2 | (r2 << 8)) << r2;
    }
    EXPECT_EQ(Gfx_MixToRop4(R2_COPYPEN), 0xFFF0u);  // high byte R2 0 is "white" too
    EXPECT_EQ(Gfx_MixToRop4(7 | (11 << 8)), 0xAA5Au);
    EXPECT_EQ(Gfx_Rop4ToMix(0x12CC), 13u | (13u << 8));  // bytes outside the table: copy pen

    // Hatch bitmaps: 0 bits are the lines.
    const BYTE* horizontal = Gfx_HatchRows(0);
    EXPECT_EQ(horizontal[6 * 4], 0xFF);
    EXPECT_EQ(horizontal[7 * 4], 0x00);
    EXPECT_EQ(horizontal[8 * 4 + 1], 0x00);
    EXPECT_EQ(horizontal[7 * 4 + 2], 0xFF);
    const BYTE* forward = Gfx_HatchRows(2);
    EXPECT_EQ(forward[0], 0x3F);           // row 0: columns 0 and 1
    EXPECT_EQ(forward[15 * 4 + 1], 0xFE);  // row 15: column 15 and column 0
    EXPECT_EQ(forward[15 * 4], 0x7F);
    EXPECT_EQ(Gfx_HatchRows(6), nullptr);
}

TEST_F(Draw, PenKeepsOnlyItsOwnRasterOperations) {
    Brush red(kRedDevice);
    const ROP4 xorPen = Gfx_MixToRop4(7 | (7 << 8));
    ASSERT_EQ(Gfx_SelectBrush(pdev(), kSelectPen, nullptr, red.Object(), &xorPen), 1);
    EXPECT_EQ(Find(Take(), "SetROP"), "SetROP ROP3:ubyte=240");
    ASSERT_EQ(Gfx_SelectBrush(pdev(), kSelectBrush, nullptr, red.Object(), &xorPen), 1);
    const Lines lines = Take();
    EXPECT_EQ(Find(lines, "SetROP"), "SetROP ROP3:ubyte=90");
    EXPECT_EQ(Find(lines, "SetBrushSource"), "SetBrushSource RGBColor:ubyte_array=[255,0,0]");
}

TEST_F(Draw, HatchWithANopBackgroundIsSentSeeThrough) {
    auto hatch = Hatch(0, kWhiteDevice, kBlueDevice);
    const ROP4 rop4 = Gfx_MixToRop4(R2_COPYPEN | (11 << 8));
    ASSERT_EQ(Gfx_SelectBrush(pdev(), kSelectBrush, nullptr, hatch->Object(), &rop4), 1);
    const Lines lines = Take();
    EXPECT_EQ(Find(lines, "SetPaintTxMode"), "SetPaintTxMode TxMode:ubyte=1");
    EXPECT_EQ(Find(lines, "SetSourceTxMode"), "SetSourceTxMode TxMode:ubyte=1");
    // White lines on a see-through background stay just visible.
    EXPECT_EQ(Find(lines, "SetColorSpace"),
              "SetColorSpace ColorSpace:ubyte=2 PaletteDepth:ubyte=2 "
              "PaletteData:ubyte_array=[254,254,254,255,255,255]");
    EXPECT_EQ(Find(lines, "BeginRastPattern"),
              "BeginRastPattern ColorMapping:ubyte=1 ColorDepth:ubyte=0 SourceWidth:uint16=16 "
              "SourceHeight:uint16=16 DestinationSize:uint16_xy=(16,16) "
              "PatternDefineID:sint16=0 PatternPersistence:ubyte=0");
    EXPECT_EQ(lines.back(), "SetBrushSource PatternSelectID:sint16=0");
}

TEST_F(Draw, UniformPatternsAndEqualColoursBecomeSolidColours) {
    // All 1 bits, opaque: the colour of palette entry 1.
    std::vector<std::vector<BYTE>> ones(8, std::vector<BYTE>{0xFF});
    auto allOnes = Realized(8, BMF_1BPP, ones, {kBlackDevice, kRedDevice});
    ASSERT_EQ(Gfx_SelectBrush(pdev(), kSelectBrush, nullptr, allOnes->Object(), nullptr), 1);
    Lines lines = Take();
    EXPECT_EQ(Count(lines, "BeginRastPattern"), 0u);
    EXPECT_EQ(Find(lines, "SetBrushSource"), "SetBrushSource RGBColor:ubyte_array=[255,0,0]");

    // Two equal colours of a real pattern.
    std::vector<std::vector<BYTE>> checker = {{0xAA}, {0x55}};
    auto same = Realized(8, BMF_1BPP, checker, {kBlueDevice, kBlueDevice});
    ASSERT_EQ(Gfx_SelectBrush(pdev(), kSelectBrush, nullptr, same->Object(), nullptr), 1);
    lines = Take();
    EXPECT_EQ(Count(lines, "BeginRastPattern"), 0u);
    EXPECT_EQ(Find(lines, "SetBrushSource"), "SetBrushSource RGBColor:ubyte_array=[0,0,255]");

    // Only the valid bits of a row count: the padding of a 3-pixel row is ignored.
    std::vector<std::vector<BYTE>> narrow = {{0xE5}, {0xE0}};
    auto uniform = Realized(3, BMF_1BPP, narrow, {kBlackDevice, kBlueDevice});
    ASSERT_EQ(Gfx_SelectBrush(pdev(), kSelectBrush, nullptr, uniform->Object(), nullptr), 1);
    EXPECT_EQ(Count(Take(), "BeginRastPattern"), 0u);
}

// Hatch index 6 is GDI's first index past the hatches: the brush is the bitmap it realized, as
// with any higher index, never a solid colour.
TEST_F(Draw, APatternRealizedPastTheHatchIndicesIsSentAsItsPattern) {
    const std::vector<std::vector<BYTE>> checker = {{0xAA}, {0x55}};
    const std::vector<std::vector<BYTE>> colour = {{0, 0, 255, 255, 0, 0}, {255, 0, 0, 0, 0, 255}};
    struct Case {
        ULONG hatch;
        ULONG format;
        LONG width;
        const std::vector<std::vector<BYTE>>* rows;
        const char* colourSpace;
    };
    const Case cases[] = {
        {6, BMF_1BPP, 8, &checker,
         "SetColorSpace ColorSpace:ubyte=2 PaletteDepth:ubyte=2 "
         "PaletteData:ubyte_array=[255,0,0,255,255,255]"},
        {7, BMF_1BPP, 8, &checker,
         "SetColorSpace ColorSpace:ubyte=2 PaletteDepth:ubyte=2 "
         "PaletteData:ubyte_array=[255,0,0,255,255,255]"},
        {0xFFFFFFFF, BMF_1BPP, 8, &checker,
         "SetColorSpace ColorSpace:ubyte=2 PaletteDepth:ubyte=2 "
         "PaletteData:ubyte_array=[255,0,0,255,255,255]"},
        {6, BMF_24BPP, 2, &colour, "SetColorSpace ColorSpace:ubyte=2"},
    };
    for (const Case& c : cases) {
        auto brush = Realized(c.width, c.format, *c.rows,
                              c.format == BMF_1BPP ? std::vector<ULONG>{kRedDevice, kWhiteDevice}
                                                   : std::vector<ULONG>{},
                              c.hatch);
        Xl_InvalidateStateCache(xl());
        auto path = Box(100, 100, 300, 200);
        ASSERT_TRUE(Fill(*path, brush->Object())) << c.hatch;
        const Lines lines = Take();
        EXPECT_EQ(Count(lines, "BeginRastPattern"), 1u) << c.hatch << " " << c.format;
        EXPECT_EQ(Find(lines, "SetColorSpace"), c.colourSpace) << c.hatch << " " << c.format;
        EXPECT_EQ(Find(lines, "SetBrushSource"), "SetBrushSource PatternSelectID:sint16=0")
            << c.hatch << " " << c.format;
    }
}

TEST_F(Draw, PatternSizeFollowsTheScaleSettings) {
    std::vector<std::vector<BYTE>> checker(8, std::vector<BYTE>{0xAA});
    auto pattern = Realized(8, BMF_1BPP, checker, {kBlackDevice, kWhiteDevice});
    auto hatch = Hatch(4, kBlackDevice, kWhiteDevice);
    struct Case {
        SHORT resolution, atDeviceSize, scale;
        const char* pattern;
        const char* hatch;
    };
    const Case cases[] = {
        {600, 1, 300, "(8,8)", "(16,16)"},
        {600, 0, 300, "(16,16)", "(16,16)"},
        {600, 0, 600, "(8,8)", "(8,8)"},
        {600, 0, 75, "(64,64)", "(64,64)"},
        // A scale never set leaves one bit on one device pixel, as GDI paints brushes.
        {600, 0, 0, "(8,8)", "(16,16)"},
        {300, 0, 0, "(8,8)", "(16,16)"},
        {1200, 0, 0, "(8,8)", "(16,16)"},
    };
    for (const Case& c : cases) {
        Set(setting::kPrintQuality, c.resolution);
        Set(setting::kPatternAtDeviceSize, c.atDeviceSize);
        Set(setting::kPatternScale, c.scale);
        Xl_InvalidateStateCache(xl());
        ASSERT_EQ(Gfx_SelectBrush(pdev(), kSelectBrush, nullptr, pattern->Object(), nullptr), 1);
        EXPECT_NE(Find(Take(), "BeginRastPattern")
                      .find(std::string("DestinationSize:uint16_xy=") + c.pattern),
                  std::string::npos)
            << c.resolution << " " << c.atDeviceSize << " " << c.scale;
        ASSERT_EQ(Gfx_SelectBrush(pdev(), kSelectBrush, nullptr, hatch->Object(), nullptr), 1);
        EXPECT_NE(Find(Take(), "BeginRastPattern")
                      .find(std::string("DestinationSize:uint16_xy=") + c.hatch),
                  std::string::npos)
            << c.resolution << " " << c.atDeviceSize << " " << c.scale;
    }
}

TEST_F(Draw, ColourPatternRowsGoOutUnpadded) {
    // 3 pixels a row: 9 bytes, stored padded to 12.
    std::vector<std::vector<BYTE>> rows = {{0, 0, 255, 0, 255, 0, 255, 0, 0},
                                           {255, 255, 255, 0, 0, 0, 0, 0, 255}};
    auto pattern = Realized(3, BMF_24BPP, rows, {});
    ASSERT_EQ(Gfx_SelectBrush(pdev(), kSelectBrush, nullptr, pattern->Object(), nullptr), 1);
    const Lines lines = Take();
    EXPECT_EQ(Find(lines, "BeginRastPattern"),
              "BeginRastPattern ColorMapping:ubyte=0 ColorDepth:ubyte=2 SourceWidth:uint16=3 "
              "SourceHeight:uint16=2 DestinationSize:uint16_xy=(3,2) PatternDefineID:sint16=0 "
              "PatternPersistence:ubyte=0");
    // Red, green, blue, then white, black, red: each pixel turned to red, green, blue.
    EXPECT_NE(Find(lines, "ReadRastPattern").find("data[18]=FF000000FF000000FFFFFFFF000000FF0000"),
              std::string::npos)
        << Find(lines, "ReadRastPattern");

    // One colour throughout is a solid colour.
    std::vector<std::vector<BYTE>> plain(2, std::vector<BYTE>{0, 255, 0, 0, 255, 0, 0, 255, 0});
    auto green = Realized(3, BMF_24BPP, plain, {});
    ASSERT_EQ(Gfx_SelectBrush(pdev(), kSelectBrush, nullptr, green->Object(), nullptr), 1);
    EXPECT_EQ(Find(Take(), "SetBrushSource"), "SetBrushSource RGBColor:ubyte_array=[0,255,0]");

    // A brush GDI never had realized cannot be selected.
    Brush unrealized(0xFFFFFFFF);
    EXPECT_EQ(Gfx_SelectBrush(pdev(), kSelectBrush, nullptr, unrealized.Object(), nullptr), 0);
}

TEST_F(Draw, SecondWatermarkPassPaintsTheScreenInTheWatermarkColour) {
    // The watermark in front being drawn, with its second pass.
    pdev()->jobState.watermarkMode = 1;
    pdev()->jobOptions.watermarkInFront = 1;
    pdev()->jobOptions.watermarkSecondPass = 1;
    ASSERT_EQ(Rdr_DmaSetValueV(pdev()->settings, pdev()->printerData, setting::kStampColor, 5, 4,
                               0x000000FF),  // red as a COLORREF
              0);
    Brush black(kBlackDevice);
    auto path = Box(100, 100, 300, 200);
    ASSERT_TRUE(Fill(*path, black.Object()));
    const Lines lines = Take();
    // First pass ANDs black dots in, the second ORs the colour into them.
    std::vector<std::string> rops;
    for (const std::string& l : lines)
        if (StartsWith(l, "SetROP")) rops.push_back(l);
    EXPECT_NE(std::find(rops.begin(), rops.end(), "SetROP ROP3:ubyte=160"), rops.end());
    EXPECT_EQ(rops.back(), "SetROP ROP3:ubyte=250");
    EXPECT_EQ(Count(lines, "Rectangle"), 2u);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "SetColorSpace ColorSpace:ubyte=2 PaletteDepth:ubyte=2 "
                        "PaletteData:ubyte_array=[255,0,0,0,0,0]"),
              lines.end());
}

TEST_F(Draw, FirstDrawingOfAPageResetsTheClipAndAFillCutByARectangleClipIsARectangle) {
    Brush red(kRedDevice);
    auto clip = Clip::Rectangle(RECTL{150, 150, 250, 250});
    auto path = Box(100, 100, 300, 200);
    ASSERT_TRUE(Fill(*path, red.Object(), clip->Object()));
    const Lines lines = Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "SetClipToPage");
    EXPECT_EQ(Count(lines, "SetClipRectangle"), 0u);
    // The intersection, right and bottom exclusive as GDI's rectangle, grown by nothing.
    EXPECT_EQ(lines.back(), "Rectangle BoundingBox:ubyte_box=(150,150,250,200)");
    EXPECT_EQ(Find(lines, "SetPenSource"), "SetPenSource NullPen:ubyte=0");
}

TEST_F(Draw, RectanglesStartingDownwardsAreGeneralPaths) {
    Brush red(kRedDevice);
    auto path = Polygon({Fix(100, 100), Fix(100, 200), Fix(300, 200), Fix(300, 100)});
    ASSERT_TRUE(Fill(*path, red.Object()));
    Lines lines = Take();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const std::string& l) {
                                   return !StartsWith(l, "NewPath") &&
                                          !StartsWith(l, "SetCursor") && !StartsWith(l, "Line") &&
                                          !StartsWith(l, "CloseSubPath") &&
                                          !StartsWith(l, "PaintPath");
                               }),
                lines.end());
    ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "NewPath");
    EXPECT_TRUE(StartsWith(lines[1], "SetCursor"));
    EXPECT_TRUE(StartsWith(lines[2], "LineRelPath"));
    EXPECT_EQ(lines[3], "CloseSubPath");
    EXPECT_EQ(lines[4], "PaintPath");
}

TEST_F(Draw, EllipsesUseTheirOperatorOnlyForPlainPens) {
    Brush blue(kBlueDevice);
    auto ellipse = std::make_unique<Path>();
    ellipse->MoveTo(Fix(200, 100));
    ellipse->BezierTo(Fix(300, 100), Fix(300, 200), Fix(200, 200));
    ellipse->BezierTo(Fix(100, 200), Fix(100, 100), Fix(200, 100));
    ellipse->CloseFigure();
    // GDI marks the path; the object is handed over as it is from here on.
    PATHOBJ* marked = ellipse->Object();
    marked->fl |= PO_ELLIPSE;
    auto strokeMarked = [&](LINEATTRS* pen, XFORMOBJ* transform) {
        return Gfx_StrokePathWork(&surface_, marked, nullptr, transform, blue.Object(), nullptr,
                                  pen, R2_COPYPEN | (R2_COPYPEN << 8));
    };

    LINEATTRS cosmetic{};
    cosmetic.elWidth.l = 1;
    ASSERT_TRUE(strokeMarked(&cosmetic, nullptr));
    Lines lines = Take();
    EXPECT_EQ(Find(lines, "Ellipse"), "Ellipse BoundingBox:sint16_box=(100,100,300,200)");
    EXPECT_EQ(Find(lines, "SetBrushSource"), "SetBrushSource NullBrush:ubyte=0");

    LINEATTRS geometric{};
    geometric.fl = LA_GEOMETRIC;
    geometric.elWidth.e = 4.0f;
    geometric.eMiterLimit = 0.5f;
    Transform identity;
    ASSERT_TRUE(strokeMarked(&geometric, identity.Object()));
    lines = Take();
    EXPECT_EQ(Count(lines, "Ellipse"), 0u);
    EXPECT_EQ(Count(lines, "Bezier"), 1u);
    EXPECT_EQ(Find(lines, "SetPenWidth"), "SetPenWidth PenWidth:uint16=4");
    EXPECT_EQ(geometric.eMiterLimit, 1.0f);  // raised for the printer
    EXPECT_EQ(Find(lines, "SetMiterLimit"), "SetMiterLimit MiterLength:uint16=1");
}

TEST_F(Draw, AOnePointRectangleIsStrokedWithRoundJoinsAndWidened) {
    Brush black(kBlackDevice);
    auto dot = Polygon({Fix(50, 60), Fix(50, 60), Fix(50, 60), Fix(50, 60)});
    LINEATTRS pen{};
    pen.fl = LA_GEOMETRIC;
    pen.iJoin = JOIN_MITER;
    pen.elWidth.e = 10.0f;
    pen.eMiterLimit = 10.0f;
    Transform identity;
    ASSERT_TRUE(Stroke(*dot, black.Object(), &pen, identity.Object()));
    const Lines lines = Take();
    EXPECT_EQ(Find(lines, "SetLineJoin"), "SetLineJoin LineJoinStyle:ubyte=1");
    // Grown by 1/16 pixel, which the shift to pixels leaves where it was.
    EXPECT_EQ(Find(lines, "Rectangle"), "Rectangle BoundingBox:ubyte_box=(50,60,50,60)");
    EXPECT_EQ(pen.iJoin, static_cast<ULONG>(JOIN_MITER));  // the caller's pen is left alone
}

TEST_F(Draw, ClipsAreSentOnlyWhenTheyChange) {
    Brush red(kRedDevice);
    auto path = Polygon({Fix(0, 0), Fix(500, 0), Fix(250, 400)});
    auto clip = Clip::Rectangle(RECTL{10, 10, 400, 400});
    ASSERT_TRUE(Fill(*path, red.Object(), clip->Object()));
    ASSERT_TRUE(Fill(*path, red.Object(), clip->Object()));
    Lines lines = Take();
    EXPECT_EQ(Count(lines, "SetClipRectangle"), 1u);
    EXPECT_EQ(Count(lines, "SetClipToPage"), 1u);  // the page's first

    auto inside = Clip::Rectangle(RECTL{20, 20, 300, 300});
    ASSERT_TRUE(Fill(*path, red.Object(), inside->Object()));
    lines = Take();
    EXPECT_EQ(Count(lines, "SetClipToPage"), 0u);
    EXPECT_EQ(Find(lines, "SetClipRectangle"),
              "SetClipRectangle ClipRegion:ubyte=0 BoundingBox:sint16_box=(20,20,300,300)");

    auto larger = Clip::Rectangle(RECTL{0, 0, 450, 450});
    ASSERT_TRUE(Fill(*path, red.Object(), larger->Object()));
    lines = Take();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "SetClipToPage");
    EXPECT_TRUE(StartsWith(lines[1], "SetClipRectangle"));

    // A complex clip goes out once while the same path comes again.
    auto star = Polygon({Fix(10, 10), Fix(300, 50), Fix(50, 300)});
    auto complex = Clip::FromPath(std::move(star), RECTL{0, 0, 1000, 1000});
    ASSERT_TRUE(Fill(*path, red.Object(), complex->Object()));
    ASSERT_TRUE(Fill(*path, red.Object(), complex->Object()));
    lines = Take();
    EXPECT_EQ(Count(lines, "SetClipReplace"), 1u);
    EXPECT_EQ(Count(lines, "NewPath"), 3u);  // the clip's, then each fill's
    EXPECT_EQ(Find(lines, "SetClipMode"), "SetClipMode ClipMode:ubyte=1");

    // A new page forgets it all and starts from the page.
    Gfx_ResetPathCache(pdev());
    ASSERT_TRUE(Fill(*path, red.Object(), complex->Object()));
    lines = Take();
    EXPECT_EQ(Count(lines, "SetClipReplace"), 1u);
}

// A clip handed over reaching past the surface is cut to it: a rectangle is sent as its part on
// the surface, and a path that reaches past it is intersected with the surface's rectangle. A
// path inside the surface, or on its edge, needs no such rectangle.
TEST_F(Draw, ClipsNeverReachPastTheSurface) {
    Gfx_SetSurfaceBounds(pdev(), SIZEL{1000, 800});
    Brush red(kRedDevice);
    auto path = Polygon({Fix(0, 0), Fix(500, 0), Fix(250, 400)});
    auto wide = Clip::Rectangle(RECTL{-500, -500, 300, 300});
    ASSERT_TRUE(Fill(*path, red.Object(), wide->Object()));
    EXPECT_EQ(Find(Take(), "SetClipRectangle"),
              "SetClipRectangle ClipRegion:ubyte=0 BoundingBox:sint16_box=(0,0,300,300)");

    // On a new page, a drawing inside the rectangle but past the surface still needs the
    // rectangle cut to the surface.
    Gfx_ResetPathCache(pdev());
    auto corner = Polygon({Fix(-100, -100), Fix(200, -100), Fix(200, 200)});
    ASSERT_TRUE(Fill(*corner, red.Object(), wide->Object()));
    Lines cut = Take();
    EXPECT_EQ(Count(cut, "SetClipToPage"), 1u);
    EXPECT_EQ(Find(cut, "SetClipRectangle"),
              "SetClipRectangle ClipRegion:ubyte=0 BoundingBox:sint16_box=(0,0,300,300)");

    // A rectangle the clip cuts is filled as its part inside the clip, without the clip: that
    // part is cut to the surface too.
    auto square = Polygon({Fix(-200, -200), Fix(400, -200), Fix(400, 400), Fix(-200, 400)});
    ASSERT_TRUE(Fill(*square, red.Object(), wide->Object()));
    EXPECT_EQ(Find(Take(), "Rectangle"), "Rectangle BoundingBox:sint16_box=(0,0,300,300)");

    auto past = Clip::FromPath(Polygon({Fix(-50, -50), Fix(300, -50), Fix(300, 300)}),
                               RECTL{0, 0, 1000, 800});
    ASSERT_TRUE(Fill(*path, red.Object(), past->Object()));
    Lines lines = Take();
    const auto replace = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return StartsWith(line, "SetClipReplace");
    });
    ASSERT_NE(replace, lines.end());
    // Cut by the surface's rectangle as a path of its own: the printer takes SetClipRectangle for
    // the whole clip and would forget the path.
    const Lines cutBySurface(replace + 1, lines.end());
    ASSERT_GE(cutBySurface.size(), 5u) << ::testing::PrintToString(lines);
    EXPECT_EQ(cutBySurface[0], "NewPath");
    EXPECT_TRUE(StartsWith(cutBySurface[1], "SetCursor Point:")) << cutBySurface[1];
    EXPECT_TRUE(StartsWith(cutBySurface[2], "LineRelPath NumberOfPoints:uint16=3"));
    EXPECT_EQ(cutBySurface[3], "CloseSubPath");
    EXPECT_EQ(cutBySurface[4], "SetClipIntersect ClipRegion:ubyte=0");
    EXPECT_EQ(Count(lines, "SetClipRectangle"), 0u);

    // A path that ends on the surface's edge does not reach past it.
    auto onEdge =
        Clip::FromPath(Polygon({Fix(10, 10), Fix(1000, 10), Fix(10, 800)}), RECTL{0, 0, 1000, 800});
    ASSERT_TRUE(Fill(*path, red.Object(), onEdge->Object()));
    lines = Take();
    EXPECT_EQ(Count(lines, "SetClipReplace"), 1u);
    EXPECT_EQ(Count(lines, "SetClipIntersect"), 0u);

    auto inside =
        Clip::FromPath(Polygon({Fix(10, 10), Fix(300, 50), Fix(50, 300)}), RECTL{0, 0, 1000, 800});
    ASSERT_TRUE(Fill(*path, red.Object(), inside->Object()));
    lines = Take();
    EXPECT_EQ(Count(lines, "SetClipReplace"), 1u);
    EXPECT_EQ(Count(lines, "SetClipRectangle"), 0u);
}

TEST_F(Draw, ARecordedClipAndTheSamePathFromGdiAreOneClip) {
    auto outline = Polygon({Fix(10, 10), Fix(300, 50), Fix(50, 300)});
    BYTE* block = nullptr;
    LONG bytes = 0, records = 0;
    ASSERT_EQ(Gfx_RecordPath(outline->Object(), &block, &bytes, &records), kPathRecorded);
    EXPECT_EQ(records, static_cast<LONG>(outline->Records().size()));
    const RecordedPath recorded{block, bytes, records};
    auto complex = Clip::FromPath(std::move(outline), RECTL{0, 0, 1000, 1000});

    ASSERT_EQ(Gfx_SetClip(pdev(), complex->Object(), nullptr, &recorded), 1);
    ASSERT_EQ(Gfx_SetClip(pdev(), complex->Object(), nullptr, &recorded), 1);
    ASSERT_EQ(Gfx_ApplyClip(pdev(), complex->Object(), nullptr), 1);
    Lines lines = Take();
    EXPECT_EQ(Count(lines, "SetClipReplace"), 1u);
    EXPECT_EQ(Count(lines, "NewPath"), 1u);
    GlobalFree(block);

    // Another path replaces it after a return to the page.
    auto other =
        Clip::FromPath(Polygon({Fix(0, 0), Fix(90, 0), Fix(0, 90)}), RECTL{0, 0, 1000, 1000});
    ASSERT_EQ(Gfx_ApplyClip(pdev(), other->Object(), nullptr), 1);
    lines = Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "SetClipToPage");
    EXPECT_EQ(lines.back(), "SetClipReplace ClipRegion:ubyte=0");

    Path empty;
    EXPECT_EQ(Gfx_RecordPath(empty.Object(), &block, &bytes, &records), kPathEmpty);
    EXPECT_EQ(block, nullptr);
}

TEST_F(Draw, StrokeAndFillPaintsBothAndChoosesTheFillRule) {
    Brush red(kRedDevice), black(kBlackDevice);
    auto box = Box(10, 20, 110, 220);
    LINEATTRS pen{};
    pen.elWidth.l = 3;
    ASSERT_TRUE(Gfx_StrokeAndFillPathWork(&surface_, box->Object(), nullptr, nullptr,
                                          black.Object(), &pen, red.Object(), nullptr,
                                          R2_COPYPEN | (R2_COPYPEN << 8), FP_WINDINGMODE));
    const Lines lines = Take();
    EXPECT_EQ(Find(lines, "SetPenSource"), "SetPenSource RGBColor:ubyte_array=[0,0,0]");
    EXPECT_EQ(Find(lines, "SetBrushSource"), "SetBrushSource RGBColor:ubyte_array=[255,0,0]");
    EXPECT_EQ(Find(lines, "SetFillMode"), "SetFillMode FillMode:ubyte=0");
    EXPECT_EQ(Find(lines, "SetPenWidth"), "SetPenWidth PenWidth:uint16=3");
    EXPECT_EQ(lines.back(), "Rectangle BoundingBox:ubyte_box=(10,20,110,220)");
}

TEST_F(Draw, DecorationDrawingLeavesTheClipAlone) {
    pdev()->jobState.annotation = 1;  // the interface library draws its annotations
    Brush red(kRedDevice);
    auto path = Polygon({Fix(0, 0), Fix(500, 0), Fix(250, 400)});
    auto clip = Clip::Rectangle(RECTL{10, 10, 400, 400});
    ASSERT_TRUE(Fill(*path, red.Object(), clip->Object()));
    const Lines lines = Take();
    EXPECT_EQ(Count(lines, "SetClip"), 0u);
}

TEST_F(Draw, GeometricPensAreStrokedUnderTheWorldTransform) {
    const Matrix2x3 page = {1, 0, 0, 1, 0, 0};
    ASSERT_EQ(Gfx_ApplyPageCtm(pdev()->xl.ctmState, page), 0);
    Take();
    Brush black(kBlackDevice);
    auto path = Polygon({Fix(0, 0), Fix(100, 30), Fix(200, 0)}, false);
    LINEATTRS pen{};
    pen.fl = LA_GEOMETRIC;
    pen.elWidth.e = 3.0f;
    pen.eMiterLimit = 4.0f;
    Transform scale(2.0f);
    ASSERT_TRUE(Stroke(*path, black.Object(), &pen, scale.Object()));
    const Lines lines = Take();
    std::vector<std::string> scales;
    for (const std::string& l : lines)
        if (StartsWith(l, "SetPageScale")) scales.push_back(l);
    // Scaled by the world transform for the paint, then back to the page's transform.
    ASSERT_EQ(scales.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(scales[0], "SetPageScale PageScale:real32_xy=(2,2)");
    Matrix2x3 now{};
    Gfx_GetPageCtm(pdev()->xl.ctmState, &now);
    EXPECT_EQ(now.m11, 1.0f);
    EXPECT_LT(std::find(lines.begin(), lines.end(), scales[0]) - lines.begin(),
              std::find(lines.begin(), lines.end(), "PaintPath") - lines.begin());
}

TEST_F(Draw, DashesScaleWithTheResolutionAndNeverWrap) {
    Brush black(kBlackDevice);
    auto path = Polygon({Fix(0, 0), Fix(100, 0)}, false);
    FLOAT_LONG style[2];
    style[0].l = 3;
    style[1].l = 1;
    LINEATTRS pen{};
    pen.elWidth.l = 1;
    pen.cstyle = 2;
    pen.pstyle = style;
    ASSERT_TRUE(Stroke(*path, black.Object(), &pen));
    EXPECT_EQ(Find(Take(), "SetLineDash"), "SetLineDash LineDashStyle:uint16_array=[72,24]");

    // A product beyond 16 bits stays at the largest value.
    style[0].l = 3000;
    ASSERT_TRUE(Stroke(*path, black.Object(), &pen));
    EXPECT_EQ(Find(Take(), "SetLineDash"), "SetLineDash LineDashStyle:uint16_array=[65535,24]");

    pen.fl = LA_ALTERNATE;
    ASSERT_TRUE(Stroke(*path, black.Object(), &pen));
    EXPECT_EQ(Find(Take(), "SetLineDash"), "SetLineDash LineDashStyle:uint16_array=[1,1]");
}

TEST_F(Draw, FaultsFailTheCall) {
    // A Bezier record whose points are not whole curves.
    POINTFIX points[3] = {Fix(0, 0), Fix(10, 10), Fix(20, 0)};
    const PathBlockRecord record{PD_BEGINSUBPATH | PD_BEZIERS, 3, points};
    int drawn = 0;
    SetLastError(0);
    EXPECT_EQ(Gfx_SendPath(pdev(), nullptr, &record, 1, &drawn), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // A fill rule that is neither.
    Brush red(kRedDevice);
    auto path = Box(0, 0, 10, 10);
    EXPECT_FALSE(
        Gfx_FillPathWork(&surface_, path->Object(), nullptr, red.Object(), nullptr, R2_COPYPEN, 7));
    // Missing arguments.
    SetLastError(0);
    EXPECT_FALSE(Gfx_StrokePathWork(&surface_, path->Object(), nullptr, nullptr, red.Object(),
                                    nullptr, nullptr, R2_COPYPEN));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(pdev()->jobFailed);

    // A write that fails fails the call and the job; later calls answer FALSE at once.
    HANDLE other = nullptr;
    ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(kPrinter), &other, nullptr));
    FailAfter(channel(), other, 0);
    Xl_InvalidateStateCache(xl());
    EXPECT_FALSE(Fill(*path, red.Object()));
    EXPECT_TRUE(pdev()->jobFailed);
    ClosePrinter(other);
}

// The same drawing calls rendered by the real interpreter, where one is at hand.
class DrawRendered : public Draw {
  protected:
    void SetUp() override {
        // The base is set up even for a skip: its tear-down runs either way.
        Draw::SetUp();
        const char* render = std::getenv("VQ_PCL_RENDER");
        if (!render || !*render)
            GTEST_SKIP() << "VQ_PCL_RENDER is not set: no PCL XL interpreter to render with";
        render_ = render;
    }

    struct Raster {
        int width = 0, height = 0;
        int unitsPerPixel = 6;
        std::string pixels;
        // Red, green and blue at a point of the 600-unit page.
        std::array<int, 3> At(int x, int y) const {
            const size_t i =
                (static_cast<size_t>(y / unitsPerPixel) * width + x / unitsPerPixel) * 3;
            return {static_cast<unsigned char>(pixels[i]),
                    static_cast<unsigned char>(pixels[i + 1]),
                    static_cast<unsigned char>(pixels[i + 2])};
        }
    };

    // The job's first page rendered at `dpi`, 100 or 600.
    bool Render(Raster* raster, int dpi = 100) {
        std::vector<BYTE> bytes = Bytes();
        raster->unitsPerPixel = 600 / dpi;
        std::string refusal;
        if (!RasterJob(render_, bytes, Root(), "job.pxl", "page%d.ppm", dpi, &refusal)) {
            ADD_FAILURE() << "the interpreter refused the job: " << refusal;
            return false;
        }
        return ReadPpm(Root() + "/page1.ppm", &raster->width, &raster->height, &raster->pixels);
    }

    std::string render_;
};

TEST_F(DrawRendered, ShapesClipsAndPatternsLandOnThePage) {
    UseSpoolJob();
    const char pjl[] = "\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE = PCLXL\r\n";
    const char header[] = ") HP-PCL XL;2;1;Comment vqrender draw test\n";
    ASSERT_EQ(Xl_WriteBytes(xl(), sizeof pjl - 1, pjl), 0);
    ASSERT_EQ(Xl_WriteBytes(xl(), sizeof header - 1, header), 0);
    ASSERT_EQ(Xl_BeginSession(xl(), 600, 600, 0, 0), 0);
    ASSERT_EQ(Xl_OpenDataSource(xl(), 0, 1), 0);
    ASSERT_EQ(Xl_BeginPage(xl(), 0, kXlOmit, 2, 0, 0, 0, "", kXlOmit, kXlOmit, kXlOmit, kXlOmit),
              0);
    Gfx_ResetPathCache(pdev());

    // A red square cut by a rectangle clip to its left half.
    Brush red(kRedDevice);
    auto square = Box(600, 600, 1200, 1200);
    auto half = Clip::Rectangle(RECTL{0, 0, 900, 3000});
    ASSERT_TRUE(Fill(*square, red.Object(), half->Object()));
    // Blue horizontal hatch lines on white, opaque, large enough to see at 100 dpi.
    Set(setting::kPatternScale, 75);
    auto hatch = Hatch(0, kBlueDevice, kWhiteDevice);
    auto hatched = Box(1800, 600, 2400, 1200);
    ASSERT_TRUE(Fill(*hatched, hatch->Object()));
    // A black triangle seen only through a triangular clip's upper part.
    Brush black(kBlackDevice);
    auto wide = Box(600, 1800, 2400, 2400);
    auto triangle = Polygon({Fix(600, 1800), Fix(2400, 1800), Fix(1500, 2400)});
    auto complex = Clip::FromPath(std::move(triangle), RECTL{0, 0, 4960, 7015});
    ASSERT_TRUE(Fill(*wide, black.Object(), complex->Object()));
    // A wide black stroke across the bottom.
    auto line = Polygon({Fix(600, 3000), Fix(2400, 3000)}, false);
    LINEATTRS pen{};
    pen.elWidth.l = 60;
    ASSERT_TRUE(Stroke(*line, black.Object(), &pen));

    ASSERT_EQ(Xl_EndPage(xl(), 0), 0);
    ASSERT_EQ(Xl_CloseDataSource(xl()), 0);
    ASSERT_EQ(Xl_EndSession(xl()), 0);
    const char trailer[] = "\x1B%-12345X@PJL EOJ\r\n\x1B%-12345X";
    ASSERT_EQ(Xl_WriteBytes(xl(), sizeof trailer - 1, trailer), 0);

    Raster page;
    ASSERT_TRUE(Render(&page));
    const std::array<int, 3> white = {255, 255, 255}, redPixel = {255, 0, 0},
                             blackPixel = {0, 0, 0};
    EXPECT_EQ(page.At(700, 900), redPixel);
    EXPECT_EQ(page.At(1100, 900), white);  // clipped away
    // The hatch: some rows blue, most white.
    int blue = 0, whiteRows = 0;
    for (int y = 606; y < 1194; y += 6) {
        const auto c = page.At(2100, y);
        if (c[2] > 200 && c[0] < 100) ++blue;
        if (c == white) ++whiteRows;
    }
    EXPECT_GT(blue, 3);
    EXPECT_GT(whiteRows, blue);
    EXPECT_EQ(page.At(1500, 1900), blackPixel);  // inside the triangle
    EXPECT_EQ(page.At(700, 2350), white);        // outside it
    EXPECT_EQ(page.At(1500, 3000), blackPixel);
    EXPECT_EQ(page.At(1500, 3100), white);
    // Nothing else was drawn.
    EXPECT_EQ(page.At(3000, 4000), white);
}

// With no pattern scale set, every pattern bit lands on one device pixel in its own colour:
// single-pixel checkerboards stay black and white or red and white, and the horizontal hatch
// keeps two full blue rows in every sixteen, as GDI paints these brushes.
TEST_F(DrawRendered, PatternsPrintOneBitOnEachDevicePixel) {
    UseSpoolJob();
    Set(setting::kPatternAtDeviceSize, 0);
    Set(setting::kPatternScale, 0);
    const char pjl[] = "\x1B%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE = PCLXL\r\n";
    const char header[] = ") HP-PCL XL;2;1;Comment vqrender pattern test\n";
    ASSERT_EQ(Xl_WriteBytes(xl(), sizeof pjl - 1, pjl), 0);
    ASSERT_EQ(Xl_WriteBytes(xl(), sizeof header - 1, header), 0);
    ASSERT_EQ(Xl_BeginSession(xl(), 600, 600, 0, 0), 0);
    ASSERT_EQ(Xl_OpenDataSource(xl(), 0, 1), 0);
    // A custom page of 1.5 x 0.5 inches: 900 x 300 device pixels.
    constexpr WORD kCustomSize = 0x8000;
    ASSERT_EQ(Xl_BeginPage(xl(), 0, kXlOmit, kCustomSize, 1.5f, 0.5f, 0, "", kXlOmit, kXlOmit,
                           kXlOmit, kXlOmit),
              0);
    Gfx_ResetPathCache(pdev());

    const std::vector<std::vector<BYTE>> checker = {{0xAA}, {0x55}, {0xAA}, {0x55},
                                                    {0xAA}, {0x55}, {0xAA}, {0x55}};
    auto blackOnWhite = Realized(8, BMF_1BPP, checker, {kBlackDevice, kWhiteDevice});
    auto redOnWhite = Realized(8, BMF_1BPP, checker, {kRedDevice, kWhiteDevice});
    auto hatch = Hatch(0, kBlueDevice, kWhiteDevice);
    auto left = Box(0, 0, 300, 300), middle = Box(300, 0, 600, 300), right = Box(600, 0, 900, 300);
    ASSERT_TRUE(Fill(*left, blackOnWhite->Object()));
    ASSERT_TRUE(Fill(*middle, redOnWhite->Object()));
    ASSERT_TRUE(Fill(*right, hatch->Object()));

    ASSERT_EQ(Xl_EndPage(xl(), 0), 0);
    ASSERT_EQ(Xl_CloseDataSource(xl()), 0);
    ASSERT_EQ(Xl_EndSession(xl()), 0);
    const char trailer[] = "\x1B%-12345X@PJL EOJ\r\n\x1B%-12345X";
    ASSERT_EQ(Xl_WriteBytes(xl(), sizeof trailer - 1, trailer), 0);

    Raster page;
    ASSERT_TRUE(Render(&page, 600));
    ASSERT_GE(page.width, 900);
    ASSERT_GE(page.height, 300);
    using Rgb = std::array<int, 3>;
    const Rgb white = {255, 255, 255}, black = {0, 0, 0}, red = {255, 0, 0}, blue = {0, 0, 255};
    // Inside each box, away from its edges.
    struct Area {
        const char* name;
        int left;
        Rgb ink;
    };
    for (const Area& a :
         {Area{"black checkerboard", 0, black}, Area{"red checkerboard", 300, red}}) {
        int other = 0, unchanged = 0;
        for (int y = 16; y < 284; ++y)
            for (int x = a.left + 16; x < a.left + 284; ++x) {
                const Rgb c = page.At(x, y);
                other += c != a.ink && c != white;
                unchanged += c == page.At(x + 1, y) || c == page.At(x, y + 1);
            }
        EXPECT_EQ(other, 0) << a.name << ": pixels neither ink nor paper";
        EXPECT_EQ(unchanged, 0) << a.name << ": pixels equal to a neighbour";
    }
    // Sixteen whole periods of the hatch.
    int other = 0, lineRows = 0, broken = 0;
    for (int y = 16; y < 16 + 16 * 16; ++y) {
        const Rgb first = page.At(616, y);
        lineRows += first == blue;
        for (int x = 616; x < 884; ++x) {
            const Rgb c = page.At(x, y);
            other += c != blue && c != white;
            broken += c != first || c != page.At(x, y + 16);
        }
    }
    EXPECT_EQ(other, 0) << "hatch pixels neither line nor paper";
    EXPECT_EQ(broken, 0) << "hatch rows that are not whole lines repeating every 16 rows";
    EXPECT_EQ(lineRows, 2 * 16) << "rows of the hatch's lines";
}

}  // namespace

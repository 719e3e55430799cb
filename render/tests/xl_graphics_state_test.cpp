// Graphics-state operators as the printer receives them: what each writes, when the state cache
// skips it, and every way the cache forgets a value.
#include "render/xl/xl_graphics_state.h"

#include <functional>
#include <limits>
#include <numeric>

#include "render/xl/xl_page.h"
#include "xl_stream_fixture.h"

namespace {

// Calls the state setters on one stream and reads back what they wrote as text lines, or as raw
// bytes put through the stream decoder where array lengths matter. Take and TakeBytes empty what
// has been gathered, so an expectation covers only the calls since the last one, and an empty
// result means the setter was skipped. The cache lives as long as the stream, so the order of
// calls within a test is part of its meaning: a skipped value depends on the one sent before it.
// GoogleTest builds a new fixture for each test, so no cached state passes from one test to the
// next.
class XlGraphicsState : public XlWriterTest {};

TEST_F(XlGraphicsState, SkipsStateThatIsAlreadySet) {
    // Each operator twice with the same value: written once.
    struct Case {
        const char* line;
        std::function<int(XlStream*)> set;
    };
    const WORD dash[] = {3, 5};
    const Case cases[] = {
        {"SetColorSpace ColorSpace:ubyte=2", [](XlStream* p) { return Xl_SetColorSpace(p, 2); }},
        {"SetBrushSource GrayLevel:ubyte=128", [](XlStream* p) { return Xl_SetBrushGray(p, 128); }},
        {"SetPenSource RGBColor:ubyte_array=[1,2,3]",
         [](XlStream* p) { return Xl_SetPenRgb(p, 1, 2, 3); }},
        {"SetBrushSource NullBrush:ubyte=0", [](XlStream* p) { return Xl_SetBrushNull(p); }},
        {"SetPenSource NullPen:ubyte=0", [](XlStream* p) { return Xl_SetPenNull(p); }},
        {"SetFillMode FillMode:ubyte=1", [](XlStream* p) { return Xl_SetFillMode(p, 1); }},
        {"SetMiterLimit MiterLength:uint16=10",
         [](XlStream* p) { return Xl_SetMiterLimit(p, 10); }},
        {"SetLineCap LineCapStyle:ubyte=1", [](XlStream* p) { return Xl_SetLineCap(p, 1); }},
        {"SetLineJoin LineJoinStyle:ubyte=2", [](XlStream* p) { return Xl_SetLineJoin(p, 2); }},
        {"SetLineDash SolidLine:ubyte=0", [](XlStream* p) { return Xl_SetLineSolid(p); }},
        {"SetLineDash LineDashStyle:uint16_array=[3,5] DashOffset:uint16=2",
         [&dash](XlStream* p) { return Xl_SetLineDash(p, 2, dash, 2); }},
        {"SetPenWidth PenWidth:uint16=7", [](XlStream* p) { return Xl_SetPenWidth(p, 7); }},
        {"SetClipToPage", [](XlStream* p) { return Xl_SetClipToPage(p); }},
        {"SetClipMode ClipMode:ubyte=1", [](XlStream* p) { return Xl_SetClipMode(p, 1); }},
        {"SetPaintTxMode TxMode:ubyte=1", [](XlStream* p) { return Xl_SetPaintTxMode(p, 1); }},
        {"SetSourceTxMode TxMode:ubyte=0", [](XlStream* p) { return Xl_SetSourceTxMode(p, 0); }},
        {"SetROP ROP3:ubyte=204", [](XlStream* p) { return Xl_SetRop(p, 0xCC); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.set(xl()), 0) << c.line;
        EXPECT_EQ(c.set(xl()), 0) << c.line;
        // One line for two calls shows that the second still returns 0 but writes nothing, so a
        // caller cannot tell a skip from a write by the result.
        EXPECT_EQ(Take(), Lines{c.line});
    }
    // Only the low byte of a raster operation counts.
    EXPECT_EQ(Xl_SetRop(xl(), 0x1CC), 0);
    // 0x1CC cut to its low byte is 0xCC, or 204, which the last case left in force, so the call is
    // skipped.
    EXPECT_TRUE(Take().empty());

    // After an invalidation every one of them goes out again.
    Xl_InvalidateStateCache(xl());
    for (const Case& c : cases) {
        EXPECT_EQ(c.set(xl()), 0) << c.line;
        EXPECT_EQ(Take(), Lines{c.line});
    }
}

TEST_F(XlGraphicsState, AColourSpaceChangeForgetsBrushAndPen) {
    Xl_SetColorSpace(xl(), kXlColorSpaceRgb);
    Xl_SetBrushGray(xl(), 128);
    Xl_SetPenGray(xl(), 0);
    // Drops the set-up lines, so that the next expectation sees only the second round.
    Take();
    Xl_SetColorSpace(xl(), kXlColorSpaceGray);
    // Grey 128 and grey 0 are the values already set above, so only the colour space change can
    // make them go out again.
    Xl_SetBrushGray(xl(), 128);
    Xl_SetPenGray(xl(), 0);
    EXPECT_EQ(Take(),
              (Lines{"SetColorSpace ColorSpace:ubyte=1", "SetBrushSource GrayLevel:ubyte=128",
                     "SetPenSource GrayLevel:ubyte=0"}));

    // Also when the palette call then fails for its length.
    BYTE palette[300] = {};
    // 800 bytes is over the RGB limit of 768, and the array holds only 300, so the length has to
    // be refused before the palette is read. The brush line expected below stands alone: the
    // failed call wrote nothing, yet the brush had already been forgotten.
    EXPECT_EQ(Xl_SetColorSpacePalette(xl(), kXlColorSpaceRgb, 2, 800, palette), -1);
    EXPECT_EQ(Xl_SetBrushGray(xl(), 128), 0);
    EXPECT_EQ(Take(), Lines{"SetBrushSource GrayLevel:ubyte=128"});
}

TEST_F(XlGraphicsState, PalettesArePaddedToTheirSizeClass) {
    const BYTE rgb[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(Xl_SetColorSpacePalette(xl(), kXlColorSpaceRgb, kXlPaletteDepth8, 9, rgb), 0);
    // The raw bytes are decoded here because the test needs the palette's elements as numbers;
    // attribute 6 is the one that carries them.
    std::vector<BYTE> bytes = TakeBytes();
    XldStream stream;
    XldError error;
    ASSERT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Fragment, &stream, &error), 0);
    const XldValue* data = stream.operators.at(0).Find(6);
    ASSERT_TRUE(data);
    // Nine bytes are three RGB entries. The next size up is 16 entries, 16 * 3 = 48 bytes, so 1 to
    // 9 are followed by 39 zeros.
    std::vector<double> expected(48, 0.0);
    std::iota(expected.begin(), expected.begin() + 9, 1.0);
    EXPECT_EQ(data->elements, expected);

    // The same palette again is skipped; a plain colour space after it is not.
    EXPECT_EQ(Xl_SetColorSpacePalette(xl(), kXlColorSpaceRgb, kXlPaletteDepth8, 9, rgb), 0);
    EXPECT_TRUE(Take().empty());
    // The colour space itself is unchanged, but the cached value includes the palette, so dropping
    // the palette counts as a change.
    EXPECT_EQ(Xl_SetColorSpace(xl(), kXlColorSpaceRgb), 0);
    EXPECT_EQ(Take(), Lines{"SetColorSpace ColorSpace:ubyte=2"});

    // The lengths sit on both sides of each step. Palettes go out with 2, 16 or 256 entries: 6, 48
    // or 768 bytes for RGB and 2, 16 or 256 for grey. For example, 6 bytes stay 6 but 7 become 48,
    // and an empty palette is still sent as 6.
    const struct {
        BYTE colorSpace;
        WORD length, sent;
    } sizes[] = {{2, 0, 6}, {2, 6, 6},  {2, 7, 48},   {2, 49, 768}, {2, 768, 768},
                 {1, 2, 2}, {1, 3, 16}, {1, 17, 256}, {1, 256, 256}};
    BYTE palette[768] = {};
    for (auto s : sizes) {
        // Neighbouring cases can pad to the same palette, such as lengths 0 and 6. Forgetting the
        // state first ensures that each call writes an operator for at(0) to find.
        Xl_InvalidateStateCache(xl());
        ASSERT_EQ(Xl_SetColorSpacePalette(xl(), s.colorSpace, 2, s.length, palette), 0);
        bytes = TakeBytes();
        ASSERT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Fragment, &stream, &error), 0);
        EXPECT_EQ(stream.operators.at(0).Find(6)->elements.size(), s.sent) << s.length;
    }
    // Longer than the colour space allows: refused with nothing written.
    EXPECT_EQ(Xl_SetColorSpacePalette(xl(), kXlColorSpaceGray, 2, 300, palette), -1);
    // One byte over the RGB limit of 768. The grey call above is refused at 300 because grey stops
    // at 256, although RGB would accept that length.
    EXPECT_EQ(Xl_SetColorSpacePalette(xl(), kXlColorSpaceRgb, 2, 769, palette), -1);
    EXPECT_TRUE(TakeBytes().empty());
}

TEST_F(XlGraphicsState, LongDashesAreAlwaysSent) {
    // The printer takes 20 values at most: a longer dash goes out as its first 20.
    WORD dashes[25];
    std::iota(dashes, dashes + 25, 1);
    const std::string first20 =
        "SetLineDash LineDashStyle:uint16_array=[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,"
        "20]";
    // Two rounds with identical arguments: both must write, unlike a dash of 20 values or fewer.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Xl_SetLineDash(xl(), 25, dashes, 0), 0);
        EXPECT_EQ(Take(), Lines{first20});
    }
    // 21 is the shortest dash that gets cut. Its offset is kept, while an offset of 0, as in the
    // rounds above, is left out of the operator.
    ASSERT_EQ(Xl_SetLineDash(xl(), 21, dashes, 3), 0);
    EXPECT_EQ(Take(), Lines{first20 + " DashOffset:uint16=3"});
    // 20 is the longest dash the cache can recognise. The first call goes out although the same 20
    // values were just sent with offset 3, and the second is skipped.
    ASSERT_EQ(Xl_SetLineDash(xl(), 20, dashes, 0), 0);
    ASSERT_EQ(Xl_SetLineDash(xl(), 20, dashes, 0), 0);
    EXPECT_EQ(Take(), Lines{first20});
    // The offset counts too.
    ASSERT_EQ(Xl_SetLineDash(xl(), 20, dashes, 4), 0);
    EXPECT_EQ(Take().size(), 1u);
}

TEST_F(XlGraphicsState, MiterLimitsGoOutWhole) {
    // A fraction is the nearest whole limit, at least 1; a whole value goes out as it is.
    struct Case {
        FLOAT limit;
        const char* line;  // null: the same limit as before, skipped
    };
    // The cases run in order on one stream, and a null line relies on the limit left by the case
    // before. 10.5 rounds up to 11, so 10.6 is skipped; 1.4 gives 1, so 0.5, raised to 1, and NaN
    // write nothing. An exact 0 is whole and goes out as 0. 65535.5 is held at the 16-bit maximum,
    // and so is 1e9, which is therefore skipped.
    const Case cases[] = {
        {10.0f, "SetMiterLimit MiterLength:uint16=10"},
        {10.0f, nullptr},
        {10.5f, "SetMiterLimit MiterLength:uint16=11"},
        {10.6f, nullptr},
        {10.4f, "SetMiterLimit MiterLength:uint16=10"},
        {1.4f, "SetMiterLimit MiterLength:uint16=1"},
        {0.5f, nullptr},
        {std::numeric_limits<FLOAT>::quiet_NaN(), nullptr},
        {0.0f, "SetMiterLimit MiterLength:uint16=0"},
        {65535.5f, "SetMiterLimit MiterLength:uint16=65535"},
        {1e9f, nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Xl_SetMiterLimitReal(xl(), c.limit), 0) << c.limit;
        EXPECT_EQ(Take(), c.line ? Lines{c.line} : Lines{}) << c.limit;
    }
    // The whole-number setter shares its cached value with the real one, so the 65535 left by the
    // last cases makes this call a skip.
    ASSERT_EQ(Xl_SetMiterLimit(xl(), 65535), 0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(XlGraphicsState, ClipRectanglesAreRecognisedUntilTheTransformMoves) {
    ASSERT_EQ(Xl_SetClipRectangle(xl(), 0, {10, 20}, {300, 400}), 0);
    ASSERT_EQ(Xl_SetClipRectangle(xl(), 0, {10, 20}, {300, 400}), 0);
    EXPECT_EQ(Take(), Lines{"SetClipRectangle ClipRegion:ubyte=0 "
                            "BoundingBox:sint16_box=(10,20,300,400)"});
    // The same numbers name a different area once the page is rotated, so the cached rectangle
    // must be forgotten. back() below passes over what the rotation itself writes.
    ASSERT_EQ(Xl_SetPageRotation(xl(), 90), 0);
    ASSERT_EQ(Xl_SetClipRectangle(xl(), 0, {10, 20}, {300, 400}), 0);
    EXPECT_EQ(Take().back(),
              "SetClipRectangle ClipRegion:ubyte=0 "
              "BoundingBox:sint16_box=(10,20,300,400)");

    // A rectangle beyond 16 bits goes out under a shift and is still recognised afterwards.
    ASSERT_EQ(Xl_SetClipRectangle(xl(), 0, {-50000, 0}, {50000, 100}), 0);
    // The origin moves to the rectangle's centre, (0,50), leaving half extents of 50000 and 50.
    // 50000 does not fit in a signed 16-bit value, so a scale of 2 halves them to 25000 and 25.
    // Scale and origin are then undone in reverse order, which puts the page transform back where
    // it was.
    EXPECT_EQ(Take(), (Lines{"SetPageOrigin PageOrigin:sint16_xy=(0,50)",
                             "SetPageScale PageScale:real32_xy=(2,2)",
                             "SetClipRectangle ClipRegion:ubyte=0 "
                             "BoundingBox:sint16_box=(-25000,-25,25000,25)",
                             "SetPageScale PageScale:real32_xy=(0.5,0.5)",
                             "SetPageOrigin PageOrigin:sint16_xy=(0,-50)"}));
    // Recognised by the coordinates the caller gave, not the shifted ones. The temporary origin
    // and scale changes must not forget the clip as a real rotation does.
    ASSERT_EQ(Xl_SetClipRectangle(xl(), 0, {-50000, 0}, {50000, 100}), 0);
    EXPECT_TRUE(Take().empty());

    // SetClipToPage after a clip is sent; a replaced clip is always sent.
    ASSERT_EQ(Xl_SetClipToPage(xl()), 0);
    ASSERT_EQ(Xl_SetClipReplace(xl(), 0), 0);
    ASSERT_EQ(Xl_SetClipReplace(xl(), 0), 0);
    EXPECT_EQ(Take(), (Lines{"SetClipToPage", "SetClipReplace ClipRegion:ubyte=0",
                             "SetClipReplace ClipRegion:ubyte=0"}));
}

TEST_F(XlGraphicsState, TheCursorGoesOutThroughAFittedShift) {
    ASSERT_EQ(Xl_SetCursor(xl(), {200, 7}), 0);
    // 100000 is reached in origin steps of at most 32767: three of them make 98301, and 1699 is
    // left. The cursor is set at (0,0) there, and the way back is three steps of -32768 and one of
    // -1696, also 100000 in all. The y of 7 fits in the first step each way.
    ASSERT_EQ(Xl_SetCursor(xl(), {100000, 7}), 0);
    EXPECT_EQ(
        Take(),
        (Lines{"SetCursor Point:ubyte_xy=(200,7)", "SetPageOrigin PageOrigin:sint16_xy=(32767,7)",
               "SetPageOrigin PageOrigin:sint16_xy=(32767,0)",
               "SetPageOrigin PageOrigin:sint16_xy=(32767,0)",
               "SetPageOrigin PageOrigin:sint16_xy=(1699,0)", "SetCursor Point:ubyte_xy=(0,0)",
               "SetPageOrigin PageOrigin:sint16_xy=(-32768,-7)",
               "SetPageOrigin PageOrigin:sint16_xy=(-32768,0)",
               "SetPageOrigin PageOrigin:sint16_xy=(-32768,0)",
               "SetPageOrigin PageOrigin:sint16_xy=(-1696,0)"}));
}

// Builds a pattern 8 by 2 in source size, drawn at 16 by 4, with a two-entry RGB palette. The
// values are positional, so they must follow the field order of XlRasterPattern. The data is only
// pointed to, so the caller's bytes must outlive the result.
XlRasterPattern Pattern(const BYTE* data, DWORD length) {
    // Static because the returned pattern keeps a pointer to it.
    static const BYTE kPalette[6] = {0, 0, 0, 255, 255, 255};
    return {kXlColorSpaceRgb,
            kXlPaletteDepth8,
            6,
            kPalette,
            1,
            0,
            8,
            2,
            16,
            4,
            0,
            0,
            0,
            4,
            length,
            data,
            0,
            0};
}

TEST_F(XlGraphicsState, RasterPatternBrushesAreSentWhenTheirPatternChanges) {
    const BYTE rows[8] = {0xAA, 0, 0, 0, 0x55, 0, 0, 0};
    XlRasterPattern pattern = Pattern(rows, 8);
    ASSERT_EQ(Xl_SetBrushRastPattern(xl(), pattern), 0);
    EXPECT_EQ(Take(),
              (Lines{"SetColorSpace ColorSpace:ubyte=2 PaletteDepth:ubyte=2 "
                     "PaletteData:ubyte_array=[0,0,0,255,255,255]",
                     "BeginRastPattern ColorMapping:ubyte=1 ColorDepth:ubyte=0 "
                     "SourceWidth:uint16=8 SourceHeight:uint16=2 DestinationSize:uint16_xy=(16,4) "
                     "PatternDefineID:sint16=0 PatternPersistence:ubyte=0",
                     "ReadRastPattern StartLine:uint16=0 BlockHeight:uint16=2 "
                     "CompressMode:ubyte=0 data[8]=AA00000055000000",
                     "EndRastPattern", "SetBrushSource PatternSelectID:sint16=0"}));

    // The same pattern under another identifier is not sent again.
    pattern.patternId = 5;
    // Only patternId differs, so the identifier takes no part in the comparison and the brush
    // keeps the pattern selected as 0.
    ASSERT_EQ(Xl_SetBrushRastPattern(xl(), pattern), 0);
    EXPECT_TRUE(Take().empty());

    // Equal bytes placed or scaled otherwise are another pattern.
    const std::function<void(XlRasterPattern&)> changes[] = {
        [](XlRasterPattern& p) { p.originX = 3; },
        [](XlRasterPattern& p) { p.destinationWidth = 32; },
        [](XlRasterPattern& p) {
            // 16 by 1 covers as many pixels as 8 by 2 with the same bytes, so the dimensions must
            // be compared and not just the data.
            p.sourceWidth = 16;
            p.sourceHeight = 1;
        },
        [](XlRasterPattern& p) { p.colorDepth = 2; },
        [&rows](XlRasterPattern& p) {
            // The second row alone: both the bytes and their length differ from the base pattern.
            p.data = rows + 4;
            p.dataLength = 4;
        },
    };
    for (const auto& change : changes) {
        // Starting from the base pattern each time keeps the changes from adding up.
        XlRasterPattern changed = Pattern(rows, 8);
        change(changed);
        ASSERT_EQ(Xl_SetBrushRastPattern(xl(), changed), 0);
        // rfind with position 0 tests for a prefix. Ending in a brush selection shows the pattern
        // was sent; the repeat below shows it was also remembered.
        EXPECT_EQ(Take().back().rfind("SetBrushSource", 0), 0u);
        ASSERT_EQ(Xl_SetBrushRastPattern(xl(), changed), 0);
        EXPECT_TRUE(Take().empty());
    }

    // The pen keeps its own pattern; a grey brush in between makes the pattern go out again.
    ASSERT_EQ(Xl_SetPenRastPattern(xl(), pattern), 0);
    EXPECT_EQ(Take().back(), "SetPenSource PatternSelectID:sint16=5");
    ASSERT_EQ(Xl_SetBrushGray(xl(), 0), 0);
    ASSERT_EQ(Xl_SetBrushRastPattern(xl(), Pattern(rows, 8)), 0);
    Lines lines = Take();
    // The five are the grey brush, then begin, read, end and select for the pattern. The palette
    // is still in force from earlier, so no SetColorSpace comes between them.
    ASSERT_EQ(lines.size(), 5u);  // the colour space stays
    EXPECT_EQ(lines[1].rfind("BeginRastPattern", 0), 0u);
}

TEST_F(XlGraphicsState, ASelectedPatternLeavesTheCachedBrushUnknown) {
    ASSERT_EQ(Xl_SetBrushGray(xl(), 64), 0);
    // Selecting by identifier replaces the grey brush in the printer. If the cache still held grey
    // 64, the next call would be skipped and painting would go on with the pattern.
    ASSERT_EQ(Xl_SetBrushPattern(xl(), 3, 10, 0, 8, 8), 0);
    ASSERT_EQ(Xl_SetBrushGray(xl(), 64), 0);
    EXPECT_EQ(Take(), (Lines{"SetBrushSource GrayLevel:ubyte=64",
                             "SetBrushSource PatternSelectID:sint16=3 "
                             "PatternOrigin:sint16_xy=(10,0) NewDestinationSize:uint16_xy=(8,8)",
                             "SetBrushSource GrayLevel:ubyte=64"}));
}

TEST_F(XlGraphicsState, AFailedWriteLeavesTheCacheAsItWas) {
    ASSERT_EQ(Xl_SetPenWidth(xl(), 3), 0);
    FailAfter(channel(), printer_, 1);
    EXPECT_EQ(Xl_SetPenWidth(xl(), 9), -1);
    // The cache may take the new width only after the write succeeds. If it held 9 here, a retry
    // would be skipped and the printer would never receive it.
    EXPECT_EQ(cache().penWidth, 3);
    FailAfter(channel(), printer_, 0);
    EXPECT_EQ(Xl_SetBrushRgb(xl(), 1, 2, 3), -1);
    // No brush was sent before the failure, so it has to stay unknown, and the next brush call
    // will write.
    EXPECT_EQ(cache().brush.kind, kXlPaintUnknown);
    FailAfter(channel(), printer_, 4);
    EXPECT_EQ(Xl_SetClipRectangle(xl(), 0, {0, 0}, {5, 5}), -1);
    // The same rule for the clip: a rectangle that failed to go out must not be recognised later
    // as the one in force.
    EXPECT_EQ(cache().clipState, kXlClipUnknown);
}

}  // namespace

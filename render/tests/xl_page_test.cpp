// Session, page, page-transform, stream and comment operators as the printer receives them, the
// coordinate shift around a single operator, and the page CTM decomposition.
#include "render/xl/xl_page.h"

#include <cmath>

#include "render/xl/ctm_state.h"
#include "render/xl/xl_graphics_state.h"
#include "xl_stream_fixture.h"

namespace {

// Drives the page-level writer functions against the fixture's stream and compares what they
// wrote, decoded by Take() to one text line an operator or read raw through TakeBytes(). Either
// call also empties the stream, so a test calls Take() without looking at the result when it only
// wants to drop the set-up's output before the step it checks. The writer's answers depend on more
// than its arguments: the stream's orientation, its page CTM state and the cache of sent state
// also matter, and some tests set these directly.
class XlPage : public XlWriterTest {};

// Arguments equal to kXlOmit and an empty media type produce no attribute, while a plain 0, such
// as the duplex side here, is sent.
TEST_F(XlPage, FramesSessionsAndPages) {
    ASSERT_EQ(Xl_BeginSession(xl(), 600, 600, 0, 3), 0);
    ASSERT_EQ(Xl_OpenDataSource(xl(), 0, 1), 0);
    ASSERT_EQ(Xl_BeginPage(xl(), 0, 1, 2, 0, 0, 0, "", 0, kXlOmit, 1, 0), 0);
    ASSERT_EQ(Xl_EndPage(xl(), 0), 0);
    // No page is open at this second EndPage, and the writer still accepts it: it leaves the
    // nesting to its caller. The call is here for the copy count, which is written when it is 3
    // and left out when it is 0.
    ASSERT_EQ(Xl_EndPage(xl(), 3), 0);
    ASSERT_EQ(Xl_CloseDataSource(xl()), 0);
    ASSERT_EQ(Xl_EndSession(xl()), 0);
    EXPECT_EQ(Take(),
              (Lines{"BeginSession UnitsPerMeasure:uint16_xy=(600,600) Measure:ubyte=0 "
                     "ErrorReport:ubyte=3",
                     "OpenDataSource SourceType:ubyte=0 DataOrg:ubyte=1",
                     "BeginPage Orientation:ubyte=0 MediaSource:ubyte=1 MediaSize:ubyte=2 "
                     "MediaDestination:ubyte=0 DuplexPageMode:ubyte=1 "
                     "DuplexPageSide:ubyte=0",
                     "EndPage", "EndPage PageCopies:uint16=3", "CloseDataSource", "EndSession"}));
}

// Checks which attributes depend on others. Sizes 0xFFFF and 0x8000 select the custom width and
// height, while size 5 drops them although 8.5 x 14 is passed each time. A source of 0x8001 and a
// side of 0xFFFF are not sent, a side of 1 is ignored when no duplex mode is given, and a null
// media type counts the same as an empty one.
TEST_F(XlPage, BeginPageLeavesOutWhatIsNotGiven) {
    struct Case {
        WORD source, size, destination, simplex, duplex, side;
        const char* type;
        const char* line;
    };
    const Case cases[] = {
        {kXlOmit, 0xFFFF, kXlOmit, kXlOmit, kXlOmit, kXlOmit, "",
         "BeginPage Orientation:ubyte=1 CustomMediaSize:real32_xy=(8.5,14) "
         "CustomMediaSizeUnits:ubyte=0"},
        {4, 0x8000, 1, 0, kXlOmit, 1, "Plain",
         "BeginPage Orientation:ubyte=1 MediaSource:ubyte=4 CustomMediaSize:real32_xy=(8.5,14) "
         "CustomMediaSizeUnits:ubyte=0 MediaType:ubyte_array=\"Plain\" MediaDestination:ubyte=1 "
         "SimplexPageMode:ubyte=0"},
        {0x8001, 5, kXlOmit, kXlOmit, 0, 0xFFFF, nullptr,
         "BeginPage Orientation:ubyte=1 MediaSize:ubyte=5 DuplexPageMode:ubyte=0"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Xl_BeginPage(xl(), 1, c.source, c.size, 8.5f, 14.0f, 0, c.type, c.destination,
                               c.simplex, c.duplex, c.side),
                  0);
        EXPECT_EQ(Take(), Lines{c.line});
    }
}

// The same grey and pen width are set before and after BeginPage and must go out both times. A
// printer starts a page with default graphics state, so a value skipped because the previous page
// had sent it would be missing on the new one.
TEST_F(XlPage, EveryPageStartsWithTheStateCacheForgotten) {
    Xl_SetBrushGray(xl(), 10);
    Xl_SetPenWidth(xl(), 4);
    Xl_BeginPage(xl(), 0, kXlOmit, 2, 0, 0, 0, "", kXlOmit, kXlOmit, kXlOmit, kXlOmit);
    Xl_SetBrushGray(xl(), 10);
    Xl_SetPenWidth(xl(), 4);
    EXPECT_EQ(Take(),
              (Lines{"SetBrushSource GrayLevel:ubyte=10", "SetPenWidth PenWidth:uint16=4",
                     "BeginPage Orientation:ubyte=0 MediaSize:ubyte=2",
                     "SetBrushSource GrayLevel:ubyte=10", "SetPenWidth PenWidth:uint16=4"}));
}

// The operator carries signed 16-bit values and adds to the current origin, so a far move is split
// into steps: 100000 = 3 x 32767 + 1699, and -40000 = -32768 - 7232. A y that fits goes out whole
// in the first step and is 0 afterwards, or it would be applied repeatedly. A move of (0,0) still
// writes one operator.
TEST_F(XlPage, OriginsGoOutInSixteenBitSteps) {
    ASSERT_EQ(Xl_SetPageOriginClamped(xl(), 100000, 0), 0);
    ASSERT_EQ(Xl_SetPageOriginClamped(xl(), 0, 0), 0);
    ASSERT_EQ(Xl_SetPageOriginClamped(xl(), -40000, 5), 0);
    EXPECT_EQ(Take(), (Lines{"SetPageOrigin PageOrigin:sint16_xy=(32767,0)",
                             "SetPageOrigin PageOrigin:sint16_xy=(32767,0)",
                             "SetPageOrigin PageOrigin:sint16_xy=(32767,0)",
                             "SetPageOrigin PageOrigin:sint16_xy=(1699,0)",
                             "SetPageOrigin PageOrigin:sint16_xy=(0,0)",
                             "SetPageOrigin PageOrigin:sint16_xy=(-32768,5)",
                             "SetPageOrigin PageOrigin:sint16_xy=(-7232,0)"}));
}

TEST_F(XlPage, RotationsFoldIntoOneTurn) {
    // Whole turns are taken off and the sign is kept: 30000 - 83 x 360 = 120, and -450 becomes
    // -90. A non-zero multiple of 360 is sent as a full turn, 360 or -360, and not as 0.
    const std::pair<SHORT, int> angles[] = {{450, 90},    {-450, -90},  {361, 1},   {-361, -1},
                                            {720, 360},   {-720, -360}, {360, 360}, {-360, -360},
                                            {30000, 120}, {0, 0}};
    for (auto [angle, sent] : angles) {
        ASSERT_EQ(Xl_SetPageRotation(xl(), angle), 0);
        EXPECT_EQ(Take(), Lines{"SetPageRotation PageAngle:sint16=" + std::to_string(sent)})
            << angle;
    }
}

TEST_F(XlPage, ACoordinateShiftIsUndoneInReverse) {
    // An identity shift must cost no bytes in either direction.
    ASSERT_EQ(Xl_PushCoordShift(xl(), kXlIdentityShift), 0);
    ASSERT_EQ(Xl_PopCoordShift(xl(), kXlIdentityShift), 0);
    EXPECT_TRUE(Take().empty());

    // The fields are x, y, angle and the two scales; parts that change nothing are not written.
    // The reciprocal of 2 is exactly 0.5 in binary floating point, so the pop can send the inverse
    // scale.
    const XlCoordShift scaled = {0, 0, 0, 2.0f, 2.0f};
    ASSERT_EQ(Xl_PushCoordShift(xl(), scaled), 0);
    ASSERT_EQ(Xl_PopCoordShift(xl(), scaled), 0);
    EXPECT_EQ(Take(), (Lines{"SetPageScale PageScale:real32_xy=(2,2)",
                             "SetPageScale PageScale:real32_xy=(0.5,0.5)"}));

    // All parts together fix the order of a push: origin, then rotation, then scale. The x of
    // 70000 needs three steps, 2 x 32767 + 4466, and the y of -3 travels with the first.
    const XlCoordShift full = {70000, -3, 90, 4.0f, 4.0f};
    ASSERT_EQ(Xl_PushCoordShift(xl(), full), 0);
    EXPECT_EQ(Take(), (Lines{"SetPageOrigin PageOrigin:sint16_xy=(32767,-3)",
                             "SetPageOrigin PageOrigin:sint16_xy=(32767,0)",
                             "SetPageOrigin PageOrigin:sint16_xy=(4466,0)",
                             "SetPageRotation PageAngle:sint16=90",
                             "SetPageScale PageScale:real32_xy=(4,4)"}));
}

TEST_F(XlPage, APopThatWouldNotRestoreExactlySendsThePageTransformAgain) {
    // A divisor of 3 has no exact reciprocal: without a page CTM the default one comes back.
    const XlCoordShift thirds = {1000, 0, 0, 3.0f, 3.0f};
    // This push matters only for its output, which is thrown away. The later pops have no push
    // before them, since the pop works from the shift it is given and the page CTM in force.
    ASSERT_EQ(Xl_PushCoordShift(xl(), thirds), 0);
    Take();
    ASSERT_EQ(Xl_PopCoordShift(xl(), thirds), 0);
    EXPECT_EQ(Take(), Lines{"SetPageDefaultCTM"});

    // With a page CTM in force, that CTM comes back.
    const Matrix2x3 half = {0.5f, 0, 0, 0.5f, 100, 200};
    ASSERT_EQ(Gfx_ApplyPageCtm(xl()->ctmState, half), 0);
    Take();
    ASSERT_EQ(Xl_PopCoordShift(xl(), thirds), 0);
    // The whole page transform is sent again, starting from the default CTM, so nothing left by
    // the inexact scale survives.
    EXPECT_EQ(Take(), (Lines{"SetPageRotation PageAngle:sint16=0", "SetPageDefaultCTM",
                             "SetPageOrigin PageOrigin:sint16_xy=(100,200)",
                             "SetPageScale PageScale:real32_xy=(0.5,0.5)",
                             "SetPageRotation PageAngle:sint16=0"}));

    // Under a scale of a power of two an origin shift is undone step by step ...
    const XlCoordShift moved = {40000, 0, 0, 1.0f, 1.0f};
    // With a page scale of 0.5 the products are exact, so the negated origin, -40000 in two steps,
    // is enough.
    ASSERT_EQ(Xl_PopCoordShift(xl(), moved), 0);
    EXPECT_EQ(Take(), (Lines{"SetPageOrigin PageOrigin:sint16_xy=(-32768,0)",
                             "SetPageOrigin PageOrigin:sint16_xy=(-7232,0)"}));
    // ... but not under a page scale whose products round.
    const Matrix2x3 a5 = {0.7071f, 0, 0, 0.7071f, 0, 0};
    ASSERT_EQ(Gfx_ApplyPageCtm(xl()->ctmState, a5), 0);
    Take();
    ASSERT_EQ(Xl_PopCoordShift(xl(), moved), 0);
    // The second line is the one to check, because a page transform sent again opens with a
    // rotation, as in the list above.
    EXPECT_EQ(Take().at(1), "SetPageDefaultCTM");
}

// The expected lines share one order: rotation for the stream's orientation, default CTM, origin,
// scale, then the matrix's own quarter turn. Scales are sent as magnitudes, with signs and zero
// entries deciding the turn, so (-1,0,0,-1) gives scale (1,1) and 180. Offsets are cut toward
// zero: 10.9 becomes 10 and -20.9 becomes -20. A negative determinant, as in (-1,0,0,1), adds the
// MIRROR comment first.
TEST_F(XlPage, PageTransformsDecomposeIntoScaleAndQuarterTurns) {
    struct Case {
        Matrix2x3 m;
        LONG orientation;
        Lines lines;
    };
    const float c = std::cos(30.0f * 3.14159265f / 180.0f),
                s = std::sin(30.0f * 3.14159265f / 180.0f);
    const Case cases[] = {
        {{2, 0, 0, 3, 10.9f, -20.9f},
         kXlUpright,
         {"SetPageRotation PageAngle:sint16=0", "SetPageDefaultCTM",
          "SetPageOrigin PageOrigin:sint16_xy=(10,-20)", "SetPageScale PageScale:real32_xy=(2,3)",
          "SetPageRotation PageAngle:sint16=0"}},
        {{-1, 0, 0, -1, 0, 0},
         kXlTurned90,
         {"SetPageRotation PageAngle:sint16=90", "SetPageDefaultCTM",
          "SetPageOrigin PageOrigin:sint16_xy=(0,0)", "SetPageScale PageScale:real32_xy=(1,1)",
          "SetPageRotation PageAngle:sint16=180"}},
        {{0, -1, 1, 0, 0, 0},
         kXlTurned180,
         {"SetPageRotation PageAngle:sint16=180", "SetPageDefaultCTM",
          "SetPageOrigin PageOrigin:sint16_xy=(0,0)", "SetPageScale PageScale:real32_xy=(1,1)",
          "SetPageRotation PageAngle:sint16=90"}},
        {{0, 2, -2, 0, 0, 0},
         kXlTurned270,
         {"SetPageRotation PageAngle:sint16=270", "SetPageDefaultCTM",
          "SetPageOrigin PageOrigin:sint16_xy=(0,0)", "SetPageScale PageScale:real32_xy=(2,2)",
          "SetPageRotation PageAngle:sint16=270"}},
        {{-1, 0, 0, 1, 0, 0},
         7,
         {"Comment CommentData:ubyte_array=\"MIRROR!!!\"", "SetPageRotation PageAngle:sint16=0",
          "SetPageDefaultCTM", "SetPageOrigin PageOrigin:sint16_xy=(0,0)",
          "SetPageScale PageScale:real32_xy=(1,1)", "SetPageRotation PageAngle:sint16=0"}},
        {{0, 1, 1, 0, 0, 0},
         kXlUpright,
         {"Comment CommentData:ubyte_array=\"MIRROR!!!\"", "SetPageRotation PageAngle:sint16=0",
          "SetPageDefaultCTM", "SetPageOrigin PageOrigin:sint16_xy=(0,0)",
          "SetPageScale PageScale:real32_xy=(1,1)", "SetPageRotation PageAngle:sint16=90"}},
    };
    for (const Case& k : cases) {
        // The orientation is read from the stream when the CTM is sent and picks the first angle;
        // the unknown value 7 is handled as upright.
        xl()->orientation = k.orientation;
        ASSERT_EQ(Xl_SendPageCtm(xl(), k.m), 0);
        EXPECT_EQ(Take(), k.lines) << k.m.m11 << " " << k.m.m12;
    }

    // Turned by 30 degrees: a note, and the lengths of the rows as scales.
    xl()->orientation = kXlUpright;
    // Row one is 2(c, s) and row two 3(-s, c), so their lengths are 2 and 3 whatever the angle,
    // because c and s squared add up to 1.
    const Matrix2x3 turned = {2 * c, 2 * s, -3 * s, 3 * c, 0, 0};
    ASSERT_EQ(Xl_SendPageCtm(xl(), turned), 0);
    Lines lines = Take();
    EXPECT_EQ(lines.front(), "Comment CommentData:ubyte_array=\"CTM!!!\"");
    // Index 4 is the scale, after the note, rotation, default CTM and origin. Searching backwards
    // from position 0 makes this a starts-with test, so the second scale's digits are not pinned
    // here; the two row lengths are checked with a tolerance below.
    EXPECT_EQ(lines.at(4).rfind("SetPageScale PageScale:real32_xy=(2", 0), 0u) << lines.at(4);
    EXPECT_NEAR(Xl_Hypot(turned.m11, turned.m12), 2.0f, 1e-6f);
    EXPECT_NEAR(Xl_Hypot(turned.m21, turned.m22), 3.0f, 1e-6f);
}

TEST_F(XlPage, PythagoreanSumsStayFiniteAndExact) {
    EXPECT_EQ(Xl_Hypot(3, 4), 5.0f);
    EXPECT_EQ(Xl_Hypot(-5, 0), 5.0f);
    EXPECT_EQ(Xl_Hypot(0, 0), 0.0f);
    // Squaring 3e30 directly would overflow a float, whose limit is about 3.4e38. The tolerance of
    // 1e24 is only a few float steps at this size.
    EXPECT_NEAR(Xl_Hypot(3e30f, 4e30f), 5e30f, 1e24f);
    EXPECT_NEAR(Xl_Hypot(1, 1), std::sqrt(2.0f), 1e-7f);
}

TEST_F(XlPage, WritesStreamsAndComments) {
    ASSERT_EQ(Xl_BeginStream(xl(), "MACRO"), 0);
    // The stream name's count is always 16-bit.
    EXPECT_EQ(TakeBytes(),
              (std::vector<BYTE>{0xC8, 0xC1, 5, 0, 'M', 'A', 'C', 'R', 'O', 0xF8, 139, 0x5B}));
    // The length goes out as four bytes, lowest first: 300 is 0x012C, hence 0x2C, 1, 0, 0.
    ASSERT_EQ(Xl_ReadStream(xl(), 300), 0);
    EXPECT_EQ(TakeBytes(), (std::vector<BYTE>{0xC2, 0x2C, 1, 0, 0, 0xF8, 140, 0x5C}));
    ASSERT_EQ(Xl_ExecStream(xl(), "MACRO"), 0);
    ASSERT_EQ(Xl_PushGS(xl()), 0);
    ASSERT_EQ(Xl_PopGS(xl()), 0);
    // Only the low byte is printed, as two hex digits: 0x103 gives 03.
    ASSERT_EQ(Xl_CommentPc(xl(), 0x103), 0);
    // Both arguments are folded into one byte: 1 and 1 give 05, while 0x40 in the second leaves no
    // trace in the next call.
    ASSERT_EQ(Xl_CommentSr(xl(), 1, 1), 0);
    ASSERT_EQ(Xl_CommentSr(xl(), 0, 0x40), 0);
    ASSERT_EQ(Xl_CommentCc(xl()), 0);
    EXPECT_EQ(Take(), (Lines{"ExecStream StreamName:ubyte_array=\"MACRO\"", "PushGS", "PopGS",
                             "Comment CommentData:ubyte_array=\"KVPC=03\"",
                             "Comment CommentData:ubyte_array=\"KVSR=05\"",
                             "Comment CommentData:ubyte_array=\"KVSR=00\"",
                             "Comment CommentData:ubyte_array=\"KVCC=00\""}));
}

// The cached clip state is set by hand, so no clip operator is involved. Even a scale of 1 by 1
// makes a path clip unknown, while a clip to the page stays known through a default CTM and an
// origin move.
TEST_F(XlPage, TransformOperatorsForgetAClipButNotThePage) {
    cache().clipState = kXlClipPath;
    ASSERT_EQ(Xl_SetPageScale(xl(), 1, 1), 0);
    EXPECT_EQ(cache().clipState, kXlClipUnknown);
    cache().clipState = kXlClipPage;
    ASSERT_EQ(Xl_SetPageDefaultCTM(xl()), 0);
    ASSERT_EQ(Xl_SetPageOrigin(xl(), 1, 1), 0);
    EXPECT_EQ(cache().clipState, kXlClipPage);
}

}  // namespace

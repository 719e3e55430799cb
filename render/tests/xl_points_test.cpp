// Coordinate fitting and point packing: shifts and divisors at the sint16 boundaries, the value
// classes, and how many points of which type one path operator takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <windows.h>

#include "plat/le_bytes.h"
#include "render/xl/xl_points.h"

namespace {

bool operator==(POINTL a, POINTL b) {
    return a.x == b.x && a.y == b.y;
}

struct Encoded {
    std::vector<BYTE> bytes;
    BYTE type = 0;
    int count = 0;
    int relative = -1;
};

Encoded Encode(std::vector<POINTL> points, POINTL* current, bool relative, bool curve,
               XlCoordShift shift = kXlIdentityShift) {
    Encoded e;
    BYTE* buffer = Xl_EncodePoints(static_cast<ULONG>(points.size()), points.data(), shift, &e.type,
                                   &e.count, current, relative ? &e.relative : nullptr, curve);
    if (buffer) {
        int size = e.type < 2 ? 2 : 4;
        e.bytes.assign(buffer, buffer + size * e.count);
        GlobalFree(buffer);
    }
    return e;
}

TEST(XlFitPoints, FitsEveryValueIntoSInt16AtTheSpanBoundaries) {
    struct Case {
        LONG low, high;
        FLOAT divisor;
    };
    // The first point lies outside sint16 so that fitting runs; the span is high - low.
    const Case cases[] = {
        {40000, 40000 + 65534, 1.0f},  {40000, 40000 + 65535, 2.0f},
        {40000, 40000 + 65536, 2.0f},  {40000, 40000 + 131070, 2.0f},
        {40000, 40000 + 131071, 3.0f}, {-2000000000, 2000000000, 61036.0f},
    };
    for (const Case& c : cases) {
        POINTL points[] = {{c.low, 7}, {c.high, 7}, {c.low + 1, 7}};
        XlCoordShift shift;
        Xl_FitPoints(3, points, &shift);
        EXPECT_EQ(shift.sx, c.divisor) << "span " << (int64_t{c.high} - c.low);
        EXPECT_EQ(shift.sy, c.divisor);
        for (const POINTL& p : points) {
            EXPECT_GE(p.x, -32768) << "span " << (int64_t{c.high} - c.low);
            EXPECT_LE(p.x, 32767) << "span " << (int64_t{c.high} - c.low);
        }
        // What the encoder makes of the original points under the shift fits too.
        POINTL original[] = {{c.low, 7}, {c.high, 7}};
        for (const POINTL& p : original) {
            POINTL q = Xl_ApplyCoordShift(shift, p);
            EXPECT_TRUE(Xl_PointValueClass(q.x) & kXlFitsSInt16) << q.x;
        }
    }
}

TEST(XlFitPoints, CentresOnTheBoundingBox) {
    // Within sint16 nothing moves, whatever the span.
    POINTL inside[] = {{-32768, 0}, {32767, 100}};
    XlCoordShift shift;
    Xl_FitPoints(2, inside, &shift);
    EXPECT_EQ(shift.dx, 0);
    EXPECT_EQ(shift.sx, 1.0f);
    EXPECT_TRUE(inside[0] == (POINTL{-32768, 0}));

    POINTL wide[] = {{-40000, 0}, {40000, 0}};
    Xl_FitPoints(2, wide, &shift);
    EXPECT_EQ(shift.dx, 0);
    EXPECT_EQ(shift.dy, 0);
    EXPECT_EQ(shift.sx, 2.0f);
    EXPECT_TRUE(wide[0] == (POINTL{-20000, 0}));
    EXPECT_TRUE(wide[1] == (POINTL{20000, 0}));

    // A lone point that does not fit becomes the origin itself.
    POINTL one[] = {{100000, -70000}};
    Xl_FitPoints(1, one, &shift);
    EXPECT_EQ(shift.dx, 100000);
    EXPECT_EQ(shift.dy, -70000);
    EXPECT_EQ(shift.angle, 0);
    EXPECT_TRUE(one[0] == (POINTL{0, 0}));
}

TEST(XlFitPoints, ShiftsDivideAsFloatsTruncatingTowardZero) {
    XlCoordShift shift = {1000, 0, 0, 3.0f, 3.0f};
    EXPECT_TRUE(Xl_ApplyCoordShift(shift, {993, 7}) == (POINTL{-2, 2}));
    EXPECT_TRUE(Xl_ApplyCoordShiftRel(shift, {5, -5}, {0, 0}) == (POINTL{1, -1}));
    // Extreme coordinates cannot overflow: the difference saturates and fits no type.
    XlCoordShift far = {INT32_MIN, 0, 0, 1.0f, 1.0f};
    EXPECT_EQ(Xl_PointValueClass(Xl_ApplyCoordShift(far, {INT32_MAX, 0}).x), 0);
}

TEST(XlPointTypes, ClassesAndTheirPointTypes) {
    const std::pair<LONG, int> classes[] = {
        {-32769, 0}, {-32768, 8}, {-129, 8}, {-128, 10},  {-1, 10},   {0, 15},    {127, 15},
        {128, 13},   {255, 13},   {256, 12}, {32767, 12}, {32768, 4}, {65535, 4}, {65536, 0},
    };
    for (auto [value, bits] : classes)
        EXPECT_EQ(Xl_PointValueClass(value), bits) << value;

    const struct {
        int bits, size;
        BYTE type;
    } choices[] = {{15, 2, kXlPointSByte},
                   {13, 2, kXlPointUByte},
                   {12, 4, kXlPointSInt16},
                   {4, 4, kXlPointUInt16},
                   {8, 4, kXlPointSInt16}};
    for (auto c : choices) {
        BYTE type = 99;
        EXPECT_EQ(Xl_ChoosePointType(c.bits, &type), c.size) << c.bits;
        EXPECT_EQ(type, c.type) << c.bits;
    }
    BYTE untouched = 99;
    EXPECT_EQ(Xl_ChoosePointType(0, &untouched), 0);
    EXPECT_EQ(untouched, 99);
}

TEST(XlEncodePoints, ChoosesTheSmallestTypeAbsoluteOrRelative) {
    // 0..127 goes out as signed bytes; one 200 makes it unsigned bytes.
    Encoded e = Encode({{1, 2}, {127, 0}}, nullptr, false, false);
    EXPECT_EQ(e.type, kXlPointSByte);
    EXPECT_EQ(e.bytes, (std::vector<BYTE>{1, 2, 127, 0}));
    e = Encode({{1, 2}, {200, 0}}, nullptr, false, false);
    EXPECT_EQ(e.type, kXlPointUByte);

    // Far from the origin but in small steps: relative signed bytes beat absolute sint16.
    POINTL current = {10000, 10000};
    e = Encode({{10010, 10000}, {10010, 9990}}, &current, true, false);
    EXPECT_EQ(e.relative, 1);
    EXPECT_EQ(e.type, kXlPointSByte);
    EXPECT_EQ(e.bytes, (std::vector<BYTE>{10, 0, 0, 0xF6}));
    EXPECT_TRUE(current == (POINTL{10010, 9990}));

    // Equal sizes: relative wins.
    current = {0, 0};
    e = Encode({{5, 5}, {6, 6}}, &current, true, false);
    EXPECT_EQ(e.relative, 1);
    EXPECT_EQ(e.bytes, (std::vector<BYTE>{5, 5, 1, 1}));

    // Larger relative steps than absolute values: absolute, but the current point still moves.
    current = {-30000, 0};
    e = Encode({{10, 10}, {20, 20}}, &current, true, false);
    EXPECT_EQ(e.relative, 0);
    EXPECT_EQ(e.type, kXlPointSByte);
    EXPECT_TRUE(current == (POINTL{20, 20}));
}

TEST(XlEncodePoints, CurvesAreRelativeToThePreviousCurveEnd) {
    POINTL current = {100, 100};
    Encoded e = Encode({{101, 100}, {102, 101}, {103, 103}, {104, 103}, {105, 104}, {106, 106}},
                       &current, true, true);
    EXPECT_EQ(e.count, 6);
    EXPECT_EQ(e.relative, 1);
    EXPECT_EQ(e.type, kXlPointSByte);
    EXPECT_EQ(e.bytes, (std::vector<BYTE>{1, 0, 2, 1, 3, 3, 1, 0, 2, 1, 3, 3}));
    EXPECT_TRUE(current == (POINTL{106, 106}));
}

TEST(XlEncodePoints, StopsWhereTheTypeWouldNoLongerFit) {
    // The third point needs uint16 while the first two are negative: no common type.
    Encoded e = Encode({{-5, 0}, {-6, 0}, {40000, 0}}, nullptr, false, false);
    EXPECT_EQ(e.count, 2);
    // The first point does not fit at all.
    e = Encode({{70000, 0}}, nullptr, false, false);
    EXPECT_EQ(e.count, 0);
    EXPECT_EQ(e.type, kXlPointNone);
    EXPECT_TRUE(e.bytes.empty());
    // No more than one operator's worth of points.
    std::vector<POINTL> many(70000, POINTL{1, 1});
    e = Encode(many, nullptr, false, false);
    EXPECT_EQ(e.count, 65535);
    EXPECT_EQ(e.bytes.size(), 2u * 65535);
}

TEST(XlEncodePoints, WritesSixteenBitPointsLittleEndian) {
    Encoded e = Encode({{-300, 1000}}, nullptr, false, false);
    ASSERT_EQ(e.type, kXlPointSInt16);
    EXPECT_EQ(static_cast<int16_t>(le::Load16(e.bytes.data())), -300);
    EXPECT_EQ(le::Load16(e.bytes.data() + 2), 1000);
}

}  // namespace

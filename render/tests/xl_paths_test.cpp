// Path operators and point lists: what the printer receives for short lists, and for lists of
// any length and range the device points that the printer reconstructs from the pieces, their
// shifts and their point types.
#include "render/xl/xl_paths.h"

#include <cmath>
#include <cstdint>

#include "plat/le_bytes.h"
#include "render/xl/xl_vocabulary.h"
#include "xl_stream_fixture.h"

namespace {

// Follows the page origin and scale that shifts change, and turns the path operators' points
// back into device points, as the printer does.
struct PathReplay {
    double tx = 0, ty = 0, sx = 1, sy = 1;
    double cx = 0, cy = 0;  // current point, device
    std::vector<std::pair<double, double>> points;

    void Run(const std::vector<XldOperator>& ops) {
        for (const XldOperator& op : ops) {
            if (op.code == xlop::SetPageOrigin) {
                const auto& e = op.Find(xlattr::PageOrigin)->elements;
                tx += e[0] * sx;
                ty += e[1] * sy;
            } else if (op.code == xlop::SetPageScale) {
                const auto& e = op.Find(xlattr::PageScale)->elements;
                sx *= e[0];
                sy *= e[1];
            } else if (op.code == xlop::LinePath || op.code == xlop::LineRelPath ||
                       op.code == xlop::BezierPath || op.code == xlop::BezierRelPath) {
                Points(op);
            }
        }
    }

    void Points(const XldOperator& op) {
        const bool relative = op.code == xlop::LineRelPath || op.code == xlop::BezierRelPath;
        const bool curves = op.code == xlop::BezierPath || op.code == xlop::BezierRelPath;
        const int type = static_cast<int>(op.Find(xlattr::PointType)->elements[0]);
        const int count = static_cast<int>(op.Find(xlattr::NumberOfPoints)->elements[0]);
        const int size = type < 2 ? 2 : 4;
        double bx = cx, by = cy;  // reference of relative points
        for (int i = 0; i < count; ++i) {
            const BYTE* p = op.data.data() + i * size;
            double x, y;
            switch (type) {
                case 0:
                    x = p[0], y = p[1];
                    break;
                case 1:
                    x = static_cast<int8_t>(p[0]), y = static_cast<int8_t>(p[1]);
                    break;
                case 2:
                    x = le::Load16(p), y = le::Load16(p + 2);
                    break;
                default:
                    x = static_cast<int16_t>(le::Load16(p));
                    y = static_cast<int16_t>(le::Load16(p + 2));
            }
            double dx = relative ? bx + x * sx : tx + x * sx;
            double dy = relative ? by + y * sy : ty + y * sy;
            points.push_back({dx, dy});
            if (!curves || i % 3 == 2) {
                cx = dx;
                cy = dy;
                bx = cx;
                by = cy;
            }
        }
    }
};

class XlPaths : public XlWriterTest {
  protected:
    std::vector<XldOperator> TakeOperators() {
        std::vector<BYTE> bytes = TakeBytes();
        XldStream stream;
        XldError error;
        EXPECT_EQ(Xld_Decode(bytes.data(), bytes.size(), XldMode::Fragment, &stream, &error), 0)
            << error.message;
        return stream.operators;
    }
    // Sends the list and checks that every device point comes back within the divisor.
    void RoundTrip(const std::vector<POINTL>& list, POINTL current, bool curves, double tolerance) {
        int result =
            curves
                ? Xl_SendBezierPoints(xl(), static_cast<ULONG>(list.size()), list.data(), current)
                : Xl_SendLinePoints(xl(), static_cast<ULONG>(list.size()), list.data(), current);
        ASSERT_EQ(result, 0);
        PathReplay replay;
        replay.cx = current.x;
        replay.cy = current.y;
        replay.Run(TakeOperators());
        ASSERT_EQ(replay.points.size(), list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_NEAR(replay.points[i].first, list[i].x, tolerance) << "point " << i;
            EXPECT_NEAR(replay.points[i].second, list[i].y, tolerance) << "point " << i;
        }
        // Every shift was undone.
        EXPECT_EQ(replay.tx, 0);
        EXPECT_EQ(replay.ty, 0);
        EXPECT_EQ(replay.sx, 1);
    }
};

TEST_F(XlPaths, ShortListsGoOutAsOneOperatorInTheSmallestForm) {
    const POINTL curves[] = {{101, 100}, {102, 101}, {103, 103},
                             {104, 103}, {105, 104}, {106, 106}};
    ASSERT_EQ(Xl_SendBezierPoints(xl(), 6, curves, {100, 100}), 0);
    EXPECT_EQ(Take(), Lines{"BezierRelPath NumberOfPoints:uint16=6 PointType:ubyte=1 "
                            "data[12]=010002010303010002010303"});

    // A line point beyond 16 bits: the origin moves onto it and the point is (0, 0).
    const POINTL far[] = {{100000, 0}};
    ASSERT_EQ(Xl_SendLinePoints(xl(), 1, far, {0, 0}), 0);
    EXPECT_EQ(Take(), (Lines{"SetPageOrigin PageOrigin:sint16_xy=(32767,0)",
                             "SetPageOrigin PageOrigin:sint16_xy=(32767,0)",
                             "SetPageOrigin PageOrigin:sint16_xy=(32767,0)",
                             "SetPageOrigin PageOrigin:sint16_xy=(1699,0)",
                             "LinePath NumberOfPoints:uint16=1 PointType:ubyte=1 data[2]=0000",
                             "SetPageOrigin PageOrigin:sint16_xy=(-32768,0)",
                             "SetPageOrigin PageOrigin:sint16_xy=(-32768,0)",
                             "SetPageOrigin PageOrigin:sint16_xy=(-32768,0)",
                             "SetPageOrigin PageOrigin:sint16_xy=(-1696,0)"}));
}

TEST_F(XlPaths, LongListsAreSplitNeverTruncated) {
    std::vector<POINTL> zigzag(70000);
    for (size_t i = 0; i < zigzag.size(); ++i)
        zigzag[i] = {static_cast<LONG>(i % 2 ? 300 : 20), static_cast<LONG>(i % 1000)};
    RoundTrip(zigzag, {0, 0}, false, 0);

    std::vector<POINTL> curves(3 * 30000);
    for (size_t i = 0; i < curves.size(); ++i)
        curves[i] = {static_cast<LONG>(i), static_cast<LONG>(i / 3)};
    ASSERT_EQ(Xl_SendBezierPoints(xl(), static_cast<ULONG>(curves.size()), curves.data(), {0, 0}),
              0);
    std::vector<XldOperator> ops = TakeOperators();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].Find(xlattr::NumberOfPoints)->elements[0], 65535);
    EXPECT_EQ(ops[1].Find(xlattr::NumberOfPoints)->elements[0], 90000 - 65535);
}

TEST_F(XlPaths, PointsFarApartArriveWhereTheyWere) {
    // Lines jumping across the whole 32-bit range, never scaled.
    RoundTrip({{5, 5}, {3000000, -2000000}, {3000010, -2000000}, {-40000, 40000}, {7, 7}}, {0, 0},
              false, 0);
    // Curves in distant places, each refitted to its own origin.
    RoundTrip({{10, 0},
               {20, 10},
               {30, 0},
               {1000000, 1000000},
               {1000010, 1000005},
               {1000020, 1000000},
               {-70000, 5},
               {-69990, 15},
               {-69980, 5}},
              {0, 0}, true, 0);
    // One curve wider than 16 bits: scaled down, so within its divisor.
    RoundTrip({{-100000, 0}, {0, 50000}, {100000, 0}}, {0, 0}, true, 4);
}

TEST_F(XlPaths, AListThatCannotBeFittedWritesNothing) {
    // The centred end point rounds up to 32768 as a float quotient: no type holds both ends.
    const LONG half = 32768 * 2000 - 1;
    const POINTL curves[] = {{1, 1}, {2, 2}, {0, 0}, {-half, 0}, {half, 0}, {0, 0}};
    EXPECT_EQ(Xl_SendBezierPoints(xl(), 6, curves, {0, 0}), -1);
    EXPECT_TRUE(TakeBytes().empty());

    // A count that is not whole curves: the curves go out, then the call fails.
    EXPECT_EQ(Xl_SendBezierPoints(xl(), 4, curves, {0, 0}), -1);
    EXPECT_EQ(Take().size(), 1u);
}

TEST_F(XlPaths, ShapesGoOutThroughAFittedShift) {
    ASSERT_EQ(Xl_NewPath(xl()), 0);
    ASSERT_EQ(Xl_Rectangle(xl(), {10, 10}, {20, 300}), 0);
    ASSERT_EQ(Xl_Ellipse(xl(), {-100000, 0}, {100000, 10}), 0);
    ASSERT_EQ(Xl_LinePathTo(xl(), {40, 50}), 0);
    ASSERT_EQ(Xl_CloseSubPath(xl()), 0);
    ASSERT_EQ(Xl_PaintPath(xl()), 0);
    EXPECT_EQ(Take(), (Lines{"NewPath", "Rectangle BoundingBox:sint16_box=(10,10,20,300)",
                             "SetPageOrigin PageOrigin:sint16_xy=(0,5)",
                             "SetPageScale PageScale:real32_xy=(4,4)",
                             "Ellipse BoundingBox:sint16_box=(-25000,-1,25000,1)",
                             "SetPageScale PageScale:real32_xy=(0.25,0.25)",
                             "SetPageOrigin PageOrigin:sint16_xy=(0,-5)",
                             "LinePath EndPoint:ubyte_xy=(40,50)", "CloseSubPath", "PaintPath"}));
}

}  // namespace

// The engine's services over drawing objects: a path enumerated piece by piece with its bounds,
// a clip's outline as a path of its own, brush realizations, colour translation and the kind
// of a transform.
#include <windows.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "machine_test.h"
#include "plat/engine.h"
#include "plat/gdi_objects.h"

namespace {

using namespace plat::gdi;

class ObjectServices : public MachineTest {};

POINTFIX Fix(LONG x, LONG y) {
    return POINTFIX{x * 16, y * 16};
}

TEST_F(ObjectServices, PathsEnumerateTheirPiecesAndClipsHandOutACopy) {
    auto path = std::make_unique<Path>();
    path->MoveTo(Fix(1, 2));
    path->LineTo(Fix(10, 2));
    path->BezierTo(Fix(12, 4), Fix(12, 8), Fix(10, 10));
    path->CloseFigure();
    PATHOBJ* object = path->Object();
    PATHOBJ_vEnumStart(object);
    PATHDATA d{};
    std::vector<PATHDATA> pieces;
    bool more = true;
    while (more) {
        more = PATHOBJ_bEnum(object, &d) != FALSE;
        pieces.push_back(d);
    }
    ASSERT_EQ(pieces.size(), path->Records().size());
    EXPECT_TRUE(pieces.front().flags & PD_BEGINSUBPATH);
    EXPECT_TRUE(pieces.back().flags & PD_CLOSEFIGURE);
    EXPECT_EQ(pieces.back().count % 3, 0u);
    // Enumeration starts again from the first piece.
    PATHOBJ_vEnumStart(object);
    PATHOBJ_bEnum(object, &d);
    EXPECT_EQ(d.pptfx, pieces.front().pptfx);
    RECTFX bounds{};
    PATHOBJ_vGetBounds(object, &bounds);
    EXPECT_EQ(bounds.xLeft, 16);
    EXPECT_EQ(bounds.xRight, 12 * 16);
    EXPECT_EQ(bounds.yBottom, 10 * 16);

    auto clip = Clip::FromPath(std::move(path), RECTL{0, 0, 100, 100});
    PATHOBJ* outline = CLIPOBJ_ppoGetPath(clip->Object());
    ASSERT_NE(outline, nullptr);
    EXPECT_NE(outline, clip->ClipPath()->Object());
    PATHOBJ_vGetBounds(outline, &bounds);
    EXPECT_EQ(bounds.yTop, 2 * 16);
    EngDeletePath(outline);
    auto rectangle = Clip::Rectangle(RECTL{0, 0, 10, 10});
    EXPECT_EQ(CLIPOBJ_ppoGetPath(rectangle->Object()), nullptr);
    plat::SetEngineFailure("CLIPOBJ_ppoGetPath", true);
    EXPECT_EQ(CLIPOBJ_ppoGetPath(clip->Object()), nullptr);
}

// The pixels of a set of rectangles, row by row.
std::set<std::pair<LONG, LONG>> PixelsOf(const std::vector<RECTL>& rectangles) {
    std::set<std::pair<LONG, LONG>> pixels;
    for (const RECTL& r : rectangles)
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                pixels.emplace(x, y);
    return pixels;
}

// A region handed over as a path is its outline: the figures cover the rectangles' pixels (by
// the even-odd rule of the printer's clip), overlaps counted once, and a staircase of bands is
// one figure of its corners, not a figure for every band.
TEST_F(ObjectServices, ARegionsPathIsItsOutline) {
    std::vector<RECTL> staircase;
    for (LONG i = 0; i < 40; ++i)
        staircase.push_back({50 - i, 10 + 3 * i, 60 + i, 13 + 3 * i});
    struct Case {
        const char* what;
        std::vector<RECTL> rectangles;
        size_t figures;
    };
    const Case cases[] = {
        {"one rectangle", {{2, 3, 9, 7}}, 1},
        {"overlapping rectangles", {{0, 0, 10, 10}, {5, 5, 15, 15}}, 1},
        {"a ring around a hole", {{0, 0, 9, 3}, {0, 3, 3, 6}, {6, 3, 9, 6}, {0, 6, 9, 9}}, 2},
        {"corners that touch", {{0, 0, 2, 2}, {2, 2, 4, 4}}, 1},
        {"two bands with a gap", {{0, 0, 4, 2}, {0, 5, 4, 7}}, 2},
        {"two spans in a band under one", {{0, 0, 9, 2}, {0, 2, 3, 4}, {6, 2, 9, 4}}, 1},
        {"a staircase of bands", staircase, 1},
    };
    const RECTL surface{0, 0, 200, 200};
    for (const Case& c : cases) {
        auto clip = Clip::FromRectangles(c.rectangles, surface);
        const std::vector<RECTL> covered = clip->Rectangles();
        EXPECT_EQ(PixelsOf(covered), PixelsOf(c.rectangles)) << c.what;
        size_t figures = 0, corners = 0;
        for (const plat::gdi::PathRecord& r : clip->ClipPath()->Records()) {
            figures += (r.flags & PD_BEGINSUBPATH) ? 1 : 0;
            corners += r.points.size();
            EXPECT_FALSE(r.flags & PD_BEZIERS) << c.what;
        }
        // A touching corner may join two figures into one or keep them apart.
        if (std::string(c.what) != "corners that touch") {
            EXPECT_EQ(figures, c.figures) << c.what;
        }
        if (c.rectangles.size() == staircase.size()) {
            EXPECT_EQ(corners, 4u * staircase.size()) << "two corners a side at each step";
        }
    }
}

// A path reaching past the surface is handed over cut along its edges: no point leaves the
// surface, and the cut clip holds the pixels the whole path holds on the surface, crossing
// itself and with curves.
TEST_F(ObjectServices, APathCutAlongTheSurfaceKeepsItsInsideOnIt) {
    const RECTL surface{0, 0, 100, 80};
    auto star = std::make_unique<Path>();  // crossing itself, past the right and bottom edges
    star->MoveTo(Fix(60, 10));
    star->LineTo(Fix(95, 120));
    star->LineTo(Fix(20, 50));
    star->LineTo(Fix(130, 50));
    star->LineTo(Fix(30, 120));
    star->CloseFigure();
    auto curve = std::make_unique<Path>();  // past the left and top edges
    curve->MoveTo(Fix(-30, 40));
    curve->BezierTo(Fix(20, -60), Fix(80, -20), Fix(70, 40));
    curve->LineTo(Fix(10, 70));
    curve->CloseFigure();
    for (Path* path : {star.get(), curve.get()}) {
        auto whole = Clip::FromPath(path->Copy(), surface);
        auto cut = Clip::FromPathCut(*path, surface);
        // The cut's corners are rounded to 1/16 pixel: a pixel whose centre lies on an edge
        // may fall either way, nothing more.
        const auto kept = PixelsOf(cut->Rectangles()), inside = PixelsOf(whole->Rectangles());
        size_t differ = 0;
        for (const auto& p : kept)
            differ += inside.count(p) ? 0 : 1;
        for (const auto& p : inside)
            differ += kept.count(p) ? 0 : 1;
        EXPECT_LE(differ * 200, inside.size()) << differ << " of " << inside.size();
        EXPECT_FALSE(whole->Rectangles().empty());
        const RECTFX reach = cut->ClipPath()->Bounds();
        EXPECT_GE(reach.xLeft, 0);
        EXPECT_GE(reach.yTop, 0);
        EXPECT_LE(reach.xRight, 100 * 16);
        EXPECT_LE(reach.yBottom, 80 * 16);
        const RECTL& b = cut->Object()->rclBounds;
        for (const RECTL& r : whole->Rectangles())
            EXPECT_TRUE(r.left >= b.left && r.top >= b.top && r.right <= b.right &&
                        r.bottom <= b.bottom);
    }
    auto off = std::make_unique<Path>();
    off->MoveTo(Fix(-50, -50));
    off->LineTo(Fix(-10, -50));
    off->LineTo(Fix(-10, -10));
    off->CloseFigure();
    auto offClip = Clip::FromPathCut(*off, surface);
    const RECTL& none = offClip->Object()->rclBounds;
    EXPECT_TRUE(none.left >= none.right || none.top >= none.bottom) << "a path off the surface";
}

TEST_F(ObjectServices, BrushesColoursAndTransforms) {
    Brush brush(0xFFFFFFFF);
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush.Object()), nullptr);
    void* block = BRUSHOBJ_pvAllocRbrush(brush.Object(), 64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<BYTE*>(block)[63], 0);
    brush.Object()->pvRbrush = block;  // the driver keeps its realization
    EXPECT_EQ(BRUSHOBJ_pvGetRbrush(brush.Object()), block);
    plat::SetEngineFailure("BRUSHOBJ_pvAllocRbrush", true);
    EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(brush.Object(), 64), nullptr);

    auto table = Xlate::Table({0x112233, 0x445566});
    EXPECT_EQ(XLATEOBJ_iXlate(table->Object(), 1), 0x445566u);
    EXPECT_EQ(XLATEOBJ_iXlate(table->Object(), 2), 0u);
    auto swap = Xlate::Between(PAL_RGB, PAL_BGR);
    EXPECT_EQ(XLATEOBJ_iXlate(swap->Object(), 0x112233), 0x332211u);
    EXPECT_EQ(XLATEOBJ_iXlate(Xlate::Trivial()->Object(), 0x112233), 0x112233u);

    Transform t;
    XFORML m{};
    EXPECT_EQ(XFORMOBJ_iGetXform(t.Object(), &m), static_cast<ULONG>(GX_IDENTITY));
    t.dx = 5;
    EXPECT_EQ(XFORMOBJ_iGetXform(t.Object(), &m), static_cast<ULONG>(GX_OFFSET));
    t.m11 = 2;
    EXPECT_EQ(XFORMOBJ_iGetXform(t.Object(), &m), static_cast<ULONG>(GX_SCALE));
    t.m12 = 0.5f;
    EXPECT_EQ(XFORMOBJ_iGetXform(t.Object(), &m), static_cast<ULONG>(GX_GENERAL));
    EXPECT_EQ(m.eM11, 2.0f);
    EXPECT_EQ(m.eDx, 5.0f);
}

}  // namespace

// The engine's services over drawing objects: a path enumerated piece by piece with its bounds,
// a clip's outline as a path of its own, brush realizations, colour translation and the kind
// of a transform.
#include <windows.h>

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

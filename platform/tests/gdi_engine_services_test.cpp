// The engine services a blt relies on: a clip's region as rectangles, 16-bit colours through
// their masks, the engine's own bitmaps, a solid brush's colour, and the engine's blt onto a
// bitmap and, through the driver's DrvCopyBits, onto a device surface.
#include <windows.h>

#include <vector>

#include "machine_test.h"
#include "plat/engine.h"
#include "plat/gdi_objects.h"

// Found by the standard algorithms, which look beside RECTL, in the global namespace.
static bool operator==(const RECTL& a, const RECTL& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

namespace {

using namespace plat::gdi;

class EngineServices : public MachineTest {};

POINTFIX Fix(LONG x, LONG y) {
    return POINTFIX{x * 16, y * 16};
}

// Every rectangle of a clip, enumerated two at a time as a driver with a small buffer does.
std::vector<RECTL> Enumerate(CLIPOBJ* clip, ULONG direction, ULONG* count) {
    *count = CLIPOBJ_cEnumStart(clip, TRUE, CT_RECTANGLES, direction, 0);
    struct {
        ULONG c;
        RECTL arcl[2];
    } buffer{};
    std::vector<RECTL> all;
    bool more = true;
    while (more) {
        more = CLIPOBJ_bEnum(clip, sizeof(buffer), reinterpret_cast<ULONG*>(&buffer)) != FALSE;
        all.insert(all.end(), buffer.arcl, buffer.arcl + buffer.c);
    }
    return all;
}

TEST_F(EngineServices, AComplexClipEnumeratesAsBandsOfRectanglesInTheAskedOrder) {
    // An L: 10 x 4 pixels on top of a 4 x 6 foot; and a square apart from it on the right.
    auto path = std::make_unique<Path>();
    path->MoveTo(Fix(10, 10));
    path->LineTo(Fix(20, 10));
    path->LineTo(Fix(20, 14));
    path->LineTo(Fix(14, 14));
    path->LineTo(Fix(14, 20));
    path->LineTo(Fix(10, 20));
    path->CloseFigure();
    path->MoveTo(Fix(30, 12));
    path->LineTo(Fix(33, 12));
    path->LineTo(Fix(33, 15));
    path->LineTo(Fix(30, 15));
    path->CloseFigure();
    auto clip = Clip::FromPath(std::move(path), RECTL{0, 0, 100, 100});
    ULONG count = 0;
    const std::vector<RECTL> down = Enumerate(clip->Object(), CD_RIGHTDOWN, &count);
    const std::vector<RECTL> expected = {{10, 10, 20, 12}, {10, 12, 20, 14}, {30, 12, 33, 14},
                                         {10, 14, 14, 15}, {30, 14, 33, 15}, {10, 15, 14, 20}};
    EXPECT_EQ(down, expected);
    EXPECT_EQ(count, expected.size());
    const std::vector<RECTL> up = Enumerate(clip->Object(), CD_LEFTUP, &count);
    ASSERT_EQ(up.size(), expected.size());
    EXPECT_TRUE(up.front() == (RECTL{10, 15, 14, 20}));
    EXPECT_TRUE(up[1] == (RECTL{30, 14, 33, 15})) << "right to left within a band";
    EXPECT_EQ(CLIPOBJ_cEnumStart(clip->Object(), TRUE, CT_RECTANGLES, CD_ANY, 3), 0xFFFFFFFFu);

    // A rectangle clip is its one rectangle; a surface's trivial clip the surface.
    auto rectangle = Clip::Rectangle(RECTL{5, 6, 7, 8});
    EXPECT_EQ(Enumerate(rectangle->Object(), CD_ANY, &count), (std::vector<RECTL>{{5, 6, 7, 8}}));
    EXPECT_EQ(count, 1u);
}

TEST_F(EngineServices, SixteenBitPixelsTranslateThroughTheirMasks) {
    struct Case {
        const FLONG (&masks)[3];
        ULONG pixel;
        ULONG device;  // PAL_BGR: red in bits 16-23
    };
    const Case cases[] = {
        {Xlate::kMasks555, 0x7FFF, 0xFFFFFF}, {Xlate::kMasks555, 0x7C00, 0xFF0000},
        {Xlate::kMasks555, 0x03E0, 0x00FF00}, {Xlate::kMasks555, 0x001F, 0x0000FF},
        {Xlate::kMasks555, 0x4210, 0x848484},  // 16 of 31 in each channel
        {Xlate::kMasks565, 0xFFFF, 0xFFFFFF}, {Xlate::kMasks565, 0xF800, 0xFF0000},
        {Xlate::kMasks565, 0x07E0, 0x00FF00}, {Xlate::kMasks565, 0x0400, 0x008200},  // 32 of 63
    };
    for (const Case& c : cases) {
        auto xlate = Xlate::Between(PAL_BITFIELDS, PAL_BGR, c.masks);
        EXPECT_EQ(XLATEOBJ_iXlate(xlate->Object(), c.pixel), c.device) << std::hex << c.pixel;
    }
    auto rgb = Xlate::Between(PAL_BITFIELDS, PAL_RGB, Xlate::kMasks565);
    EXPECT_EQ(XLATEOBJ_iXlate(rgb->Object(), 0xF800), 0x0000FFu) << "red in the low byte";

    ULONG masks[3] = {};
    EXPECT_EQ(XLATEOBJ_cGetPalette(rgb->Object(), XO_SRCBITFIELDS, 3, masks), 3u);
    EXPECT_EQ(masks[0], 0xF800u);
    EXPECT_EQ(masks[1], 0x07E0u);
    EXPECT_EQ(masks[2], 0x001Fu);
    EXPECT_EQ(XLATEOBJ_cGetPalette(rgb->Object(), XO_DESTBITFIELDS, 2, masks), 2u);
    EXPECT_EQ(masks[0], 0xFFu);
    EXPECT_EQ(masks[1], 0xFF00u);
    EXPECT_EQ(masks[2], 0x001Fu) << "only the entries asked for are written";
    auto table = Xlate::Table({0, 0xFFFFFF});
    EXPECT_EQ(XLATEOBJ_cGetPalette(table->Object(), XO_SRCBITFIELDS, 3, masks), 0u);
    EXPECT_EQ(XLATEOBJ_cGetPalette(nullptr, XO_SRCBITFIELDS, 3, masks), 0u);
}

TEST_F(EngineServices, EngineBitmapsLockEraseAndGo) {
    HBITMAP bottomUp = EngCreateBitmap(SIZEL{3, 4}, 0, BMF_24BPP, 0, nullptr);
    ASSERT_NE(bottomUp, nullptr);
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bottomUp));
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->iType, STYPE_BITMAP);
    EXPECT_EQ(so->lDelta, -12) << "rows of 9 bytes padded to 12, first row last in memory";
    EXPECT_EQ(static_cast<BYTE*>(so->pvScan0), static_cast<BYTE*>(so->pvBits) + 36);
    EXPECT_EQ(so->cjBits, 48u);
    RECTL part{1, 2, 10, 10};
    ASSERT_TRUE(EngEraseSurface(so, &part, 0x112233));
    const BYTE* bits = static_cast<const BYTE*>(so->pvBits);
    // Scan line 2 is the second row in memory, 3 the first.
    EXPECT_EQ(bits[12 + 3], 0x33);
    EXPECT_EQ(bits[12 + 5], 0x11);
    EXPECT_EQ(bits[0 + 8], 0x11);
    EXPECT_EQ(bits[24 + 3], 0x00) << "scan line 1 stays";
    EXPECT_EQ(bits[12 + 0], 0x00) << "column 0 stays";
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(bottomUp)));

    std::vector<BYTE> own(2 * 8, 0);
    HBITMAP topDown = EngCreateBitmap(SIZEL{5, 2}, 8, BMF_8BPP, BMF_TOPDOWN, own.data());
    SURFOBJ* t = EngLockSurface(reinterpret_cast<HSURF>(topDown));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pvScan0, own.data());
    EXPECT_EQ(t->lDelta, 8);
    RECTL all{0, 0, 5, 2};
    EngEraseSurface(t, &all, 7);
    EXPECT_EQ(own[4], 7);
    EXPECT_EQ(own[5], 0) << "the padding is not a pixel";
    EngUnlockSurface(t);
    EngDeleteSurface(reinterpret_cast<HSURF>(topDown));

    EXPECT_EQ(EngCreateBitmap(SIZEL{5, 2}, 4, BMF_8BPP, 0, nullptr), nullptr) << "stride < row";
    EXPECT_EQ(EngCreateBitmap(SIZEL{0, 2}, 0, BMF_8BPP, 0, nullptr), nullptr);
    EXPECT_EQ(EngCreateBitmap(SIZEL{70000, 70000}, 0, BMF_32BPP, 0, nullptr), nullptr);
    EXPECT_EQ(EngLockSurface(nullptr), nullptr);
    EXPECT_EQ(plat::LiveEngineObjects().surfaces, 0u);
}

TEST_F(EngineServices, ASolidBrushTellsTheColourItWasMadeOf) {
    Brush solid(0xFF0000, 0x0000FF);  // red, as a COLORREF
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(solid.Object()), 0x0000FFu);
    Brush realized(0xFFFFFFFF, 0x030201);
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(realized.Object()), 0xFFFFFFFFu);
    EXPECT_EQ(BRUSHOBJ_ulGetBrushColor(nullptr), 0xFFFFFFFFu);
}

// A 4 x 2 bitmap of 8 bits a pixel: indexes 0 to 3, white and three colours.
std::unique_ptr<Bitmap> Indexed() {
    return Bitmap::FromRows(4, BMF_8BPP, {{0, 1, 2, 3}, {3, 2, 1, 0}});
}
std::unique_ptr<Xlate> Colours() {
    return Xlate::Table({0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF});
}

TEST_F(EngineServices, TheEngineBltCombinesSourceMaskAndBrushOnABitmap) {
    std::vector<BYTE> bits(8 * 2, 0x55);
    HBITMAP target = EngCreateBitmap(SIZEL{2, 2}, 0, BMF_32BPP, BMF_TOPDOWN, bits.data());
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(target));
    auto source = Indexed();
    auto colours = Colours();
    // A mask that lets column 0 through: source copy there, the destination kept elsewhere.
    auto mask = Bitmap::FromRows(2, BMF_1BPP, {{0x80}, {0x80}});
    RECTL r{0, 0, 2, 2};
    POINTL from{1, 0}, maskAt{0, 0};
    ASSERT_TRUE(EngBitBlt(so, source->Object(), mask->Object(), nullptr, colours->Object(), &r,
                          &from, &maskAt, nullptr, nullptr, 0xAACC));
    const ULONG* px = reinterpret_cast<const ULONG*>(bits.data());
    EXPECT_EQ(px[0], 0xFF0000u) << "index 1";
    EXPECT_EQ(px[1], 0x55555555u);
    EXPECT_EQ(px[2], 0x00FF00u) << "index 2";
    EXPECT_EQ(px[3], 0x55555555u);

    // PATINVERT under a clip of the right column: brush XOR destination.
    Brush brush(0x00FFFF00);
    auto right = Clip::Rectangle(RECTL{1, 0, 2, 2});
    ASSERT_TRUE(EngBitBlt(so, nullptr, nullptr, right->Object(), nullptr, &r, nullptr, nullptr,
                          brush.Object(), nullptr, 0x5A5A));
    EXPECT_EQ(px[1], 0x55555555u ^ 0x00FFFF00u);
    EXPECT_EQ(px[0], 0xFF0000u) << "outside the clip";
    // A pattern the driver realized is not the engine's to draw; a source too small is refused.
    Brush pattern(0xFFFFFFFF);
    EXPECT_FALSE(EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr,
                           pattern.Object(), nullptr, 0xF0F0));
    POINTL late{3, 0};
    EXPECT_FALSE(EngBitBlt(so, source->Object(), nullptr, nullptr, colours->Object(), &r, &late,
                           nullptr, nullptr, nullptr, 0xCCCC));
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(target));
}

// A stretched blt takes for each target pixel the source and mask pixel under its centre;
// a rectangle running backwards mirrors the source.
TEST_F(EngineServices, TheEngineStretchesSourceAndMaskTogether) {
    std::vector<BYTE> bits(16 * 2, 0x55);
    HBITMAP target = EngCreateBitmap(SIZEL{4, 2}, 0, BMF_32BPP, BMF_TOPDOWN, bits.data());
    SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(target));
    const ULONG* px = reinterpret_cast<const ULONG*>(bits.data());
    auto source = Indexed();
    auto colours = Colours();
    constexpr ULONG kKept = 0x55555555;
    // Source pixels 1 and 2 of row 0 (indexes 1 and 2) doubled each way; the mask over those
    // two pixels lets the first through.
    auto mask = Bitmap::FromRows(2, BMF_1BPP, {{0x80}});
    RECTL all{0, 0, 4, 2}, pair{1, 0, 3, 1};
    POINTL maskAt{0, 0};
    ASSERT_TRUE(EngStretchBltROP(so, source->Object(), mask->Object(), nullptr, colours->Object(),
                                 nullptr, nullptr, &all, &pair, &maskAt, COLORONCOLOR, nullptr,
                                 0xAACC));
    EXPECT_EQ(
        std::vector<ULONG>(px, px + 8),
        (std::vector<ULONG>{0xFF0000, 0xFF0000, kKept, kKept, 0xFF0000, 0xFF0000, kKept, kKept}));

    struct Case {
        RECTL destination, source;
        std::vector<ULONG> row0;
    };
    const Case cases[] = {
        // Mirrored by the destination, or by the source: index 2 first.
        {{4, 0, 0, 1}, {1, 0, 3, 1}, {0x00FF00, 0x00FF00, 0xFF0000, 0xFF0000}},
        {{0, 0, 4, 1}, {3, 0, 1, 1}, {0x00FF00, 0x00FF00, 0xFF0000, 0xFF0000}},
        // Row 1 (3, 2, 1, 0) shrunk to two pixels: the pixels under their centres, 2 and 0.
        {{0, 0, 2, 1}, {0, 1, 4, 2}, {0x00FF00, 0xFFFFFF, 0xFF0000, 0xFF0000}},
    };
    for (const Case& c : cases) {
        RECTL d = c.destination, s = c.source;
        ASSERT_TRUE(EngStretchBltROP(so, source->Object(), nullptr, nullptr, colours->Object(),
                                     nullptr, nullptr, &d, &s, nullptr, COLORONCOLOR, nullptr,
                                     0xCCCC));
        EXPECT_EQ(std::vector<ULONG>(px, px + 4), c.row0) << c.destination.right;
    }

    // A source or mask rectangle past the bitmap is refused; nothing is drawn.
    RECTL wide{0, 0, 5, 1};
    EXPECT_FALSE(EngStretchBltROP(so, source->Object(), nullptr, nullptr, colours->Object(),
                                  nullptr, nullptr, &all, &wide, nullptr, COLORONCOLOR, nullptr,
                                  0xCCCC));
    RECTL three{0, 0, 3, 1};
    EXPECT_FALSE(EngStretchBltROP(so, source->Object(), mask->Object(), nullptr, colours->Object(),
                                  nullptr, nullptr, &all, &three, &maskAt, COLORONCOLOR, nullptr,
                                  0xAACC));
    EXPECT_EQ(px[0], 0x00FF00u);
    EngUnlockSurface(so);
    EngDeleteSurface(reinterpret_cast<HSURF>(target));
}

// What the driver's DrvCopyBits was handed.
struct Copied {
    std::vector<BYTE> pixels;  // 3 bytes a pixel, rows of the destination rectangle
    RECTL destination{};
    std::vector<RECTL> clip;
    int calls = 0;
};
Copied g_copied;

BOOL WINAPI RecordCopyBits(SURFOBJ*, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ*, RECTL* destination,
                           POINTL* from) {
    ++g_copied.calls;
    g_copied.destination = *destination;
    g_copied.pixels.clear();
    for (LONG y = 0; y < source->sizlBitmap.cy; ++y) {
        const BYTE* row = static_cast<const BYTE*>(source->pvScan0) + y * source->lDelta;
        g_copied.pixels.insert(g_copied.pixels.end(), row + from->x * 3,
                               row + source->sizlBitmap.cx * 3);
    }
    ULONG count = 0;
    g_copied.clip = Enumerate(clip, CD_RIGHTDOWN, &count);
    return TRUE;
}

TEST_F(EngineServices, TheEngineBltReachesADeviceThroughItsCopyBitsOnlyWhereItChangesThePage) {
    g_copied = {};
    HDEV device = plat::CreateEngineDevice();
    int pdev = 0;
    plat::SetEngineDevicePdev(device, &pdev);
    HSURF surface = EngCreateDeviceSurface(&pdev, SIZEL{100, 100}, BMF_24BPP);
    ASSERT_TRUE(EngAssociateSurface(surface, device, HOOK_BITBLT | HOOK_COPYBITS));
    SURFOBJ* so = plat::DeviceSurfaceObject(surface);
    auto source = Indexed();
    auto colours = Colours();
    // Column 1 of the mask is 0: the page is kept there, so it is left out of the copy.
    auto mask = Bitmap::FromRows(3, BMF_1BPP, {{0xA0}, {0xA0}});
    RECTL r{10, 20, 13, 22};
    POINTL from{1, 0}, maskAt{0, 0};
    EXPECT_FALSE(EngBitBlt(so, source->Object(), mask->Object(), nullptr, colours->Object(), &r,
                           &from, &maskAt, nullptr, nullptr, 0xAACC))
        << "a device without DrvCopyBits cannot take the engine's blt";
    plat::SetEngineDeviceCopyBits(device, RecordCopyBits);
    ASSERT_TRUE(EngBitBlt(so, source->Object(), mask->Object(), nullptr, colours->Object(), &r,
                          &from, &maskAt, nullptr, nullptr, 0xAACC));
    ASSERT_EQ(g_copied.calls, 1);
    EXPECT_TRUE(g_copied.destination == r);
    const std::vector<RECTL> kept = {{10, 20, 11, 22}, {12, 20, 13, 22}};
    EXPECT_EQ(g_copied.clip, kept);
    ASSERT_EQ(g_copied.pixels.size(), 18u);
    // Row 0, column 0: index 1 (0xFF0000, blue-green-red bytes 00 00 FF); column 2: index 3.
    EXPECT_EQ(g_copied.pixels[2], 0xFF);
    EXPECT_EQ(g_copied.pixels[6], 0xFF);
    EXPECT_EQ(g_copied.pixels[8], 0x00);

    // A ROP that combines with the page cannot be drawn: the page is not readable.
    EXPECT_FALSE(EngBitBlt(so, source->Object(), nullptr, nullptr, colours->Object(), &r, &from,
                           nullptr, nullptr, nullptr, 0x6666));
    EXPECT_EQ(g_copied.calls, 1);
    EngDeleteSurface(surface);
    plat::DeleteEngineDevice(device);
}

}  // namespace

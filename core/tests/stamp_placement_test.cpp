// Stamp placement: alignment of the turned item's bounding box, tiling with its count and cap,
// turned items kept inside their box for both directions of turn, circular frames turning
// about the centre, and the point of each tile.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/layout/stamp_placement.h"

namespace {

constexpr FloatPair kArea{400, 300};
constexpr FloatPair kItem{100, 20};

FloatPair Map(const StampTransform& t, FloatPair p, int tile = 0) {
    FloatPair out{-1, -1};
    EXPECT_EQ(Lay_MapStampPoint(&t, &p, tile, &out), 0);
    return out;
}

TEST(StampPlacement, AlignmentPlacesTheBoxOnce) {
    struct Case {
        std::uint16_t code;
        float x, y;
    };
    const Case cases[] = {
        {0x202, 150, 140}, {0x101, 0, 0},   {0x303, 300, 280},
        {0x103, 0, 280},   {0x301, 300, 0}, {0x200, 150, 0},  // no vertical part: top
    };
    for (const Case& c : cases) {
        StampTransform t{};
        EXPECT_EQ(Lay_BuildStampTransform(&kArea, &kItem, 0, 1, c.code, &t), 1) << c.code;
        EXPECT_FLOAT_EQ(t.offsetX, c.x) << c.code;
        EXPECT_FLOAT_EQ(t.offsetY, c.y) << c.code;
        EXPECT_EQ(t.tilesAcross, 0);
        EXPECT_EQ(t.tilesDown, 0);
        const FloatPair corner = Map(t, {100, 20}, 12345);  // the index means nothing here
        EXPECT_FLOAT_EQ(corner.x, c.x + 100);
        EXPECT_FLOAT_EQ(corner.y, c.y + 20);
    }
}

TEST(StampPlacement, TilingCoversTheAreaAndIsCapped) {
    struct Case {
        FloatPair area, item;
        int tiles;
        std::uint16_t across, down;
    };
    const Case cases[] = {
        {{400, 300}, {100, 20}, 60, 4, 15},
        {{401, 300}, {100, 20}, 75, 5, 15},
        {{401, 301}, {100, 20}, 80, 5, 16},
        {{400, 300}, {0, 0}, 1, 1, 1},     // an empty item: one tile, no division by zero
        {{400, 300}, {0, 20}, 15, 1, 15},  // empty in one direction only
        {{0, 300}, {100, 20}, 0, 0, 15},   // nothing to cover
        {{3e9f, 3e9f}, {1, 1}, kMaxStampTiles, 0xFFFF, 0xFFFF},
        {{20000, 20000}, {1, 1}, kMaxStampTiles, 20000, 20000},
        {{10000, 10000}, {1, 1}, 100000000, 10000, 10000},
    };
    for (const Case& c : cases) {
        StampTransform t{};
        EXPECT_EQ(Lay_BuildStampTransform(&c.area, &c.item, 0, 1, kStampTiled, &t), c.tiles)
            << c.area.x << " " << c.item.x;
        EXPECT_EQ(t.tilesAcross, c.across);
        EXPECT_EQ(t.tilesDown, c.down);
    }
}

TEST(StampPlacement, TilesStepRowByRow) {
    StampTransform t{};
    ASSERT_EQ(Lay_BuildStampTransform(&kArea, &kItem, 0, 1, kStampTiled, &t), 60);
    const FloatPair tile5 = Map(t, {1, 2}, 5);  // row 1, column 1 of four across
    EXPECT_FLOAT_EQ(tile5.x, 101);
    EXPECT_FLOAT_EQ(tile5.y, 22);
    const FloatPair last = Map(t, {0, 0}, 59);
    EXPECT_FLOAT_EQ(last.x, 300);
    EXPECT_FLOAT_EQ(last.y, 280);
    FloatPair out{};
    const FloatPair p{0, 0};
    EXPECT_EQ(Lay_MapStampPoint(&t, &p, 60, &out), -1);
    EXPECT_EQ(Lay_MapStampPoint(&t, &p, -1, &out), -1);
}

// Whatever the angle and its sign, the turned item's corners fill its bounding box from the
// origin: the box is the tile step.
TEST(StampPlacement, TurnedItemStaysInsideItsBox) {
    for (std::int16_t angle : {-90, -60, -45, -10, 0, 10, 30, 45, 80, 90}) {
        StampTransform t{};
        ASSERT_GT(Lay_BuildStampTransform(&kArea, &kItem, angle, 1, kStampTiled, &t), 0);
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (FloatPair corner :
             {FloatPair{0, 0}, FloatPair{100, 0}, FloatPair{0, 20}, FloatPair{100, 20}}) {
            const FloatPair p = Map(t, corner);
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        EXPECT_NEAR(minX, 0, 1e-3) << angle;
        EXPECT_NEAR(minY, 0, 1e-3) << angle;
        EXPECT_NEAR(maxX, t.stepX, 1e-3) << angle;
        EXPECT_NEAR(maxY, t.stepY, 1e-3) << angle;
        // The matrix keeps the signed angle.
        EXPECT_EQ(t.m12, -t.m21);
        EXPECT_EQ(angle < 0, t.m12 < 0) << angle;
    }
}

TEST(StampPlacement, CircularFrameTurnsAboutTheCentre) {
    for (std::int16_t angle : {-45, 0, 30, 90}) {
        StampTransform t{};
        ASSERT_EQ(Lay_BuildStampTransform(&kArea, &kItem, angle, kStampFrameCircle, 0x202, &t), 1);
        const FloatPair centre = Map(t, {50, 10});
        EXPECT_NEAR(centre.x, 200, 1e-3) << angle;  // the box keeps the item's own size
        EXPECT_NEAR(centre.y, 150, 1e-3) << angle;
    }
    StampTransform t{};
    ASSERT_EQ(Lay_BuildStampTransform(&kArea, &kItem, 30, kStampFrameCircle, kStampTiled, &t), 60);
    EXPECT_EQ(t.stepX, 100);
    EXPECT_EQ(t.stepY, 20);
}

TEST(StampPlacement, MissingPointers) {
    StampTransform t{};
    FloatPair out{};
    EXPECT_EQ(Lay_BuildStampTransform(nullptr, &kItem, 0, 1, 0x202, &t), -1);
    EXPECT_EQ(Lay_BuildStampTransform(&kArea, nullptr, 0, 1, 0x202, &t), -1);
    EXPECT_EQ(Lay_BuildStampTransform(&kArea, &kItem, 0, 1, 0x202, nullptr), -1);
    EXPECT_EQ(Lay_MapStampPoint(nullptr, &kItem, 0, &out), -1);
    EXPECT_EQ(Lay_MapStampPoint(&t, nullptr, 0, &out), -1);
    EXPECT_EQ(Lay_MapStampPoint(&t, &kItem, 0, nullptr), -1);
}

}  // namespace

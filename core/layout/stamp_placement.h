// Stamp placement: the transform with which a stamp or annotation, turned by its angle, is
// drawn into a page, either once at an alignment or tiled over the whole area. Sizes and
// points are float pairs in device units; the geometry is computed in single precision.
#pragma once

#include <cstddef>
#include <cstdint>

struct FloatPair {
    float x;
    float y;
};
static_assert(sizeof(FloatPair) == 8);

// A point (x, y) of the item lands at (x·m11 + y·m12 + offsetX, x·m21 + y·m22 + offsetY), plus
// the step times the tile's column and row when tiled.
struct StampTransform {
    float m11, m12, m21, m22;
    float offsetX, offsetY;
    float stepX, stepY;
    std::uint16_t tilesAcross, tilesDown;  // both 0 when placed once by alignment
};
static_assert(sizeof(StampTransform) == 36);
static_assert(offsetof(StampTransform, offsetX) == 16 && offsetof(StampTransform, stepX) == 24);
static_assert(offsetof(StampTransform, tilesAcross) == 32 &&
              offsetof(StampTransform, tilesDown) == 34);

// Frame kind of a stamp drawn in a circle: it turns about its own centre.
inline constexpr int kStampFrameCircle = 2;

// Alignment code: horizontal part (code & 0xF00) and vertical part (code & 0xF); 0 tiles.
inline constexpr std::uint16_t kStampTiled = 0;
inline constexpr std::uint16_t kStampHorizontalMask = 0xF00;
inline constexpr std::uint16_t kStampLeft = 0x100;
inline constexpr std::uint16_t kStampCentre = 0x200;
inline constexpr std::uint16_t kStampRight = 0x300;
inline constexpr std::uint16_t kStampVerticalMask = 0x00F;
inline constexpr std::uint16_t kStampTop = 1;
inline constexpr std::uint16_t kStampMiddle = 2;
inline constexpr std::uint16_t kStampBottom = 3;

inline constexpr int kMaxStampTiles = 0x7FFFFFF;

// The number of tiles (tiling, at most kMaxStampTiles), 1 (placed by alignment), or -1 when a
// pointer is missing. A tile step that is not positive gives one tile along its axis.
int Lay_BuildStampTransform(const FloatPair* area, const FloatPair* item, std::int16_t angle,
                            int frameKind, std::uint16_t alignment, StampTransform* transform);
// Where a point of the item lands in tile `tileIndex` (row by row); 0, or -1 for a missing
// pointer or an index outside the tiles. A stamp placed once ignores the index.
int Lay_MapStampPoint(const StampTransform* transform, const FloatPair* point, int tileIndex,
                      FloatPair* out);

// Stamp placement. The item turns by its angle about its top-left corner and is then shifted
// so that its bounding box starts at the origin; a circular frame turns it about its centre
// instead, inside its own size. Alignment or tiling then places that box in the area.
#include "core/layout/stamp_placement.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415926536f;
constexpr std::uint32_t kMaxTilesPerAxis = 0xFFFF;

float Radians(int degrees) {
    return static_cast<float>(degrees) * kPi / 180.0f;
}

// ⌈extent / step⌉, bounded by the tile fields' width. An empty item (step 0) or one turned
// past a right angle (a negative step) cannot tile, and is drawn once.
std::uint16_t TileCount(float extent, float step) {
    if (!(step > 0.0f)) return 1;
    if (!(extent > 0.0f)) return 0;
    const float quotient = extent / step;
    if (!(quotient < static_cast<float>(kMaxTilesPerAxis))) return kMaxTilesPerAxis;
    auto whole = static_cast<std::uint32_t>(quotient);
    if (static_cast<float>(whole) < quotient) ++whole;
    return static_cast<std::uint16_t>(std::min(whole, kMaxTilesPerAxis));
}

}  // namespace

int Lay_BuildStampTransform(const FloatPair* area, const FloatPair* item, std::int16_t angle,
                            int frameKind, std::uint16_t alignment, StampTransform* transform) {
    if (!area || !item || !transform) return -1;
    const float w = item->x, h = item->y;
    const float theta = Radians(angle);
    const float s = std::sin(theta), co = std::cos(theta);
    StampTransform t{};
    t.m11 = co;
    t.m12 = s;
    t.m21 = -s;
    t.m22 = co;

    float boundW = w, boundH = h;
    if (frameKind == kStampFrameCircle) {
        t.offsetX = -(w / 2 * co + h / 2 * s - w / 2);
        t.offsetY = -(w / 2 * -s + h / 2 * co - h / 2);
    } else {
        // A negative angle turns the other way: the same geometry with the axes exchanged.
        const float thetaAbs = Radians(angle < 0 ? -angle : angle);
        const float sa = std::sin(thetaAbs), ca = std::cos(thetaAbs);
        if (angle >= 0) {
            t.offsetX = 0;
            t.offsetY = sa * w;
        } else {
            t.offsetX = sa * h;
            t.offsetY = 0;
        }
        boundW = w * ca + h * sa;
        boundH = w * sa + h * ca;
    }

    if (alignment != kStampTiled) {
        const std::uint16_t horizontal = alignment & kStampHorizontalMask;
        const std::uint16_t vertical = alignment & kStampVerticalMask;
        if (horizontal == kStampCentre) t.offsetX += (area->x - boundW) / 2;
        if (horizontal == kStampRight) t.offsetX += area->x - boundW;
        if (vertical == kStampMiddle) t.offsetY += (area->y - boundH) / 2;
        if (vertical == kStampBottom) t.offsetY += area->y - boundH;
        *transform = t;
        return 1;
    }
    t.stepX = boundW;
    t.stepY = boundH;
    t.tilesAcross = TileCount(area->x, boundW);
    t.tilesDown = TileCount(area->y, boundH);
    *transform = t;
    const std::uint32_t tiles = std::uint32_t{t.tilesAcross} * t.tilesDown;
    return static_cast<int>(std::min<std::uint32_t>(tiles, kMaxStampTiles));
}

int Lay_MapStampPoint(const StampTransform* transform, const FloatPair* point, int tileIndex,
                      FloatPair* out) {
    if (!transform || !point || !out) return -1;
    const StampTransform& t = *transform;
    float x = point->x * t.m11 + point->y * t.m12 + t.offsetX;
    float y = point->x * t.m21 + point->y * t.m22 + t.offsetY;
    const std::uint32_t tiles = std::uint32_t{t.tilesAcross} * t.tilesDown;
    if (tiles != 0) {
        if (tileIndex < 0 || static_cast<std::uint32_t>(tileIndex) >= tiles) return -1;
        const auto index = static_cast<std::uint32_t>(tileIndex);
        x += t.stepX * static_cast<float>(index % t.tilesAcross);
        y += t.stepY * static_cast<float>(index / t.tilesAcross);
    }
    *out = {x, y};
    return 0;
}

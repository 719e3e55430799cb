// Coordinate fitting and the packing of point lists for the path operators. Differences are
// taken in 64 bits so that no pair of device coordinates can overflow; a shifted value that
// leaves the 32-bit range saturates, which no point type accepts.
#include "render/xl/xl_points.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "plat/le_bytes.h"

namespace {

// Turns 32-bit device points into the small integer types a path operator can carry. Xl_FitPoints
// picks an origin and a divisor for a point set, and the two apply functions run points or
// differences through such a shift. Xl_EncodePoints classes each result, keeps the types its
// accepted points share and packs them into a new buffer. Nothing is remembered between calls: the
// caller carries the shift and the current point from piece to piece.
constexpr ULONG kMaxPointsPerOperator = 65535;

bool FitsSInt16(LONG v) {
    return v >= -32768 && v <= 32767;
}

LONG Saturate(std::int64_t v) {
    return static_cast<LONG>(std::clamp<std::int64_t>(v, std::numeric_limits<LONG>::min(),
                                                      std::numeric_limits<LONG>::max()));
}

// One component in the shifted system: divided as a float when the scale is not exactly 1.0.
LONG Scale(std::int64_t v, FLOAT scale) {
    // Without a scale the value stays an integer, so a large difference is not rounded by a float.
    if (scale == 1.0f) return Saturate(v);
    float q = static_cast<float>(v) / scale;
    if (!(q > -2147483648.0f && q < 2147483648.0f)) return q < 0 ? INT32_MIN : INT32_MAX;
    return static_cast<LONG>(q);
}

// The divisor for one axis: the smallest m with every centred value of the span inside sint16.
// Centring leaves values from -(span / 2) to span - span / 2, so a span of 65535 already needs 2.
std::int64_t Divisor(std::int64_t span) {
    // A span of 65534 gives 65535 / 65536 + 1 = 1, and 131071 gives 131072 / 65536 + 1 = 3,
    // because half of 65536 would still be 32768.
    return (span + 1) / 65536 + 1;
}

// A type holds the point only if it holds both components, hence the AND: (200, -5) leaves just
// the sint16 bit.
int ClassOf(POINTL p) {
    return Xl_PointValueClass(p.x) & Xl_PointValueClass(p.y);
}

// The casts keep the low bits, so a negative value is stored as two's complement: -1 becomes FF or
// FFFF.
void Store(BYTE* at, BYTE type, POINTL p) {
    if (type == kXlPointUByte || type == kXlPointSByte) {
        at[0] = static_cast<BYTE>(p.x);
        at[1] = static_cast<BYTE>(p.y);
    } else {
        le::Store16(at, static_cast<std::uint16_t>(p.x));
        le::Store16(at + 2, static_cast<std::uint16_t>(p.y));
    }
}

}  // namespace

int Xl_FitPoints(ULONG count, POINTL* points, XlCoordShift* shift) {
    *shift = kXlIdentityShift;
    bool fits = true;
    for (ULONG i = 0; i < count && fits; ++i)
        fits = FitsSInt16(points[i].x) && FitsSInt16(points[i].y);
    if (fits) return 0;

    std::int64_t minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (ULONG i = 1; i < count; ++i) {
        minX = std::min<std::int64_t>(minX, points[i].x);
        maxX = std::max<std::int64_t>(maxX, points[i].x);
        minY = std::min<std::int64_t>(minY, points[i].y);
        maxY = std::max<std::int64_t>(maxY, points[i].y);
    }
    std::int64_t cx = minX + (maxX - minX) / 2;
    std::int64_t cy = minY + (maxY - minY) / 2;
    // One divisor serves both axes, the larger of the two, so a shape keeps its proportions.
    std::int64_t m = std::max(Divisor(maxX - minX), Divisor(maxY - minY));
    for (ULONG i = 0; i < count; ++i) {
        points[i].x = static_cast<LONG>((points[i].x - cx) / m);
        points[i].y = static_cast<LONG>((points[i].y - cy) / m);
    }
    *shift = {static_cast<LONG>(cx), static_cast<LONG>(cy), 0, static_cast<FLOAT>(m),
              static_cast<FLOAT>(m)};
    return 0;
}

POINTL Xl_ApplyCoordShift(const XlCoordShift& shift, POINTL p) {
    return {Scale(std::int64_t{p.x} - shift.dx, shift.sx),
            Scale(std::int64_t{p.y} - shift.dy, shift.sy)};
}

POINTL Xl_ApplyCoordShiftRel(const XlCoordShift& shift, POINTL a, POINTL b) {
    return {Scale(std::int64_t{a.x} - b.x, shift.sx), Scale(std::int64_t{a.y} - b.y, shift.sy)};
}

// Answers every type that can hold the value, not just the smallest, so the masks of several
// points can be ANDed: 100 and 200 share ubyte, uint16 and sint16, and adding -1 leaves sint16.
int Xl_PointValueClass(LONG v) {
    if (v < -32768) return 0;
    if (v < -128) return kXlFitsSInt16;
    if (v < 0) return kXlFitsSInt16 | kXlFitsSByte;
    if (v < 128) return kXlAllClasses;
    if (v < 256) return kXlFitsSInt16 | kXlFitsUInt16 | kXlFitsUByte;
    if (v < 32768) return kXlFitsSInt16 | kXlFitsUInt16;
    if (v < 65536) return kXlFitsUInt16;
    return 0;
}

int Xl_ChoosePointType(int bits, BYTE* type) {
    struct Choice {
        int bit;
        BYTE type;
        int size;
    };
    // The order decides: byte types come before the 16-bit ones, and signed comes first within
    // each size.
    static constexpr Choice kOrder[] = {{kXlFitsSByte, kXlPointSByte, 2},
                                        {kXlFitsUByte, kXlPointUByte, 2},
                                        {kXlFitsSInt16, kXlPointSInt16, 4},
                                        {kXlFitsUInt16, kXlPointUInt16, 4}};
    for (const Choice& c : kOrder) {
        if (bits & c.bit) {
            *type = c.type;
            return c.size;
        }
    }
    return 0;
}

BYTE* Xl_EncodePoints(ULONG count, const POINTL* points, const XlCoordShift& shift, BYTE* type,
                      int* encodedCount, POINTL* current, int* relative, bool curveMode) {
    // The limit is the largest WORD count and also 21845 * 3, so a full piece in curve mode ends
    // on a whole curve.
    const ULONG n = std::min(count, kMaxPointsPerOperator);
    const bool relativeMode = current && relative;
    // In curve mode the three points of a curve are all relative to the previous curve's end.
    auto advances = [curveMode](ULONG i) { return !curveMode || i % 3 == 2; };

    int absMask = kXlAllClasses, relMask = kXlAllClasses;
    POINTL ref = current ? *current : POINTL{0, 0};
    ULONG accepted = 0;
    for (ULONG i = 0; i < n; ++i) {
        int a = ClassOf(Xl_ApplyCoordShift(shift, points[i]));
        if (relativeMode) {
            int r = ClassOf(Xl_ApplyCoordShiftRel(shift, points[i], ref));
            // A point is taken while either form still has a common type; a mask that reached 0
            // stays 0. From (0, 0), the points (-1, -1) and (40000, 40000) share no type in either
            // form, so the piece ends after the first.
            if ((absMask & a) == 0 && (relMask & r) == 0) break;
            absMask &= a;
            relMask &= r;
            if (advances(i)) ref = points[i];
        } else {
            if ((absMask & a) == 0) break;
            absMask &= a;
        }
        ++accepted;
    }
    if (accepted == 0) {
        *type = kXlPointNone;
        *encodedCount = 0;
        return nullptr;
    }

    BYTE absType = 0, relType = 0;
    int absSize = Xl_ChoosePointType(absMask, &absType);
    int relSize = relativeMode ? Xl_ChoosePointType(relMask, &relType) : 0;
    // Relative wins a tie. From (290, 290), the points (300, 300) and (310, 310) take 4 bytes each
    // as absolute values but 2 as differences of 10.
    bool useRelative = relSize > 0 && (absSize == 0 || relSize <= absSize);
    int size = useRelative ? relSize : absSize;
    if (size == 0) {
        *encodedCount = -1;
        return nullptr;
    }
    *type = useRelative ? relType : absType;
    if (relative) *relative = useRelative ? 1 : 0;

    BYTE* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(size) * accepted));
    if (!buffer) {
        *encodedCount = -1;
        return nullptr;
    }
    for (ULONG i = 0; i < accepted; ++i) {
        POINTL p = useRelative ? Xl_ApplyCoordShiftRel(shift, points[i], *current)
                               : Xl_ApplyCoordShift(shift, points[i]);
        // The reference moves only after p was taken against it, and here rather than in the scan,
        // so a failed allocation leaves *current untouched.
        if (current && advances(i)) *current = points[i];
        Store(buffer + static_cast<std::size_t>(size) * i, *type, p);
    }
    *encodedCount = static_cast<int>(accepted);
    return buffer;
}

// Coordinate fitting and point lists: device pixels are signed 32-bit, PCL XL coordinates 16-bit.
// A point set that does not fit is re-expressed against a temporary coordinate system (a shifted
// origin and an integer down-scale) that the operator layer switches on around one operator, and
// point lists are packed into the smallest PCL XL point type, absolute or relative. Nothing here
// writes to the stream.
#pragma once

#include <windows.h>

#include <cstddef>

// The temporary coordinate system of one operator or one piece of a point list.
struct XlCoordShift {
    LONG dx;  // new origin, device units
    LONG dy;
    SHORT angle;  // degrees; fitting always leaves 0
    FLOAT sx;     // divisors; 1.0 means no scaling
    FLOAT sy;
};
static_assert(sizeof(XlCoordShift) == 20);
static_assert(offsetof(XlCoordShift, dy) == 4 && offsetof(XlCoordShift, angle) == 8 &&
              offsetof(XlCoordShift, sx) == 12 && offsetof(XlCoordShift, sy) == 16);

inline constexpr XlCoordShift kXlIdentityShift = {0, 0, 0, 1.0f, 1.0f};

// Class bits of a coordinate value.
enum : int {
    kXlFitsUByte = 1,
    kXlFitsSByte = 2,
    kXlFitsUInt16 = 4,
    kXlFitsSInt16 = 8,
    kXlAllClasses = 15,
};

// PCL XL point types of the path operators' embedded point data.
enum : BYTE {
    kXlPointUByte = 0,
    kXlPointSByte = 1,
    kXlPointUInt16 = 2,
    kXlPointSInt16 = 3,
    kXlPointNone = 255,  // no point was accepted
};

// Fits count points: the identity when every coordinate fits sint16, else the bounding-box centre
// as origin and the smallest divisor that brings every value into the sint16 range. The points
// are rewritten in place into the shifted system. Answers 0.
int Xl_FitPoints(ULONG count, POINTL* points, XlCoordShift* shift);

// A point in the shifted system: (p - origin) divided by each scale that is not exactly 1.0
// (as floats, truncated toward zero).
POINTL Xl_ApplyCoordShift(const XlCoordShift& shift, POINTL p);
// The vector a - b in the shifted system; the origin does not enter.
POINTL Xl_ApplyCoordShiftRel(const XlCoordShift& shift, POINTL a, POINTL b);

int Xl_PointValueClass(LONG value);
// Bytes per point of the smallest type the class bits allow (the type in *type), 0 for none.
int Xl_ChoosePointType(int classBits, BYTE* type);

// Encodes as many leading points (at most 65535) as fit one path operator under the shift, in
// the smallest type, relative to *current when that is smaller and both current and relative
// are given. Curve mode moves the reference point only after each whole curve. Answers a
// zero-filled GlobalAlloc block that the caller frees, or null: encoded count 0 and type 255
// when the first point does not fit, -1 when no type or no memory is available.
BYTE* Xl_EncodePoints(ULONG count, const POINTL* points, const XlCoordShift& shift, BYTE* type,
                      int* encodedCount, POINTL* current, int* relative, bool curveMode);

// Colour transforms from device RGB to the printer's sRGB: 256-entry linearising input curves,
// then a 16.16 matrix or a 17 x 17 x 17 table, then the sRGB transfer curve. They are prepared
// once per document (from an ICC profile, or from a colour temperature and gamma) and applied
// with integers only. Also the small per-byte steps of the colour engine: tone curves, the
// black-and-white filter and blue-green-red to grey. Pixels are blue, green, red byte triples.
#pragma once

#include <windows.h>

#include <cstddef>

// ColourTransform kinds.
inline constexpr LONG kTransformNone = -1;
inline constexpr LONG kTransformMatrix = 0;
inline constexpr LONG kTransformTable = 1;

// Table geometry: red outermost, blue innermost, three 16-bit linear sRGB values an entry.
inline constexpr int kTableGrid = 17;
inline constexpr int kTableRedStride = kTableGrid * kTableGrid;
inline constexpr int kTableGreenStride = kTableGrid;
inline constexpr int kTableValues = kTableGrid * kTableGrid * kTableGrid * 3;
inline constexpr size_t kTableBytes = kTableValues * sizeof(WORD);
static_assert(kTableBytes == 29478);

// Corners of the near-white cube [0xEFFF, 0xFFFF]^3, indexed red 4, green 2, blue 1 (bit set:
// the 0xFFFF side).
inline constexpr int kNearWhiteLow = 0xEFFF;
inline constexpr int kNearWhiteHigh = 0xFFFF;
inline constexpr int kCornerCount = 8;

struct ColourTransform {
    WORD curves[3][256];  // red, green, blue, indexed by the input byte
    LONG matrix[9];       // 16.16, row-major; rows give red, green, blue of linear sRGB
    WORD* table;          // kTableValues values in a global block, or null
    LONG kind;
    LONG corners[kCornerCount][3];  // outputs of the matrix at the near-white cube's corners
    LONG nearWhite;                 // 1: values above 0xEFFF use the near-white cube
};
static_assert(offsetof(ColourTransform, curves) == 0 && offsetof(ColourTransform, matrix) == 1536);
#if defined(__LP64__)
static_assert(offsetof(ColourTransform, table) == 1576 && offsetof(ColourTransform, kind) == 1584);
static_assert(offsetof(ColourTransform, corners) == 1588);
static_assert(offsetof(ColourTransform, nearWhite) == 1684 && sizeof(ColourTransform) == 1688);
#else
static_assert(offsetof(ColourTransform, table) == 1572 && offsetof(ColourTransform, kind) == 1576);
static_assert(offsetof(ColourTransform, corners) == 1580);
static_assert(offsetof(ColourTransform, nearWhite) == 1676 && sizeof(ColourTransform) == 1680);
#endif

// XYZ to linear sRGB, the last step of every transform.
inline constexpr double kXyzToLinearSrgb[3][3] = {
    {3.241, -1.5374, -0.4986},
    {-0.9692, 1.876, 0.0416},
    {0.0556, -0.204, 1.057},
};

// The tetrahedron of a cube cell that holds a point: from corner 0 along the axis of the largest
// fraction, then of the middle one, to corner 7 (axis bits red 4, green 2, blue 1). A value is
// (1 - largest) c0 + (largest - middle) c[first] + (middle - smallest) c[second] + smallest c7.
template <class T>
struct TetraPath {
    int first;
    int second;
    T largest;
    T middle;
    T smallest;
};

template <class T>
constexpr TetraPath<T> Icc_TetraPath(T red, T green, T blue) {
    if (red >= green) {
        if (green >= blue) return {4, 6, red, green, blue};
        if (red >= blue) return {4, 5, red, blue, green};
        return {1, 5, blue, red, green};
    }
    if (red >= blue) return {2, 6, green, red, blue};
    if (green >= blue) return {2, 3, green, blue, red};
    return {1, 3, blue, green, red};
}

// 16.16 fixed point: gain, then offset.
struct ToneCurve {
    LONG gain;
    LONG offset;
};
static_assert(sizeof(ToneCurve) == 8 && offsetof(ToneCurve, offset) == 4);

inline constexpr int kToneLimit = 100;  // brightness and contrast are limited to -100..100

// Entry i is round(255 x sRGB(i / 4095)), the transfer function of IEC 61966-2-1.
const BYTE* Icc_SrgbEncodingTable();

// Kelvin 5000, 6500 or 9300 with gamma 10, 14, 18, 22 or 26 (tenths): 0; anything else -1 and
// the transform is left without a kind (kTransformNone).
int Icc_BuildTemperatureTransform(ColourTransform* transform, int kelvin, int gammaTenths);
// Without a transform, or one of kind kTransformNone, the pixels are copied.
void Icc_ApplyTransform(const ColourTransform* transform, const BYTE* source, BYTE* target,
                        size_t pixels);
// Frees the table; kind none, near-white off. -1 without a record.
int Icc_ReleaseTransform(ColourTransform* transform);

int Clr_BuildToneCurve(ToneCurve* curve, int brightness, int contrast);
// Per byte; without a curve the bytes are copied.
void Clr_ApplyToneCurve(const ToneCurve* curve, const BYTE* source, BYTE* target, size_t count);
// Pure white stays white, everything else becomes black. width x rows tightly packed pixels.
void Clr_BlackWhiteFilter(const BYTE* source, BYTE* target, WORD width, WORD rows);
// One grey byte a pixel, (blue x 28 + green x 151 + red x 77) >> 8.
void Clr_BgrToGrey(const BYTE* source, BYTE* target, WORD width, WORD rows);

// Applying colour transforms per pixel with integers only, building the colour-temperature
// transforms, and the small per-byte steps. The matrix apply accumulates in 64 bits: a
// wide-gamut matrix has elements beyond 2.0, and three products of a 16-bit value with a 14-bit
// fraction element no longer fit 32 bits.
#include "render/colour/colour_transform.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr int kFractionBits = 12;
constexpr int kFractionMask = (1 << kFractionBits) - 1;
constexpr int kFractionOne = 1 << kFractionBits;
constexpr int kEncodedMax = 4095;  // the last entry of the sRGB encoding table

// Device primaries (rows X, Y, Z; columns red, green, blue) of each colour temperature. The
// warm and cool ones leave white off the sRGB white, so their near-white cube pins it there.
struct Temperature {
    int kelvin;
    double primaries[3][3];
    bool nearWhite;
};
constexpr Temperature kTemperatures[] = {
    {6500, {{0.4124, 0.3576, 0.1805}, {0.2126, 0.7152, 0.0722}, {0.0193, 0.1192, 0.9505}}, false},
    {5000, {{0.4333, 0.3961, 0.1349}, {0.2178, 0.7125, 0.0697}, {0.0147, 0.0911, 0.7236}}, true},
    {9300, {{0.3918, 0.3208, 0.2368}, {0.2074, 0.7177, 0.0749}, {0.0249, 0.1534, 1.2275}}, true},
};
constexpr int kGammaTenths[] = {10, 14, 18, 22, 26};

int ClampEncoded(LONGLONG value) {
    return value < 0 ? 0 : value > kEncodedMax ? kEncodedMax : static_cast<int>(value);
}

BYTE ClampByte(LONGLONG value) {
    return value < 0 ? 0 : value > 255 ? 255 : static_cast<BYTE>(value);
}

// Corner k of a table cell, as an offset in entries from the cell's corner 0.
constexpr std::array<int, kCornerCount> kCellCorner = [] {
    std::array<int, kCornerCount> corner{};
    for (int k = 0; k < kCornerCount; ++k)
        corner[k] = (k & 4 ? kTableRedStride : 0) + (k & 2 ? kTableGreenStride : 0) + (k & 1);
    return corner;
}();

// The tetrahedra of Icc_TetraPath by the three comparisons of the fractions, looked up rather
// than branched on: the order of the fractions of photographs is noise to a branch predictor.
// Axes 0 red, 1 green, 2 blue; the two impossible orders repeat a neighbour.
struct TetraByOrder {
    int first;
    int second;
    int largest;
    int middle;
    int smallest;
};
constexpr TetraByOrder kTetraByOrder[8] = {
    {1, 3, 2, 1, 0},  // blue > green > red
    {1, 3, 2, 1, 0},  // (red < green < blue yet red >= blue)
    {2, 3, 1, 2, 0},  // green >= blue > red
    {2, 6, 1, 0, 2},  // green > red >= blue
    {1, 5, 2, 0, 1},  // blue > red >= green
    {4, 5, 0, 2, 1},  // red >= blue > green
    {4, 6, 0, 1, 2},  // (red >= green >= blue yet red < blue)
    {4, 6, 0, 1, 2},  // red >= green >= blue
};

const TetraByOrder& TetraOf(const int f[3]) {
    return kTetraByOrder[(f[0] >= f[1]) << 2 | (f[1] >= f[2]) << 1 | (f[0] >= f[2])];
}

void ApplyTable(const WORD* table, int red, int green, int blue, int out[3]) {
    const int cell = ((red >> kFractionBits) * kTableRedStride +
                      (green >> kFractionBits) * kTableGreenStride + (blue >> kFractionBits)) *
                     3;
    const int f[3] = {red & kFractionMask, green & kFractionMask, blue & kFractionMask};
    const TetraByOrder& t = TetraOf(f);
    const WORD* c0 = table + cell;
    const WORD* c1 = table + cell + kCellCorner[t.first] * 3;
    const WORD* c2 = table + cell + kCellCorner[t.second] * 3;
    const WORD* c7 = table + cell + kCellCorner[7] * 3;
    const int w0 = kFractionOne - f[t.largest];
    const int w1 = f[t.largest] - f[t.middle];
    const int w2 = f[t.middle] - f[t.smallest];
    const int w3 = f[t.smallest];
    // 65535 x 4096 stays below 2^31, and the weights sum to 4096: no limit is needed.
    for (int i = 0; i < 3; ++i)
        out[i] = (w0 * c0[i] + w1 * c1[i] + w2 * c2[i] + w3 * c7[i]) >> 16;
}

void ApplyNearWhite(const LONG corners[kCornerCount][3], int red, int green, int blue, int out[3]) {
    const TetraPath<LONGLONG> path =
        Icc_TetraPath<LONGLONG>(red & kFractionMask, green & kFractionMask, blue & kFractionMask);
    const LONGLONG w0 = kFractionOne - path.largest;
    const LONGLONG w1 = path.largest - path.middle;
    const LONGLONG w2 = path.middle - path.smallest;
    const LONGLONG w3 = path.smallest;
    for (int i = 0; i < 3; ++i) {
        out[i] = ClampEncoded((w0 * corners[0][i] + w1 * corners[path.first][i] +
                               w2 * corners[path.second][i] + w3 * corners[7][i]) >>
                              16);
    }
}

void BuildNearWhiteCorners(ColourTransform* transform) {
    for (int k = 0; k < kCornerCount; ++k) {
        const LONGLONG corner[3] = {k & 4 ? kNearWhiteHigh : kNearWhiteLow,
                                    k & 2 ? kNearWhiteHigh : kNearWhiteLow,
                                    k & 1 ? kNearWhiteHigh : kNearWhiteLow};
        for (int row = 0; row < 3; ++row) {
            LONGLONG sum = 0;
            for (int column = 0; column < 3; ++column)
                sum += (transform->matrix[row * 3 + column] >> 2) * corner[column];
            transform->corners[k][row] = static_cast<LONG>(sum >> 14);
        }
    }
    // White stays white.
    for (LONG& value : transform->corners[kCornerCount - 1])
        value = kNearWhiteHigh;
}

}  // namespace

const BYTE* Icc_SrgbEncodingTable() {
    static const std::array<BYTE, kEncodedMax + 1> table = [] {
        std::array<BYTE, kEncodedMax + 1> t{};
        for (int i = 0; i <= kEncodedMax; ++i) {
            const double x = i / static_cast<double>(kEncodedMax);
            const double v = x < 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
            t[i] = static_cast<BYTE>(std::lround(255 * v));
        }
        return t;
    }();
    return table.data();
}

int Icc_BuildTemperatureTransform(ColourTransform* transform, int kelvin, int gammaTenths) {
    if (!transform) return -1;
    Icc_ReleaseTransform(transform);
    const Temperature* temperature = nullptr;
    for (const Temperature& t : kTemperatures)
        if (t.kelvin == kelvin) temperature = &t;
    const int* gamma = std::find(std::begin(kGammaTenths), std::end(kGammaTenths), gammaTenths);
    if (!temperature || gamma == std::end(kGammaTenths)) return -1;

    const double exponent = gammaTenths / 10.0;
    for (int i = 0; i < 256; ++i) {
        const WORD value =
            static_cast<WORD>(std::lround(std::pow(i / 255.0, exponent) * kNearWhiteHigh));
        for (auto& curve : transform->curves)
            curve[i] = value;
    }
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += kXyzToLinearSrgb[row][k] * temperature->primaries[k][column];
            transform->matrix[row * 3 + column] = static_cast<LONG>(sum * 65536);
        }
    }
    transform->kind = kTransformMatrix;
    if (temperature->nearWhite) {
        BuildNearWhiteCorners(transform);
        transform->nearWhite = 1;
    }
    return 0;
}

void Icc_ApplyTransform(const ColourTransform* transform, const BYTE* source, BYTE* target,
                        size_t pixels) {
    if (!transform || transform->kind == kTransformNone ||
        (transform->kind == kTransformTable && !transform->table)) {
        if (source != target) std::memmove(target, source, pixels * 3);
        return;
    }
    const BYTE* encode = Icc_SrgbEncodingTable();
    LONGLONG m[9];
    for (int i = 0; i < 9; ++i)
        m[i] = transform->matrix[i] >> 2;  // 14 fraction bits
    const bool table = transform->kind == kTransformTable;
    const bool nearWhite = !table && transform->nearWhite;
    for (size_t p = 0; p < pixels; ++p, source += 3, target += 3) {
        const int red = transform->curves[0][source[2]];
        const int green = transform->curves[1][source[1]];
        const int blue = transform->curves[2][source[0]];
        int out[3];
        if (table) {
            ApplyTable(transform->table, red, green, blue, out);
        } else if (nearWhite && red > kNearWhiteLow && green > kNearWhiteLow &&
                   blue > kNearWhiteLow) {
            ApplyNearWhite(transform->corners, red, green, blue, out);
        } else {
            for (int row = 0; row < 3; ++row)
                out[row] = ClampEncoded(
                    (red * m[row * 3] + green * m[row * 3 + 1] + blue * m[row * 3 + 2]) >> 18);
        }
        target[0] = encode[out[2]];
        target[1] = encode[out[1]];
        target[2] = encode[out[0]];
    }
}

int Icc_ReleaseTransform(ColourTransform* transform) {
    if (!transform) return -1;
    if (transform->table) GlobalFree(transform->table);
    transform->table = nullptr;
    transform->kind = kTransformNone;
    transform->nearWhite = 0;
    return 0;
}

int Clr_BuildToneCurve(ToneCurve* curve, int brightness, int contrast) {
    if (!curve) return -1;
    const double b = std::clamp(brightness, -kToneLimit, kToneLimit);
    const double c = std::clamp(contrast, -kToneLimit, kToneLimit);
    const double gain = 1 + c * 0.003;
    const double offset = b * 0.5 + (1 - gain) * 255;  // white stays in place
    curve->gain = static_cast<LONG>(gain * 65536);
    curve->offset = static_cast<LONG>(offset * 65536);
    return 0;
}

void Clr_ApplyToneCurve(const ToneCurve* curve, const BYTE* source, BYTE* target, size_t count) {
    if (!curve) {
        if (source != target) std::memmove(target, source, count);
        return;
    }
    const LONGLONG base = curve->offset >> 16;
    const LONGLONG gain = curve->gain >> 2;
    for (size_t i = 0; i < count; ++i)
        target[i] = ClampByte(base + ((source[i] * 257LL * gain) >> 22));
}

void Clr_BlackWhiteFilter(const BYTE* source, BYTE* target, WORD width, WORD rows) {
    const size_t pixels = size_t{width} * rows;
    for (size_t p = 0; p < pixels; ++p, source += 3, target += 3) {
        const BYTE value = source[0] == 255 && source[1] == 255 && source[2] == 255 ? 255 : 0;
        target[0] = target[1] = target[2] = value;
    }
}

void Clr_BgrToGrey(const BYTE* source, BYTE* target, WORD width, WORD rows) {
    const size_t pixels = size_t{width} * rows;
    for (size_t p = 0; p < pixels; ++p, source += 3)
        target[p] = static_cast<BYTE>((source[0] * 28 + source[1] * 151 + source[2] * 77) >> 8);
}

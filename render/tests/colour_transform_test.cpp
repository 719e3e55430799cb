// Colour-temperature transforms, the integer apply of matrix and table transforms with the sRGB
// encoding, tone curves, the black-and-white filter and blue-green-red to grey.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/colour/colour_transform.h"

namespace {

BYTE SrgbByte(double linear) {
    const double v =
        linear < 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<BYTE>(std::lround(255 * v));
}

struct Transform {
    Transform() {
        std::memset(&t, 0, sizeof t);
        t.kind = kTransformNone;
    }
    ~Transform() { Icc_ReleaseTransform(&t); }
    std::vector<BYTE> Apply(std::vector<BYTE> pixels) {
        std::vector<BYTE> out(pixels.size());
        Icc_ApplyTransform(&t, pixels.data(), out.data(), pixels.size() / 3);
        return out;
    }
    ColourTransform t;
};

TEST(SrgbEncoding, FollowsTheTransferFunction) {
    const BYTE* table = Icc_SrgbEncodingTable();
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[4095], 255);
    EXPECT_EQ(table[737], 118);  // 18% grey
    EXPECT_EQ(table[12], 10);    // 12/4095 = 0.00293, on the linear segment: 9.65
    for (int i = 1; i < 4096; ++i)
        ASSERT_LE(table[i - 1], table[i]) << i;
}

TEST(TemperatureTransform, KnownTemperaturesAndGammasOnly) {
    struct Case {
        int kelvin;
        int gamma;
        int result;
        LONG nearWhite;
    } cases[] = {
        {6500, 10, 0, 0},  {5000, 22, 0, 1},  {9300, 26, 0, 1}, {6500, 14, 0, 0}, {6500, 18, 0, 0},
        {6000, 10, -1, 0}, {6500, 15, -1, 0}, {0, 0, -1, 0},  // indexes past the tables
    };
    for (const Case& c : cases) {
        Transform t;
        EXPECT_EQ(Icc_BuildTemperatureTransform(&t.t, c.kelvin, c.gamma), c.result)
            << c.kelvin << " K, gamma " << c.gamma;
        EXPECT_EQ(t.t.kind, c.result == 0 ? kTransformMatrix : kTransformNone) << c.kelvin;
        EXPECT_EQ(t.t.nearWhite, c.nearWhite) << c.kelvin;
    }
    Transform unknown;
    Icc_BuildTemperatureTransform(&unknown.t, 7000, 10);
    const std::vector<BYTE> pixels = {1, 2, 3, 200, 100, 50};
    EXPECT_EQ(unknown.Apply(pixels), pixels);
    std::vector<BYTE> out(6);
    Icc_ApplyTransform(nullptr, pixels.data(), out.data(), 2);
    EXPECT_EQ(out, pixels);
}

// S x T is close to the identity at 6500 K: a pixel comes out as the sRGB encoding of its
// linear value.
TEST(TemperatureTransform, At6500KelvinAndGammaOnePixelsKeepTheirLinearValue) {
    Transform t;
    ASSERT_EQ(Icc_BuildTemperatureTransform(&t.t, 6500, 10), 0);
    for (int v : {0, 1, 10, 64, 128, 200, 254, 255}) {
        const std::vector<BYTE> out = t.Apply({BYTE(v), BYTE(v), BYTE(v), BYTE(v), 0, 0});
        const BYTE grey = SrgbByte(v / 255.0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], grey, 1) << v;
        EXPECT_NEAR(out[3], grey, 1) << v;  // blue alone stays blue
        EXPECT_LE(out[4], 1) << v;
        EXPECT_LE(out[5], 1) << v;
    }
}

// The warm and cool temperatures pin white through the near-white cube, and the greys just
// below it rise to it without a step back.
TEST(TemperatureTransform, WarmAndCoolKeepWhiteWhite) {
    for (int kelvin : {5000, 9300}) {
        for (int gamma : {10, 22}) {
            Transform t;
            ASSERT_EQ(Icc_BuildTemperatureTransform(&t.t, kelvin, gamma), 0);
            EXPECT_EQ(t.Apply({255, 255, 255}), (std::vector<BYTE>{255, 255, 255})) << kelvin;
            int previous = 0;
            for (int v = 200; v <= 255; ++v) {
                const std::vector<BYTE> out = t.Apply({BYTE(v), BYTE(v), BYTE(v)});
                const int sum = out[0] + out[1] + out[2];
                EXPECT_GE(sum, previous) << kelvin << " K, grey " << v;
                previous = sum;
            }
        }
    }
}

// A matrix with elements of 2.5 and -1 (a wide gamut): 65535 times such an element overflows
// 32 bits, a 64-bit sum does not.
TEST(MatrixApply, SumsInSixtyFourBits) {
    Transform t;
    for (int i = 0; i < 256; ++i)
        for (auto& curve : t.t.curves)
            curve[i] = static_cast<WORD>(i * 257);
    const LONG m[9] = {163840, -65536, -65536, -65536, 163840, -65536, 0, 0, 65536};
    std::memcpy(t.t.matrix, m, sizeof m);
    t.t.kind = kTransformMatrix;
    // White: red 2.5 - 1 - 1 = 0.5 of full scale; green the same; blue 1.
    const std::vector<BYTE> out = t.Apply({255, 255, 255, 0, 0, 255});
    const BYTE half = Icc_SrgbEncodingTable()[(65535LL * (163840 / 4 - 2 * 16384)) >> 18];
    EXPECT_EQ(out[2], half);
    EXPECT_EQ(out[1], half);
    EXPECT_EQ(out[0], 255);
    // Red alone: 2.5 of full scale is limited to white; green below zero is limited to black.
    EXPECT_EQ(out[5], 255);
    EXPECT_EQ(out[4], 0);
}

// A table that holds each grid point's own linear value gives the sRGB encoding of the input,
// whichever tetrahedron a colour falls in.
TEST(TableApply, InterpolatesInsideEachTetrahedron) {
    Transform t;
    t.t.table = static_cast<WORD*>(GlobalAlloc(GPTR, kTableBytes));
    ASSERT_NE(t.t.table, nullptr);
    for (int r = 0; r < kTableGrid; ++r)
        for (int g = 0; g < kTableGrid; ++g)
            for (int b = 0; b < kTableGrid; ++b) {
                WORD* entry = t.t.table + (r * kTableRedStride + g * kTableGreenStride + b) * 3;
                entry[0] = static_cast<WORD>(std::min(r * 4096, 65535));
                entry[1] = static_cast<WORD>(std::min(g * 4096, 65535));
                entry[2] = static_cast<WORD>(std::min(b * 4096, 65535));
            }
    for (int i = 0; i < 256; ++i)
        for (auto& curve : t.t.curves)
            curve[i] = static_cast<WORD>(i * 257);
    t.t.kind = kTransformTable;
    const BYTE orders[][3] = {{10, 90, 200}, {200, 90, 10}, {90, 10, 200},  {90, 200, 10},
                              {200, 10, 90}, {10, 200, 90}, {255, 255, 255}};
    for (const auto& p : orders) {
        const std::vector<BYTE> out = t.Apply({p[0], p[1], p[2]});
        for (int i = 0; i < 3; ++i) {
            const int value = p[i] * 257;
            EXPECT_EQ(out[i], Icc_SrgbEncodingTable()[std::min(value >> 4, 4095)])
                << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
        }
    }
}

TEST(ToneCurve, GainAndOffsetKeepWhite) {
    struct Case {
        int brightness;
        int contrast;
        BYTE in;
        BYTE out;
    } cases[] = {
        {0, 0, 0, 0},       {0, 0, 128, 128},   {0, 0, 255, 255},     // identity
        {100, 0, 128, 178}, {-100, 0, 128, 78}, {100, 0, 250, 255},   // offset, limited
        {-100, 0, 20, 0},   {0, 100, 255, 255}, {0, -100, 255, 255},  // white stays
        {0, 100, 0, 0},     {0, -100, 0, 76},   {500, 0, 128, 178},   // out of range: 100
    };
    for (const Case& c : cases) {
        ToneCurve curve;
        ASSERT_EQ(Clr_BuildToneCurve(&curve, c.brightness, c.contrast), 0);
        BYTE out = 0;
        Clr_ApplyToneCurve(&curve, &c.in, &out, 1);
        EXPECT_EQ(out, c.out) << c.brightness << " " << c.contrast << " " << int(c.in);
    }
    EXPECT_EQ(Clr_BuildToneCurve(nullptr, 0, 0), -1);
    const BYTE in[3] = {1, 2, 3};
    BYTE out[3] = {};
    Clr_ApplyToneCurve(nullptr, in, out, 3);
    EXPECT_EQ(std::memcmp(in, out, 3), 0);
}

TEST(PixelFilters, BlackAndWhiteAndGrey) {
    const BYTE pixels[] = {255, 255, 255, 255, 254, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0};
    BYTE filtered[15];
    Clr_BlackWhiteFilter(pixels, filtered, 5, 1);
    const BYTE expected[] = {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(filtered, expected, 15), 0);

    BYTE grey[5];
    Clr_BgrToGrey(pixels, grey, 1, 5);
    EXPECT_EQ(grey[0], 255);
    EXPECT_EQ(grey[1], 254);  // (255 x 28 + 254 x 151 + 255 x 77) >> 8
    EXPECT_EQ(grey[2], 0);
    EXPECT_EQ(grey[3], 27);   // blue
    EXPECT_EQ(grey[4], 150);  // green
}

}  // namespace

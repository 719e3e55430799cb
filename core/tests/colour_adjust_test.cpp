// Colour adjustment: the matrix and what it does to blue-green-red pixels, the mask of the
// adjustment groups in use, and the ICC check of small crafted profile files on drive C.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/colour_adjust.h"
#include "setting_ids.h"
#include "settings_test_support.h"

namespace {

using namespace setting;

// Builds the matrix and runs whole pixels of three bytes through it. The build is checked with
// EXPECT because ASSERT cannot be used in a function that returns a value.
std::vector<BYTE> Apply(int brightness, int saturation, int contrast, std::vector<BYTE> bgr) {
    ColorMatrix m{};
    EXPECT_EQ(Adj_BuildColorMatrix(&m, brightness, saturation, contrast), 0);
    std::vector<BYTE> out(bgr.size());
    Adj_ApplyColorMatrix(&m, bgr.data(), out.data(), static_cast<int>(bgr.size() / 3));
    return out;
}

TEST(ColourMatrix, NoAdjustmentIsTheIdentity) {
    ColorMatrix m{};
    ASSERT_EQ(Adj_BuildColorMatrix(&m, 0, 0, 0), 0);
    // The entries are 16.16 fixed-point numbers, so 65536 stands for 1.0.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(m.m[r][c], r == c ? 65536 : 0) << r << "," << c;
        EXPECT_EQ(m.offset[r], 0);
    }
    const std::vector<BYTE> pixels = {0, 1, 2, 127, 128, 200, 255, 254, 253};
    EXPECT_EQ(Apply(0, 0, 0, pixels), pixels);
    EXPECT_EQ(Adj_BuildColorMatrix(nullptr, 0, 0, 0), -1);
}

// Brightness 100 adds 50, so 220 would become 270 and is clamped to 255. For saturation -100 each
// channel is half itself plus half the luminance, with weights 0.30 red, 0.59 green and 0.11 blue:
// pure red has luminance 76.5, giving 38 for blue and green and 127.5 + 38.25, rounded to 166, for
// red. The weights add up to 1, so grey is unchanged.
TEST(ColourMatrix, AdjustmentsOnPixels) {
    struct Case {
        const char* what;
        int brightness, saturation, contrast;
        std::vector<BYTE> in, out;  // blue, green, red
    };
    const Case cases[] = {
        {"brightness adds half its value",
         100,
         0,
         0,
         {200, 200, 200, 220, 10, 0},
         {250, 250, 250, 255, 60, 50}},
        {"darker, clamped at 0", -100, 0, 0, {40, 60, 0}, {0, 10, 0}},
        {"half saturation pulls red to grey", 0, -100, 0, {0, 0, 255}, {38, 38, 166}},
        {"grey stays grey", 0, -100, 0, {90, 90, 90}, {90, 90, 90}},
        // K = 1.3, O = -76.5: the channel plus 0.3 of the luminance, less 77 (the offset's
        // integer part rounds down).
        {"contrast spreads from the middle", 0, 0, 100, {100, 128, 200}, {67, 95, 167}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Apply(c.brightness, c.saturation, c.contrast, c.in), c.out);
    }
}

TEST(ColourMatrix, ValuesBeyondTheLimitsActAsTheLimits) {
    ColorMatrix at{}, beyond{};
    // Tripling gives -300 and 300, which must build the same matrix, byte for byte, as -100 and
    // 100.
    for (int v : {-100, 100}) {
        ASSERT_EQ(Adj_BuildColorMatrix(&at, v, v, v), 0);
        ASSERT_EQ(Adj_BuildColorMatrix(&beyond, v * 3, v * 3, v * 3), 0);
        EXPECT_EQ(std::memcmp(&at, &beyond, sizeof at), 0) << v;
    }
    // Each value on its own, from the stored 16.16 numbers: K = 1.3, O = 255 × -0.3.
    ASSERT_EQ(Adj_BuildColorMatrix(&at, 0, 0, 500), 0);
    // Weights are in hundredths and factors in thousandths, hence the division by 100000. The
    // entry is 1.09, or 71434 after truncation; the product before dividing exceeds 32 bits, so LL
    // is needed. Index 0 is red, with weight 30, although blue comes first in a pixel's bytes.
    EXPECT_EQ(at.m[0][0], (30 * 1300 + 70 * 1000) * 65536LL / 100000);
    EXPECT_EQ(at.m[0][1], (59 * 1300 - 59 * 1000) * 65536LL / 100000);
    EXPECT_EQ(at.offset[0], -5013504);  // -76.5 × 65536
}

TEST(ColourMatrix, WithoutAMatrixPixelsAreCopied) {
    const std::vector<BYTE> in = {1, 2, 3, 4, 5, 6};
    std::vector<BYTE> out(6);
    Adj_ApplyColorMatrix(nullptr, in.data(), out.data(), 2);
    EXPECT_EQ(out, in);
    // Null input or a count of 0 must leave the output alone, which the fill of 9 makes visible.
    std::vector<BYTE> untouched(6, 9);
    Adj_ApplyColorMatrix(nullptr, nullptr, untouched.data(), 2);
    Adj_ApplyColorMatrix(nullptr, in.data(), untouched.data(), 0);
    EXPECT_EQ(untouched, std::vector<BYTE>(6, 9));
}

// Bit 0 stands for group 1, bit 1 for group 2 and bit 2 for group 3. A global adjustment sets all
// three, 7, while groups 2 and 3 give 2 + 4 = 6. The base id holds the global value and base + 1
// to base + 3 the groups' own; the per-group flag decides which of them count, and the others are
// ignored.
TEST_F(SettingsTest, AdjustMaskNamesTheGroupsInUse) {
    struct Case {
        const char* what;
        LONG perGroup;
        std::vector<std::pair<WORD, SHORT>> adjusted;
        LONG mask;
    };
    const Case cases[] = {
        {"nothing adjusted", 0, {}, 0},
        {"global brightness", 0, {{kBrightness, 10}}, 7},
        {"global contrast", 0, {{kContrast, -4}}, 7},
        {"a group's value with global adjustment", 0, {{kBrightness + 1, 10}}, 0},
        {"group 1 saturation", 1, {{kSaturation + 1, 5}}, 1},
        {"groups 2 and 3", 1, {{kBrightness + 2, 1}, {kContrast + 3, 1}}, 6},
        {"global value with group adjustment", 1, {{kBrightness, 10}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the values of the case before, which would otherwise still count as adjusted.
        std::fill(container_.begin(), container_.end(), BYTE{0});
        // A stale mask shows that the update really writes the result, even when it is 0.
        SetInt(kColorAdjustMask, kDdmUint32, 0x55);
        SetInt(kAdjustPerGroup, kDdmFlag32, c.perGroup);
        for (const auto& [id, value] : c.adjusted)
            SetInt(id, kDdmInt16, value);
        ASSERT_EQ(Dmv_UpdateColorAdjustMask(C(), P()), 1);
        EXPECT_EQ(Int(kColorAdjustMask), c.mask);
    }
    EXPECT_EQ(Dmv_UpdateColorAdjustMask(nullptr, P()), 0);
}

// A 132-byte header of an ICC profile; each case changes one field.
std::string Header(const char* deviceClass, const char* colourSpace, const char* connection,
                   const char* signature = "acsp") {
    // 128 bytes of header and the 4-byte tag count. Each text put in must be exactly four
    // characters, as in "RGB " with its blank, or the later fields would move.
    std::string h(132, '\0');
    h.replace(12, 4, deviceClass);
    h.replace(16, 4, colourSpace);
    h.replace(20, 4, connection);
    h.replace(36, 4, signature);
    return h;
}

TEST_F(SettingsTest, IccProfileCheck) {
    struct Case {
        const char* what;
        std::string bytes;
        int result;
    };
    // The device link is refused for its connection space, not for its class. A header of 128
    // bytes is still too short because the tag count is absent, while extra bytes after the 132 do
    // no harm.
    const Case cases[] = {
        {"monitor RGB to XYZ", Header("mntr", "RGB ", "XYZ "), kIccUsable},
        {"scanner RGB to Lab", Header("scnr", "RGB ", "Lab ") + std::string(4000, 'x'), kIccUsable},
        {"printer profile", Header("prtr", "RGB ", "XYZ "), kIccWrongClass},
        {"CMYK profile", Header("mntr", "CMYK", "XYZ "), kIccWrongClass},
        {"device link", Header("link", "RGB ", "RGB "), kIccWrongConnection},
        {"not a profile", Header("mntr", "RGB ", "XYZ ", "ascp"), kIccNotProfile},
        {"100 bytes", Header("mntr", "RGB ", "XYZ ").substr(0, 100), kIccTooShort},
        {"header without tag count", Header("mntr", "RGB ", "XYZ ").substr(0, 128), kIccTooShort},
        {"empty", "", kIccTooShort},
    };
    std::filesystem::create_directories(Root() + "/c");  // the profiles lie at the drive's root
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteDriveFile("profile.icm", c.bytes);
        EXPECT_EQ(Adj_CheckIccProfile("C:\\profile.icm"), c.result);
    }
    // A missing file, a path that climbs out of the drive and an empty path all count as files
    // that cannot be opened; only a null path has a result of its own.
    EXPECT_EQ(Adj_CheckIccProfile("C:\\missing.icm"), kIccCannotOpen);
    EXPECT_EQ(Adj_CheckIccProfile("C:\\..\\..\\etc\\passwd"), kIccCannotOpen);
    EXPECT_EQ(Adj_CheckIccProfile(""), kIccCannotOpen);
    EXPECT_EQ(Adj_CheckIccProfile(nullptr), kIccNoPath);
}

}  // namespace

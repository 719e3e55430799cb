// ICC profiles into transforms: the classes and connection spaces accepted, the table form of
// scanners, curves, damaged and hostile profiles refused before anything is read past them, and
// the converted colours of matrix and table profiles against an independent colour-management
// library (Little CMS) on a grid of colours.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "icc_builder.h"
#include "machine_test.h"
#include "render/colour/icc_profile.h"

namespace {

using icc::Bytes;

// Device RGB through gamma 2.2 and the D50 sRGB colorants to D50 XYZ.
void DeviceToXyz(double r, double g, double b, double xyz[3]) {
    // Gamma 2.2 applies to each channel by itself, before the matrix mixes the channels. Inputs
    // are expected in 0..1.
    const double lin[3] = {std::pow(r, 2.2), std::pow(g, 2.2), std::pow(b, 2.2)};
    // Rows give X, Y and Z, columns the red, green and blue colorants. Each row sums to the D50
    // white within rounding (0.9643, 1.0, 0.8251), so device white lands on the connection space's
    // white.
    const double m[3][3] = {
        {0.4361, 0.3851, 0.1431}, {0.2225, 0.7169, 0.0606}, {0.0139, 0.0971, 0.7141}};
    for (int i = 0; i < 3; ++i)
        xyz[i] = m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2];
}

// The same colour in the encodings of the two connection spaces (16-bit scale).
void DeviceToPcsXyz(double r, double g, double b, double out[3]) {
    double xyz[3];
    DeviceToXyz(r, g, b, xyz);
    // 1.0 is stored as 32768, so 16 bits reach just under 2.0. White gives Y = 32768, half of the
    // range.
    for (int i = 0; i < 3; ++i)
        out[i] = xyz[i] * 32768;
}
void DeviceToPcsLab(double r, double g, double b, double out[3]) {
    double xyz[3];
    DeviceToXyz(r, g, b, xyz);
    // The cube root holds above 216/24389 (about 0.008856) and a straight line below it. Both give
    // 6/29 at the threshold, so the curve has no step there.
    auto f = [](double t) {
        return t > 216.0 / 24389 ? std::cbrt(t) : t * 24389.0 / 27 / 116 + 16.0 / 116;
    };
    // Y needs no division because the white's Y is 1.
    const double fx = f(xyz[0] / kIccD50[0]), fy = f(xyz[1]), fz = f(xyz[2] / kIccD50[2]);
    // L 100 becomes 65280 (0xFF00), not 65535, and a or b of 0 becomes 32768 (0x8000). White is
    // therefore stored as 65280, 32768, 32768.
    out[0] = (116 * fy - 16) * 652.8;
    out[1] = (500 * (fx - fy) + 128) * 256;
    out[2] = (200 * (fy - fz) + 128) * 256;
}

// Samples the power curve at evenly spaced inputs, with both ends included: entry 0 is 0 and the
// last is 65535. At least two entries are needed, because the spacing divides by entries - 1.
Bytes SampledGamma(double gamma, int entries) {
    std::vector<std::uint16_t> values;
    for (int i = 0; i < entries; ++i)
        values.push_back(static_cast<std::uint16_t>(
            std::lround(std::pow(i / double(entries - 1), gamma) * 65535)));
    return icc::CurveEntries(values);
}

// Builds a scanner profile whose A2B0 table is filled by sampling one of the two functions above.
// The white point is added because a table without one is refused, as
// ClassesAndConnectionSpacesChooseTheForm checks.
Bytes ScannerProfile(const char* connection, bool wide, int grid) {
    // Signatures are four characters, padded with a space. "Lab" without the space would select
    // the XYZ samples.
    const bool lab = std::string(connection) == "Lab ";
    return icc::Profile(
        "scnr", "RGB ", connection,
        {{"A2B0", icc::Lut(wide, grid, 256, 1024, lab ? DeviceToPcsLab : DeviceToPcsXyz)},
         {"wtpt", icc::Xyz(0.9642, 1.0, 0.8249)}});
}

// Holds a ColourTransform for one scope and releases it at the end, also when a failed ASSERT
// leaves the test early. The record is public so that tests can inspect it or hand it straight to
// the Icc_ functions.
class Transform {
  public:
    // The record is cleared first, so the destructor has defined fields to work on even if nothing
    // was ever read. The kind is set by name and does not rely on kTransformNone being zero.
    Transform() { std::memset(&t, 0, sizeof t), t.kind = kTransformNone; }
    ~Transform() { Icc_ReleaseTransform(&t); }
    int Read(const Bytes& bytes) { return Icc_ReadProfile(&t, bytes.data(), bytes.size()); }
    ColourTransform t;
};

// Little CMS's own sRGB profile comes from D50 by the Bradford adaptation, ours by the cone
// space of Icc_BuildAdaptationMatrix. The oracle's output profile is therefore sRGB with our
// adaptation built in: its colorants are the inverse of our D50 matrix, its curve sRGB's.
cmsHPROFILE OracleSrgbProfile() {
    double m[3][3];
    // m leads from XYZ under D50 to linear sRGB, so the columns of its inverse are the XYZ of the
    // three primaries.
    Icc_BuildAdaptationMatrix(kIccD50, m);
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Taking the indices cyclically gives each cofactor its sign, so no separate factor of -1 is
    // needed. For inverse(0, 1) the result is m[2][1] * m[0][2] - m[2][2] * m[0][1], which is
    // already the negated minor.
    auto inverse = [&](int r, int c) {  // cofactor of (c, r) over the determinant
        const int r0 = (c + 1) % 3, r1 = (c + 2) % 3, c0 = (r + 1) % 3, c1 = (r + 2) % 3;
        return (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
    };
    cmsCIExyYTRIPLE primaries;
    cmsCIExyY* p[3] = {&primaries.Red, &primaries.Green, &primaries.Blue};
    for (int c = 0; c < 3; ++c) {
        // Column c is the XYZ of one primary. Little CMS takes primaries as chromaticities, hence
        // the division by the sum.
        const double x = inverse(0, c), y = inverse(1, c), z = inverse(2, c);
        *p[c] = {x / (x + y + z), y / (x + y + z), y};
    }
    // D50 is given as the profile's own white, which leaves Little CMS practically nothing to
    // adapt. With another white it would apply its Bradford step on top of the adaptation already
    // in the primaries.
    cmsCIExyY white;
    cmsCIEXYZ d50 = {kIccD50[0], kIccD50[1], kIccD50[2]};
    cmsXYZ2xyY(&white, &d50);
    // Type 4 takes g, a, b, c, d: (a * x + b)^g from d upwards and c * x below it. This is the
    // sRGB decoding that LinearLight also uses.
    const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    // One curve serves all three channels, so it is freed once. The profile keeps its own copy,
    // and the caller has to close the profile.
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return profile;
}

// Undoes the sRGB encoding. Codes 0 to 10 fall on the straight part, where one step is about
// 0.0003. Between 254 and 255 a step is about 0.0089, so a tolerance of 0.01 allows one code of
// difference at white but not two.
double LinearLight(BYTE encoded) {
    const double x = encoded / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

// The largest difference of any component between our conversion and Little CMS's (relative
// colorimetric) over an 8 x 8 x 8 grid of colours, in linear light (0..1): the sRGB curve
// magnifies differences near black 12.92 times, where a table of clamped linear values and an
// interpolation in the connection space part most.
double LargestDifferenceFromOracle(const Bytes& profile) {
    Transform ours;
    // A difference of 1 is full scale and exceeds every tolerance in the test, so a profile that
    // fails to load on either side fails the comparison.
    if (ours.Read(profile) != kIccLoaded) return 1;
    cmsHPROFILE in =
        cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE out = OracleSrgbProfile();
    // Both sides use blue, green, red byte order. cmsFLAGS_NOOPTIMIZE keeps Little CMS from
    // replacing the calculation with a precomputed approximation, which would add its own error to
    // the reference.
    cmsHTRANSFORM oracle = cmsCreateTransform(in, TYPE_BGR_8, out, TYPE_BGR_8,
                                              INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
    // A created transform no longer needs its profiles. Closing them before the null check
    // releases them on the failure path too.
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    if (!oracle) return 1;
    std::vector<BYTE> pixels;
    // Integer division gives the levels 0, 36, 72, 109, 145, 182, 218 and 255, so black, white and
    // the pure primaries are among the 512 pixels.
    for (int r = 0; r < 8; ++r)
        for (int g = 0; g < 8; ++g)
            for (int b = 0; b < 8; ++b)
                pixels.insert(pixels.end(),
                              {BYTE(b * 255 / 7), BYTE(g * 255 / 7), BYTE(r * 255 / 7)});
    std::vector<BYTE> expected(pixels.size()), actual(pixels.size());
    // Both conversions count pixels, not bytes: 1536 bytes are 512 pixels, packed without row
    // padding.
    const size_t count = pixels.size() / 3;
    cmsDoTransform(oracle, pixels.data(), expected.data(), static_cast<cmsUInt32Number>(count));
    cmsDeleteTransform(oracle);
    Icc_ApplyTransform(&ours.t, pixels.data(), actual.data(), count);
    double largest = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        largest = std::max(largest, std::fabs(LinearLight(expected[i]) - LinearLight(actual[i])));
    return largest;
}

// Matrix profiles and lut16 tables agree within 1% of full scale; lut8 tables within 3%, since
// their 8-bit values (times 256) reach only 255/256 of the grid and of the connection space.
TEST(IccOracle, MatrixAndTableProfilesAgreeWithLittleCms) {
    // The gamma is a fixed-point number with 8 fraction bits: 0x0233 is 563/256 = 2.19921875. The
    // wide-gamut case below uses 0x01CD, 461/256 or about 1.8.
    const Bytes gamma22 = icc::CurveGamma(0x0233);
    const Bytes d50 = icc::Xyz(0.9642, 1.0, 0.8249);
    struct Case {
        const char* name;
        Bytes profile;
        LONG kind;
        double tolerance;
    } cases[] = {
        {"sRGB monitor", icc::MatrixProfile(icc::SrgbColorants(), gamma22, d50), kTransformMatrix,
         0.01},
        {"sRGB monitor, 1024-entry curves",
         icc::MatrixProfile(icc::SrgbColorants(), SampledGamma(2.2, 1024), d50), kTransformMatrix,
         0.01},
        // Elements beyond 2.0: the apply needs 64-bit sums.
        {"wide-gamut monitor",
         icc::MatrixProfile({{"rXYZ", icc::Xyz(0.7977, 0.2880, 0.0)},
                             {"gXYZ", icc::Xyz(0.1352, 0.7119, 0.0)},
                             {"bXYZ", icc::Xyz(0.0313, 0.0001, 0.8249)}},
                            icc::CurveGamma(0x01CD), d50),
         kTransformMatrix, 0.01},
        {"scanner, Lab lut16", ScannerProfile("Lab ", true, 17), kTransformTable, 0.01},
        {"scanner, XYZ lut16", ScannerProfile("XYZ ", true, 33), kTransformTable, 0.01},
        {"scanner, Lab lut8", ScannerProfile("Lab ", false, 9), kTransformTable, 0.03},
        {"scanner, XYZ lut8", ScannerProfile("XYZ ", false, 17), kTransformTable, 0.03},
    };
    for (const Case& c : cases) {
        Transform t;
        // Loading is asserted here first, because LargestDifferenceFromOracle reports a failed
        // load merely as a difference of 1.
        ASSERT_EQ(t.Read(c.profile), kIccLoaded) << c.name;
        EXPECT_EQ(t.t.kind, c.kind) << c.name;
        EXPECT_LE(LargestDifferenceFromOracle(c.profile), c.tolerance) << c.name;
    }
}

// The index in the tag table of the tag with this signature.
size_t TagEntry(const Bytes& profile, const char* signature) {
    // The table starts at 132, after the 128-byte header and the 4-byte tag count. Each 12-byte
    // entry holds signature, offset and size, so callers find the offset at +4 and the size at +8.
    // The value returned is the entry's byte position in the profile: 132 for the first, 144 for
    // the second.
    for (size_t at = 132; at + 12 <= profile.size(); at += 12)
        if (std::memcmp(&profile[at], signature, 4) == 0) return at;
    // No entry can start at 0, so 0 stands for "not found".
    return 0;
}

// A complete matrix profile's tags: colorants, one curve per channel and the white point. Tests
// add to this set or use only part of it.
std::vector<icc::Tag> MatrixTags() {
    std::vector<icc::Tag> tags = icc::SrgbColorants();
    for (const char* curve : {"rTRC", "gTRC", "bTRC"})
        tags.push_back({curve, icc::CurveGamma(0x0233)});
    tags.push_back({"wtpt", icc::Xyz(0.9642, 1.0, 0.8249)});
    return tags;
}

TEST(IccProfile, ClassesAndConnectionSpacesChooseTheForm) {
    const icc::Tag lut = {"A2B0", icc::Lut(true, 9, 256, 256, DeviceToPcsLab)};
    std::vector<icc::Tag> both = MatrixTags();
    // With both forms present, the result shows which one the reader prefers.
    both.push_back(lut);
    // A monitor uses its matrix even when a table is present, while a scanner prefers the table
    // and falls back to the matrix. Class, device space and a monitor's Lab connection are refused
    // as kIccNotRgbDevice although the tags are complete. An RGB scanner or monitor lacking a
    // usable set of tags gives kIccNoUsableForm.
    struct Case {
        const char* name;
        Bytes profile;
        int result;
        LONG kind;
    } cases[] = {
        {"monitor, XYZ", icc::Profile("mntr", "RGB ", "XYZ ", MatrixTags()), kIccLoaded,
         kTransformMatrix},
        {"monitor, Lab", icc::Profile("mntr", "RGB ", "Lab ", both), kIccNotRgbDevice,
         kTransformNone},
        {"monitor with a lut", icc::Profile("mntr", "RGB ", "XYZ ", both), kIccLoaded,
         kTransformMatrix},
        {"scanner with a lut and colorants", icc::Profile("scnr", "RGB ", "Lab ", both), kIccLoaded,
         kTransformTable},
        {"scanner, colorants only", icc::Profile("scnr", "RGB ", "XYZ ", MatrixTags()), kIccLoaded,
         kTransformMatrix},
        {"scanner, lut without white", icc::Profile("scnr", "RGB ", "Lab ", {lut}),
         kIccNoUsableForm, kTransformNone},
        {"scanner, lut of another type",
         icc::Profile("scnr", "RGB ", "Lab ",
                      {{"A2B0", icc::TypeHead("mAB ")}, {"wtpt", icc::Xyz(0.96, 1, 0.82)}}),
         kIccNoUsableForm, kTransformNone},
        {"printer", icc::Profile("prtr", "RGB ", "XYZ ", MatrixTags()), kIccNotRgbDevice,
         kTransformNone},
        {"grey monitor", icc::Profile("mntr", "GRAY", "XYZ ", MatrixTags()), kIccNotRgbDevice,
         kTransformNone},
        {"Luv connection", icc::Profile("scnr", "RGB ", "Luv ", both), kIccNoUsableForm,
         kTransformNone},
        {"no tags", icc::Profile("mntr", "RGB ", "XYZ ", {}), kIccNoUsableForm, kTransformNone},
        {"no curves", icc::Profile("mntr", "RGB ", "XYZ ", icc::SrgbColorants()), kIccNoUsableForm,
         kTransformNone},
    };
    for (const Case& c : cases) {
        Transform t;
        EXPECT_EQ(t.Read(c.profile), c.result) << c.name;
        EXPECT_EQ(t.t.kind, c.kind) << c.name;
    }
    Bytes notProfile = icc::Profile("mntr", "RGB ", "XYZ ", MatrixTags());
    // Bytes 36 to 39 hold the signature "acsp". Swapping two letters leaves everything else valid,
    // so only the signature check can refuse it.
    std::memcpy(&notProfile[36], "ascp", 4);
    Transform t;
    EXPECT_EQ(t.Read(notProfile), kIccNotAProfile);
    // The same bytes now give kIccNoRecord, which shows that the null record is reported ahead of
    // the bad signature.
    EXPECT_EQ(Icc_ReadProfile(nullptr, notProfile.data(), notProfile.size()), kIccNoRecord);
}

// Damaged and hostile profiles: each damage is refused with the transform left unused, and
// (under the address sanitizer) nothing is read beyond the bytes given.
TEST(IccProfile, EveryRangeIsCheckedBeforeItIsRead) {
    const Bytes good = icc::Profile("mntr", "RGB ", "XYZ ", MatrixTags());
    const size_t red = TagEntry(good, "rXYZ");
    const size_t curve = TagEntry(good, "rTRC");
    const size_t white = TagEntry(good, "wtpt");
    // A missing tag would give 0, and the damage below would then hit the header instead of the
    // tag it names.
    ASSERT_TRUE(red && curve && white);
    // Reads the big-endian offset from the undamaged profile, so it stays right after a case has
    // altered the copy. The bytes are widened before shifting, since a byte of 0x80 or more
    // shifted by 24 would overflow an int.
    auto offsetOf = [&](size_t entry) {
        return (size_t{good[entry + 4]} << 24) | (size_t{good[entry + 5]} << 16) |
               (size_t{good[entry + 6]} << 8) | good[entry + 7];
    };
    // Some values are chosen to wrap in 32-bit sums. Offset 0xFFFFFFF0 plus a 20-byte tag would
    // come to 4, and 0x7FFFFFFF curve entries of 2 bytes plus the 12-byte head would come to 10.
    // Both would look as if they fit. The colorant cut to 16 bytes lacks the last of its three
    // 4-byte numbers, which follow an 8-byte head.
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        int result;
    } cases[] = {
        {"header cut short", [](Bytes& b) { b.resize(100); }, kIccReadFailed},
        {"tag table cut short", [](Bytes& b) { b.resize(140); }, kIccReadFailed},
        {"more tags than the limit", [](Bytes& b) { icc::Store32(b, 128, kIccMaxTags + 1); },
         kIccReadFailed},
        {"tag table beyond the file", [](Bytes& b) { icc::Store32(b, 128, 100); }, kIccReadFailed},
        {"tag offset beyond the file", [&](Bytes& b) { icc::Store32(b, red + 4, 0xFFFFFFF0); },
         kIccReadFailed},
        {"tag size beyond the file",
         [&](Bytes& b) { icc::Store32(b, red + 8, static_cast<std::uint32_t>(b.size())); },
         kIccReadFailed},
        {"tag larger than the limit",
         [&](Bytes& b) { icc::Store32(b, red + 8, kIccMaxTagBytes + 1); }, kIccReadFailed},
        {"colorant shorter than its numbers", [&](Bytes& b) { icc::Store32(b, red + 8, 16); },
         kIccReadFailed},
        {"curve with more entries than bytes",
         [&](Bytes& b) { icc::Store32(b, offsetOf(curve) + 8, 0x7FFFFFFF); }, kIccReadFailed},
        {"black white point",
         [&](Bytes& b) {
             // Bytes 8 to 19 are the three numbers after the type head. The tag stays well formed,
             // so the refusal is kIccNoUsableForm and not a read error.
             for (size_t i = 8; i < 20; ++i)
                 b[offsetOf(white) + i] = 0;
         },
         kIccNoUsableForm},
        {"colorants that sum to almost nothing",
         [&](Bytes& b) {
             // The three X values add up to 2^-16, about 0.000015. That is not zero, so a test for
             // exactly zero would let it through.
             icc::Store32(b, offsetOf(red) + 8, 0x00010000);                     // 1.0
             icc::Store32(b, offsetOf(TagEntry(good, "gXYZ")) + 8, 0xFFFF0000);  // -1.0
             icc::Store32(b, offsetOf(TagEntry(good, "bXYZ")) + 8, 0x00000001);  // 2^-16
         },
         kIccNoUsableForm},
    };
    for (const Case& c : cases) {
        Bytes bytes = good;
        c.damage(bytes);
        // An exact-size copy, so that a read past the end is caught.
        std::unique_ptr<BYTE[]> exact(new BYTE[bytes.size()]);
        // A vector shortened by resize keeps its old allocation, so a read past its end would
        // still land in owned memory and go unnoticed.
        std::memcpy(exact.get(), bytes.data(), bytes.size());
        Transform t;
        EXPECT_EQ(Icc_ReadProfile(&t.t, exact.get(), bytes.size()), c.result) << c.name;
        EXPECT_EQ(t.t.kind, kTransformNone) << c.name;
        // A refused profile must not leave a table behind, even if the refusal comes late in the
        // reading.
        EXPECT_EQ(t.t.table, nullptr) << c.name;
    }
}

TEST(IccProfile, LutsAreCheckedAgainstTheirTag) {
    const Bytes white = icc::Xyz(0.9642, 1.0, 0.8249);
    // The white point is always present and valid, so the result depends on the table alone.
    auto scanner = [&](Bytes lut) {
        return icc::Profile("scnr", "RGB ", "Lab ", {{"A2B0", lut}, {"wtpt", white}});
    };
    Bytes lut16 = icc::Lut(true, 5, 16, 16, DeviceToPcsLab);
    Bytes bigGrid = lut16;
    // Byte 10 is the number of grid points per axis. 200^3 points of three 16-bit values would
    // need 48,000,000 bytes.
    bigGrid[10] = 200;  // 200^3 grid points in a tag of a few kilobytes
    Bytes longTables = lut16;
    // In a lut16 the input entry count is at byte 48 and the output count at byte 50, so one
    // 32-bit store sets both. 4096 entries for three channels of 2 bytes take 24,576 bytes on each
    // side.
    icc::Store32(longTables, 48, 0x10001000);  // 4096 input and output entries
    Bytes noEntries = lut16;
    // The upper half clears the input count; the lower half keeps the 16 output entries.
    icc::Store32(noEntries, 48, 0x00000010);  // no input entries
    Bytes fourInputs = icc::Lut(false, 5, 256, 256, DeviceToPcsLab);
    // Byte 8 is the number of input channels, which must be three for RGB.
    fourInputs[8] = 4;
    Bytes oneGridPoint = fourInputs;
    // The copy comes from fourInputs, so the channel count goes back to three first. That leaves
    // the single grid point, with no interval to interpolate in, as the only reason for refusal.
    oneGridPoint[8] = 3;
    oneGridPoint[10] = 1;
    // Sizes that do not fit the tag give kIccReadFailed, while counts that fit but cannot be used
    // give kIccNoUsableForm. The 50-byte cut falls between the two entry counts, which end at byte
    // 52.
    struct Case {
        const char* name;
        Bytes lut;
        int result;
    } cases[] = {
        {"lut16", lut16, kIccLoaded},
        {"grid beyond the tag", bigGrid, kIccReadFailed},
        {"tables beyond the tag", longTables, kIccReadFailed},
        {"lut16 cut inside its head", Bytes(lut16.begin(), lut16.begin() + 50), kIccReadFailed},
        {"no input entries", noEntries, kIccNoUsableForm},
        {"four inputs", fourInputs, kIccNoUsableForm},
        {"one grid point", oneGridPoint, kIccNoUsableForm},
    };
    for (const Case& c : cases) {
        Transform t;
        EXPECT_EQ(t.Read(scanner(c.lut)), c.result) << c.name;
    }
}

// No entries mean identity, one entry is a gamma, and more are samples spread evenly over the 256
// results. With three entries, index 1 lies at 2/255 of the first interval: 7.84, cut to 7. Index
// 128 lies 1/255 into the second: 1000 + 64535/255 = 1253. Index 255 falls exactly on the last
// entry, which has no successor to blend with. The gamma case comes to about 14393.97 and is also
// cut, to 14393.
TEST(IccProfile, CurvesByTheirEntryCount) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> entries;
        int index;
        WORD value;
    } cases[] = {
        {"identity", {}, 200, 200 * 257},
        {"gamma 2.19921875, rounded down", {0x0233}, 128, 14393},
        {"gamma 1.0", {0x0100}, 255, 65535},
        {"256 entries as they are", std::vector<std::uint16_t>(256, 777), 17, 777},
        {"two entries", {0, 65535}, 100, 100 * 257},
        {"three entries: between the first two", {0, 1000, 65535}, 1, 7},
        {"three entries: between the last two", {0, 1000, 65535}, 128, 1253},
        {"three entries: the last", {0, 1000, 65535}, 255, 65535},
    };
    for (const Case& c : cases) {
        const Bytes tag = icc::CurveEntries(c.entries);
        WORD curve[256] = {};
        ASSERT_TRUE(Icc_ReadCurve(tag.data(), static_cast<DWORD>(tag.size()), curve)) << c.name;
        EXPECT_EQ(curve[c.index], c.value) << c.name;
    }
    Bytes short_ = icc::CurveEntries({1, 2, 3, 4});
    // One byte less leaves the fourth entry incomplete, while the count still says four.
    short_.resize(short_.size() - 1);
    WORD curve[256];
    EXPECT_FALSE(Icc_ReadCurve(short_.data(), static_cast<DWORD>(short_.size()), curve));
}

TEST(IccProfile, AdaptationTakesEveryWhiteToSrgbWhite) {
    const double whites[][3] = {{0.9642, 1.0, 0.8249},   // D50
                                {0.9505, 1.0, 1.0888},   // D65
                                {1.0985, 1.0, 0.3558},   // illuminant A
                                {0.9531, 1.0, 1.4127}};  // 9300 K
    for (const auto& white : whites) {
        double m[3][3];
        Icc_BuildAdaptationMatrix(white, m);
        // White must come out as linear RGB 1, 1, 1, so each row multiplied by the white has to
        // give 1.
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(m[row][0] * white[0] + m[row][1] * white[1] + m[row][2] * white[2], 1.0,
                        1e-3);
    }
    // From D65 nothing is adapted: the matrix is the one to sRGB.
    double m[3][3];
    Icc_BuildAdaptationMatrix(whites[1], m);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(m[row][column], kXyzToLinearSrgb[row][column], 2e-3);
}

// The segments meet at L = 8, so L = 4 tests the straight one, Y = 4/903.29, and the others the
// cube. At L = 50 the cube is (66/116)^3 = 0.184187. With a = b = 0 the result is the white scaled
// by Y. An a of 60 adds 60/500 = 0.12 before cubing and changes only X, to about 0.315.
TEST(IccProfile, LabToXyzOnBothSidesOfTheLinearSegment) {
    struct Case {
        double L, a, b;
        double x, y, z;
    } cases[] = {
        {100, 0, 0, 0.9642, 1.0, 0.8249},
        {50, 0, 0, 0.9642 * 0.184187, 0.184187, 0.8249 * 0.184187},
        {4, 0, 0, 0.9642 * 4 / 903.29, 4 / 903.29, 0.8249 * 4 / 903.29},
        {50, 60, 0, 0.9642 * std::pow(0.5, 3) * 0 + 0.9642 * std::pow(66.0 / 116 + 0.12, 3),
         0.184187, 0.8249 * 0.184187},
    };
    for (const Case& c : cases) {
        double xyz[3];
        Icc_LabToXyz(c.L, c.a, c.b, kIccD50, xyz);
        EXPECT_NEAR(xyz[0], c.x, 1e-4) << c.L << " " << c.a;
        EXPECT_NEAR(xyz[1], c.y, 1e-4) << c.L << " " << c.a;
        EXPECT_NEAR(xyz[2], c.z, 1e-4) << c.L << " " << c.a;
    }
}

// A separate name is needed because googletest does not allow TEST and TEST_F in the same suite.
// The fixture supplies Root() and WriteDriveFile.
class IccProfileFile : public MachineTest {};

TEST_F(IccProfileFile, IsReadFromTheMachinesFiles) {
    const Bytes profile = icc::Profile("mntr", "RGB ", "XYZ ", MatrixTags());
    // The directory c under Root() is what the loader sees as drive C:.
    std::filesystem::create_directories(Root() + "/c/Windows/System32/spool/drivers/color");
    WriteDriveFile("Windows/System32/spool/drivers/color/mon.icm",
                   std::string(profile.begin(), profile.end()));
    // 200 bytes keep the header and its signature whole but end inside the tag table, whose seven
    // entries run to byte 216.
    WriteDriveFile("short.icm", std::string(profile.begin(), profile.begin() + 200));
    Transform t;
    EXPECT_EQ(Icc_LoadProfile(&t.t, "C:\\Windows\\System32\\spool\\drivers\\color\\mon.icm"),
              kIccLoaded);
    EXPECT_EQ(t.t.kind, kTransformMatrix);
    // The same record is loaded again on purpose: a failed load must clear the matrix left by the
    // successful one.
    EXPECT_EQ(Icc_LoadProfile(&t.t, "C:\\short.icm"), kIccReadFailed);
    EXPECT_EQ(t.t.kind, kTransformNone);
    EXPECT_EQ(Icc_LoadProfile(&t.t, "C:\\missing.icm"), kIccOpenFailed);
    EXPECT_EQ(Icc_LoadProfile(&t.t, nullptr), kIccOpenFailed);
    // The file exists but is damaged, so kIccNoRecord shows that the missing record takes
    // precedence over the file's own error.
    EXPECT_EQ(Icc_LoadProfile(nullptr, "C:\\short.icm"), kIccNoRecord);
}

}  // namespace

// The ICC reader reads only the header, the tag table and the tags it uses, each range checked
// against the profile's length first. Profile numbers (white points, colorants) are outside
// input too: a transform whose fixed-point values would not fit 32 bits, or are not numbers at
// all, is refused rather than converted.
#include "render/colour/icc_profile.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The tag table starts straight after these bytes, so ReadProfile uses this value both as the size
// of its first read and as the offset of its second.
constexpr DWORD kHeadBytes = kIccHeaderBytes + 4;  // the header and the tag count
constexpr size_t kDeviceClassAt = 12;
constexpr size_t kColourSpaceAt = 16;
constexpr size_t kConnectionAt = 20;
constexpr size_t kSignatureAt = 36;
constexpr size_t kTagCountAt = 128;
constexpr size_t kTagTypeDataAt = 8;  // after the type signature and 4 reserved bytes

// curv: entry count at 8, entries from 12. XYZ: three s15Fixed16 numbers from 8.
constexpr size_t kCurveEntriesAt = 12;
// Eight bytes of type and reserved data plus three numbers of four bytes: 8 + 3 x 4 = 20. ReadXyz
// relies on this minimum having been checked.
constexpr DWORD kXyzTagBytes = 20;

// lut8 (mft1) and lut16 (mft2): channels at 8 and 9, grid points at 10, the unused matrix from
// 12; lut16 table entry counts at 48 and 50; tables from 48 (lut8) or 52 (lut16).
constexpr size_t kLutInputsAt = 8;
constexpr size_t kLutOutputsAt = 9;
constexpr size_t kLutGridAt = 10;
constexpr size_t kLut8TablesAt = 48;
constexpr size_t kLut16InEntriesAt = 48;
constexpr size_t kLut16OutEntriesAt = 50;
constexpr size_t kLut16TablesAt = 52;
constexpr DWORD kLut8Entries = 256;
constexpr DWORD kLutMaxEntries = 4096;
// One entry for every 16 steps of the 16-bit scale, so a table result divided by 16 is an index:
// 65535 / 16 gives 4095, the last entry.
constexpr int kOutputCurveEntries = 4096;

// Connection-space encodings: Lab L in 1/652.8, a and b offset by 128 in 1/256; XYZ u1Fixed15.
constexpr double kLabLScale = 652.8;
constexpr double kXyzScale = 32768;

// D65 chromaticity, the white every transform ends at.
constexpr double kD65x = 0.3127035830618893;
constexpr double kD65y = 0.32902313032606195;

// Columns are chromaticities x, y, z of the adaptation's primaries.
constexpr double kAdaptationPrimaries[3][3] = {
    {0.7465, -5.9428, 0.1748},
    {0.2535, 6.914, 0.0044},
    {-5.551115123125783e-17, 0.0288, 0.8208},
};

// Profile numbers are big-endian. Each byte is widened to DWORD before the shift, because a byte
// promoted to int and shifted by 24 could run into the sign bit.
DWORD Be32(const BYTE* p) {
    return (DWORD{p[0]} << 24) | (DWORD{p[1]} << 16) | (DWORD{p[2]} << 8) | p[3];
}
WORD Be16(const BYTE* p) {
    return static_cast<WORD>((p[0] << 8) | p[1]);
}
// The cast to LONG brings back the sign before the division: 0xFFFF0000 becomes -1.0, and
// 0x0000F6D6 becomes 63190 / 65536, about 0.9642.
double S15Fixed16(const BYTE* p) {
    return static_cast<LONG>(Be32(p)) / 65536.0;
}
bool SignatureIs(const BYTE* p, const char (&signature)[5]) {
    return std::memcmp(p, signature, 4) == 0;
}

// Where a profile's bytes come from: a file, read range by range, or memory.
struct ProfileSource {
    // A non-null pointer selects memory; otherwise Read uses the file handle. The source owns
    // neither of them, so the caller keeps the bytes alive and closes the file.
    const BYTE* bytes = nullptr;
    HANDLE file = INVALID_HANDLE_VALUE;
    ULONGLONG length = 0;

    // Delivers exactly count bytes or fails; out may be partly written on failure.
    bool Read(ULONGLONG offset, DWORD count, BYTE* out) const {
        // The offset is tested first so that the subtraction cannot wrap, and subtracting avoids a
        // sum that could. With length 100 and offset 96, a count of 8 is refused because only 4
        // bytes remain.
        if (offset > length || count > length - offset) return false;
        if (bytes) {
            std::memcpy(out, bytes + offset, count);
            return true;
        }
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
        // ReadFile may deliver fewer bytes than asked for, so the loop goes on from where it
        // stopped. A successful read of zero bytes means the end of the file, and without that
        // test the loop would not end.
        for (DWORD done = 0; done < count;) {
            DWORD got = 0;
            if (!ReadFile(file, out + done, count - done, &got, nullptr) || got == 0) return false;
            done += got;
        }
        return true;
    }
};

// The order matters: kTagSignatures is indexed by these values, ReadProfile and BuildMatrixForm
// reach green and blue as red + 1 and red + 2, and the XYZ check runs from kRedXyz to kWhite.
// kSlots must stay last, as it is the count.
enum TagSlot { kA2B0, kRedTrc, kGreenTrc, kBlueTrc, kRedXyz, kGreenXyz, kBlueXyz, kWhite, kSlots };
constexpr const char kTagSignatures[kSlots][5] = {"A2B0", "rTRC", "gTRC", "bTRC",
                                                  "rXYZ", "gXYZ", "bXYZ", "wtpt"};

// Null data means that the profile has no such tag. A filled tag holds at least 8 bytes, so its
// type signature can be compared without another size check.
struct Tag {
    std::unique_ptr<BYTE[]> data;
    DWORD size = 0;
};

// A 3-in, 3-out lut8 or lut16 whose tables lie within its tag.
struct Lut {
    // The three table pointers point into the Tag the lut was checked from, so that Tag must
    // outlive the Lut. They are set only when CheckLut returns kUsable.
    bool wide = false;
    DWORD grid = 0;
    DWORD inEntries = 0;
    DWORD outEntries = 0;
    const BYTE* inTables = nullptr;
    const BYTE* clut = nullptr;
    const BYTE* outTables = nullptr;

    // Table values on the 16-bit scale; lut8 bytes count 256 times.
    DWORD Value(const BYTE* table, size_t i) const {
        // The index counts values, not bytes, which is why lut16 doubles it. A lut8 byte of 255
        // becomes 65280, which on the Lab scale is 65280 / 652.8 = 100, full lightness.
        return wide ? Be16(table + 2 * i) : DWORD{table[i]} * 256;
    }
};

// The two failures lead to different ends: after kNotUsed ReadProfile still tries the matrix form,
// while kTooShort refuses the whole profile.
enum class LutCheck { kUsable, kNotUsed, kTooShort };

// The tag must hold at least its 4-byte type signature on entry, which ReadProfile's minimum tag
// size guarantees.
LutCheck CheckLut(const Tag& tag, Lut* lut) {
    const BYTE* p = tag.data.get();
    const bool wide = SignatureIs(p, "mft2");
    if (!wide && !SignatureIs(p, "mft1")) return LutCheck::kNotUsed;
    const size_t tablesAt = wide ? kLut16TablesAt : kLut8TablesAt;
    // This has to come before the fields are read: the last of them, the lut16 output entry count,
    // ends at byte 52, just where its tables begin.
    if (tag.size < tablesAt) return LutCheck::kTooShort;
    lut->wide = wide;
    lut->grid = p[kLutGridAt];
    lut->inEntries = wide ? Be16(p + kLut16InEntriesAt) : kLut8Entries;
    lut->outEntries = wide ? Be16(p + kLut16OutEntriesAt) : kLut8Entries;
    // Only three channels in and out fit the RGB cube. A grid below 2 has no cell to interpolate
    // in.
    if (p[kLutInputsAt] != 3 || p[kLutOutputsAt] != 3 || lut->grid < 2) return LutCheck::kNotUsed;
    // Resample needs two entries to have a first and a last one.
    if (lut->inEntries < 2 || lut->inEntries > kLutMaxEntries || lut->outEntries < 2 ||
        lut->outEntries > kLutMaxEntries) {
        return LutCheck::kNotUsed;
    }
    const ULONGLONG valueBytes = wide ? 2 : 1;
    const ULONGLONG grid = lut->grid;
    const ULONGLONG inBytes = 3 * valueBytes * lut->inEntries;
    const ULONGLONG clutBytes = grid * grid * grid * 3 * valueBytes;
    const ULONGLONG outBytes = 3 * valueBytes * lut->outEntries;
    // The tables lie one after another: input curves, colour table, output curves. A lut8 with 17
    // grid points needs 48 + 768 + 14739 + 768 = 16323 bytes; a larger tag is accepted and its
    // tail ignored.
    if (tablesAt + inBytes + clutBytes + outBytes > tag.size) return LutCheck::kTooShort;
    lut->inTables = p + tablesAt;
    lut->clut = lut->inTables + inBytes;
    lut->outTables = lut->clut + clutBytes;
    return LutCheck::kUsable;
}

// Entry 0 the first value, the last entry the last value, the rest interpolated, truncated.
void Resample(const Lut& lut, const BYTE* table, DWORD n, WORD* out, int count) {
    // Both ends are set directly, so rounding in the division cannot move black or white. The
    // caller provides n and count of at least 2.
    out[0] = static_cast<WORD>(lut.Value(table, 0));
    out[count - 1] = static_cast<WORD>(lut.Value(table, n - 1));
    for (int k = 1; k < count - 1; ++k) {
        // Output k is mapped onto the n - 1 intervals of the source. Going from 4096 entries to
        // 256, k = 1 falls at 4095 / 255 = 16.06, so it lies 6 percent of the way from entry 16 to
        // 17. With n equal to count the position is k itself and the entry is copied.
        const double at = static_cast<double>(k) * (n - 1) / (count - 1);
        const size_t i = static_cast<size_t>(at);
        const double low = lut.Value(table, i);
        const double high = i + 1 < n ? lut.Value(table, i + 1) : low;
        out[k] = static_cast<WORD>(low + (high - low) * (at - static_cast<double>(i)));
    }
}

// The colour table at (red, green, blue) in 0..1, tetrahedrally; results on the 16-bit scale.
void InterpolateClut(const Lut& lut, const double at[3], DWORD out[3]) {
    // Red varies slowest and blue fastest, so one step in red skips a whole green-blue plane of n
    // x n entries.
    const DWORD n = lut.grid;
    const DWORD strides[3] = {n * n, n, 1};
    size_t base = 0;
    size_t step[3];
    double fraction[3];
    for (int axis = 0; axis < 3; ++axis) {
        const double position = at[axis] * (n - 1);
        DWORD cell = static_cast<DWORD>(position);
        // On the last grid plane there is no further neighbour. A zero step folds the far corners
        // onto the near ones, so white at (1, 1, 1) reads the last entry and nothing beyond it.
        if (cell >= n - 1) {
            cell = n - 1;
            step[axis] = 0;
            fraction[axis] = 0;
        } else {
            step[axis] = strides[axis];
            // For example, 5/16 on a 9-point grid gives position 2.5: cell 2, fraction 0.5. On a
            // 17-point grid the sixteenths fall exactly on grid points and the fractions are 0.
            fraction[axis] = position - cell;
        }
        base += size_t{cell} * strides[axis];
    }
    // Bits 4, 2 and 1 of k pick red, green and blue, the numbering Icc_TetraPath returns. The
    // result counts entries of three values, hence the factor 3 below.
    auto corner = [&](int k) {
        return base + (k & 4 ? step[0] : 0) + (k & 2 ? step[1] : 0) + (k & 1 ? step[2] : 0);
    };
    const TetraPath<double> path = Icc_TetraPath(fraction[0], fraction[1], fraction[2]);
    const size_t c0 = corner(0) * 3, c1 = corner(path.first) * 3;
    const size_t c2 = corner(path.second) * 3, c7 = corner(7) * 3;
    // The four weights are never negative and sum to 1, so the result stays between the corner
    // values and, rounded, within 65535. That keeps the caller's index into the output curves in
    // range.
    for (int o = 0; o < 3; ++o) {
        const double value = (1 - path.largest) * lut.Value(lut.clut, c0 + o) +
                             (path.largest - path.middle) * lut.Value(lut.clut, c1 + o) +
                             (path.middle - path.smallest) * lut.Value(lut.clut, c2 + o) +
                             path.smallest * lut.Value(lut.clut, c7 + o);
        out[o] = static_cast<DWORD>(value + 0.5);
    }
}

// The two names differ only by the lut width they are called for. Both share one body, because
// Lut::Value already handles the width.
void Icc_InterpolateClut8(const Lut& lut, const double at[3], DWORD out[3]) {
    InterpolateClut(lut, at, out);
}
void Icc_InterpolateClut16(const Lut& lut, const double at[3], DWORD out[3]) {
    InterpolateClut(lut, at, out);
}

// A matrix whose elements, times 65536, fit a signed 32-bit number.
bool FitsFixed(const double m[3][3]) {
    // The comparison is negated so that a NaN, for which every comparison is false, is refused as
    // well. The limit leaves room for the scaling: 32767 x 65536 is below 2^31.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!(std::fabs(m[r][c]) < 32767.0)) return false;
    return true;
}

// The sums go straight into out, so out must not be the same array as a or b.
void Multiply(const double a[3][3], const double b[3][3], double out[3][3]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += a[r][k] * b[k][c];
            out[r][c] = sum;
        }
    }
}

// Cofactors over the determinant, without a test for zero. The one caller passes the constant
// kAdaptationPrimaries, which can be inverted; a matrix taken from a profile would need such a
// test.
void Invert(const double m[3][3], double out[3][3]) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
}

// Colours outside sRGB give values below 0 or above 65535, and converting those to WORD directly
// would be undefined. The upper limit also keeps the sums in ApplyTable within 32 bits.
WORD ClampTableValue(double value) {
    if (!(value > 0)) return 0;  // also a value that is not a number
    return value >= 65535 ? 65535 : static_cast<WORD>(value);
}

// Fills the transform's input curves and its table from a lut; false when memory is short.
bool BuildTableFromLut(ColourTransform* transform, const Lut& lut, const double white[3],
                       const double adaptation[3][3], bool lab) {
    const size_t valueBytes = lut.wide ? 2 : 1;
    for (int c = 0; c < 3; ++c) {
        // The input curves are not worked into the table. They become the transform's per-byte
        // curves, which Icc_ApplyTransform looks up first, so the table only covers the steps
        // after them.
        Resample(lut, lut.inTables + c * valueBytes * lut.inEntries, lut.inEntries,
                 transform->curves[c], 256);
    }
    // The output curves are spread to 4096 entries once, so that each of the 4913 table points
    // needs a plain lookup instead of an interpolation.
    std::unique_ptr<WORD[]> outputs(new (std::nothrow) WORD[3 * kOutputCurveEntries]);
    if (!outputs) return false;
    for (int c = 0; c < 3; ++c) {
        Resample(lut, lut.outTables + c * valueBytes * lut.outEntries, lut.outEntries,
                 outputs.get() + c * kOutputCurveEntries, kOutputCurveEntries);
    }
    // The caller has already allocated kTableBytes here. The pointer advances by three values a
    // point with blue innermost, the order that kTableRedStride and kTableGreenStride describe.
    WORD* entry = transform->table;
    for (int r = 0; r < kTableGrid; ++r) {
        for (int g = 0; g < kTableGrid; ++g) {
            for (int b = 0; b < kTableGrid; ++b, entry += 3) {
                // 16 is kTableGrid - 1, so the last point is exactly 1.0.
                const double at[3] = {r / 16.0, g / 16.0, b / 16.0};
                DWORD result[3];
                if (lut.wide)
                    Icc_InterpolateClut16(lut, at, result);
                else
                    Icc_InterpolateClut8(lut, at, result);
                double pcs[3];
                for (int o = 0; o < 3; ++o)
                    pcs[o] = outputs[o * kOutputCurveEntries + result[o] / 16];
                double xyz[3];
                // Lab is decoded against D50, so neutral full lightness, 65280 / 652.8 = 100 with
                // a and b at 32768 / 256 - 128 = 0, comes out as D50 itself. The scaling below
                // then turns it into the media white.
                if (lab) {
                    Icc_LabToXyz(pcs[0] / kLabLScale, pcs[1] / 256 - 128, pcs[2] / 256 - 128,
                                 kIccD50, xyz);
                } else {
                    for (int o = 0; o < 3; ++o)
                        xyz[o] = pcs[o] / kXyzScale;
                }
                // From the D50 of the connection space to the media white.
                for (int o = 0; o < 3; ++o)
                    xyz[o] *= white[o] / kIccD50[o];
                // The adaptation matrix already contains the step from XYZ to linear sRGB, so its
                // rows give red, green and blue directly.
                for (int o = 0; o < 3; ++o) {
                    const double linear = adaptation[o][0] * xyz[0] + adaptation[o][1] * xyz[1] +
                                          adaptation[o][2] * xyz[2];
                    entry[o] = ClampTableValue(linear * 65535);
                }
            }
        }
    }
    return true;
}

bool Icc_BuildTableFromLut8(ColourTransform* transform, const Lut& lut, const double white[3],
                            const double adaptation[3][3], bool lab) {
    return BuildTableFromLut(transform, lut, white, adaptation, lab);
}
bool Icc_BuildTableFromLut16(ColourTransform* transform, const Lut& lut, const double white[3],
                             const double adaptation[3][3], bool lab) {
    return BuildTableFromLut(transform, lut, white, adaptation, lab);
}

// The tag must have passed the kXyzTagBytes check in ReadProfile; nothing is checked here.
void ReadXyz(const Tag& tag, double xyz[3]) {
    for (int i = 0; i < 3; ++i)
        xyz[i] = S15Fixed16(tag.data.get() + kTagTypeDataAt + 4 * i);
}

// The matrix form: colorants scaled so that device white lands on the media white, then
// adapted to D65.
int BuildMatrixForm(ColourTransform* transform, const Tag tags[kSlots], const WORD curves[3][256]) {
    double colorants[3][3];  // rows X, Y, Z; columns red, green, blue
    for (int c = 0; c < 3; ++c) {
        double xyz[3];
        ReadXyz(tags[kRedXyz + c], xyz);
        for (int row = 0; row < 3; ++row)
            colorants[row][c] = xyz[row];
    }
    // After the scaling each row sums to the media white, so device (1, 1, 1) lands on it. If a
    // row of colorants sums to 0.98 and the white there is 0.95, all three are multiplied by
    // 0.969. A row summing to zero yields an infinity or NaN, which FitsFixed refuses further
    // down.
    double white[3];
    ReadXyz(tags[kWhite], white);
    for (int row = 0; row < 3; ++row) {
        const double scale =
            white[row] / (colorants[row][0] + colorants[row][1] + colorants[row][2]);
        for (double& value : colorants[row])
            value *= scale;
    }
    double adaptation[3][3];
    Icc_BuildAdaptationMatrix(white, adaptation);
    double matrix[3][3];
    Multiply(adaptation, colorants, matrix);
    // Nothing has been written to the transform yet, so a refusal leaves it as the entry points
    // released it, without a kind.
    if (!FitsFixed(matrix)) return kIccNoUsableForm;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            transform->matrix[r * 3 + c] = static_cast<LONG>(matrix[r][c] * 65536);
    std::memcpy(transform->curves, curves, sizeof transform->curves);
    transform->kind = kTransformMatrix;
    return kIccLoaded;
}

int BuildTableForm(ColourTransform* transform, const Lut& lut, const Tag& whiteTag, bool lab) {
    double white[3];
    ReadXyz(whiteTag, white);
    double adaptation[3][3];
    Icc_BuildAdaptationMatrix(white, adaptation);
    // A white point of all zeros divides by zero in the adaptation and shows up here as NaN,
    // before anything is allocated.
    if (!FitsFixed(adaptation)) return kIccNoUsableForm;
    // GPTR gives fixed memory, so the returned handle is the pointer itself and
    // Icc_ReleaseTransform can pass it to GlobalFree. The entry points have released any earlier
    // table; otherwise this assignment would lose it.
    transform->table = static_cast<WORD*>(GlobalAlloc(GPTR, kTableBytes));
    const bool built =
        transform->table && (lut.wide ? Icc_BuildTableFromLut16 : Icc_BuildTableFromLut8)(
                                transform, lut, white, adaptation, lab);
    // The curves may be filled already, but the release frees the table and sets the kind to none,
    // so Icc_ApplyTransform copies pixels instead of using a half-built transform.
    if (!built) {
        Icc_ReleaseTransform(transform);
        return kIccOutOfMemory;
    }
    // The kind is set last, once curves and table are both complete.
    transform->kind = kTransformTable;
    return kIccLoaded;
}

// Expects a transform the caller has just released. On every failure it is left without a table
// and with kind kTransformNone.
int ReadProfile(ColourTransform* transform, const ProfileSource& source) {
    BYTE head[kHeadBytes];
    if (!source.Read(0, kHeadBytes, head)) return kIccReadFailed;
    if (!SignatureIs(head + kSignatureAt, "acsp")) return kIccNotAProfile;
    if (!SignatureIs(head + kColourSpaceAt, "RGB ")) return kIccNotRgbDevice;
    const bool lab = SignatureIs(head + kConnectionAt, "Lab ");
    if (!lab && !SignatureIs(head + kConnectionAt, "XYZ ")) return kIccNoUsableForm;
    const bool scanner = SignatureIs(head + kDeviceClassAt, "scnr");
    const bool monitor = SignatureIs(head + kDeviceClassAt, "mntr");
    // Scanner profiles may connect through Lab or XYZ, monitor profiles only through XYZ.
    if (!scanner && !(monitor && !lab)) return kIccNotRgbDevice;

    const DWORD count = Be32(head + kTagCountAt);
    if (count == 0) return kIccNoUsableForm;
    // The count comes from the profile, so it is limited before it is multiplied into an
    // allocation size.
    if (count > kIccMaxTags) return kIccReadFailed;
    std::unique_ptr<BYTE[]> table(new (std::nothrow) BYTE[count * kIccTagEntryBytes]);
    if (!table) return kIccOutOfMemory;
    if (!source.Read(kHeadBytes, count * kIccTagEntryBytes, table.get())) return kIccReadFailed;

    // The first entry of each signature is the one used.
    Tag tags[kSlots];
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* entry = table.get() + i * kIccTagEntryBytes;
        for (int slot = 0; slot < kSlots; ++slot) {
            // Non-null data doubles as the mark that a slot is taken, which is how a later
            // duplicate is skipped.
            if (tags[slot].data || !SignatureIs(entry, kTagSignatures[slot])) continue;
            const DWORD offset = Be32(entry + 4);
            const DWORD size = Be32(entry + 8);
            // The lower limit covers the type signature read from every tag later on; the upper
            // one bounds the allocation. Tags matching no slot are never looked at, so a bad size
            // in one of them does no harm.
            if (size < kTagTypeDataAt || size > kIccMaxTagBytes) return kIccReadFailed;
            tags[slot].data.reset(new (std::nothrow) BYTE[size]);
            if (!tags[slot].data) return kIccOutOfMemory;
            if (!source.Read(offset, size, tags[slot].data.get())) return kIccReadFailed;
            tags[slot].size = size;
        }
    }

    // Tags of another type than the one read are treated as absent.
    WORD curves[3][256];
    // The loops go on after a missing tag instead of stopping, so a malformed curve or a short XYZ
    // tag further along still refuses the profile. An absent curve leaves its part of the array
    // unset, which is why the array is used only when haveCurves holds.
    bool haveCurves = true;
    for (int c = 0; c < 3; ++c) {
        const Tag& tag = tags[kRedTrc + c];
        if (!tag.data || !SignatureIs(tag.data.get(), "curv")) {
            haveCurves = false;
            continue;
        }
        if (!Icc_ReadCurve(tag.data.get(), tag.size, curves[c])) return kIccReadFailed;
    }
    bool haveXyz = true;
    for (int slot = kRedXyz; slot <= kWhite; ++slot) {
        const Tag& tag = tags[slot];
        if (!tag.data || !SignatureIs(tag.data.get(), "XYZ ")) {
            haveXyz = false;
            continue;
        }
        if (tag.size < kXyzTagBytes) return kIccReadFailed;
    }
    // Tested apart from haveXyz because the table form needs the white point but no colorants. Its
    // size was checked in the loop above.
    const bool haveWhite = tags[kWhite].data && SignatureIs(tags[kWhite].data.get(), "XYZ ");

    Lut lut;
    LutCheck lutCheck = LutCheck::kNotUsed;
    if (tags[kA2B0].data) lutCheck = CheckLut(tags[kA2B0], &lut);
    if (lutCheck == LutCheck::kTooShort) return kIccReadFailed;
    // The table form wins over the matrix form, but only for scanners; a monitor profile with a
    // usable lut goes on to the matrix. Once the table form is chosen its result is final, even if
    // it fails.
    if (lutCheck == LutCheck::kUsable && haveWhite && scanner)
        return BuildTableForm(transform, lut, tags[kWhite], lab);
    if (haveCurves && haveXyz) return BuildMatrixForm(transform, tags, curves);
    return kIccNoUsableForm;
}

}  // namespace

// Gives 256 linear values on the 16-bit scale. It checks the size but not the type signature,
// which is the caller's task; curve is written only when the result is true.
bool Icc_ReadCurve(const BYTE* tag, DWORD size, WORD curve[256]) {
    if (!tag || size < kCurveEntriesAt) return false;
    const DWORD count = Be32(tag + kTagTypeDataAt);
    // The count is widened before doubling, since a count of 0x80000000 would wrap to 0 in 32 bits
    // and pass. The subtraction cannot wrap, because the size was checked just above.
    if (ULONGLONG{count} * 2 > size - kCurveEntriesAt) return false;
    const BYTE* entries = tag + kCurveEntriesAt;
    // An empty curve means identity: i x 257 spreads a byte over 16 bits, so that 255 gives 65535.
    if (count == 0) {
        for (int i = 0; i < 256; ++i)
            curve[i] = static_cast<WORD>(i * 257);
    } else if (count == 1) {
        // A single entry is a gamma with 8 fraction bits: 0x0233 is 563 / 256, about 2.2.
        const double gamma = Be16(entries) / 256.0;
        for (int i = 0; i < 256; ++i) {
            double value = std::pow(i / 255.0, gamma);
            value = value < 0 ? 0 : value > 1 ? 1 : value;
            curve[i] = static_cast<WORD>(value * 65535);
        }
    } else if (count == 256) {
        // With exactly one entry for each input byte nothing needs interpolating.
        for (int i = 0; i < 256; ++i)
            curve[i] = Be16(entries + 2 * i);
    } else {
        curve[0] = Be16(entries);
        curve[255] = Be16(entries + 2 * (count - 1));
        // With 1024 entries, input 128 falls at 128 x 1023 / 255 = 513.5, about halfway between
        // entries 513 and 514.
        for (int k = 1; k < 255; ++k) {
            const double at = static_cast<double>(k) * (count - 1) / 255;
            const DWORD i = static_cast<DWORD>(at);
            const double low = Be16(entries + 2 * i);
            const double high = i + 1 < count ? Be16(entries + 2 * (i + 1)) : low;
            curve[k] = static_cast<WORD>(low + (high - low) * (at - i));
        }
    }
    return true;
}

// Produces XYZ to linear sRGB with the given white moved to D65: into the adaptation's primaries,
// a scale for each, back to XYZ, then kXyzToLinearSrgb. If the white already has D65's
// chromaticity, every scale is 1 and the result is kXyzToLinearSrgb apart from rounding.
void Icc_BuildAdaptationMatrix(const double white[3], double matrix[3][3]) {
    double q[3][3];
    Invert(kAdaptationPrimaries, q);
    const double sum = white[0] + white[1] + white[2];
    const double x = white[0] / sum;
    const double y = white[1] / sum;
    // Each row is applied to a chromaticity with z written as 1 - x - y. The scale is the row's
    // response to D65 over its response to the given white, and the factor y / kD65y brings both
    // to the same luminance. It is computed before the row is changed, as it reads the row's old
    // values.
    for (auto& row : q) {
        const double scale = ((row[0] - row[2]) * kD65x + (row[1] - row[2]) * kD65y + row[2]) /
                             ((row[0] - row[2]) * x + (row[1] - row[2]) * y + row[2]) * (y / kD65y);
        for (double& value : row)
            value *= scale;
    }
    double pq[3][3];
    Multiply(kAdaptationPrimaries, q, pq);
    Multiply(kXyzToLinearSrgb, pq, matrix);
}

// L runs from 0 to 100, and the result is relative to the given white: L = 100 with a = b = 0
// returns the white itself.
void Icc_LabToXyz(double L, double a, double b, const double white[3], double xyz[3]) {
    double ly;
    double y;
    // Dark colours use a straight line in place of the cube. The branches meet at L = 8, where
    // both give y of about 0.00886 and ly of about 0.2069, which is also the limit in the inverse
    // below.
    if (L >= 8) {
        ly = (L + 16) / 116;
        y = ly * ly * ly;
    } else {
        y = L / 903.29;
        ly = y * 7.787 + 16.0 / 116;
    }
    auto inverse = [](double f) { return f > 0.206893 ? f * f * f : (f - 16.0 / 116) / 7.787; };
    xyz[0] = inverse(a / 500 + ly) * white[0];
    xyz[1] = y * white[1];
    xyz[2] = inverse(ly - b / 200) * white[2];
}

int Icc_ReadProfile(ColourTransform* transform, const BYTE* bytes, size_t length) {
    if (!transform) return kIccNoRecord;
    // Releasing frees any table the record points to, so the record must have been zeroed or
    // filled earlier; an uninitialised pointer would be handed to GlobalFree.
    Icc_ReleaseTransform(transform);
    if (!bytes) return kIccReadFailed;
    ProfileSource source;
    source.bytes = bytes;
    source.length = length;
    // The tags are copied while reading, so the caller may free the bytes once this returns.
    return ReadProfile(transform, source);
}

int Icc_LoadProfile(ColourTransform* transform, const char* path) {
    if (!transform) return kIccNoRecord;
    Icc_ReleaseTransform(transform);
    WCHAR widePath[MAX_PATH] = {};
    // The conversion returns 0 if the path and its terminator do not fit MAX_PATH characters, and
    // this is reported like a file that cannot be opened.
    if (!path || !MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH))
        return kIccOpenFailed;
    HANDLE file = CreateFileW(widePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kIccOpenFailed;
    ProfileSource source;
    source.file = file;
    LARGE_INTEGER size{};
    int result = kIccReadFailed;
    // The length is taken once, and every range is checked against it. If it cannot be had, the
    // result stays kIccReadFailed and the file is still closed below.
    if (GetFileSizeEx(file, &size)) {
        source.length = static_cast<ULONGLONG>(size.QuadPart);
        result = ReadProfile(transform, source);
    }
    // A failed close discards a transform that was loaded, table included. If reading had already
    // failed, that earlier error is the one returned.
    if (!CloseHandle(file) && result == kIccLoaded) {
        Icc_ReleaseTransform(transform);
        result = kIccCloseFailed;
    }
    return result;
}

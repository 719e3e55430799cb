// Colour adjustment matrix, adjustment mask and ICC profile check. The matrix is computed in
// integers (factors in thousandths, weights in hundredths), so "truncated toward zero" holds
// exactly: with all values 0 the matrix is the identity, which floating point may miss by one.
#include "core/settings/colour_adjust.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "core/services/sys_codepage.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "setting_ids.h"

namespace {

constexpr LONGLONG kOne = 65536;  // 1.0 in 16.16
// Luminance weights of red, green and blue, in hundredths.
constexpr LONGLONG kWeights[3] = {30, 59, 11};

// An ICC profile's header and tag count; the fields checked and the values accepted.
constexpr DWORD kIccHeaderBytes = 132;
constexpr size_t kDeviceClassAt = 12;
constexpr size_t kColourSpaceAt = 16;
constexpr size_t kConnectionSpaceAt = 20;
constexpr size_t kSignatureAt = 36;

bool SignatureIs(const BYTE* header, size_t at, const char* tag) {
    return std::memcmp(header + at, tag, 4) == 0;
}

int ClassifyProfile(const BYTE* header) {
    if (!SignatureIs(header, kSignatureAt, "acsp")) return kIccNotProfile;
    if (!SignatureIs(header, kColourSpaceAt, "RGB ")) return kIccWrongClass;
    if (!SignatureIs(header, kConnectionSpaceAt, "XYZ ") &&
        !SignatureIs(header, kConnectionSpaceAt, "Lab ")) {
        return kIccWrongConnection;
    }
    if (!SignatureIs(header, kDeviceClassAt, "mntr") &&
        !SignatureIs(header, kDeviceClassAt, "scnr")) {
        return kIccWrongClass;
    }
    return kIccUsable;
}

BYTE ClampChannel(LONGLONG value) {
    return value < 1 ? 0 : value >= 255 ? 255 : static_cast<BYTE>(value);
}

struct AdjustGroup {
    DWORD bit;
    WORD settings[3];  // brightness, saturation, contrast of the group
};
constexpr AdjustGroup kPerGroupMasks[] = {
    {1, {setting::kBrightness + 1, setting::kSaturation + 1, setting::kContrast + 1}},
    {2, {setting::kBrightness + 2, setting::kSaturation + 2, setting::kContrast + 2}},
    {4, {setting::kBrightness + 3, setting::kSaturation + 3, setting::kContrast + 3}},
};
constexpr AdjustGroup kGlobalMask[] = {
    {7, {setting::kBrightness, setting::kSaturation, setting::kContrast}},
};

}  // namespace

int Adj_BuildColorMatrix(ColorMatrix* matrix, int brightness, int saturation, int contrast) {
    if (!matrix) return -1;
    const LONGLONG b = std::clamp(brightness, -kAdjustLimit, kAdjustLimit);
    const LONGLONG s = std::clamp(saturation, -kAdjustLimit, kAdjustLimit);
    const LONGLONG c = std::clamp(contrast, -kAdjustLimit, kAdjustLimit);
    const LONGLONG k = 1000 + 3 * c;                            // contrast factor K, thousandths
    const LONGLONG sat = s < 0 ? 1000 + 5 * s : 1000 + 10 * s;  // saturation factor S
    // O = 0.5 b + 255 (1 - K), in 0-255 units.
    const LONG offset = static_cast<LONG>((500 * b - 255 * (k - 1000)) * kOne / 1000);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const LONGLONG w = kWeights[column];
            const LONGLONG own = row == column ? 100 - w : -w;
            matrix->m[row][column] = static_cast<LONG>((w * k + own * sat) * kOne / 100000);
        }
        matrix->offset[row] = offset;
    }
    return 0;
}

void Adj_ApplyColorMatrix(const ColorMatrix* matrix, const BYTE* source, BYTE* destination,
                          int count) {
    if (!source || !destination || count <= 0) return;
    if (!matrix) {
        std::memmove(destination, source, static_cast<size_t>(count) * 3);
        return;
    }
    for (int i = 0; i < count; ++i, source += 3, destination += 3) {
        // Channels widened to 16 bits; columns are red, green, blue.
        const LONGLONG channel[3] = {source[2] * 257LL, source[1] * 257LL, source[0] * 257LL};
        BYTE out[3];
        for (int row = 0; row < 3; ++row) {
            LONGLONG sum = 0;
            for (int column = 0; column < 3; ++column)
                sum += static_cast<LONGLONG>(matrix->m[row][column] >> 2) * channel[column];
            out[row] = ClampChannel((matrix->offset[row] >> 16) + (sum >> 22));
        }
        destination[0] = out[2];
        destination[1] = out[1];
        destination[2] = out[0];
    }
}

int Dmv_UpdateColorAdjustMask(void* container, void* printerRecord) {
    LONG perGroup = 0;
    if (!Ddm_GetInt(setting::kAdjustPerGroup, container, printerRecord, &perGroup)) return 0;
    const std::span<const AdjustGroup> groups =
        perGroup == 1 ? std::span<const AdjustGroup>(kPerGroupMasks) : kGlobalMask;
    DWORD mask = 0;
    for (const AdjustGroup& group : groups) {
        // The first adjusted setting decides; the ones after it are not read.
        for (WORD id : group.settings) {
            LONG value = 0;
            if (!Ddm_GetInt(id, container, printerRecord, &value)) return 0;
            if (value != 0) {
                mask |= group.bit;
                break;
            }
        }
    }
    return Ddm_SetValue(setting::kColorAdjustMask, container, printerRecord, kDdmUint32,
                        sizeof mask, &mask) == kDdmOk
               ? 1
               : 0;
}

int Adj_CheckIccProfile(const char* path) {
    if (!path) return kIccNoPath;
    WCHAR* widePath = Sys_CodePageToWideNew(CP_ACP, path, nullptr);
    if (!widePath) return kIccCannotOpen;
    HANDLE file = CreateFileW(widePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    GlobalFree(widePath);
    if (file == INVALID_HANDLE_VALUE) return kIccCannotOpen;
    // Only the header is read, however large the file claims to be.
    BYTE header[kIccHeaderBytes] = {};
    DWORD have = 0;
    while (have < kIccHeaderBytes) {
        DWORD got = 0;
        if (!ReadFile(file, header + have, kIccHeaderBytes - have, &got, nullptr) || got == 0)
            break;
        have += got;
    }
    int result = have < kIccHeaderBytes ? kIccTooShort : ClassifyProfile(header);
    if (!CloseHandle(file) && result == kIccUsable) result = kIccCannotClose;
    return result;
}

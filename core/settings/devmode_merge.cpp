// Public-field support of the DEVMODE merge. The supported fields are a table of rows, each
// with a purpose mask per operating-system code; the ICM fields count only where both the
// operating system and the model's DEVMODE field switch allow them.
#include "core/settings/devmode_merge.h"

#include <array>

#include "core/model/model_data.h"
#include "core/services/sys_locale.h"
#include "core/settings/setting_ids.h"
#include "core/settings/typed_values.h"

namespace {

constexpr int kPurposeNeedsIcm = 4;
constexpr std::array<WORD, 4> kOsCodes = {kOs9x4, kOs9xLater, kOsNt4, kOsNt5OrLater};

struct FieldRow {
    DWORD bit;
    WORD ddmid;
    std::array<BYTE, 4> purposes;  // by kOsCodes
};
constexpr std::array<BYTE, 4> kEverywhere = {3, 3, 3, 3};
constexpr std::array<BYTE, 4> kWithIcm = {7, 7, 7, 7};
constexpr FieldRow kSupportedFields[] = {
    {DM_ORIENTATION, setting::kOrientation, kEverywhere},
    {DM_PAPERSIZE, setting::kPaperSize, kEverywhere},
    {DM_SCALE, setting::kScale, kEverywhere},
    {DM_COPIES, setting::kCopies, kEverywhere},
    {DM_DEFAULTSOURCE, setting::kDefaultSource, kEverywhere},
    {DM_PRINTQUALITY, setting::kPrintQuality, kEverywhere},
    {DM_COLOR, setting::kColor, kEverywhere},
    {DM_DUPLEX, setting::kDuplex, kEverywhere},
    {DM_YRESOLUTION, setting::kYResolution, kEverywhere},
    {DM_TTOPTION, setting::kTrueTypeOption, kEverywhere},
    {DM_COLLATE, setting::kCollate, kEverywhere},
    {DM_FORMNAME, setting::kFormName, {0, 0, 3, 3}},
    {DM_ICMMETHOD, setting::kIcmMethod, kWithIcm},
    {DM_ICMINTENT, setting::kIcmIntent, kWithIcm},
    {DM_MEDIATYPE, setting::kMediaType, kWithIcm},
    {DM_DITHERTYPE, setting::kDitherType, kWithIcm},
};
static_assert(std::size(kSupportedFields) == 16);

constexpr LONG kMonochrome = 1;

}  // namespace

int Dmv_GetSupportedFields(ModelHandle* model, DWORD* mask, int purpose) {
    if (!mask) return 0;
    WORD os = 0;
    if (Sys_GetOsCode(&os) != 1) return 0;
    size_t column = 0;
    while (column < kOsCodes.size() && kOsCodes[column] != os)
        ++column;
    if (column == kOsCodes.size()) return 0;
    const int fieldSwitch = Ddd_GetDevmodeFieldSwitch(model);
    const bool icm = Sys_CheckOsLevel(nullptr) == 1 && fieldSwitch != 0 && fieldSwitch != -1;
    DWORD fields = 0;
    for (const FieldRow& row : kSupportedFields) {
        const BYTE purposes = row.purposes[column];
        if ((purposes & purpose) != 0 && ((purposes & kPurposeNeedsIcm) == 0 || icm))
            fields |= row.bit;
    }
    *mask = fields;
    return 1;
}

int Dmv_DeriveColorField(WORD typeOf345, WORD typeOf270, const void* valueOf345,
                         const void* valueOf270, SHORT* dmColor) {
    if (!dmColor) return 0;
    const bool monochrome = Ddm_ValueToInt(typeOf345, valueOf345) == kMonochrome &&
                            Ddm_ValueToInt(typeOf270, valueOf270) == kMonochrome;
    *dmColor = monochrome ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    return 1;
}

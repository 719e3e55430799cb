// The neighbours' answers the settings model uses. Neither the per-model configuration's
// special values nor the stamp store is linked into the core yet, so both answer "none": a
// default stays as the model or its handler gives it, and the stamp font is empty. The stored
// DEVMODE conversion takes only what needs no upgrade.
#include "core/settings/neighbour_seams.h"

#include <cstring>

#include "core/settings/devmode_merge.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_access.h"

int Ddm_ConfiguredDefault(ModelHandle* model, WORD ddmid, void* slot, WORD* type) {
    (void)model;
    (void)ddmid;
    (void)slot;
    (void)type;
    return 0;
}

int Ddm_DefaultStampFont(LOGFONTW* font) {
    if (font) std::memset(font, 0, sizeof *font);
    return 0;
}

int Dmv_ConvertStoredDevmode(const WCHAR* printerName, ModelHandle* model, const DEVMODEW* stored,
                             void* container) {
    (void)printerName;
    if (!stored || !container) return kConvertFailed;
    StagedDevmode staged;
    Dmv_StageDevmode(stored, &staged);
    if (Dmv_IsPrivatePartValid(model, staged.devmode(), nullptr) != 1) return kConvertFailed;
    std::memcpy(container, staged.bytes, kDriverDevmodeSize);
    constexpr WORD kCurrentLayout = 0x218C;
    return Ddm_SetValueOfType(container, nullptr, setting::kLayoutId, kDdmUint16, kCurrentLayout) ==
                   kDdmOk
               ? kConvertedKept
               : kConvertFailed;
}

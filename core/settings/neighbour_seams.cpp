// The neighbours' answers the settings model uses: the per-model configuration's special
// values; the default stamp font of the stamp store; and the stored DEVMODE conversion, which
// takes only what needs no upgrade until the upgrade is linked in.
#include "core/settings/neighbour_seams.h"

#include <cstring>

#include "core/model/model_data.h"
#include "core/services/config_file.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_access.h"
#include "core/storage/stamp_store.h"

int Ddm_ConfiguredDefault(ModelHandle* model, WORD ddmid, void* slot, WORD* type) {
    if (!model) return 0;
    return Cfg_GetSpecialValue(ddmid, static_cast<const SpecialSettings*>(model->specialSettings),
                               slot, type);
}

int Ddm_DefaultStampFont(LOGFONTW* font) {
    if (!font) return 0;
    return Usr_DefaultStampFont(font) == kStampOk ? 1 : 0;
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

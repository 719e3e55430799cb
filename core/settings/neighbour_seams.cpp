// The neighbours' answers the settings model uses: the per-model configuration's special
// values and the default stamp font of the stamp store.
#include "core/settings/neighbour_seams.h"

#include "core/model/model_data.h"
#include "core/services/config_file.h"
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

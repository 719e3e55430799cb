// The neighbours' answers the settings model uses: the per-model configuration's special
// values, and the stamp font, whose store is not linked into the core yet (it answers an empty
// font).
#include "core/settings/neighbour_seams.h"

#include <cstring>

#include "core/model/model_data.h"
#include "core/services/config_file.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/setting_ids.h"
#include "core/settings/settings_access.h"

int Ddm_ConfiguredDefault(ModelHandle* model, WORD ddmid, void* slot, WORD* type) {
    if (!model) return 0;
    return Cfg_GetSpecialValue(ddmid, static_cast<const SpecialSettings*>(model->specialSettings),
                               slot, type);
}

int Ddm_DefaultStampFont(LOGFONTW* font) {
    if (font) std::memset(font, 0, sizeof *font);
    return 0;
}

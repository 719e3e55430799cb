// The answer the settings model gives itself: the per-model configuration's special values.
// The stamp store answers for the default stamp font (core/storage/settings_port_answers.cpp).
#include "core/settings/settings_ports.h"

#include "core/model/model_file.h"
#include "core/services/config_file.h"

int Ddm_ConfiguredDefault(ModelHandle* model, WORD ddmid, void* slot, WORD* type) {
    if (!model) return 0;
    return Cfg_GetSpecialValue(ddmid, static_cast<const SpecialSettings*>(model->specialSettings),
                               slot, type);
}

// What the settings model asks of its neighbours, one function each: the special values of the
// per-model configuration (answered here, over the configuration file of the services) and the
// default stamp font, which the stamp store above answers. The DEVMODE upgrade's port to the
// printer-level stores is core/settings/devmode_upgrade.h.
#pragma once

#include <windows.h>

struct ModelHandle;

// 1 when the per-model configuration maps a value for the setting: it then replaces the value
// in `slot` and its type. 0: none.
int Ddm_ConfiguredDefault(ModelHandle* model, WORD ddmid, void* slot, WORD* type);

// 1 with the default stamp font (resource strings); 0 without a font to fill.
int Ddm_DefaultStampFont(LOGFONTW* font);

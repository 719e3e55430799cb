// What the settings model asks of its neighbours, one function each: the special values of the
// per-model configuration, the default stamp font of the stamp store and the conversion of a
// printer's stored DEVMODE; the last two answer what they can until their neighbour is linked.
#pragma once

#include <windows.h>

struct ModelHandle;

// 1 when the per-model configuration maps a value for the setting: it then replaces the value
// in `slot` and its type. 0: none.
int Ddm_ConfiguredDefault(ModelHandle* model, WORD ddmid, void* slot, WORD* type);

// 1 with the default stamp font; 0 (none) leaves the font zero-filled, without a face name.
int Ddm_DefaultStampFont(LOGFONTW* font);

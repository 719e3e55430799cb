// What the defaults ask of two neighbours that are linked in later: the special values of the
// per-model configuration and the default stamp font of the stamp store. Each is one function
// here, and until its neighbour is wired in it answers "none".
#pragma once

#include <windows.h>

struct ModelHandle;

// 1 when the per-model configuration maps a value for the setting: it then replaces the value
// in `slot` and its type. 0: none.
int Ddm_ConfiguredDefault(ModelHandle* model, WORD ddmid, void* slot, WORD* type);

// 1 with the default stamp font; 0 (none) leaves the font zero-filled, without a face name.
int Ddm_DefaultStampFont(LOGFONTW* font);

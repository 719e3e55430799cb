// What the settings model asks of its neighbours, one function each: the special values of the
// per-model configuration, the default stamp font of the stamp store and the conversion of a
// printer's stored DEVMODE, which answers what it can until the upgrade is linked.
#pragma once

#include <windows.h>

struct ModelHandle;

// 1 when the per-model configuration maps a value for the setting: it then replaces the value
// in `slot` and its type. 0: none.
int Ddm_ConfiguredDefault(ModelHandle* model, WORD ddmid, void* slot, WORD* type);

// 1 with the default stamp font (resource strings); 0 without a font to fill.
int Ddm_DefaultStampFont(LOGFONTW* font);

// Results of the conversion of a stored DEVMODE: converted by steps, kept, replaced by defaults,
// or failed.
inline constexpr int kConvertedBySteps = 1;
inline constexpr int kConvertedKept = 2;
inline constexpr int kConvertedToDefaults = 3;
inline constexpr int kConvertFailed = -2;

// Converts a printer's stored DEVMODE into the DriverDevmode part of a container. Until the
// upgrade of stored DEVMODEs is linked in, only a DEVMODE of this model's current layout and
// version converts (kept); any other is refused and the container is left as it was.
int Dmv_ConvertStoredDevmode(const WCHAR* printerName, ModelHandle* model, const DEVMODEW* stored,
                             void* container);

// What the merge of an incoming DEVMODE needs of the public fields: which dmFields bits the
// driver supports on this operating system and model, and dmColor as the two colour settings
// decide it.
#pragma once

#include <windows.h>

struct ModelHandle;

// Purposes of the supported-fields mask.
inline constexpr int kFieldsForDefault = 1;  // the dmFields of a default DEVMODE
inline constexpr int kFieldsForMerge = 2;    // the fields a merge takes (and DC_FIELDS)

// 1 and the mask, or 0 on an operating system the driver does not know.
int Dmv_GetSupportedFields(ModelHandle* model, DWORD* mask, int purpose);
// dmColor from the values of settings 345 and 270: monochrome only when both are 1.
int Dmv_DeriveColorField(WORD typeOf345, WORD typeOf270, const void* valueOf345,
                         const void* valueOf270, SHORT* dmColor);

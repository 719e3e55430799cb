// Document properties without a user interface: the size of this driver's DEVMODE, or the
// printer's settings merged with the caller's DEVMODE written into the caller's output DEVMODE.
// The property-sheet entry points hand every call without a sheet to it.
#pragma once

#include <windows.h>

#include "setting_table.h"

// The whole DEVMODE of this driver and its public part.
inline constexpr DWORD kDriverDevmodeBytes = kDriverDevmodeSize;
inline constexpr DWORD kPublicDevmodeBytes = 220;

// The size (1556) for a size query, 1 when done, -1 on failure.
LONG Ui_DocumentPropertiesNoUi(DOCUMENTPROPERTYHEADER* header);

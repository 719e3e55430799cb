// Conversion of the DEVMODE layouts written before private version 0x5003: a table of rows per
// layout and version step (where each old value lay and how it is written), then the fix-ups
// of each layout. The result is a container as a DEVMODE of version 0x5003 would have been.
// A row or step whose bytes lie past the stored DEVMODE's real length keeps its default.
#pragma once

#include <windows.h>

#include "core/model/model_file.h"
#include "core/settings/devmode_upgrade.h"

inline constexpr WORD kIntermediateVersion = 0x5003;

// A stored early DEVMODE: its bytes and its real length (dmSize + dmDriverExtra, bounded).
struct EarlyDevmode {
    const BYTE* bytes;
    DWORD length;
};

int Dmv_ConvertEarlyDevmode(const DevmodeVersionInfo& storedInfo, const EarlyDevmode& early,
                            const DevmodeVersionInfo& intermediateInfo, void* container,
                            const WCHAR* printerName, ModelHandle* model);
int Dmv_CopyEarlyLayout(const DevmodeVersionInfo& storedInfo, const EarlyDevmode& early,
                        void* container);
int Dmv_UpgradeLayout1Steps(const DevmodeVersionInfo& storedInfo, const EarlyDevmode& early,
                            void* container, ModelHandle* model, const WCHAR* printerName);
int Dmv_UpgradeEarlyCommon(const DevmodeVersionInfo& storedInfo, const EarlyDevmode& early,
                           void* container, int layout, ModelHandle* model,
                           const WCHAR* printerName);

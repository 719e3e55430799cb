// The upgrade of a stored PrinterDataRecord of an older layout to the current one, which the
// settings model provides. The printer-level store calls it through this one function.
#pragma once

#include <windows.h>

struct ModelHandle;

// Results: brought up to date step by step, copied, replaced by the defaults, or failed (not
// even the defaults could be built).
inline constexpr int kUpgradedBySteps = 0;
inline constexpr int kUpgradeCopied = 1;
inline constexpr int kUpgradeDefaults = 2;
inline constexpr int kUpgradeFailed = -1;

// `stored` holds the `storedLength` bytes read from the store; `record` receives the 4744-byte
// result. Only the bytes read count, whatever the record's own size field says.
int Prd_UpgradeRecord(const BYTE* stored, DWORD storedLength, BYTE* record, ModelHandle* model);

// The printer-level settings record: one PrinterDataRecord per printer, kept as the chunked
// printer data "PrinterData". Loading merges in the current user's UserSettingInfo and brings
// older layouts up to date; storing keeps the per-user fields at their defaults, since the
// users' own values live in the per-user store. Also the user-mode driver name the spooler reads.
#pragma once

#include <windows.h>

struct ModelHandle;

// Record version and layout id of a current record.
inline constexpr WORD kPrinterRecordVersion = 0x5110;
inline constexpr WORD kPrinterRecordLayout = 0x218c;

// Fills `record` (4744 bytes) from the store, or from the defaults when nothing usable is
// stored, with the model's enforced settings applied. 0 when an argument is missing, nothing
// could be built, or a stored record could not be upgraded after the user's settings were
// merged into it.
int Prd_LoadPrinterData(HANDLE printer, BYTE* record, ModelHandle* model);
// Writes the user-mode driver name and, with `store` non-zero, the record with its per-user
// fields at their defaults; the caller's record is left as it is. 1 when the record was stored.
int Prd_SavePrinterData(HANDLE printer, const BYTE* record, ModelHandle* model, int store);
// "SPLUserModePrinterDriver" from the model's header string 2. 1 when written.
int Prd_StoreUserModeDriverName(HANDLE printer);

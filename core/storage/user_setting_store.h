// The UserSettingInfo record of the per-user store: built from a PrinterDataRecord, applied back
// to one, given its defaults, and kept per user under the printer's key ("UserSettingInfo") or
// as the administrator's copy in the printer's own data, from which a user without a copy of
// his own starts (with block 2 reset, since it holds the administrator's own identity).
#pragma once

#include <windows.h>

#include "ddm/shared/user_setting_info.h"

struct ModelHandle;

// Store kinds: which blocks a save writes and an apply takes.
inline constexpr int kUsiWhole = 0;
inline constexpr int kUsiBlock2Only = 1;
inline constexpr int kUsiBlock1Only = 2;
inline constexpr int kUsiAdministrator = 3;  // the printer's copy; applies block 1

// The record (980 bytes) from the record's listed settings and the model's name. 1 or 0.
int Usr_BuildUserSettingInfo(HANDLE printer, ModelHandle* model, void* printerRecord, BYTE* out);
// Writes the record's block 1 and/or block 2 settings into the PrinterDataRecord; the header
// settings never. 0 at the first setting that cannot be written.
int Usr_ApplyUserSettingInfo(void* printerRecord, const BYTE* record, int kind);
// The defaults of every listed setting into the record (header, lengths and name untouched):
// the default user text is the resource module's, or empty for models with capability bit 25.
int Usr_InitUserSettingInfoDefaults(int noUserText, BYTE* record);
// Model capability bit 25 as Usr_InitUserSettingInfoDefaults takes it.
int Usr_HasNoUserTextCapability(ModelHandle* model);

int Usr_HasUserSettingInfo(HANDLE printer, ModelHandle* model);
// The user's record, else the administrator's copy with block 2 reset, else the defaults. With
// `accountMode` set, records of versions 1 and 2 get the account mode 7. kUsiAdministrator
// skips the user's record. 0 only when the user's record could not be read.
int Usr_LoadUserSettingInfo(HANDLE printer, ModelHandle* model, BYTE* out, int kind,
                            int accountMode);
// kUsiAdministrator writes the printer's copy; the others the user's value, kUsiBlock2Only and
// kUsiBlock1Only keeping the other block as the user has it stored.
int Usr_SaveUserSettingInfo(HANDLE printer, ModelHandle* model, const BYTE* record, int kind);
// 1 when the user's value was there and is deleted; needs the printer's PRNID.
int Usr_DeleteUserSettingInfo(HANDLE printer, ModelHandle* model);

// Feature defaults and setting checks: the defaults table of twelve groups, one per DDMID
// range, lists every setting that gets a default, with its feature handler where it has one.
// A complete default settings set, single defaults and resets, and the check of a value.
#pragma once

#include <windows.h>

#include "core/settings/feature_handlers.h"

struct ModelHandle;

struct DefaultEntry {
    WORD ddmid;
    const FeatureHandler* handler;  // or none: the model's data answers
};

// The record a group's settings live in.
enum DefaultTarget : WORD {
    kTargetDevmode = 0,
    kTargetDeviceRecord = 1,
    kTargetPrinterData = 2,
};
inline constexpr int kDefaultGroupCount = 12;

// Status of Ddm_GetDefaultFromEntry.
inline constexpr WORD kDefaultObtained = 0;
inline constexpr WORD kDefaultFailed = 1;
inline constexpr WORD kNoModelDefault = 2;

// Ddm_GetDefault.
inline constexpr int kDefaultFound = 1;
inline constexpr int kDefaultNotInModel = 2;
inline constexpr int kDefaultUnavailable = -1;

// The printer name the callers pass when there is no printer.
inline constexpr const WCHAR* kNoPrinterName = u"DummyName";

int Ddm_GetDefaultGroup(int group, const DefaultEntry** entries, WORD* count, WORD* target);
const DefaultEntry* Ddm_FindDefaultEntry(WORD ddmid);
// 1 with the default in the slot (a text or font as a block Ddm_FreeDefaultValue releases).
int Ddm_GetDefaultFromEntry(ModelHandle* model, void* printerRecord, const WCHAR* printerName,
                            const DefaultEntry* entry, void* slot, WORD* type, LONG* size,
                            WORD* status);
// Zeroes and fills the container (5440 bytes) and the PrinterDataRecord, each where given.
// 1 when every group was filled.
int Ddm_FillDefaults(ModelHandle* model, void* container, void* printerRecord,
                     const WCHAR* printerName);
int Ddm_GetDefault(ModelHandle* model, WORD ddmid, WORD* type, LONG* size, void* slot);
int Ddm_FreeDefault(WORD ddmid, void* slot, WORD type);
int Ddm_FreeDefaultValue(const DefaultEntry* entry, void* slot, WORD type);
// 1 when the default was written or the setting has none.
int Ddm_ResetToDefault(ModelHandle* model, void* container, WORD ddmid, void* printerRecord);
// Operation kOpCheck or kOpLooseCheck: 1 valid, 0 invalid or not readable.
int Ddm_ValidateValue(ModelHandle* model, WORD ddmid, void* container, void* printerRecord,
                      WORD operation);

// The configuration files of the driver folder: the per-model file that gives an administrator's
// defaults, enforced values, display choices and switched-on groups for a fixed set of settings
// (the SpecialSettings record kept with an opened model, core/settings/model_config.h), and the
// INI text helpers that the trace log and the DEVMODE field map read their sections with.
#pragma once

#include <windows.h>

#include <cstddef>

// Flags of a configured setting.
inline constexpr WORD kCfgDefault = 0x01;
inline constexpr WORD kCfgEnforced = 0x02;
inline constexpr WORD kCfgHide = 0x04;
inline constexpr WORD kCfgDimOut = 0x08;
inline constexpr WORD kCfgShow = 0x10;

// Modes of mapping and applying: defaults and enforced values, or enforced values only.
inline constexpr int kCfgModeDefaults = 0;
inline constexpr int kCfgModeEnforced = 1;

// Group ids; the LOG group is read but never applied.
inline constexpr WORD kCfgGroupSpecial1 = 0;
inline constexpr WORD kCfgGroupMonoColor = 1;
inline constexpr WORD kCfgGroupSecurePrint = 2;
inline constexpr WORD kCfgGroupLog = 999;

struct SpecialItem {
    WORD ddmid;
    LONG value;  // as configured, before the value map
    WORD flags;
};
static_assert(sizeof(SpecialItem) == 12 && offsetof(SpecialItem, value) == 4);
static_assert(offsetof(SpecialItem, flags) == 8);

struct SpecialGroup {
    WORD id;
    LONG value;
};
static_assert(sizeof(SpecialGroup) == 8 && offsetof(SpecialGroup, value) == 4);

// Global-heap record and arrays, freed with the model handle.
struct SpecialSettings {
    WORD itemCount;
    WORD groupCount;
    SpecialItem* items;
    SpecialGroup* groups;
};
static_assert(offsetof(SpecialSettings, groupCount) == 2);
static_assert(offsetof(SpecialSettings, items) == sizeof(void*));
static_assert(offsetof(SpecialSettings, groups) == 2 * sizeof(void*));

// Every text handed out is a zero-filled global block that the caller frees with GlobalFree.
SpecialSettings* Cfg_LoadSpecialSettings(const WCHAR* modelName, const WCHAR* path);
int Cfg_FreeSpecialSettings(SpecialSettings* record);
int Cfg_FreeSpecialSettingsRecord(SpecialSettings* record);
WCHAR* Cfg_ReadModelComment(const WCHAR* modelName, const WCHAR* path);
WCHAR* Cfg_ReadModelKey(const WCHAR* modelName, const WCHAR* path, const WCHAR* key);

// Queries of the record; a missing record answers that nothing is configured.
int Cfg_GetSpecialFlags(WORD ddmid, const SpecialSettings* record, WORD* flags);
int Cfg_IsSpecialEnforced(WORD ddmid, const SpecialSettings* record);
// 1 with the mapped default or enforced value stored in the 8-byte slot in the width of *type
// (a type of 0 becomes 4); 0 when there is none or *type is a text or font.
int Cfg_GetSpecialValue(WORD ddmid, const SpecialSettings* record, void* valueSlot, WORD* type);
// Writes the mapped values into the records given; 1, or 0 without a record.
int Cfg_ApplySpecialSettings(const SpecialSettings* record, void* container, void* printerData,
                             int mode);

// Reading steps, exposed for their neighbours and tests.
WCHAR* Cfg_ResolveSectionName(const WCHAR* path, DWORD fileSize, const WCHAR* modelName);
SpecialSettings* Cfg_ReadSpecialSettings(const WCHAR* modelName, const WCHAR* path);
// The same from the file's section names as Cfg_ReadSectionNames gave them, so that the reads of
// one open look at the file's names once.
SpecialSettings* Cfg_ReadSpecialSettingsIn(const WCHAR* modelName, const WCHAR* path,
                                           const WCHAR* names);
// The value of a configured text: a value word or leading decimal digits. 0: no value.
int Cfg_ParseValueWord(const WCHAR* text, LONG* value);
// The first line of a section text starting with key (ignoring case) gives its value, at most
// 32 characters (a longer one is cut to 31) into value[33]. 0 when there is none.
int Cfg_FindKeyValue(const WCHAR* sectionText, const WCHAR* key, WCHAR* value);
// Maps a configured value through the setting's row of the value map. 0: not mapped.
int Cfg_MapConfigValue(int mode, const SpecialItem& item, LONG* settingValue);
// Writes an integer with the setting's current type and size; texts, fonts and settings of a
// record not given are skipped (0).
int Cfg_SetDdmidFromInt(WORD ddmid, void* container, void* printerData, LONG value);
// The whole section: "key=value" lines each ended by a zero, the list by another; null when the
// file is missing. Each read is one look at the file.
WCHAR* Cfg_ReadSection(const WCHAR* path, const WCHAR* section);
// The file's section names, listed the same way; null when the file is missing.
WCHAR* Cfg_ReadSectionNames(const WCHAR* path);
// Whether `names` (Cfg_ReadSectionNames) lists `section`, ignoring case.
int Cfg_HasSectionIn(const WCHAR* names, const WCHAR* section);
// Line number (from 1) of the first, or with `last` the last, line at or after startLine that
// starts with key; its value goes into a new text in *value, which must be null on entry.
int Cfg_FindKeyLine(int startLine, int last, const WCHAR* sectionText, const WCHAR* key,
                    WCHAR** value);
int Cfg_SectionExists(const WCHAR* path, const WCHAR* section);

// The DEVMODE field map of a model ("DME" section of its per-model configuration file): how the
// standard DEVMODE fields that applications fill with Windows values (bins, media, collation,
// colour) are taken into the driver's own values during a merge, which dmFields bits are forced,
// and whether the paper list of spooler forms is used. Read once when the model is opened.
#pragma once

#include <windows.h>

#include <vector>

struct ModelHandle;

// Records of the map, in their fixed order.
enum DmeRecordId : int {
    kDmeFields = 0,
    kDmeCollate = 1,
    kDmeResolution = 2,
    kDmeBin = 3,
    kDmeMedia = 4,
    kDmeColor = 5,
    kDmeRecordCount = 6,
};

// A merge, default, mode or WindowsValue that is not used.
inline constexpr WORD kDmeUnused = 0xFFFF;

// Actions of the fields record's entries (kept as their Windows value).
inline constexpr DWORD kDmeKeepBit = 0;
inline constexpr DWORD kDmeClearBit = 1;
inline constexpr DWORD kDmeSetBit = 2;

// Results of the map's queries.
inline constexpr int kDmeNoMap = -1;
inline constexpr int kDmeOtherRecord = -2;
inline constexpr int kDmeFieldFailed = -5;

struct DmeMapEntry {
    DWORD driverValue;
    DWORD windowsValue;  // for the fields record: the action
    BYTE differ;         // the two values differ
};

struct DmeRecord {
    WORD ddmid;
    WORD merge;
    WORD defaultValue;
    WORD mode;
    WORD windowsValue;
    std::vector<DmeMapEntry> entries;
};

struct DmeFieldMap {
    DWORD present;     // the section exists
    DWORD formdbMode;  // 1: the paper list of spooler forms
    DmeRecord records[kDmeRecordCount];
    WORD recordCount;
};

// The map of section "DME,<n>" of a configuration file; none when the file does not exist.
DmeFieldMap* Dme_LoadFieldMap(const WCHAR* path, int n);
// The same from the file's section names (Cfg_ReadSectionNames; null: the file is missing).
DmeFieldMap* Dme_LoadFieldMapIn(const WCHAR* path, const WCHAR* names, int n);
int Dme_DestroyFieldMap(DmeFieldMap* map);
// The model-open step: the map of the model's configuration file, section 1, kept in the
// handle. 1 when a map was attached.
int Dme_AttachFieldMap(ModelHandle* model);
// The map a model holds, or none.
DmeFieldMap* Dme_FieldMapOf(const ModelHandle* model);

int Dmv_HasDmeFieldMap(const DmeFieldMap* map);
int Dme_UsesFormDatabase(const DmeFieldMap* map);
// Merge of records 1-4 and mode of records 2 and 5: 1, kDmeNoMap or kDmeOtherRecord.
int Dme_GetMerge(const DmeFieldMap* map, int record, WORD* merge);
int Dme_GetMode(const DmeFieldMap* map, int record, WORD* mode);
int Dme_MapWindowsValue(const DmeRecord* record, DWORD windowsValue, DWORD* driverValue);

// Rewrites dmCollate, dmDefaultSource and dmMediaType of a DEVMODE into driver values. The
// DEVMODE must be readable as a whole DriverDevmode (the merge hands its bounded copy).
int Dme_TranslateIncoming(const DmeFieldMap* map, DEVMODEW* devmode);
int Dme_ApplyFieldActions(const DmeFieldMap* map, DWORD fields, DWORD* adjusted);
int Dme_AdjustFields(const DmeFieldMap* map, DWORD fields, SHORT collate, DWORD* adjusted);
// Colour mode from the incoming dmColor, and the merged dmMediaType into the media settings.
int Dme_MergeColorMode(ModelHandle* model, void* container, const DEVMODEW* incoming,
                       void* printerRecord);
int Dme_MergeMediaType(ModelHandle* model, void* container, void* printerRecord);

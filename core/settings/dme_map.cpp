// The DEVMODE field map. Its records start with values that take collation, resolution and
// bins unchanged and media not at all; the section's keys change them, and the last line of a
// key wins. Bin and media value names may repeat: each line points one more Windows value at
// the driver value of its name. A key whose value does not parse is ignored.
#include "core/settings/dme_map.h"

#include <cstring>
#include <iterator>
#include <new>

#include "core/model/model_file.h"
#include "core/services/config_file.h"
#include "core/services/sys_text.h"
#include "core/settings/model_config.h"
#include "core/settings/settings_access.h"
#include "plat/owners.h"
#include "setting_ids.h"

namespace {

// One configurable name: the part of a key after "<record>." and the number the driver uses for
// it. In the fields record that number is a DM_ bit, not a setting value.
struct ValueName {
    const WCHAR* name;
    DWORD driverValue;
};
constexpr ValueName kFieldNames[] = {
    {u"ORIENTATION", DM_ORIENTATION},
    {u"PAPERSIZE", DM_PAPERSIZE},
    {u"PAPERLENGTH", DM_PAPERLENGTH},
    {u"PAPERWIDTH", DM_PAPERWIDTH},
    {u"SCALE", DM_SCALE},
    {u"COPIES", DM_COPIES},
    {u"DEFAULTSOURCE", DM_DEFAULTSOURCE},
    {u"PRINTQUALITY", DM_PRINTQUALITY},
    {u"COLOR", DM_COLOR},
    {u"DUPLEX", DM_DUPLEX},
    {u"YRESOLUTION", DM_YRESOLUTION},
    {u"TTOPTION", DM_TTOPTION},
    {u"COLLATE", DM_COLLATE},
    {u"FORMNAME", DM_FORMNAME},
    {u"ICMMETHOD", DM_ICMMETHOD},
    {u"ICMINTENT", DM_ICMINTENT},
    {u"MEDIATYPE", DM_MEDIATYPE},
    {u"DITHERTYPE", DM_DITHERTYPE},
};
static_assert(std::size(kFieldNames) == 18);
constexpr ValueName kCollateNames[] = {{u"COLLATE_TRUE", 1}, {u"COLLATE_FALSE", 0}};
// Driver values are unique here, so a name can stand for its number; the Windows values pointed at
// it may be several.
constexpr ValueName kBinNames[] = {
    {u"AUTO", 7},
    {u"TRAY1", 1},
    {u"TRAY2", 3},
    {u"TRAY3", 2},
    {u"TRAY4", 257},
    {u"PRINTER", 259},
    {u"MANUAL", 4},
    {u"MANUAL_CONFIRM", 260},
    {u"LARGECAPACITY", 11},
    {u"LARGECAPACITY2", 268},
    {u"TRAY3_LARGE", 261},
    {u"TRAY4_LARGE", 262},
    {u"INTERPORSER", 264},
    {u"TRAY2-1", 265},
    {u"TRAY2-2", 266},
    {u"TRAY2-3", 267},
    {u"TRAY1_LCASSETTE", 269},
    {u"TRAY2_LCASSETTE", 270},
    {u"TRAY1_LARGE", 272},
    {u"TRAY2_LARGE", 271},
};
static_assert(std::size(kBinNames) == 20);
constexpr ValueName kMediaNames[] = {
    {u"PAPER_NORMAL", 0},   {u"PAPER_THICK", 1},    {u"PAPER_SUPERTHICK", 2},
    {u"PAPER_OHP", 3},      {u"PAPER_DEFINE1", 13}, {u"PAPER_DEFINE2", 14},
    {u"PAPER_DEFINE3", 15}, {u"PAPER_DEFINE4", 16}, {u"PAPER_DEFINE5", 17},
};
static_assert(std::size(kMediaNames) == 9);

// Driver value → Windows value, taken when a record's WindowsValue key is 1.
struct ValuePair {
    DWORD driverValue;
    DWORD windowsValue;
};
// One driver value may serve several Windows values: 14, 8 and 9 all lead to 1. Windows value 11
// is listed twice, as {4,11} and {11,11}; Dme_MapWindowsValue prefers the pair that differs, so 11
// becomes 4 unless a key changes it.
constexpr ValuePair kBinWindowsValues[] = {
    {7, 7},     {1, 14},    {1, 8},     {1, 9},     {3, 3},     {2, 2},     {257, 257},
    {259, 259}, {4, 4},     {4, 5},     {4, 6},     {4, 11},    {4, 10},    {260, 260},
    {11, 11},   {268, 268}, {261, 261}, {262, 262}, {264, 264}, {265, 265}, {266, 266},
    {267, 267}, {269, 269}, {270, 270}, {272, 272}, {271, 271},
};
static_assert(std::size(kBinWindowsValues) == 26);
// Windows value 2 is paired with both 2 and 3. The lookup takes the pair that differs, so 2
// becomes 3, while 1 becomes 0 and 3 becomes 1.
constexpr ValuePair kMediaWindowsValues[] = {
    {0, 1}, {1, 3}, {2, 2}, {3, 2}, {13, 13}, {14, 14}, {15, 15}, {16, 16}, {17, 17},
};
static_assert(std::size(kMediaWindowsValues) == 9);

// Keys a record may configure.
enum KeyBit : unsigned {
    kKeyMerge = 1,
    kKeyMode = 2,
    kKeyDefault = 4,
    kKeyWindowsValue = 8,
};

// Starting values of one record and what its keys may change. A windowsMap also decides how value
// keys are read: with one, repeated lines add up; without one, the last line replaces the entry's
// value.
struct RecordShape {
    const WCHAR* name;
    WORD ddmid;
    WORD merge, defaultValue, mode, windowsValue;
    unsigned keys;
    const ValueName* names;
    size_t nameCount;
    const ValuePair* windowsMap;
    size_t windowsMapCount;
};
// Indexed by DmeRecordId, so the order here must follow that enum. A field marked kDmeUnused has
// no key bit and therefore keeps that mark after the section is read.
constexpr RecordShape kShapes[kDmeRecordCount] = {
    {u"fields", setting::kFields, kDmeUnused, kDmeUnused, kDmeUnused, kDmeUnused, 0, kFieldNames,
     std::size(kFieldNames), nullptr, 0},
    {u"collate", setting::kCollate, 1, 0, kDmeUnused, kDmeUnused, kKeyMerge | kKeyDefault,
     kCollateNames, std::size(kCollateNames), nullptr, 0},
    {u"resolution", setting::kResolution, 1, 0, 0, kDmeUnused, kKeyMerge | kKeyMode | kKeyDefault,
     nullptr, 0, nullptr, 0},
    {u"bin", setting::kDefaultSource, 1, 0, kDmeUnused, 0,
     kKeyMerge | kKeyDefault | kKeyWindowsValue, kBinNames, std::size(kBinNames), kBinWindowsValues,
     std::size(kBinWindowsValues)},
    {u"media", setting::kMediaType, 0, 0, kDmeUnused, 0, kKeyMerge | kKeyDefault | kKeyWindowsValue,
     kMediaNames, std::size(kMediaNames), kMediaWindowsValues, std::size(kMediaWindowsValues)},
    {u"color", setting::kColor, kDmeUnused, kDmeUnused, 0, kDmeUnused, kKeyMode, nullptr, 0,
     nullptr, 0},
};

// Media settings that follow the merged dmMediaType.
constexpr WORD kMediaSettings[] = {0x0184, 0x01c5};

// wsprintfW is not told the buffer size, so this must exceed the longest key. That is now
// "media.PAPER_SUPERTHICK=", 23 characters plus the terminator; check it when adding names.
constexpr int kMaxKeyChars = 64;

// The initial map of a record: the fields record's names with no action, collation's two
// values and the bin and media names as themselves.
bool InitRecord(const RecordShape& shape, DmeRecord* record) {
    record->ddmid = shape.ddmid;
    record->merge = shape.merge;
    record->defaultValue = shape.defaultValue;
    record->mode = shape.mode;
    record->windowsValue = shape.windowsValue;
    try {
        for (size_t i = 0; i < shape.nameCount; ++i) {
            const DWORD driver = shape.names[i].driverValue;
            // Outside the fields record each name starts as its own Windows value, so the differ
            // flag pushed below is 0 and the lookup returns the number unchanged.
            const DWORD windows = shape.ddmid == setting::kFields ? kDmeKeepBit : driver;
            record->entries.push_back({driver, windows, 0});
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The last line of "<record>.<key>=" as a number; false when absent or not a number.
bool ReadNumber(const WCHAR* section, const WCHAR* record, const WCHAR* key, DWORD* value) {
    WCHAR name[kMaxKeyChars];
    wsprintfW(name, u"%s.%s=", record, key);
    WCHAR* text = nullptr;
    const bool found = Cfg_FindKeyLine(1, 1, section, name, &text) != 0;
    // Takes the text before the result is tested, so it is released on every way out, including a
    // failed parse.
    const GlobalPtr<WCHAR> owned(text);
    return found && Sys_ParseNumberText(owned.get(), value);
}

// A key is looked up only if its bit is in shape.keys, and the field is written only after a
// successful parse; otherwise the starting value from kShapes stands. The field is a WORD, so only
// the low 16 bits of the number are kept.
void ReadRecordKeys(const WCHAR* section, const RecordShape& shape, DmeRecord* record) {
    const struct {
        unsigned bit;
        const WCHAR* key;
        WORD* field;
    } keys[] = {{kKeyMerge, u"merge", &record->merge},
                {kKeyMode, u"mode", &record->mode},
                {kKeyDefault, u"default", &record->defaultValue},
                {kKeyWindowsValue, u"WindowsValue", &record->windowsValue}};
    for (const auto& key : keys) {
        DWORD value = 0;
        if ((shape.keys & key.bit) && ReadNumber(section, shape.name, key.key, &value))
            *key.field = static_cast<WORD>(value);
    }
}

// Points Windows value w at a driver value: the entry already holding w, or a new one.
bool SetMapEntry(DmeRecord* record, DWORD driver, DWORD windows) {
    for (DmeMapEntry& entry : record->entries) {
        if (entry.windowsValue == windows) {
            entry.driverValue = driver;
            // Must be recomputed with the driver value, since it decides whether the first pass of
            // Dme_MapWindowsValue sees this entry.
            entry.differ = driver != windows;
            return true;
        }
    }
    try {
        record->entries.push_back({driver, windows, static_cast<BYTE>(driver != windows)});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Adds the value keys to entries that InitRecord or UseWindowsValues has already filled. The
// resolution and color records have no names, so nothing is read for them.
void ReadValueKeys(const WCHAR* section, const RecordShape& shape, DmeRecord* record) {
    const bool everyLine = shape.windowsMap != nullptr;
    for (size_t i = 0; i < shape.nameCount; ++i) {
        const ValueName& name = shape.names[i];
        if (!everyLine) {
            DWORD value = 0;
            if (!ReadNumber(section, shape.name, name.name, &value)) continue;
            // Entries were built from the same names, so the driver value identifies the one to
            // change. For example, fields.COPIES=1 stores kDmeClearBit in the DM_COPIES entry.
            for (DmeMapEntry& entry : record->entries) {
                if (entry.driverValue == name.driverValue) entry.windowsValue = value;
            }
            continue;
        }
        WCHAR key[kMaxKeyChars];
        wsprintfW(key, u"%s.%s=", shape.name, name.name);
        for (int line = 1;;) {
            WCHAR* text = nullptr;
            const int found = Cfg_FindKeyLine(line, 0, section, key, &text);
            const GlobalPtr<WCHAR> owned(text);
            if (!found) break;
            // The search resumes after the line just found; without the step it would find the
            // same line again and never end. A line that does not parse is passed over in the same
            // way.
            line = found + 1;
            DWORD value = 0;
            if (Sys_ParseNumberText(owned.get(), &value) &&
                !SetMapEntry(record, name.driverValue, value)) {
                return;
            }
        }
    }
}

// Replaces the names' own numbers by the built-in pairs. It has to run before ReadValueKeys, whose
// lines would otherwise be cleared. Running out of memory throws here and is caught in
// Dme_LoadFieldMapIn.
void UseWindowsValues(const RecordShape& shape, DmeRecord* record) {
    if (!shape.windowsMap) return;
    record->entries.clear();
    for (size_t i = 0; i < shape.windowsMapCount; ++i) {
        const ValuePair& pair = shape.windowsMap[i];
        record->entries.push_back(
            {pair.driverValue, pair.windowsValue, pair.driverValue != pair.windowsValue});
    }
}

}  // namespace

DmeFieldMap* Dme_LoadFieldMap(const WCHAR* path, int n) {
    const GlobalPtr<WCHAR> names(Cfg_ReadSectionNames(path));
    return Dme_LoadFieldMapIn(path, names.get(), n);
}

// Null means a null argument or no memory. A file without the section still yields a map, with
// present 0 and the starting values, so the queries work on it. The caller owns the result and
// releases it with Dme_DestroyFieldMap.
DmeFieldMap* Dme_LoadFieldMapIn(const WCHAR* path, const WCHAR* names, int n) {
    if (!path || !names) return nullptr;
    auto* map = new (std::nothrow) DmeFieldMap{};
    if (!map) return nullptr;
    map->recordCount = kDmeRecordCount;
    for (int r = 0; r < kDmeRecordCount; ++r) {
        if (!InitRecord(kShapes[r], &map->records[r])) {
            delete map;
            return nullptr;
        }
    }
    WCHAR sectionName[32];
    wsprintfW(sectionName, u"%s,%d", u"DME", n);
    if (!Cfg_HasSectionIn(names, sectionName)) return map;
    // Set before the section is read: a section that is listed but cannot be read counts as
    // present and leaves the starting values.
    map->present = 1;
    const GlobalPtr<WCHAR> section(Cfg_ReadSection(path, sectionName));
    if (!section) return map;
    try {
        for (int r = 0; r < kDmeRecordCount; ++r) {
            DmeRecord* record = &map->records[r];
            ReadRecordKeys(section.get(), kShapes[r], record);
            // The number keys come first because WindowsValue picks the table, and the value keys
            // come last because they amend the table picked. Only the bin and media records can
            // hold 1 here.
            if (record->windowsValue == 1) UseWindowsValues(kShapes[r], record);
            ReadValueKeys(section.get(), kShapes[r], record);
        }
    } catch (const std::bad_alloc&) {
        // The records read so far stand; the rest keep what they had.
    }
    DWORD mode = 0;
    WCHAR* text = nullptr;
    if (Cfg_FindKeyLine(1, 1, section.get(), u"formdb.mode=", &text)) {
        const GlobalPtr<WCHAR> owned(text);
        // Only the low byte counts, so 257 is kept as 1. Without the key, or with one that does
        // not parse, the mode stays 0 and Dme_UsesFormDatabase answers 0.
        if (Sys_ParseNumberText(owned.get(), &mode)) map->formdbMode = mode & 0xFF;
    }
    return map;
}

int Dme_DestroyFieldMap(DmeFieldMap* map) {
    if (!map) return 0;
    delete map;
    return 1;
}

// The handle's pointer is overwritten without releasing what it held, so a map attached earlier
// must be destroyed first. When no map can be loaded the pointer becomes null and the queries
// answer kDmeNoMap.
int Dme_AttachFieldMap(ModelHandle* model) {
    if (!model) return 0;
    const GlobalPtr<WCHAR> path(Cfg_GetModelConfigPath(model));
    model->dmeFieldMap = Dme_LoadFieldMap(path.get(), 1);
    return model->dmeFieldMap ? 1 : 0;
}

// The map stays the model's; callers must not destroy it through this pointer while the handle
// still holds it.
DmeFieldMap* Dme_FieldMapOf(const ModelHandle* model) {
    return model ? static_cast<DmeFieldMap*>(model->dmeFieldMap) : nullptr;
}

// A map loaded from a file without the section gives 0 here although it exists and can be queried.
int Dmv_HasDmeFieldMap(const DmeFieldMap* map) {
    return map ? static_cast<int>(map->present) : 0;
}

int Dme_UsesFormDatabase(const DmeFieldMap* map) {
    return map && map->formdbMode == 1 ? 1 : 0;
}

int Dme_GetMerge(const DmeFieldMap* map, int record, WORD* merge) {
    if (!map || !merge) return kDmeNoMap;
    // Also keeps the index inside the records array. On either error the caller's merge is left as
    // it was.
    if (record < kDmeCollate || record > kDmeMedia) return kDmeOtherRecord;
    *merge = map->records[record].merge;
    return 1;
}

int Dme_GetMode(const DmeFieldMap* map, int record, WORD* mode) {
    if (!map || !mode) return kDmeNoMap;
    if (record != kDmeResolution && record != kDmeColor) return kDmeOtherRecord;
    *mode = map->records[record].mode;
    return 1;
}

// Tries translating entries, then entries with equal numbers, then the record's default. With no
// entry for 20, default 7 gives 7, while default 0 means no default and passes 20 through. An
// unknown value is thus not an error; only null arguments are.
int Dme_MapWindowsValue(const DmeRecord* record, DWORD windowsValue, DWORD* driverValue) {
    if (!record || !driverValue) return kDmeNoMap;
    // An entry that really translates wins over one that keeps the same number.
    for (const DmeMapEntry& entry : record->entries) {
        if (entry.differ && entry.windowsValue == windowsValue) {
            *driverValue = entry.driverValue;
            return 1;
        }
    }
    for (const DmeMapEntry& entry : record->entries) {
        if (entry.windowsValue == windowsValue) {
            *driverValue = entry.driverValue;
            return 1;
        }
    }
    *driverValue = record->defaultValue != 0 ? record->defaultValue : windowsValue;
    return 1;
}

// Works in place and must run once per DEVMODE, because driver values would be translated again:
// with the built-in media pairs Windows 3 becomes 1, and a second run would make that 0. On
// failure, records handled earlier in the loop stay rewritten.
int Dme_TranslateIncoming(const DmeFieldMap* map, DEVMODEW* devmode) {
    if (!map || !devmode) return kDmeNoMap;
    for (int r : {kDmeCollate, kDmeBin, kDmeMedia}) {
        const DmeRecord& record = map->records[r];
        // Zeroed so that a field narrower than the slot leaves zeros above it; the low four bytes
        // copied below are then the plain number.
        ULONGLONG slot = 0;
        WORD type = 0;
        LONG length = 0;
        if (Ddm_GetValue(record.ddmid, devmode, nullptr, &type, &length, &slot) != kDdmOk)
            return kDmeFieldFailed;
        DWORD windows = 0, driver = 0;
        std::memcpy(&windows, &slot, sizeof windows);
        Dme_MapWindowsValue(&record, windows, &driver);
        ULONGLONG mapped = driver;
        // Written back with the type and length the read returned, so the field keeps its own
        // width.
        if (Ddm_SetValue(record.ddmid, devmode, nullptr, type, length, &mapped) != kDdmOk)
            return kDmeFieldFailed;
    }
    return 1;
}

// An entry whose action is neither clear nor set leaves its bit alone. The fields come in by
// value, so the result may be stored over the caller's own variable, as Dme_AdjustFields does.
int Dme_ApplyFieldActions(const DmeFieldMap* map, DWORD fields, DWORD* adjusted) {
    if (!map || !adjusted) return kDmeNoMap;
    for (const DmeMapEntry& entry : map->records[kDmeFields].entries) {
        if (entry.windowsValue == kDmeClearBit) fields &= ~entry.driverValue;
        if (entry.windowsValue == kDmeSetBit) fields |= entry.driverValue;
    }
    *adjusted = fields;
    return 1;
}

// The field actions go first and the merge rules after them, so fields.MEDIATYPE=2 is undone when
// media.merge is 0. The starting map sets the collation, resolution and bin bits and clears
// DM_MEDIATYPE. The collate argument must be the value before Dme_TranslateIncoming, as it is
// mapped here. On failure adjusted is not written.
int Dme_AdjustFields(const DmeFieldMap* map, DWORD fields, SHORT collate, DWORD* adjusted) {
    const int applied = Dme_ApplyFieldActions(map, fields, &fields);
    if (applied != 1) return applied;
    constexpr struct {
        int record;
        DWORD bits;
    } kTaken[] = {{kDmeCollate, DM_COLLATE},
                  {kDmeResolution, DM_PRINTQUALITY | DM_YRESOLUTION},
                  {kDmeBin, DM_DEFAULTSOURCE},
                  {kDmeMedia, DM_MEDIATYPE}};
    for (const auto& taken : kTaken) {
        WORD merge = 0;
        const int got = Dme_GetMerge(map, taken.record, &merge);
        if (got != 1) return got;
        if (taken.record != kDmeCollate) {
            // For these records any merge other than 1 clears the bits; the two resolution bits
            // change together.
            fields = merge == 1 ? fields | taken.bits : fields & ~taken.bits;
            continue;
        }
        // Merge 2 takes collation only where the application's value means "not collated".
        DWORD driver = 0;
        // The cast stops a negative SHORT from being sign-extended: -1 is looked up as 65535, as a
        // 16-bit field would be.
        Dme_MapWindowsValue(&map->records[kDmeCollate], static_cast<WORD>(collate), &driver);
        // With the starting entries and merge 2, collate 0 sets DM_COLLATE and collate 1 clears
        // it. A merge above 2 leaves the bit as the field actions made it.
        if (merge == 1 || (merge == 2 && driver == 0))
            fields |= taken.bits;
        else if (merge == 0 || merge == 2)
            fields &= ~taken.bits;
    }
    *adjusted = fields;
    return 1;
}

// Does not look at dmFields, so whether dmColor is valid is for the caller to know. Mode 0 writes
// nothing and still succeeds; a missing model, map or incoming DEVMODE gives 0.
int Dme_MergeColorMode(ModelHandle* model, void* container, const DEVMODEW* incoming,
                       void* printerRecord) {
    WORD mode = 0;
    if (!incoming || Dme_GetMode(Dme_FieldMapOf(model), kDmeColor, &mode) != 1) return 0;
    if (mode == 0) return 1;
    // DMCOLOR_COLOR becomes 0 in mode 2 and 2 in any other nonzero mode; every other dmColor
    // becomes 1.
    const WORD colorMode = incoming->dmColor == DMCOLOR_COLOR ? (mode == 2 ? 0 : 2) : 1;
    return Ddm_SetValueOfType(container, printerRecord, setting::kColorMode, kDdmUint16,
                              colorMode) == kDdmOk
               ? 1
               : 0;
}

// Reads dmMediaType back from the container, so it must run after the incoming media type was
// merged there. Merge 0 succeeds without writing.
int Dme_MergeMediaType(ModelHandle* model, void* container, void* printerRecord) {
    WORD merge = 0;
    if (Dme_GetMerge(Dme_FieldMapOf(model), kDmeMedia, &merge) != 1) return 0;
    if (merge == 0) return 1;
    LONG media = 0;
    if (!Ddm_GetInt(setting::kMediaType, container, printerRecord, &media)) return 0;
    // Both settings receive the same number. If the second write fails, the first remains changed
    // although the result is 0.
    for (WORD ddmid : kMediaSettings) {
        if (Ddm_SetValueOfType(container, printerRecord, ddmid, kDdmUint16, media) != kDdmOk)
            return 0;
    }
    return 1;
}

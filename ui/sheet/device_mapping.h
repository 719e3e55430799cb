// How the printer's answers become settings records: the model's device-query records with
// their mapping rules, its tray attribute maps with their conditions, and the tray records built
// from the printer's input trays and the model's papers, media and trays. Everything here works
// on plain lists already read from the model and on a reader of device attributes, so that it
// runs the same over vqadc, over a test's table of answers and in a fuzz target.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

#include "core/model/model_records.h"
#include "ui/sheet/device_link.h"

// Reads one device attribute as Dev_ReadDeviceAttribute does: a 16-bit boolean (read type 1), a
// 32-bit number (4, 5) or a wide text into `capacity` characters (6). 1 read, 0 not.
struct DeviceAttributeReader {
    int (*read)(void* context, WORD readType, const WCHAR* name, WORD index, void* result,
                int capacity);
    void* context;
};

// Mapping flags of a device-query record read through its value map (read type 129), in the
// order in which the first one set chooses the mapping.
inline constexpr WORD kReadThroughMap = 129;
inline constexpr WORD kFlagUseInstance = 0x0001;
inline constexpr WORD kFlagNoValue = 0x0008;
inline constexpr WORD kMapPackedLevels = 0x40;
inline constexpr WORD kMapEqual16 = 0x80;
inline constexpr WORD kMapAtLeast = 0x100;
inline constexpr WORD kMapEqual8 = 0x200;
inline constexpr WORD kMapBitMask = 0x400;
inline constexpr WORD kMapTyped = 0x800;
inline constexpr WORD kMappingOrder[] = {kMapPackedLevels, kMapEqual16, kMapAtLeast,
                                         kMapBitMask,      kMapEqual8,  kMapTyped};
// The most attribute names a bit-mask mapping reads: one bit of a 32-bit mask each.
inline constexpr size_t kMaskNames = 32;

// The group of device-query records whose results tray attribute maps can test.
inline constexpr WORD kConditionGroup = 3;

// Connectives of a rule condition.
inline constexpr BYTE kConnectOr = 2;
inline constexpr BYTE kConnectGroupEnd = 3;
inline constexpr BYTE kConnectGroupEndNot = 4;

// Tray records: six slots per device tray, the paper codes the choice can give, the default
// media code and the user-defined paper types 13-17 with their name settings 6401-6405.
inline constexpr int kTraySlots = 6;
inline constexpr WORD kPaperNotFound = 273;
inline constexpr WORD kPaperCustomFits = 275;
inline constexpr WORD kMediaDefault = 28;
inline constexpr WORD kFirstUserMedia = 13;
inline constexpr WORD kLastUserMedia = 17;
inline constexpr WORD kFirstUserMediaItem = 6401;
// A device's tray count is believed only up to the model's trays, and never above this.
inline constexpr LONG kMaxDeviceTrays = 99;
// Model tolerances in micrometres for the paper match.
inline constexpr LONG kExactTolerance = 0;
inline constexpr LONG kLooseTolerance = 1000;

// One pair of a value map: the device-side value and the setting value, each an 8-byte slot
// filled from the typed entry, with the entry's id and value type.
struct ValueMapPair {
    BYTE device[8];
    DWORD deviceId;
    WORD deviceType;
    BYTE setting[8];
    DWORD settingId;
    WORD settingType;
};

// A device-query record's fields as the mapping needs them.
struct DeviceQuery {
    WORD group;
    WORD ddmid;
    WORD valueType;
    WORD byteSize;
    WORD readType;
    WORD flags;
    WORD instance;
    std::vector<std::u16string> names;
    std::vector<SlotValue> values;  // the typed entries of the value map
};

// One tray attribute map: its conditions and its results {unused, tray code, device index}.
struct TrayMap {
    std::vector<RuleCondition> conditions;
    std::vector<std::array<WORD, 3>> results;
};

struct ModelPaper {
    WORD code;
    WORD width;  // tenths of a millimetre
    WORD height;
};
struct ModelMedia {
    WORD code;
    std::u16string name;  // the device's name of the media, at most 256 characters
};
struct ModelTrayEntry {
    WORD code;
    SizePairValue minSize;
    SizePairValue maxSize;
    std::vector<WORD> papers;
    WORD deviceIndex;  // 0: no device tray
};
struct CustomPaperEntry {
    WORD code;
    WORD width;
    WORD height;
};

// One input tray of the printer.
struct DeviceTrayInfo {
    DWORD index;
    DWORD direction;
    LONG feed;
    LONG crossFeed;
    WCHAR mediaType[kAttributeTextChars];
};

// Everything the mapping reads of the model.
struct DeviceModelData {
    std::vector<DeviceQuery> queries;  // the records that could be read and carry flags
    std::vector<TrayMap> trayMaps;     // up to the first that could not be read
    std::vector<ModelPaper> papers;
    std::vector<ModelMedia> media;
    std::vector<ModelTrayEntry> trays;
    bool feedAlongIsLong;  // capability bit 31
};

// A list of DeviceValueRecords in one zero-filled global block.
struct DeviceValueList {
    WORD count;
    DeviceValueRecord* records;
};

// The pairs of a value map; false for an odd number of entries or an entry that does not store.
bool Dev_ReadValueMap(const std::vector<SlotValue>& entries, std::vector<ValueMapPair>* pairs);
// One record from a device query: 1 produced, 0 nothing. A text record owns a copy of its text.
int Dev_MapQueryRecord(const DeviceQuery& query, const DeviceAttributeReader& reader,
                       DeviceValueRecord* out);
// Condition and other records from every query, in model order; 0 on an allocation failure.
int Dev_ReadOptionRecords(const std::vector<DeviceQuery>& queries,
                          const DeviceAttributeReader& reader, DeviceValueList* conditions,
                          DeviceValueList* others);

// Negative: an error; 0: false; positive: the count of true conditions.
int Dev_EvalCondition(const RuleCondition& condition, const DeviceValueRecord& record);
int Dev_EvalRuleConditions(const std::vector<RuleCondition>& conditions,
                           const DeviceValueList& records);
// The device tray index of each model tray from the tray attribute maps.
void Dev_AssignDeviceTrays(const std::vector<TrayMap>& maps, const DeviceValueList& conditions,
                           std::vector<ModelTrayEntry>* trays);

// The printer's trays; 0 when a read fails or the count lies outside 0..`maximumCount`.
int Dev_ReadDeviceTrays(const DeviceAttributeReader& reader, LONG maximumCount,
                        std::vector<DeviceTrayInfo>* trays);
void Dev_ChooseTrayPaper(const std::vector<ModelPaper>& papers, const ModelTrayEntry& tray,
                         const CustomPaperEntry* custom, WORD customCount, LONG feed,
                         LONG crossFeed, WORD* code, DWORD* shorter, DWORD* longer);
// The media code of a device media name and, for a user-defined type, the text between its
// parentheses in a new global block (null when there is none).
WORD Dev_MatchMediaType(const std::vector<ModelMedia>& media, const WCHAR* deviceName,
                        WCHAR** customName);
int Dev_BuildTrayRecords(const DeviceModelData& model, const std::vector<DeviceTrayInfo>& trays,
                         const CustomPaperEntry* custom, WORD customCount, DeviceValueList* out);

// The name setting (6401-6405) of a user-defined media type 13-17: 1, else 0.
int Dev_TrayNumberToItem(WORD mediaType, WORD* item);

// Frees a list's texts (records of value type 6) and its block.
void Dev_FreeValueList(DeviceValueList* list);

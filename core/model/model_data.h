// The printer model's data: one opened model (its data file and chained base file held in
// memory), the records parsed from it and the queries the rest of the driver asks of it.
// Results of ModelFile-level calls: 0 success, 1 bad argument or data, 2 not found, 4 no memory;
// ModelHandle-level calls answer 1 or 0 with an error of 1 (other), 2 (not in model), 3 (memory).
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/model_format.h"

constexpr int kDddOk = 0;
constexpr int kDddBad = 1;
constexpr int kDddNotFound = 2;
constexpr int kDddNoMemory = 4;

struct ModelStringCache;

struct ModelFile {
    int loaded = 0;
    BYTE* data = nullptr;
    DWORD length = 0;
    DWORD position = 0;
    WORD role = 0;  // 2 model file, 1 base file
    DWORD packedVersion = 0;
    LONG formatVersion = 0;
    ModelFile* owner = nullptr;  // the base file's model file, whose cache it shares
    ModelStringCache* cache = nullptr;
};

struct ModelHandle {
    ModelFile* model = nullptr;
    ModelFile* base = nullptr;
    void* specialSettings = nullptr;  // per-model configuration; none until it is built
    void* dmeFieldMap = nullptr;      // DEVMODE field map; none until it is built
    void* paperList = nullptr;        // built and released by the paper list
};

// A value read from the file. Booleans, strings and 32-bit values are owned by the record;
// other values point into the file copy and live as long as the model stays open.
struct ModelValue {
    WORD type = 0;
    DWORD size = 0;
    WORD count = 0;  // 1 with a value, 0 without, the element count after expansion
    const void* data = nullptr;
    bool owned = false;
    std::vector<BYTE> storage;
    ModelValue() = default;
    ModelValue(ModelValue&&) = default;
    ModelValue& operator=(ModelValue&&) = default;
    ModelValue(const ModelValue&) = delete;
    ModelValue& operator=(const ModelValue&) = delete;
    const WCHAR* text() const { return type == 6 ? static_cast<const WCHAR*>(data) : nullptr; }
};

struct RuleTerm {
    BYTE op = 0;
    WORD ddmid = 0;
    ModelValue value;
};
struct RuleCondition : RuleTerm {
    BYTE connector = 0;
};

// Element of the 40-byte value lists: numbers inline in an 8-byte slot, strings by text.
struct SlotValue {
    WORD type = 0;
    DWORD size = 0;
    BYTE slot[8] = {};
    std::u16string text;
};

struct SizePairValue {
    SHORT width = 0;
    SHORT height = 0;
};

using ModelText = std::optional<std::u16string>;

struct ModelRecord {
    WORD key = 0;
    WORD kind = 0;
    WORD location = 0;
    ModelFile* file = nullptr;
    bool textMissing = false;  // a resource text could not be loaded
    virtual ~ModelRecord() = default;
};

struct HeaderRecord : ModelRecord {
    ModelText firstName, modelName, baseName;
    DWORD a = 0, b = 0, c = 0;
    LONG formatVersion = 0;
};
struct FeatureRecord : ModelRecord {
    ModelText name;
    BYTE style = 0;
    WORD defaultItem = 0;
    WORD rangeKey = 0;
    std::vector<WORD> items, rulesA, rulesB;
    WORD pictureKey = 0;
    ModelText second;
};
struct TrayRecord : ModelRecord {
    ModelText name;
    WORD sizeKey = 0;
    SizePairValue minSize, maxSize;
    WORD value = 0;
    std::vector<WORD> papers, usage;
    BYTE extra = 0;
    ModelText second;
};
struct RuleRecord : ModelRecord {
    RuleTerm trigger;
    WORD flags = 0;
    ModelText message;
    std::vector<RuleCondition> conditions;
    std::vector<RuleTerm> actions;
};
struct PictureRecord : ModelRecord {
    std::vector<RuleCondition> conditions;
    WORD value1 = 0, value2 = 0, bitmapKey = 0;
};
struct PaperRecord : ModelRecord {
    ModelText name;
    BYTE extra = 0;
    SizePairValue minSize, maxSize;
    SizePairValue marginLeftTop, marginRightBottom;
    SizePairValue minPrintable, maxPrintable;
    WORD value1 = 0, value2 = 0;
    BYTE extra2 = 0;
    bool hasFourth = false;
    SizePairValue fourthA, fourthB;
    WORD flags = 0;
};
struct DeviceFontRecord : ModelRecord {
    ModelText name, second;
    std::vector<std::u16string> facesA, facesB;
    std::vector<BYTE> metrics;  // only when read in full
    WORD flags = 0;
    std::vector<SlotValue> values;
};
struct BitmapRecord : ModelRecord {
    BYTE type = 0;
    WORD value1 = 0, value2 = 0;
    std::vector<BYTE> bitmap;  // the DIB; only when read in full
};
struct ItemRecord : ModelRecord {
    ModelText name;
    WORD refKind = 0, refKey = 0;
    WORD rangeKey = 0;
    std::vector<WORD> rulesA, rulesB;
    ModelValue value;
    WORD pictureKey = 0;
};
struct PjlCommandRecord : ModelRecord {
    WORD ddmid = 0;
    std::vector<RuleCondition> conditions;
    ModelText command, fixedValue;
    WORD flags = 0;
};
struct DataBlockRecord : ModelRecord {
    std::vector<RuleCondition> conditions;
    BYTE a = 0, b = 0;
    const BYTE* data = nullptr;
    WORD size = 0;
};
struct SizePairRecord : ModelRecord {
    SizePairValue first, second;
};
struct PictureData {
    std::vector<BYTE> bytes;
};
struct ItemPictureRecord : ModelRecord {
    PictureData picture;
};
struct MediaRecord : ModelRecord {
    ModelText name;
    BYTE flag = 0;
    ModelText second;
};
struct ValueArrayRecord : ModelRecord {
    WORD reserved = 0;
    BYTE elementType = 0;
    WORD elementSize = 0;
    WORD count = 0;
    const BYTE* elements = nullptr;
};
struct PresetSetting {
    WORD ddmid = 0;
    SlotValue value;
};
struct PresetRecord : ModelRecord {
    ModelText name;
    std::vector<PresetSetting> settings;
};
struct DeviceQueryRecord : ModelRecord {
    WORD target = 0, ddmid = 0;
    BYTE valueType = 0;
    WORD valueSize = 0;
    BYTE method = 0;
    WORD flags = 0, parameter = 0;
    std::vector<std::u16string> names;
    std::vector<SlotValue> values;
};
struct TrayMapRecord : ModelRecord {
    std::vector<RuleCondition> conditions;
    std::vector<std::array<WORD, 3>> triples;
};

// The copy of a setting's record or item handed to the property sheets.
struct ItemCopy {
    WCHAR* name = nullptr;
    void* value = nullptr;
    WORD type = 0;
    PictureData* picture = nullptr;
};

struct PaperQuery {
    WORD code = 0;
    SHORT width = 0, height = 0;
    const WCHAR* name = nullptr;
};
struct PaperAnswer {
    WORD code = 0;
    SHORT width = 0, height = 0;
    WCHAR* name = nullptr;
};

// Blocks handed to callers (texts, values, bitmaps) are freed with this.
void Ddd_FreeBlock(void* block);

// Reader.
ModelHandle* Ddd_OpenModel(HANDLE printer);
int Ddd_CloseModel(ModelHandle* handle);
// Opens the model data files at a data file path (the spooler's answer) into the handle.
int Ddd_OpenModelFiles(ModelHandle* handle, const WCHAR* dataFilePath);
// Opens the model at a data file path without asking the spooler (tools and benchmarks).
ModelHandle* Ddd_OpenModelAtPath(const WCHAR* dataFilePath);
// Loads a model file from bytes already in memory (tools and tests); base may be null.
ModelHandle* Ddd_OpenModelFromMemory(const BYTE* model, DWORD modelLength, const BYTE* base,
                                     DWORD baseLength);
int Ddd_ReadHeader(ModelFile* file, HeaderRecord** header);
DWORD Ddd_PackVersion(DWORD a, DWORD b, DWORD c);
int Ddd_Seek(ModelFile* file, int mode, LONG offset);
int Ddd_Read(ModelFile* file, void* buffer, DWORD count);
// Reads an n-byte string field body: resource or inline form. 2: resource text not loadable
// (the text is then empty).
int Ddd_ReadString(ModelFile* file, DWORD n, std::u16string* text);
// 1 while resource texts of the model can be loaded.
int Ddd_ResourceStringsAvailable(const ModelFile* file);

// Record parsers.
int Ddd_GetRecordByIndex(int full, ModelFile* model, ModelFile* base, WORD kind, WORD n,
                         ModelRecord** out);
int Ddd_GetRecordByKey(int full, ModelFile* model, ModelFile* base, WORD kind, WORD key, WORD item,
                       ModelRecord** out);
int Ddd_ParseRecord(int full, ModelFile* file, ModelFile* model, ModelFile* base, WORD kind,
                    ModelRecord** out);
int Ddd_FreeRecord(ModelRecord** slot, int kind);

// ModelFile-level queries.
DWORD Ddd_GetAttributeNumber(ModelFile* file, WORD id, WORD elementSize, WORD n);
int Ddd_ReadAttribute(ModelFile* file, WORD id, WORD elementSize, WORD n, void* buffer);
int Ddd_ReadAttributeArray(ModelFile* file, WORD id, WORD elementSize, WORD* count, void** array);
// 2: a resource text that cannot be loaded; the text is then empty and still the caller's.
int Ddd_ReadAttributeString(ModelFile* file, WORD id, WORD n, WCHAR** text);
WCHAR* Ddd_GetAttributeString(ModelFile* file, WORD id, WORD n);
int Ddd_GetModelString(ModelFile* file, int index, WCHAR** text);
int Ddd_GetRegistryKeyPath(ModelFile* file, int which, WCHAR** text);
WORD Ddd_CountRecords(ModelFile* file, WORD kind);
int Ddd_GetRecordNameByKey(ModelFile* model, ModelFile* base, WORD kind, WORD key, WORD item,
                           WCHAR** name);
int Ddd_GetSettingRecord(int full, ModelFile* model, ModelFile* base, WORD ddmid, const void* value,
                         WORD* kind, ModelRecord** out);
int Ddd_GetSettingItem(int full, ModelFile* model, ModelFile* base, WORD ddmid, WORD n,
                       ModelRecord** out);
int Ddd_GetSettingItemValue(ModelFile* model, ModelFile* base, WORD ddmid, WORD n, ItemCopy* copy);
int Ddd_FollowItem(int full, ModelFile* model, ModelFile* base, const ModelRecord* item, WORD* kind,
                   ModelRecord** out);
const ModelText* Ddd_GetRecordName(const ModelRecord* record);
int Ddd_GetRecordFlags(const ModelRecord* record, WORD* flags);
int Ddd_GetPicture(ModelFile* model, ModelFile* base, const PictureRecord* picture, WORD* value1,
                   WORD* value2, BYTE** bitmap, DWORD* bitmapSize);
BYTE* Ddd_GetModelBitmap(ModelFile* model, ModelFile* base, WORD attribute, WORD* value1,
                         WORD* value2, DWORD* bitmapSize);
const SizePairValue* Ddd_GetTrayMinSize(const ModelRecord* tray);
const SizePairValue* Ddd_GetTrayMaxSize(const ModelRecord* tray);
int Ddd_GetTrayPaperEntry(const ModelRecord* tray, WORD n, WORD* code);
int Ddd_GetTrayPaperMode(const ModelRecord* tray, WORD n, WORD* code);
const SizePairValue* Ddd_GetPaperMinSize(const ModelRecord* paper);
const SizePairValue* Ddd_GetPaperMaxSize(const ModelRecord* paper);
int Ddd_GetPaperMargins(const ModelRecord* paper, SizePairValue* leftTop,
                        SizePairValue* rightBottom);
const SizePairValue* Ddd_GetPaperMinPrintable(const ModelRecord* paper);
const SizePairValue* Ddd_GetPaperMaxPrintable(const ModelRecord* paper);
int Ddd_GetFontSubstName(const ModelRecord* font, WORD n, const WCHAR** name);
const std::vector<BYTE>* Ddd_GetFontMetrics(const ModelRecord* font);
int Ddd_CountRecordValues(const ModelRecord* record, WORD* count);
int Ddd_GetRecordValue(const ModelRecord* record, WORD n, DWORD* size, WORD* type,
                       const void** value);
const ModelText* Ddd_GetPjlCommandText(const ModelRecord* command);
const ModelText* Ddd_GetPjlFixedValue(const ModelRecord* command);
int Ddd_GetMediaFlag(const ModelRecord* media, BYTE* flag);
int Ddd_GetPresetSettingCount(const ModelRecord* preset, WORD* count);
int Ddd_GetPresetSetting(const ModelRecord* preset, WORD n, WORD* ddmid, DWORD* size, WORD* type,
                         const void** value);
int Ddd_GetQueryAttributeName(const ModelRecord* query, WORD n, const WCHAR** name);
int Ddd_IsDeviceSettingOff(ModelFile* model, ModelFile* base, WORD ddmid);
int Ddd_ExpandValueList(ModelFile* file, RuleTerm* term);
int Ddd_ReadFeatureDefault(ModelFile* model, ModelFile* base, WORD ddmid, void** value, WORD* type);
int Ddd_GetModelDefault(ModelFile* model, ModelFile* base, WORD ddmid, void** value, WORD* type);
int Ddd_GetCapabilityBits(ModelFile* file, DWORD words[2]);
int Ddd_TestCapabilityBit(const DWORD words[2], DWORD bit);
int Ddd_HasCapability(ModelFile* file, DWORD bit);
int Ddd_GetValueText(ModelFile* model, ModelFile* base, WORD ddmid, const void* value,
                     WCHAR** text);

// ModelHandle-level wrappers.
int Ddd_GetFeatureDefault(ModelHandle* h, WORD ddmid, DWORD_PTR* value, WORD* type, int* error);
void Ddd_FreeFeatureDefault(DWORD_PTR value, WORD type);
int Ddd_FreeFeatureInfo(ModelRecord* record);
int Ddd_FreeFeatureItem(ItemCopy** slot);
int Ddd_GetFeatureInfo(ModelHandle* h, WORD ddmid, BYTE* style, WORD* count, const WCHAR** name,
                       ModelRecord** record, int* error);
int Ddd_GetFeatureItem(ModelHandle* h, WORD ddmid, WORD n, ItemCopy** copy, int* error);
int Ddd_ReadFeatureItem(const ItemCopy* copy, void** value, WCHAR** name, WORD* type,
                        PictureData** picture);
WCHAR* Ddd_GetModelName(ModelHandle* h, int* error);
WORD Ddd_ReadColorClass(ModelHandle* h);
WORD Ddd_GetMaxCopies(ModelHandle* h);
int Ddd_GetDevmodeFieldSwitch(ModelHandle* h);
int Ddd_IsValueInModel(ModelHandle* h, WORD ddmid, DWORD value);
ModelRecord* Ddd_GetValueTarget(ModelHandle* h, WORD ddmid, DWORD value, int* error);
int Ddd_GetDefaultValue(ModelHandle* h, WORD ddmid, DWORD* value, int* error);
int Ddd_GetValuePaperSize(ModelHandle* h, WORD ddmid, DWORD value, SHORT* width, SHORT* height,
                          SHORT* maxWidth, SHORT* maxHeight, int* error);
int Ddd_GetDefaultPaperSize(ModelHandle* h, WORD ddmid, SHORT* width, SHORT* height, int* error);
WCHAR* Ddd_GetDefaultValueName(ModelHandle* h, WORD ddmid, int* error);
int Ddd_FindPaperItem(ModelHandle* h, WORD ddmid, int mode, const PaperQuery* query,
                      PaperAnswer* answer, int* error);
void Ddd_FreePaperItem(PaperAnswer* answer);
int Ddd_SizesMatch(int width1, int height1, int width2, int height2);

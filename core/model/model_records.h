// Records of a model data file as the parsers hand them out, and the parsers: locating a record
// through the directory (by number, by key, or as the m-th item of a feature), reading its
// fields in file order under its own file's format version, and releasing it. The layouts that
// lookups also read without a full parse have one reader each, shared by parser and lookups.
#pragma once

#include <windows.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model/model_file.h"
#include "core/model/model_format.h"
#include "core/model/model_index.h"
#include "ddm/shared/model_vocabulary.h"

// A value read from the file. Booleans, strings and 32-bit values are owned by the record;
// other values point into the file's bytes and live as long as the model stays open.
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
    const WCHAR* text() const {
        return type == ddd::kTypeText ? static_cast<const WCHAR*>(data) : nullptr;
    }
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

namespace mdl {

using RecordPtr = std::unique_ptr<ModelRecord>;

// The bytes of a string field, decoded only by those who need the text; size 0: no string.
struct StringSpan {
    DWORD offset = 0;
    WORD size = 0;
};
// A list of 16-bit keys as it lies in the file.
struct KeySpan {
    const BYTE* keys = nullptr;
    WORD count = 0;
    WORD operator[](WORD i) const;
};
// A typed value as it lies in the file: its type, stored size (0: no value) and the payload
// bytes that follow (one for a boolean, four for a signed 32, else the stored size).
struct RawValue {
    BYTE type = 0;
    WORD storedSize = 0;
    DWORD offset = 0;
    const BYTE* bytes = nullptr;
    DWORD length = 0;
};
int ReadRawValue(ModelCursor& c, RawValue* value);

struct FeatureFields {
    StringSpan name;
    BYTE style = 0;
    WORD defaultItem = 0;
    WORD rangeKey = 0;
    KeySpan items, rulesA, rulesB;
    WORD pictureKey = 0;
    StringSpan second;
};
// Reads a feature record's fields after its head; throughItems stops after the item list.
int ReadFeatureFields(ModelCursor& c, LONG format, bool throughItems, FeatureFields* fields);

struct ItemFields {
    StringSpan name;
    WORD refKind = 0, refKey = 0;
    WORD rangeKey = 0;
    KeySpan rulesA, rulesB;  // only when read in full; else skipped by their byte lengths
    RawValue value;
    WORD pictureKey = 0;
};
int ReadItemFields(ModelCursor& c, bool full, ItemFields* fields);

// Where a record lies: the file its directory entry names and the entry itself.
struct RecordPlace {
    ModelFile* file = nullptr;
    DirectoryEntry entry;
    WORD kind = 0;
};
// The file a directory entry's location byte names.
inline ModelFile* FileOfLocation(BYTE location, ModelFile* model, ModelFile* base) {
    return location == ddd::kLocationModel ? model : base;
}
// Directory entry of the record of a kind by number, by key, or with item m > 0 (kinds 3 and
// 4 only) of the feature's m-th item; a place whose file is not loaded is refused with 1.
int PlaceByNumber(ModelFile* model, ModelFile* base, WORD kind, WORD n, RecordPlace* place);
int PlaceByKey(ModelFile* model, ModelFile* base, WORD kind, WORD key, WORD item,
               RecordPlace* place);
// Parses the record at a place.
int ParseAt(int full, const RecordPlace& place, ModelFile* model, ModelFile* base, RecordPtr* out);
// Reads a size-pair record's two pairs by key through the model file's directory.
int ReadSizePairs(ModelFile* model, ModelFile* base, WORD key, SizePairValue* first,
                  SizePairValue* second);

}  // namespace mdl

int Ddd_ReadHeader(ModelFile* file, HeaderRecord** header);
int Ddd_GetRecordByIndex(int full, ModelFile* model, ModelFile* base, WORD kind, WORD n,
                         ModelRecord** out);
int Ddd_GetRecordByKey(int full, ModelFile* model, ModelFile* base, WORD kind, WORD key, WORD item,
                       ModelRecord** out);
// Parses the record at the file's position (kinds 3-23), leaving the position after it.
int Ddd_ParseRecord(int full, ModelFile* file, ModelFile* model, ModelFile* base, WORD kind,
                    ModelRecord** out);
// Releases a record and clears the slot; kind -1 takes the kind stored in the record.
int Ddd_FreeRecord(ModelRecord** slot, int kind);

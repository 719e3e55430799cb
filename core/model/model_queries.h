// Queries of the model data at the level of its files: header attributes and strings, the
// mapping of a setting (DDMID) to its record, a setting's items and the item that holds a
// value, and field access to the records of every kind. Version-dependent fields are judged by
// the format version of the file a record came from.
#pragma once

#include <windows.h>

#include <vector>

#include "core/model/model_file.h"
#include "core/model/model_records.h"

// The copy of a setting's record or item handed to the property sheets.
struct ItemCopy {
    WCHAR* name = nullptr;
    void* value = nullptr;
    WORD type = 0;
    PictureData* picture = nullptr;
};

// A value asked of a setting with the type and byte size the caller holds: a text (type 6,
// UTF-16, its size bounding it) or a number (up to four bytes, zero-extended).
struct ModelValueRef {
    WORD type = 0;
    DWORD size = 0;
    const void* data = nullptr;
};

namespace mdl {

// What a setting names in the model: the header, or a record of a kind, keyed by the setting
// itself, by its group, or by the value asked.
struct SettingTarget {
    bool header = false;
    WORD kind = 0;
    WORD key = 0;
    bool keyFromValue = false;
};
SettingTarget MapSetting(WORD ddmid);
// The feature kind and key of a setting; false for settings that name no feature.
bool FeatureOf(WORD ddmid, WORD* kind, WORD* key);

// Place of the first item a feature lists whose value equals the number (compared as that
// item's type); the index of the feature's values is built on first use.
int FindItemOfNumber(int full, ModelFile* model, ModelFile* base, WORD kind, WORD key, DWORD number,
                     RecordPlace* place);
// Reads the fields of the item at a place.
int ReadItemAt(const RecordPlace& place, bool full, ItemFields* fields);
// The number a caller reads from the copy of an item's value (its own width, zero-extended;
// 0 for a text or no value).
DWORD NumberOfValue(const RawValue& value);

// Fills an ItemCopy from a feature, tray, paper or item record: its name, its value (a tray's
// or paper's key, an item's value) and its item picture.
int MakeItemCopy(ModelFile* model, ModelFile* base, const ModelRecord* rec, ItemCopy* copy);
void ClearItemCopy(ItemCopy* copy);
WCHAR* CopyText(const std::u16string& text);
WCHAR* CopyText(const ModelText& text);
// A text held in `size` bytes, up to its terminator or its size, whichever comes first; the
// bytes may start at any address (a model lists values one after another at their own size).
std::u16string BoundedText(const void* bytes, std::size_t size);

}  // namespace mdl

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
// value: none, or a number held in 32 bits (DWORD); a text item never equals it.
int Ddd_GetSettingRecord(int full, ModelFile* model, ModelFile* base, WORD ddmid, const void* value,
                         WORD* kind, ModelRecord** out);
// The same with a value of a known type and size, texts included.
int Ddd_GetSettingRecordOfValue(int full, ModelFile* model, ModelFile* base, WORD ddmid,
                                const ModelValueRef* value, WORD* kind, ModelRecord** out);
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

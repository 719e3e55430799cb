// Queries of the model data over its files: header attributes through the index of their
// offsets, settings to records through a table of identifier ranges, the item that holds a
// value through an index of the feature's values, and field access to records of every kind.
#include "core/model/model_queries.h"
#include "core/model/model_file.h"
#include "core/model/model_format.h"
#include "core/model/model_index.h"
#include "core/model/model_records.h"
#include "ddm/shared/model_vocabulary.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/model/model_platform.h"
#include "plat/le_bytes.h"
#include "setting_ids.h"

namespace mdl {

namespace {

// How MapSetting finds the record key of a setting: 0, the setting's own number, the first number
// of its group of four, or the number held in the value asked.
enum class KeyFrom { kNone, kSetting, kGroupOfFour, kValue };

// Settings that name something other than the feature of their own number. Any setting outside
// these rows names the kind-4 feature of its own number.
struct SettingRow {
    // Both ends belong to the range, so a row for a single setting repeats its number.
    WORD first, last;
    WORD kind;
    KeyFrom key;
};
// MapSetting takes the first row that contains the setting, so a new row that overlaps an earlier
// one has no effect on the shared numbers.
constexpr SettingRow kSettingRows[] = {
    {setting::kDeviceName, setting::kDeviceName, ddd::kKindHeader, KeyFrom::kNone},
    {setting::kModelName, setting::kModelName, ddd::kKindHeader, KeyFrom::kNone},
    {setting::kBrightness, setting::kLastColorAdjust, ddd::kKindFeature, KeyFrom::kGroupOfFour},
    // 0x1021 is a setting of the device record without a device feature.
    {0x1001, 0x1020, ddd::kKindDeviceFeature, KeyFrom::kSetting},
    {0x1022, 0x110A, ddd::kKindDeviceFeature, KeyFrom::kSetting},
    {ddd::kPseudoPaper, ddd::kPseudoPaper, ddd::kKindPaper, KeyFrom::kValue},
    {ddd::kPseudoTray, ddd::kPseudoTray, ddd::kKindTrayA, KeyFrom::kValue},
    {ddd::kPseudoMediaType, ddd::kPseudoMediaType, ddd::kKindTrayB, KeyFrom::kValue},
    {ddd::kPseudoMedia, ddd::kPseudoMedia, ddd::kKindMedia, KeyFrom::kValue},
};

// True for the two kinds that own a list of items. Only for these does a value asked select an
// item rather than a record of the kind itself.
bool IsFeatureKind(WORD kind) {
    return kind == ddd::kKindDeviceFeature || kind == ddd::kKindFeature;
}
// Any kind but the device feature gives kKindItem, so the argument must already have passed
// IsFeatureKind.
WORD ItemKindOf(WORD featureKind) {
    return featureKind == ddd::kKindDeviceFeature ? ddd::kKindDeviceItem : ddd::kKindItem;
}

// Returns a new block for the caller to free with mdlp::Free, or null when memory is short. An
// empty input still gives a block of 8 zero bytes, so null means nothing but a lack of memory.
void* CopyBlock(const void* bytes, std::size_t size) {
    // Values are read as up to 8 bytes whatever their stored size: pad short ones with zeros.
    void* out = mdlp::Alloc(size < 8 ? 8 : size);
    // Alloc fills the block with zeros, so the padding after a short value needs no write of its
    // own.
    if (out && size) std::memcpy(out, bytes, size);
    return out;
}

// The number a caller holds, zero-extended from at most four bytes; false for a text.
bool AskedNumber(const ModelValueRef& value, DWORD* number) {
    // A text leaves *number untouched; callers that go on regardless must have set it beforehand.
    if (value.type == ddd::kTypeText) return false;
    BYTE bytes[4] = {};
    // Short values are widened with zeros and long ones cut to four bytes: the two bytes 34 12
    // give 0x1234. A value without data counts as the number 0.
    if (value.data) std::memcpy(bytes, value.data, value.size < 4 ? value.size : 4);
    *number = le::Load32(bytes);
    return true;
}

// The feature's fields, read through the model file's directory.
int ReadFeature(ModelFile* model, ModelFile* base, WORD kind, WORD key, FeatureFields* f) {
    // The record may lie in the model file or in its base file, so both the cursor and the format
    // version that decides the field layout come from place.file and not from model.
    RecordPlace place;
    DDD_TRY(PlaceByKey(model, base, kind, key, 0, &place));
    ModelCursor c(*place.file, place.entry.offset);
    DDD_TRY(c.Skip(ddd::kRecordHeadSize));
    return ReadFeatureFields(c, place.file->formatVersion, false, f);
}

// The value match of a setting takes a feature's listed items as numbers in the model file's
// item table (which the open checked to agree with their keys).
std::unique_ptr<FeatureValues> IndexValues(int full, ModelFile* model, ModelFile* base,
                                           WORD itemKind, const KeySpan& items) {
    // Builds the index that FindItemOfNumber keeps. Positions are added in rising order, as
    // FeatureValues requires for its first-match rule.
    auto values = std::make_unique<FeatureValues>();
    for (WORD i = 0; i < items.count; ++i) {
        RecordPlace place;
        ItemFields item;
        // An item that cannot be found or read, or that has no value, is passed over but still
        // uses up its position: in a list of three with an unreadable second item, positions 0 and
        // 2 are added. The positions therefore remain valid subscripts of the feature's item list.
        if (PlaceByNumber(model, base, itemKind, items[i], &place) != kDddOk ||
            ReadItemAt(place, full != 0, &item) != kDddOk || item.value.storedSize == 0)
            continue;
        const RawValue& v = item.value;
        // A flag is reduced to 0 or 1 from its first byte, so one stored as FF is found when 1 is
        // asked. NumberOfValue applies the same rule, and the two must agree.
        if (v.type == ddd::kTypeFlag32) {
            BYTE flag[4] = {static_cast<BYTE>(v.bytes[0] != 0), 0, 0, 0};
            values->Add(i, v.type, flag, 4);
        } else {
            values->Add(i, v.type, v.bytes, v.type == ddd::kTypeLong32 ? 4 : v.storedSize);
        }
    }
    return values;
}

// Searches the items in list order and parses each until one holds the same text, letter case
// included. Nothing is cached here, so each call costs up to one parse per item. On success the
// parsed record moves to the caller; otherwise *out is left as it was.
int FindItemOfText(int full, ModelFile* model, ModelFile* base, WORD kind, WORD key,
                   const ModelValueRef& text, RecordPtr* out) {
    FeatureFields f;
    DDD_TRY(ReadFeature(model, base, kind, key, &f));
    // The asked text is cut at its first zero, so whatever follows the terminator in the caller's
    // buffer takes no part in the comparison.
    const std::u16string asked = BoundedText(text.data, text.size);
    for (WORD i = 0; i < f.items.count; ++i) {
        RecordPlace place;
        RecordPtr item;
        // The list holds 1-based numbers into the item table, not keys, hence the lookup by
        // number.
        if (PlaceByNumber(model, base, ItemKindOf(kind), f.items[i], &place) != kDddOk) continue;
        const int r = ParseAt(full, place, model, base, &item);
        // Lack of memory ends the search, since passing over the item could hide the first match
        // and answer with a later one. Other failures concern just this item and the search goes
        // on.
        if (r == kDddNoMemory) return r;
        if (r != kDddOk) continue;
        const ModelValue& v = static_cast<const ItemRecord&>(*item).value;
        if (v.count && v.type == ddd::kTypeText && asked == std::u16string_view(v.text())) {
            *out = std::move(item);
            return kDddOk;
        }
    }
    return kDddNotFound;
}

}  // namespace

// Reads just the fields of an item, without building a record for the caller to free. The place
// must be that of an item, as nothing here checks its kind.
int ReadItemAt(const RecordPlace& place, bool full, ItemFields* f) {
    ModelCursor c(*place.file, place.entry.offset);
    DDD_TRY(c.Skip(ddd::kRecordHeadSize));
    return ReadItemFields(c, full, f);
}

// Turns a setting into the record that describes it. A setting outside the rows keeps the defaults
// set here. When keyFromValue is set, the key is left 0 and the caller has to supply it from the
// value.
SettingTarget MapSetting(WORD ddmid) {
    SettingTarget t{false, ddd::kKindFeature, ddmid, false};
    for (const SettingRow& row : kSettingRows) {
        if (ddmid < row.first || ddmid > row.last) continue;
        // The header has no directory entry to look up, so it is reported through its own field
        // with kind 0. Callers must test header before using kind and key.
        t.header = row.kind == ddd::kKindHeader;
        t.kind = t.header ? 0 : row.kind;
        // The integer division drops the remainder, so four settings in a row share one feature:
        // the one 6 above row.first gives 6 / 4 * 4 = 4 and so the key row.first + 4.
        t.key = row.key == KeyFrom::kSetting ? ddmid
                : row.key == KeyFrom::kGroupOfFour
                    ? static_cast<WORD>(row.first + (ddmid - row.first) / 4 * 4)
                    : 0;
        t.keyFromValue = row.key == KeyFrom::kValue;
        break;
    }
    return t;
}

// Both outputs are written even when the answer is false, and then describe the header or a tray,
// paper or media kind.
bool FeatureOf(WORD ddmid, WORD* kind, WORD* key) {
    const SettingTarget t = MapSetting(ddmid);
    *kind = t.kind;
    *key = t.key;
    return IsFeatureKind(t.kind);
}

// Finds the first listed item whose value equals the number. The feature is read on every call
// because its item list is needed to turn the position found into an item; only the index of
// values is kept between calls. The kind must be a feature kind.
int FindItemOfNumber(int full, ModelFile* model, ModelFile* base, WORD kind, WORD key, DWORD number,
                     RecordPlace* place) {
    FeatureFields f;
    DDD_TRY(ReadFeature(model, base, kind, key, &f));
    const WORD itemKind = ItemKindOf(kind);
    // A model file is only ever asked together with its own base file, so the feature and the
    // way its items are read identify the index.
    const std::uint64_t cacheKey =
        std::uint64_t{kind} << 32 | std::uint64_t{key} << 1 | (full != 0);
    // The cache key keeps its parts apart: full in bit 0, the feature's key in bits 1 to 16, the
    // kind from bit 32 up. Kind 4 with key 0x10 read in full gives 0x400000021. The lambda runs
    // only when nothing is stored under that key, and the index keeps ownership of the result.
    const FeatureValues* values = model->index.Values(
        cacheKey, [&] { return IndexValues(full, model, base, itemKind, f.items); });
    // The position counts from 0 within the feature's list; the list element there is the item's
    // number in the directory.
    const int position = values->FirstOf(number);
    if (position < 0) return kDddNotFound;
    return PlaceByNumber(model, base, itemKind, f.items[static_cast<WORD>(position)], place);
}

// The value as a number without sign extension: a 16-bit value of FF FF gives 65535, not -1. No
// value and a text both give 0, so 0 alone does not prove that a number was stored.
DWORD NumberOfValue(const RawValue& value) {
    if (value.storedSize == 0 || value.type == ddd::kTypeText) return 0;
    if (value.type == ddd::kTypeFlag32) return value.bytes[0] != 0;
    // The type sets the width, not the stored length: for a 16-bit type only the first two bytes
    // count, even when more are stored.
    const DWORD width = value.type == ddd::kTypeInt16 || value.type == ddd::kTypeUint16 ? 2
                        : value.type == ddd::kTypeByte                                  ? 1
                                                                                        : 4;
    BYTE bytes[4] = {};
    // A value shorter than its type is copied as far as it goes, and the zeros already in the
    // buffer supply the rest.
    std::memcpy(bytes, value.bytes, value.length < width ? value.length : width);
    return le::Load32(bytes);
}

// Reads little-endian 16-bit units up to the first zero or the end of the bytes, whichever comes
// first, so the source needs neither a terminator nor alignment. A null pointer gives an empty
// text.
std::u16string BoundedText(const void* bytes, std::size_t size) {
    std::u16string text;
    const auto* at = static_cast<const BYTE*>(bytes);
    // The size is in bytes and a lone last byte is ignored: size 5 reads the units at 0 and 2.
    // Writing the test as i + 1 < size avoids the wrap that size - 1 would have at size 0.
    for (std::size_t i = 0; at && i + 1 < size; i += 2) {
        const WCHAR c = le::Load16(at + i);
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

// Gives the caller a block to free with mdlp::Free, or null when memory is short; an empty text
// still gets a block with its terminator.
WCHAR* CopyText(const std::u16string& text) {
    auto* out = static_cast<WCHAR*>(mdlp::Alloc((text.size() + 1) * sizeof(WCHAR)));
    // The terminator is not copied: it is the last unit of the zero-filled block, which was made
    // one unit larger for it.
    if (out) std::memcpy(out, text.data(), text.size() * sizeof(WCHAR));
    return out;
}
// Here null also stands for an absent text, so a caller that must tell that from lack of memory
// has to test the text first.
WCHAR* CopyText(const ModelText& text) {
    return text ? CopyText(*text) : nullptr;
}

// Expects an empty copy, as its pointers are overwritten without being freed. On failure the parts
// already made stay in it, and the caller releases them with ClearItemCopy. Everything placed in
// it is a copy, so the record may be freed afterwards.
int MakeItemCopy(ModelFile* model, ModelFile* base, const ModelRecord* rec, ItemCopy* copy) {
    const ModelText* name = Ddd_GetRecordName(rec);
    // The first test covers kinds that have no name at all, the second a record whose name is
    // absent.
    if (name && *name) {
        copy->name = CopyText(**name);
        if (!copy->name) return kDddNoMemory;
    }
    WORD pictureKey = 0;
    switch (rec->kind) {
        case ddd::kKindDeviceFeature:
        case ddd::kKindFeature:
            // A feature has no value of its own, so its copy carries just the name and the
            // picture.
            pictureKey = static_cast<const FeatureRecord*>(rec)->pictureKey;
            break;
        case ddd::kKindTrayA:
        case ddd::kKindTrayB:
        case ddd::kKindPaper:
            // Trays and papers are chosen by key, so the key serves as their value. It is two
            // bytes long, and CopyBlock pads it to eight.
            copy->value = CopyBlock(&rec->key, 2);
            if (!copy->value) return kDddNoMemory;
            copy->type = ddd::kTypeUint16;
            break;
        case ddd::kKindDeviceItem:
        case ddd::kKindItem: {
            const auto* item = static_cast<const ItemRecord*>(rec);
            pictureKey = item->pictureKey;
            copy->type = item->value.type;
            // An item without a value still reports its type, with a null value pointer.
            if (item->value.count) {
                copy->value = CopyBlock(item->value.data, item->value.size);
                if (!copy->value) return kDddNoMemory;
            }
            break;
        }
        default:
            break;
    }
    if (pictureKey == 0) return kDddOk;
    ModelRecord* pic = nullptr;
    const int r = Ddd_GetRecordByKey(1, model, base, ddd::kKindItemPicture, pictureKey, 0, &pic);
    // A picture that cannot be found or read is no error: the copy is complete without it. Only
    // lack of memory is passed on.
    if (r == kDddNoMemory) return r;
    if (r != kDddOk) return kDddOk;
    RecordPtr owned(pic);
    // The picture data is copied out because the record it belongs to is freed when this function
    // returns.
    copy->picture = new (std::nothrow) PictureData(static_cast<ItemPictureRecord&>(*pic).picture);
    return copy->picture ? kDddOk : kDddNoMemory;
}

// Frees the parts and resets the copy to empty, so a second call finds nothing left to free. It
// does not free the ItemCopy itself.
void ClearItemCopy(ItemCopy* copy) {
    mdlp::Free(copy->name);
    mdlp::Free(copy->value);
    delete copy->picture;
    *copy = ItemCopy{};
}

}  // namespace mdl

using namespace mdl;

// Answers 0 for any failure as well as for a stored 0; a caller that must tell them apart uses
// Ddd_ReadAttribute.
DWORD Ddd_GetAttributeNumber(ModelFile* file, WORD id, WORD elementSize, WORD n) {
    BYTE buffer[4] = {};
    if (elementSize != 1 && elementSize != 2 && elementSize != 4) return 0;
    // The buffer starts as zeros, so an element of one or two bytes is widened without its sign.
    if (Ddd_ReadAttribute(file, id, elementSize, n, buffer) != kDddOk) return 0;
    return le::Load32(buffer);
}

namespace {

// A cursor at the first element of a stored attribute with its element count; 1 for an id
// whose shape differs from the one asked (shape size 0: strings).
int OpenAttribute(ModelFile* file, WORD id, WORD elementSize, ModelCursor* c, WORD* count) {
    // The id is checked before it is used as a subscript of the shape table.
    if (!file || !file->loaded || id >= ddd::kAttributeCount) return kDddBad;
    const ddd::AttributeShape shape = ddd::kAttributeShapes[id];
    if (shape.size != elementSize) return kDddBad;
    DWORD at = 0;
    DDD_TRY(file->index.AttributeAt(id, &at));
    *c = ModelCursor(*file, at);
    *count = shape.count;
    // A shape count of 0 marks a list of varying length: its count is stored as 16 bits ahead of
    // the elements, and reading it moves the cursor on to the first element. For a fixed count the
    // cursor stands there already.
    return shape.count == 0 ? c->U16(count) : kDddOk;
}

}  // namespace

// Reads element n, counted from 0, into a buffer of at least elementSize bytes. Every failure
// before the final copy is reported as kDddBad, whatever OpenAttribute answered.
int Ddd_ReadAttribute(ModelFile* file, WORD id, WORD elementSize, WORD n, void* buffer) {
    ModelCursor c;
    WORD count = 0;
    // An element size of 0 is the mark for strings in the shape table, so it is refused here
    // before it could match one.
    if (!buffer || elementSize == 0 || OpenAttribute(file, id, elementSize, &c, &count) != kDddOk)
        return kDddBad;
    // The offset is worked out as a DWORD: two 16-bit factors always fit there, while their
    // product could overflow a signed int.
    if (n >= count || c.Skip(DWORD{n} * elementSize) != kDddOk) return kDddBad;
    return c.Copy(buffer, elementSize);
}

// Copies a whole attribute into a new block that the caller frees. The outputs are cleared once
// the arguments have passed, so a later failure leaves a count of 0 and a null array.
int Ddd_ReadAttributeArray(ModelFile* file, WORD id, WORD elementSize, WORD* count, void** array) {
    if (!file || !count || !array || id >= ddd::kAttributeCount) return kDddBad;
    *count = 0;
    *array = nullptr;
    if (elementSize == 0) return kDddBad;
    ModelCursor c;
    WORD n = 0;
    DDD_TRY(OpenAttribute(file, id, elementSize, &c, &n));
    const DWORD bytes = DWORD{n} * elementSize;
    // The size limit is tested before any bytes are taken or memory is asked for.
    if (bytes >= ddd::kListBytesLimit) return kDddBad;
    // An empty list is a success with count 0 and no block.
    if (bytes == 0) return kDddOk;
    const BYTE* elements = nullptr;
    DDD_TRY(c.Take(bytes, &elements));
    void* out = mdlp::Alloc(bytes);
    if (!out) return kDddOk;
    std::memcpy(out, elements, bytes);
    *count = n;
    *array = out;
    return kDddOk;
}

// Strings lie one after another, each as a 16-bit size and its bytes, with no table of offsets, so
// reaching string n means stepping over the n before it.
int Ddd_ReadAttributeString(ModelFile* file, WORD id, WORD n, WCHAR** text) {
    if (!file || !text || id >= ddd::kAttributeCount) return kDddBad;
    *text = nullptr;
    ModelCursor c;
    WORD count = 0;
    DDD_TRY(OpenAttribute(file, id, 0, &c, &count));
    if (n >= count) return kDddBad;
    // The loop needs no end test, because n is below count and the pass with i equal to n returns.
    // For n = 2 two strings are skipped and the third is read.
    for (WORD i = 0;; ++i) {
        WORD size = 0;
        DDD_TRY(c.U16(&size));
        if (i < n) {
            DDD_TRY(c.Skip(size));
            continue;
        }
        std::u16string s;
        const int r = ReadString(*file, c.position(), size, &s);
        // With kDddNotFound the text read so far is still handed out, together with that result.
        // The caller may therefore own a block although the answer is not kDddOk.
        if (r != kDddOk && r != kDddNotFound) return r;
        *text = CopyText(s);
        if (!*text) return kDddNoMemory;
        return r;
    }
}

WCHAR* Ddd_GetAttributeString(ModelFile* file, WORD id, WORD n) {
    WCHAR* text = nullptr;
    if (Ddd_ReadAttributeString(file, id, n, &text) != kDddOk) {
        // Needed because a text can arrive along with kDddNotFound; without this it would leak.
        mdlp::Free(text);
        return nullptr;
    }
    return text;
}

int Ddd_GetModelString(ModelFile* file, int index, WCHAR** text) {
    if (!text) return kDddBad;
    *text = nullptr;
    // Strings 0-5 are attributes 17-22; 6-11 and 14-20 are strings of attribute 36.
    if (index >= 0 && index <= 5)
        return Ddd_ReadAttributeString(file, static_cast<WORD>(ddd::kAttrModelString0 + index), 0,
                                       text);
    if (index >= 6 && index <= 11)
        return Ddd_ReadAttributeString(file, ddd::kAttrMoreStrings, static_cast<WORD>(index - 6),
                                       text);
    // Indexes 12 and 13 name no string and fall through to kDddBad. The attribute has no such gap,
    // so 11 is its string 5 and 14 its string 6, which is why 8 is subtracted here and 6 above.
    if (index >= 14 && index <= 20)
        return Ddd_ReadAttributeString(file, ddd::kAttrMoreStrings, static_cast<WORD>(index - 8),
                                       text);
    return kDddBad;
}

// Selects the registry key path with 0 and the user key prefix with 1; other numbers are refused
// rather than read as one of the two.
int Ddd_GetRegistryKeyPath(ModelFile* file, int which, WCHAR** text) {
    if (!text) return kDddBad;
    *text = nullptr;
    if (which != 0 && which != 1) return kDddBad;
    return Ddd_ReadAttributeString(
        file, which == 0 ? ddd::kAttrRegistryKeyPath : ddd::kAttrUserKeyPrefix, 0, text);
}

// An unreadable table and an empty one both count as 0, so a loop over the records simply does not
// run.
WORD Ddd_CountRecords(ModelFile* file, WORD kind) {
    WORD count = 0;
    if (!file || !file->loaded || file->index.Count(kind, &count) != kDddOk) return 0;
    return count;
}

// With item above 0 the place found is that of the feature's item, and the name returned is the
// item's. The caller frees the name.
int Ddd_GetRecordNameByKey(ModelFile* model, ModelFile* base, WORD kind, WORD key, WORD item,
                           WCHAR** name) {
    if (!name) return kDddBad;
    *name = nullptr;
    // The kinds whose name follows directly after the record head. The reads below depend on that
    // layout, so a kind with another field there must not be added.
    static constexpr WORD kNamed[] = {
        ddd::kKindDeviceFeature, ddd::kKindFeature,    ddd::kKindTrayA,      ddd::kKindTrayB,
        ddd::kKindPaper,         ddd::kKindDeviceFont, ddd::kKindDeviceItem, ddd::kKindItem};
    if (std::find(std::begin(kNamed), std::end(kNamed), kind) == std::end(kNamed) || key == 0)
        return kDddBad;
    // Only the name is read, so a record whose later fields cannot be resolved still has one.
    RecordPlace place;
    DDD_TRY(PlaceByKey(model, base, kind, key, item, &place));
    ModelCursor c(*place.file, place.entry.offset);
    WORD size = 0;
    DDD_TRY(c.Skip(ddd::kRecordHeadSize));
    DDD_TRY(c.U16(&size));
    // A size of 0 means that the record exists but has no name; it gets the same answer as a
    // missing record.
    if (size == 0) return kDddNotFound;
    std::u16string text;
    DDD_TRY(ReadString(*place.file, c.position(), size, &text));
    *name = CopyText(text);
    return *name ? kDddOk : kDddNoMemory;
}

int Ddd_GetSettingRecord(int full, ModelFile* model, ModelFile* base, WORD ddmid, const void* value,
                         WORD* kind, ModelRecord** out) {
    // The value is taken as four bytes, so it must point to at least that many. A null value is
    // passed on as null, which asks for the feature itself instead of one of its items.
    const ModelValueRef number{ddd::kTypeUint32, 4, value};
    return Ddd_GetSettingRecordOfValue(full, model, base, ddmid, value ? &number : nullptr, kind,
                                       out);
}

// Takes one of three ways: the header record, the item of a feature that holds the value, or a
// record found by key. *kind is written only on success, and the record then belongs to the
// caller.
int Ddd_GetSettingRecordOfValue(int full, ModelFile* model, ModelFile* base, WORD ddmid,
                                const ModelValueRef* value, WORD* kind, ModelRecord** out) {
    if (!kind || !out || !model) return kDddBad;
    *out = nullptr;
    const SettingTarget t = MapSetting(ddmid);
    // The header is read from the model file alone, and a value given with such a setting is
    // ignored.
    if (t.header) {
        HeaderRecord* header = nullptr;
        DDD_TRY(Ddd_ReadHeader(model, &header));
        *kind = ddd::kKindHeader;
        *out = header;
        return kDddOk;
    }
    DWORD number = 0;
    const bool isNumber = value && AskedNumber(*value, &number);
    RecordPtr rec;
    // A number goes through the kept index and just the matching item is parsed; a text has to be
    // compared item by item.
    if (IsFeatureKind(t.kind) && value) {
        if (isNumber) {
            RecordPlace place;
            DDD_TRY(FindItemOfNumber(full, model, base, t.kind, t.key, number, &place));
            DDD_TRY(ParseAt(full, place, model, base, &rec));
        } else {
            DDD_TRY(FindItemOfText(full, model, base, t.kind, t.key, *value, &rec));
        }
        *kind = ItemKindOf(t.kind);
        *out = rec.release();
        return kDddOk;
    }
    // Paper, tray and media settings use the number asked as the key, cut to 16 bits. With no
    // value, or with a text, number is still 0 and so is the key. A feature asked without a value
    // comes here too, with its own key.
    const WORD key = t.keyFromValue ? static_cast<WORD>(number) : t.key;
    DDD_TRY(Ddd_GetRecordByKey(full, model, base, t.kind, key, 0, out));
    *kind = t.kind;
    return kDddOk;
}

// For a feature, n picks the n-th item of its list; for trays and papers, the n-th record of the
// whole table. Both count from 1.
int Ddd_GetSettingItem(int full, ModelFile* model, ModelFile* base, WORD ddmid, WORD n,
                       ModelRecord** out) {
    if (!out) return kDddBad;
    *out = nullptr;
    if (n == 0) return kDddBad;
    const SettingTarget t = MapSetting(ddmid);
    if (t.header) return kDddNotFound;
    if (IsFeatureKind(t.kind)) return Ddd_GetRecordByKey(full, model, base, t.kind, t.key, n, out);
    if (t.kind == ddd::kKindTrayA || t.kind == ddd::kKindTrayB || t.kind == ddd::kKindPaper)
        return Ddd_GetRecordByIndex(full, model, base, t.kind, n, out);
    // Media settings end here: they can be asked by value but not by position.
    return kDddNotFound;
}

// The copy is reset without freeing what it held, so the caller must pass an empty one. On failure
// it is empty again and needs no clearing.
int Ddd_GetSettingItemValue(ModelFile* model, ModelFile* base, WORD ddmid, WORD n, ItemCopy* copy) {
    if (!copy) return kDddBad;
    *copy = ItemCopy{};
    ModelRecord* rec = nullptr;
    DDD_TRY(Ddd_GetSettingItem(0, model, base, ddmid, n, &rec));
    // Keeps the record alive while MakeItemCopy reads from it and frees it on every return.
    RecordPtr owned(rec);
    const int r = MakeItemCopy(model, base, rec, copy);
    if (r != kDddOk) ClearItemCopy(copy);
    return r;
}

// Fetches the record that an item refers to through its stored kind and key. The item stays with
// the caller, and *kind is set only when the record was found.
int Ddd_FollowItem(int full, ModelFile* model, ModelFile* base, const ModelRecord* item, WORD* kind,
                   ModelRecord** out) {
    if (!item || !kind || !out) return kDddBad;
    *out = nullptr;
    if (item->kind != ddd::kKindDeviceItem && item->kind != ddd::kKindItem) return kDddBad;
    const auto* it = static_cast<const ItemRecord*>(item);
    DDD_TRY(Ddd_GetRecordByKey(full, model, base, it->refKind, it->refKey, 0, out));
    *kind = it->refKind;
    return kDddOk;
}

// The pointer leads into the record and is valid only as long as the record. Null means that the
// kind has no name; an absent name gives a pointer to an empty ModelText.
const ModelText* Ddd_GetRecordName(const ModelRecord* r) {
    if (!r) return nullptr;
    switch (r->kind) {
        case ddd::kKindDeviceFeature:
        case ddd::kKindFeature:
            return &static_cast<const FeatureRecord*>(r)->name;
        case ddd::kKindTrayA:
        case ddd::kKindTrayB:
            return &static_cast<const TrayRecord*>(r)->name;
        case ddd::kKindPaper:
            return &static_cast<const PaperRecord*>(r)->name;
        case ddd::kKindDeviceFont:
            return &static_cast<const DeviceFontRecord*>(r)->name;
        case ddd::kKindDeviceItem:
        case ddd::kKindItem:
            return &static_cast<const ItemRecord*>(r)->name;
        default:
            return nullptr;
    }
}

namespace {

// A record without a file counts as older than every version.
bool FileAtLeast(const ModelRecord* r, LONG version) {
    return r->file && r->file->formatVersion >= version;
}

// Null for a missing record and for one of another kind, so the getters test a single pointer for
// both. The kind check is what makes the cast valid.
template <class R>
const R* As(const ModelRecord* r, WORD kind) {
    return r && r->kind == kind ? static_cast<const R*>(r) : nullptr;
}
// Two kinds share the tray record type, which the single-kind test of As cannot express.
const TrayRecord* AsTray(const ModelRecord* r) {
    return r && (r->kind == ddd::kKindTrayA || r->kind == ddd::kKindTrayB)
               ? static_cast<const TrayRecord*>(r)
               : nullptr;
}

// The n-th (1-based) element of a list: 0; 1 for n = 0; 2 above the count.
template <class T>
int Nth(const std::vector<T>& list, WORD n, const T** element) {
    // On failure *element keeps its former value, so callers must look at the result first.
    if (n == 0) return kDddBad;
    if (n > list.size()) return kDddNotFound;
    *element = &list[n - 1];
    return kDddOk;
}

}  // namespace

int Ddd_GetRecordFlags(const ModelRecord* r, WORD* flags) {
    if (!r || !flags) return kDddBad;
    // Each kind's flags exist from a format version of its own.
    struct FlagsRow {
        WORD kind;
        LONG format;
        // Each reader casts without a check of its own, so it may be called only after the row's
        // kind has matched.
        WORD (*read)(const ModelRecord*);
    };
    static constexpr FlagsRow kRows[] = {
        {ddd::kKindPaper, ddd::kFormat1280,
         [](const ModelRecord* x) { return static_cast<const PaperRecord*>(x)->flags; }},
        {ddd::kKindDeviceFont, ddd::kFormat256,
         [](const ModelRecord* x) { return static_cast<const DeviceFontRecord*>(x)->flags; }},
        {ddd::kKindPjlCommand, ddd::kFormat1280,
         [](const ModelRecord* x) { return static_cast<const PjlCommandRecord*>(x)->flags; }},
        {ddd::kKindDeviceQuery, ddd::kFormat4096,
         [](const ModelRecord* x) { return static_cast<const DeviceQueryRecord*>(x)->flags; }},
    };
    for (const FlagsRow& row : kRows) {
        if (row.kind != r->kind) continue;
        // A file older than the row's format gets the same answer as a kind without flags, instead
        // of a field that was never read from it.
        if (!FileAtLeast(r, row.format)) return kDddBad;
        *flags = row.read(r);
        return kDddOk;
    }
    return kDddBad;
}

namespace {

// The values and the size are optional, the bitmap is not. The bytes are copied because the record
// is freed on return; an empty bitmap still gives a block, with size 0.
int BitmapByKey(ModelFile* model, ModelFile* base, WORD key, WORD* v1, WORD* v2, BYTE** bitmap,
                DWORD* size) {
    ModelRecord* rec = nullptr;
    DDD_TRY(Ddd_GetRecordByKey(1, model, base, ddd::kKindBitmap, key, 0, &rec));
    RecordPtr owned(rec);
    const auto& bmp = static_cast<const BitmapRecord&>(*rec);
    if (v1) *v1 = bmp.value1;
    if (v2) *v2 = bmp.value2;
    *bitmap = static_cast<BYTE*>(CopyBlock(bmp.bitmap.data(), bmp.bitmap.size()));
    if (size) *size = static_cast<DWORD>(bmp.bitmap.size());
    return *bitmap ? kDddOk : kDddNoMemory;
}

}  // namespace

int Ddd_GetPicture(ModelFile* model, ModelFile* base, const PictureRecord* picture, WORD* v1,
                   WORD* v2, BYTE** bitmap, DWORD* size) {
    if (!picture || !bitmap) return kDddBad;
    *bitmap = nullptr;
    return BitmapByKey(model, base, picture->bitmapKey, v1, v2, bitmap, size);
}

// Only these two attributes hold bitmap keys. Every failure, lack of memory included, becomes
// null; otherwise the caller frees the block.
BYTE* Ddd_GetModelBitmap(ModelFile* model, ModelFile* base, WORD attribute, WORD* v1, WORD* v2,
                         DWORD* size) {
    if (attribute != ddd::kAttrModelBitmap && attribute != ddd::kAttrSecondBitmap) return nullptr;
    const WORD key = static_cast<WORD>(Ddd_GetAttributeNumber(model, attribute, 2, 0));
    BYTE* bitmap = nullptr;
    if (BitmapByKey(model, base, key, v1, v2, &bitmap, size) != kDddOk) return nullptr;
    return bitmap;
}

// This and the other size getters return pointers into the record, which must outlive their use
// and is not to be changed through them.
const SizePairValue* Ddd_GetTrayMinSize(const ModelRecord* r) {
    const TrayRecord* tray = AsTray(r);
    return tray ? &tray->minSize : nullptr;
}
const SizePairValue* Ddd_GetTrayMaxSize(const ModelRecord* r) {
    const TrayRecord* tray = AsTray(r);
    return tray ? &tray->maxSize : nullptr;
}
// Counts from 1 and answers kDddNotFound past the end, so a caller can step n upwards until that
// result comes.
int Ddd_GetTrayPaperEntry(const ModelRecord* r, WORD n, WORD* code) {
    const TrayRecord* tray = AsTray(r);
    const WORD* entry = nullptr;
    if (!tray || !code) return kDddBad;
    DDD_TRY(Nth(tray->papers, n, &entry));
    *code = *entry;
    return kDddOk;
}
int Ddd_GetTrayPaperMode(const ModelRecord* r, WORD n, WORD* code) {
    const TrayRecord* tray = AsTray(r);
    const WORD* entry = nullptr;
    if (!tray || !code) return kDddBad;
    DDD_TRY(Nth(tray->usage, n, &entry));
    *code = *entry;
    return kDddOk;
}
const SizePairValue* Ddd_GetPaperMinSize(const ModelRecord* r) {
    const auto* paper = As<PaperRecord>(r, ddd::kKindPaper);
    return paper ? &paper->minSize : nullptr;
}
const SizePairValue* Ddd_GetPaperMaxSize(const ModelRecord* r) {
    const auto* paper = As<PaperRecord>(r, ddd::kKindPaper);
    return paper ? &paper->maxSize : nullptr;
}
// Margins are copied into the caller's values, unlike the sizes, and stay valid after the record
// is freed.
int Ddd_GetPaperMargins(const ModelRecord* r, SizePairValue* leftTop, SizePairValue* rightBottom) {
    const auto* paper = As<PaperRecord>(r, ddd::kKindPaper);
    if (!paper || !leftTop || !rightBottom) return kDddBad;
    *leftTop = paper->marginLeftTop;
    *rightBottom = paper->marginRightBottom;
    return kDddOk;
}
const SizePairValue* Ddd_GetPaperMinPrintable(const ModelRecord* r) {
    const auto* paper = As<PaperRecord>(r, ddd::kKindPaper);
    return paper ? &paper->minPrintable : nullptr;
}
const SizePairValue* Ddd_GetPaperMaxPrintable(const ModelRecord* r) {
    const auto* paper = As<PaperRecord>(r, ddd::kKindPaper);
    return paper ? &paper->maxPrintable : nullptr;
}
// The name belongs to the record and must not be freed by the caller.
int Ddd_GetFontSubstName(const ModelRecord* r, WORD n, const WCHAR** name) {
    const auto* font = As<DeviceFontRecord>(r, ddd::kKindDeviceFont);
    const std::u16string* face = nullptr;
    if (!font || !name) return kDddBad;
    DDD_TRY(Nth(font->facesA, n, &face));
    *name = face->c_str();
    return kDddOk;
}
// Empty metrics are reported as null, so a pointer returned always leads to at least one byte.
const std::vector<BYTE>* Ddd_GetFontMetrics(const ModelRecord* r) {
    const auto* font = As<DeviceFontRecord>(r, ddd::kKindDeviceFont);
    return font && !font->metrics.empty() ? &font->metrics : nullptr;
}

namespace {

// Fonts and device queries are the two kinds with a list of values; null stands for all others.
const std::vector<SlotValue>* ValuesOf(const ModelRecord* r) {
    if (const auto* font = As<DeviceFontRecord>(r, ddd::kKindDeviceFont)) return &font->values;
    if (const auto* query = As<DeviceQueryRecord>(r, ddd::kKindDeviceQuery)) return &query->values;
    return nullptr;
}
// A text is kept in its own string and other types in the slot. Either address lies inside the
// value passed, hence the reference: a copy would leave the pointer dangling.
const void* SlotAddress(const SlotValue& v) {
    return v.type == ddd::kTypeText ? static_cast<const void*>(v.text.c_str()) : v.slot;
}

}  // namespace

int Ddd_CountRecordValues(const ModelRecord* r, WORD* count) {
    const auto* values = ValuesOf(r);
    if (!values || !count) return kDddBad;
    *count = static_cast<WORD>(values->size());
    return kDddOk;
}
// A number past the end is answered with kDddBad here, while Ddd_GetPresetSetting answers
// kDddNotFound; callers bound their loop with Ddd_CountRecordValues.
int Ddd_GetRecordValue(const ModelRecord* r, WORD n, DWORD* size, WORD* type, const void** value) {
    const auto* values = ValuesOf(r);
    const SlotValue* v = nullptr;
    if (!values || !size || !type || !value || Nth(*values, n, &v) != kDddOk) return kDddBad;
    *size = v->size;
    *type = v->type;
    *value = SlotAddress(*v);
    return kDddOk;
}
const ModelText* Ddd_GetPjlCommandText(const ModelRecord* r) {
    const auto* command = As<PjlCommandRecord>(r, ddd::kKindPjlCommand);
    return command ? &command->command : nullptr;
}
const ModelText* Ddd_GetPjlFixedValue(const ModelRecord* r) {
    const auto* command = As<PjlCommandRecord>(r, ddd::kKindPjlCommand);
    return command ? &command->fixedValue : nullptr;
}
int Ddd_GetMediaFlag(const ModelRecord* r, BYTE* flag) {
    const auto* media = As<MediaRecord>(r, ddd::kKindMedia);
    if (!media || !flag || !FileAtLeast(r, ddd::kFormat512)) return kDddBad;
    *flag = media->flag;
    return kDddOk;
}
int Ddd_GetPresetSettingCount(const ModelRecord* r, WORD* count) {
    const auto* preset = As<PresetRecord>(r, ddd::kKindPreset);
    if (!preset || !count || !FileAtLeast(r, ddd::kFormat768)) return kDddBad;
    *count = static_cast<WORD>(preset->settings.size());
    return kDddOk;
}
// The value pointer leads into the preset record and lives as long as it does. The format test
// matches the one in Ddd_GetPresetSettingCount.
int Ddd_GetPresetSetting(const ModelRecord* r, WORD n, WORD* ddmid, DWORD* size, WORD* type,
                         const void** value) {
    const auto* preset = As<PresetRecord>(r, ddd::kKindPreset);
    const PresetSetting* s = nullptr;
    if (!preset || !ddmid || !size || !type || !value || !FileAtLeast(r, ddd::kFormat768))
        return kDddBad;
    DDD_TRY(Nth(preset->settings, n, &s));
    *ddmid = s->ddmid;
    *size = s->value.size;
    *type = s->value.type;
    *value = SlotAddress(s->value);
    return kDddOk;
}
int Ddd_GetQueryAttributeName(const ModelRecord* r, WORD n, const WCHAR** name) {
    const auto* query = As<DeviceQueryRecord>(r, ddd::kKindDeviceQuery);
    const std::u16string* attribute = nullptr;
    if (!query || !name || Nth(query->names, n, &attribute) != kDddOk) return kDddBad;
    *name = attribute->c_str();
    return kDddOk;
}

// Answers 1 for off and 0 for on. A setting without a bit and a mask that cannot be read both
// count as off.
int Ddd_IsDeviceSettingOff(ModelFile* model, ModelFile*, WORD ddmid) {
    // Bit n serves 0x1001+n and 0x1021+n, bit 16+n serves 0x1011+n and 0x1031+n; the device
    // settings from 0x1041 up have no bit.
    constexpr WORD kFirst = 0x1001, kNoBit = 0x1041;
    if (ddmid < kFirst || ddmid >= kNoBit) return 1;
    BYTE mask[4];
    if (Ddd_ReadAttribute(model, ddd::kAttrDeviceSettingMask, 4, 0, mask) != kDddOk) return 1;
    // The remainder folds the two ranges of 32 on to the same bits: 0x1011 gives 16, 0x1021 gives
    // 32 % 32 = 0, and the last one, 0x1040, gives 63 % 32 = 31.
    const unsigned bit = (ddmid - kFirst) % 32u;
    return (le::Load32(mask) >> bit) & 1u ? 0 : 1;
}

// Replaces a list reference in a rule term by the values it names. Terms of another type, or
// without a value, are left alone and count as success.
int Ddd_ExpandValueList(ModelFile* file, RuleTerm* term) {
    if (!file || !term) return kDddBad;
    if (term->value.count == 0 || term->value.type != ddd::kTypeList) return kDddOk;
    if (term->value.size < 2 || !term->value.data) return kDddBad;
    // The term stores the 1-based number of a value array in the directory, not its key.
    const WORD number = le::Load16(static_cast<const BYTE*>(term->value.data));
    ModelRecord* rec = nullptr;
    DDD_TRY(Ddd_GetRecordByIndex(0, file, nullptr, ddd::kKindValueArray, number, &rec));
    RecordPtr owned(rec);
    const auto& arr = static_cast<const ValueArrayRecord&>(*rec);
    ModelValue v;
    v.type = arr.elementType;
    v.count = arr.count;
    if (arr.elementType == ddd::kTypeFlag32 || arr.elementType == ddd::kTypeLong32) {
        // Flags and signed 32s become an owned array of 32-bit values.
        v.size = 4;
        // Each element takes four bytes here, whatever its stored size; the resize also sets the
        // storage to zeros.
        v.storage.resize(4u * arr.count);
        for (WORD i = 0; i < arr.count; ++i) {
            // The source advances by the stored element size, the target by four bytes.
            const BYTE* e = arr.elements + std::size_t{i} * arr.elementSize;
            BYTE x[4] = {};
            if (arr.elementType == ddd::kTypeFlag32) {
                // Any flag whose first byte is not 0 becomes 1, so an element stored as 05 turns
                // into 01 00 00 00.
                x[0] = arr.elementSize > 0 && e[0] != 0;
            } else {
                std::memcpy(x, e, arr.elementSize < 4 ? arr.elementSize : 4);
            }
            std::memcpy(v.storage.data() + 4u * i, x, 4);
        }
        if (!v.storage.empty()) {
            // The data points into the value's own storage, so the storage must not be resized
            // after this.
            v.data = v.storage.data();
            v.owned = true;
        } else {
            v.count = 0;
        }
    } else {
        v.size = arr.elementSize;
        // Other types are not copied: the term points at the array's elements, which must stay in
        // place for as long as the term is used.
        v.data = arr.count ? arr.elements : nullptr;
    }
    // The term changes only here, after every step that can fail, so an error leaves its list
    // reference intact. The value is moved because its data may point into its storage.
    term->value = std::move(v);
    return kDddOk;
}

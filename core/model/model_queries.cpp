// Queries of the model data: header attributes and strings, capability bits, the mapping of a
// setting (DDMID) to its record, items and defaults with their country and language
// adjustments, field access to records, and the ModelHandle wrappers with their error codes.
// Version-dependent fields are judged by the format version of the file a record came from.
#include <cmath>
#include <cstring>

#include "core/model/model_data.h"
#include "core/model/model_internal.h"
#include "core/model/model_platform.h"

using namespace mdli;

namespace {

struct SettingTarget {
    bool header = false;
    WORD kind = 0;
    WORD key = 0;
    bool keyFromValue = false;
};

SettingTarget MapSetting(WORD ddmid) {
    SettingTarget t;
    if (ddmid == 1 || ddmid == 259) {
        t.header = true;
    } else if (ddmid >= 274 && ddmid <= 285) {
        t.kind = 4;
        t.key = static_cast<WORD>(274 + (ddmid - 274) / 4 * 4);
    } else if (ddmid >= 0x1001 && ddmid <= 0x110A && ddmid != 0x1021) {
        t.kind = 3;
        t.key = ddmid;
    } else if (ddmid == 0x8001 || ddmid == 0x8002 || ddmid == 0x8003 || ddmid == 0x800B) {
        t.kind = ddmid == 0x8001 ? 10 : ddmid == 0x8002 ? 5 : ddmid == 0x8003 ? 6 : 19;
        t.keyFromValue = true;
    } else {
        t.kind = 4;
        t.key = ddmid;
    }
    return t;
}

bool ValueMatches(const ModelValue& item, const void* asked) {
    if (item.count == 0 || !item.data || !asked) return false;
    switch (item.type) {
        case 1:
        case 4:
        case 5:
        case 10: {
            if (item.size < 4) return false;
            std::uint32_t a, b;
            std::memcpy(&a, item.data, 4);
            std::memcpy(&b, asked, 4);
            return a == b;
        }
        case 2:
        case 3: {
            if (item.size < 2) return false;
            std::uint16_t a, b;
            std::memcpy(&a, item.data, 2);
            std::memcpy(&b, asked, 2);
            return a == b;
        }
        case 8:
            return *static_cast<const BYTE*>(item.data) == *static_cast<const BYTE*>(asked);
        case 6:
            return std::u16string(item.text()) == std::u16string(static_cast<const WCHAR*>(asked));
        case 7: {
            if (item.size < 4) return false;
            float a, b;
            std::memcpy(&a, item.data, 4);
            std::memcpy(&b, asked, 4);
            return !std::isnan(a) && !std::isnan(b) && a == b;
        }
        default:
            return false;
    }
}

void* CopyBlock(const void* bytes, std::size_t size) {
    // Values are read as up to 8 bytes whatever their stored size: pad short ones with zeros.
    void* out = mdlp::Alloc(size < 8 ? 8 : size);
    if (out && size) std::memcpy(out, bytes, size);
    return out;
}

}  // namespace

DWORD Ddd_GetAttributeNumber(ModelFile* file, WORD id, WORD elementSize, WORD n) {
    BYTE buffer[4] = {};
    if (elementSize != 1 && elementSize != 2 && elementSize != 4) return 0;
    if (Ddd_ReadAttribute(file, id, elementSize, n, buffer) != kDddOk) return 0;
    return buffer[0] | buffer[1] << 8 | buffer[2] << 16 | static_cast<DWORD>(buffer[3]) << 24;
}

int Ddd_ReadAttribute(ModelFile* file, WORD id, WORD elementSize, WORD n, void* buffer) {
    if (!file || !file->loaded || !buffer || id >= mdl::kAttributeCount) return kDddBad;
    const auto shape = mdl::kAttributeShapes[id];
    if (shape.size == 0 || shape.size != elementSize) return kDddBad;
    ModelFile c = *file;
    if (FindAttribute(&c, id) != kDddOk) return kDddBad;
    WORD count = shape.count;
    if (count == 0 && ReadU16(&c, &count) != kDddOk) return kDddBad;
    if (n >= count) return kDddBad;
    if (Skip(&c, static_cast<DWORD>(n) * shape.size) != kDddOk) return kDddBad;
    return Ddd_Read(&c, buffer, shape.size);
}

int Ddd_ReadAttributeArray(ModelFile* file, WORD id, WORD elementSize, WORD* count, void** array) {
    if (!file || !count || !array || id >= mdl::kAttributeCount) return kDddBad;
    *count = 0;
    *array = nullptr;
    const auto shape = mdl::kAttributeShapes[id];
    if (shape.size == 0 || shape.size != elementSize) return kDddBad;
    ModelFile c = *file;
    TRY(FindAttribute(&c, id));
    WORD n = shape.count;
    if (n == 0) TRY(ReadU16(&c, &n));
    const DWORD bytes = static_cast<DWORD>(n) * shape.size;
    if (bytes >= mdl::kListBytesLimit) return kDddBad;
    if (bytes == 0) return kDddOk;
    void* out = mdlp::Alloc(bytes);
    if (!out) return kDddOk;
    if (Ddd_Read(&c, out, bytes) != kDddOk) {
        mdlp::Free(out);
        return kDddBad;
    }
    *count = n;
    *array = out;
    return kDddOk;
}

int Ddd_ReadAttributeString(ModelFile* file, WORD id, WORD n, WCHAR** text) {
    if (!file || !text || id >= mdl::kAttributeCount) return kDddBad;
    *text = nullptr;
    const auto shape = mdl::kAttributeShapes[id];
    if (shape.size != 0) return kDddBad;
    ModelFile c = *file;
    TRY(FindAttribute(&c, id));
    WORD count = shape.count;
    if (count == 0) TRY(ReadU16(&c, &count));
    if (n >= count) return kDddBad;
    for (WORD i = 0;; ++i) {
        WORD size = 0;
        TRY(ReadU16(&c, &size));
        if (i < n) {
            TRY(Skip(&c, size));
            continue;
        }
        std::u16string s;
        const int r = Ddd_ReadString(&c, size, &s);
        if (r != kDddOk && r != kDddNotFound) return r;
        *text = CopyText(s);
        if (!*text) return kDddNoMemory;
        return r;
    }
}

WCHAR* Ddd_GetAttributeString(ModelFile* file, WORD id, WORD n) {
    WCHAR* text = nullptr;
    if (Ddd_ReadAttributeString(file, id, n, &text) != kDddOk) {
        mdlp::Free(text);
        return nullptr;
    }
    return text;
}

int Ddd_GetModelString(ModelFile* file, int index, WCHAR** text) {
    if (!text) return kDddBad;
    *text = nullptr;
    if (index >= 0 && index <= 5)
        return Ddd_ReadAttributeString(file, static_cast<WORD>(mdl::kAttrModelString0 + index), 0,
                                       text);
    if (index >= 6 && index <= 11)
        return Ddd_ReadAttributeString(file, mdl::kAttrMoreStrings, static_cast<WORD>(index - 6),
                                       text);
    if (index >= 14 && index <= 20)
        return Ddd_ReadAttributeString(file, mdl::kAttrMoreStrings, static_cast<WORD>(index - 8),
                                       text);
    return kDddBad;
}

int Ddd_GetRegistryKeyPath(ModelFile* file, int which, WCHAR** text) {
    if (!text) return kDddBad;
    *text = nullptr;
    if (which != 0 && which != 1) return kDddBad;
    return Ddd_ReadAttributeString(
        file, which == 0 ? mdl::kAttrRegistryKeyPath : mdl::kAttrUserKeyPrefix, 0, text);
}

WORD Ddd_CountRecords(ModelFile* file, WORD kind) {
    if (!file || !file->loaded || mdl::SlotOfKind(kind) < 0) return 0;
    ModelFile c = *file;
    DWORD attrLength = 0, table = 0;
    WORD count = 0;
    const int slot = mdl::SlotOfKind(kind);
    if (Ddd_Seek(&c, 0, mdl::kAttributeOffset) != kDddOk || ReadU32(&c, &attrLength) != kDddOk)
        return 0;
    const unsigned long long at = 0ull + mdl::kDirectoryBase + attrLength +
                                  mdl::kDirectoryHeadSize +
                                  static_cast<unsigned>(slot) * mdl::kSlotSize + 3;
    if (at > file->length || Ddd_Seek(&c, 0, static_cast<LONG>(at)) != kDddOk ||
        ReadU32(&c, &table) != kDddOk || table > file->length ||
        Ddd_Seek(&c, 0, static_cast<LONG>(table)) != kDddOk || Skip(&c, 4) != kDddOk ||
        ReadU16(&c, &count) != kDddOk)
        return 0;
    return count;
}

int Ddd_GetRecordNameByKey(ModelFile* model, ModelFile* base, WORD kind, WORD key, WORD item,
                           WCHAR** name) {
    if (!name) return kDddBad;
    *name = nullptr;
    static const WORD kNamed[] = {3, 4, 5, 6, 10, 11, 13, 14};
    bool named = false;
    for (WORD k : kNamed)
        named = named || k == kind;
    if (!named || key == 0) return kDddBad;
    // Only the name is read, so a record whose later fields cannot be resolved still has one.
    WORD found = kind;
    BYTE location = 0;
    DWORD offset = 0;
    TRY(LocateRecord(model, base, kind, key, item, &found, &location, &offset));
    ModelFile* holder = FileOfLocation(location, model, base);
    if (!holder || !holder->loaded || offset > holder->length) return kDddBad;
    ModelFile c = *holder;
    TRY(Ddd_Seek(&c, 0, static_cast<LONG>(offset)));
    TRY(Skip(&c, 6));
    ModelText text;
    bool missing = false;
    TRY(ReadStringField(&c, &text, &missing));
    if (!text || missing) return kDddNotFound;
    *name = CopyText(*text);
    return *name ? kDddOk : kDddNoMemory;
}

int Ddd_GetSettingRecord(int full, ModelFile* model, ModelFile* base, WORD ddmid, const void* value,
                         WORD* kind, ModelRecord** out) {
    if (!kind || !out || !model) return kDddBad;
    *out = nullptr;
    const SettingTarget t = MapSetting(ddmid);
    if (t.header) {
        HeaderRecord* header = nullptr;
        TRY(Ddd_ReadHeader(model, &header));
        *kind = mdl::kKindHeader;
        *out = header;
        return kDddOk;
    }
    WORD key = t.key;
    if (t.keyFromValue) key = value ? *static_cast<const WORD*>(value) : 0;
    if ((t.kind == 3 || t.kind == 4) && value) {
        ModelRecord* feature = nullptr;
        TRY(Ddd_GetRecordByKey(1, model, base, t.kind, key, 0, &feature));
        const auto items = static_cast<FeatureRecord*>(feature)->items;
        Ddd_FreeRecord(&feature, -1);
        const WORD itemKind = t.kind == 3 ? mdl::kKindDeviceItem : mdl::kKindItem;
        for (WORD number : items) {
            ModelRecord* item = nullptr;
            const int r = Ddd_GetRecordByIndex(full, model, base, itemKind, number, &item);
            if (r == kDddNoMemory) return r;
            if (r != kDddOk) continue;
            if (ValueMatches(static_cast<ItemRecord*>(item)->value, value)) {
                *kind = itemKind;
                *out = item;
                return kDddOk;
            }
            Ddd_FreeRecord(&item, -1);
        }
        return kDddNotFound;
    }
    TRY(Ddd_GetRecordByKey(full, model, base, t.kind, key, 0, out));
    *kind = t.kind;
    return kDddOk;
}

int Ddd_GetSettingItem(int full, ModelFile* model, ModelFile* base, WORD ddmid, WORD n,
                       ModelRecord** out) {
    if (!out) return kDddBad;
    *out = nullptr;
    if (n == 0) return kDddBad;
    const SettingTarget t = MapSetting(ddmid);
    if (t.header) return kDddNotFound;
    if (t.kind == 3 || t.kind == 4)
        return Ddd_GetRecordByKey(full, model, base, t.kind, t.key, n, out);
    if (t.kind == 5 || t.kind == 6 || t.kind == 10)
        return Ddd_GetRecordByIndex(full, model, base, t.kind, n, out);
    return kDddNotFound;
}

namespace mdli {

int MakeItemCopy(ModelFile* model, ModelFile* base, const ModelRecord* rec, ItemCopy* copy) {
    const ModelText* name = Ddd_GetRecordName(rec);
    if (name && *name) {
        copy->name = CopyText(**name);
        if (!copy->name) return kDddNoMemory;
    }
    WORD pictureKey = 0;
    if (rec->kind == 3 || rec->kind == 4) {
        pictureKey = static_cast<const FeatureRecord*>(rec)->pictureKey;
    } else if (rec->kind == 5 || rec->kind == 6 || rec->kind == 10) {
        copy->value = CopyBlock(&rec->key, 2);
        if (!copy->value) return kDddNoMemory;
        copy->type = 3;
    } else if (rec->kind == 13 || rec->kind == 14) {
        const auto* item = static_cast<const ItemRecord*>(rec);
        pictureKey = item->pictureKey;
        copy->type = item->value.type;
        if (item->value.count) {
            copy->value = CopyBlock(item->value.data, item->value.size);
            if (!copy->value) return kDddNoMemory;
        }
    }
    if (pictureKey != 0) {
        ModelRecord* pic = nullptr;
        const int r =
            Ddd_GetRecordByKey(1, model, base, mdl::kKindItemPicture, pictureKey, 0, &pic);
        if (r == kDddNoMemory) return r;
        if (r == kDddOk) {
            copy->picture =
                new (std::nothrow) PictureData(static_cast<ItemPictureRecord*>(pic)->picture);
            Ddd_FreeRecord(&pic, -1);
            if (!copy->picture) return kDddNoMemory;
        }
    }
    return kDddOk;
}

void ClearItemCopy(ItemCopy* copy) {
    mdlp::Free(copy->name);
    mdlp::Free(copy->value);
    delete copy->picture;
    *copy = ItemCopy{};
}

}  // namespace mdli

int Ddd_GetSettingItemValue(ModelFile* model, ModelFile* base, WORD ddmid, WORD n, ItemCopy* copy) {
    if (!copy) return kDddBad;
    *copy = ItemCopy{};
    ModelRecord* rec = nullptr;
    TRY(Ddd_GetSettingItem(0, model, base, ddmid, n, &rec));
    const int r = MakeItemCopy(model, base, rec, copy);
    Ddd_FreeRecord(&rec, -1);
    if (r != kDddOk) ClearItemCopy(copy);
    return r;
}

int Ddd_FollowItem(int full, ModelFile* model, ModelFile* base, const ModelRecord* item, WORD* kind,
                   ModelRecord** out) {
    if (!item || !kind || !out) return kDddBad;
    *out = nullptr;
    if (item->kind != 13 && item->kind != 14) return kDddBad;
    const auto* it = static_cast<const ItemRecord*>(item);
    TRY(Ddd_GetRecordByKey(full, model, base, it->refKind, it->refKey, 0, out));
    *kind = it->refKind;
    return kDddOk;
}

const ModelText* Ddd_GetRecordName(const ModelRecord* r) {
    if (!r) return nullptr;
    switch (r->kind) {
        case 3:
        case 4:
            return &static_cast<const FeatureRecord*>(r)->name;
        case 5:
        case 6:
            return &static_cast<const TrayRecord*>(r)->name;
        case 10:
            return &static_cast<const PaperRecord*>(r)->name;
        case 11:
            return &static_cast<const DeviceFontRecord*>(r)->name;
        case 13:
        case 14:
            return &static_cast<const ItemRecord*>(r)->name;
        default:
            return nullptr;
    }
}

namespace {
bool FileAtLeast(const ModelRecord* r, LONG version) {
    return r->file && r->file->formatVersion >= version;
}
}  // namespace

int Ddd_GetRecordFlags(const ModelRecord* r, WORD* flags) {
    if (!r || !flags) return kDddBad;
    switch (r->kind) {
        case 10:
            if (!FileAtLeast(r, mdl::kFormat1280)) return kDddBad;
            *flags = static_cast<const PaperRecord*>(r)->flags;
            return kDddOk;
        case 11:
            if (!FileAtLeast(r, 256)) return kDddBad;
            *flags = static_cast<const DeviceFontRecord*>(r)->flags;
            return kDddOk;
        case 15:
            if (!FileAtLeast(r, mdl::kFormat1280)) return kDddBad;
            *flags = static_cast<const PjlCommandRecord*>(r)->flags;
            return kDddOk;
        case 22:
            if (!FileAtLeast(r, mdl::kFormat4096)) return kDddBad;
            *flags = static_cast<const DeviceQueryRecord*>(r)->flags;
            return kDddOk;
        default:
            return kDddBad;
    }
}

namespace {
int BitmapByKey(ModelFile* model, ModelFile* base, WORD key, WORD* v1, WORD* v2, BYTE** bitmap,
                DWORD* size) {
    ModelRecord* rec = nullptr;
    TRY(Ddd_GetRecordByKey(1, model, base, mdl::kKindBitmap, key, 0, &rec));
    auto* bmp = static_cast<BitmapRecord*>(rec);
    if (v1) *v1 = bmp->value1;
    if (v2) *v2 = bmp->value2;
    *bitmap = static_cast<BYTE*>(CopyBlock(bmp->bitmap.data(), bmp->bitmap.size()));
    if (size) *size = static_cast<DWORD>(bmp->bitmap.size());
    Ddd_FreeRecord(&rec, -1);
    return *bitmap ? kDddOk : kDddNoMemory;
}
}  // namespace

int Ddd_GetPicture(ModelFile* model, ModelFile* base, const PictureRecord* picture, WORD* v1,
                   WORD* v2, BYTE** bitmap, DWORD* size) {
    if (!picture || !bitmap) return kDddBad;
    *bitmap = nullptr;
    return BitmapByKey(model, base, picture->bitmapKey, v1, v2, bitmap, size);
}

BYTE* Ddd_GetModelBitmap(ModelFile* model, ModelFile* base, WORD attribute, WORD* v1, WORD* v2,
                         DWORD* size) {
    if (attribute != mdl::kAttrModelBitmap && attribute != mdl::kAttrSecondBitmap) return nullptr;
    const WORD key = static_cast<WORD>(Ddd_GetAttributeNumber(model, attribute, 2, 0));
    BYTE* bitmap = nullptr;
    if (BitmapByKey(model, base, key, v1, v2, &bitmap, size) != kDddOk) return nullptr;
    return bitmap;
}

const SizePairValue* Ddd_GetTrayMinSize(const ModelRecord* r) {
    return r && (r->kind == 5 || r->kind == 6) ? &static_cast<const TrayRecord*>(r)->minSize
                                               : nullptr;
}
const SizePairValue* Ddd_GetTrayMaxSize(const ModelRecord* r) {
    return r && (r->kind == 5 || r->kind == 6) ? &static_cast<const TrayRecord*>(r)->maxSize
                                               : nullptr;
}
int Ddd_GetTrayPaperEntry(const ModelRecord* r, WORD n, WORD* code) {
    if (!r || !code || n == 0 || (r->kind != 5 && r->kind != 6)) return kDddBad;
    const auto& papers = static_cast<const TrayRecord*>(r)->papers;
    if (n > papers.size()) return kDddNotFound;
    *code = papers[n - 1];
    return kDddOk;
}
int Ddd_GetTrayPaperMode(const ModelRecord* r, WORD n, WORD* code) {
    if (!r || !code || n == 0 || (r->kind != 5 && r->kind != 6)) return kDddBad;
    const auto& usage = static_cast<const TrayRecord*>(r)->usage;
    if (n > usage.size()) return kDddNotFound;
    *code = usage[n - 1];
    return kDddOk;
}
const SizePairValue* Ddd_GetPaperMinSize(const ModelRecord* r) {
    return r && r->kind == 10 ? &static_cast<const PaperRecord*>(r)->minSize : nullptr;
}
const SizePairValue* Ddd_GetPaperMaxSize(const ModelRecord* r) {
    return r && r->kind == 10 ? &static_cast<const PaperRecord*>(r)->maxSize : nullptr;
}
int Ddd_GetPaperMargins(const ModelRecord* r, SizePairValue* leftTop, SizePairValue* rightBottom) {
    if (!r || r->kind != 10 || !leftTop || !rightBottom) return kDddBad;
    *leftTop = static_cast<const PaperRecord*>(r)->marginLeftTop;
    *rightBottom = static_cast<const PaperRecord*>(r)->marginRightBottom;
    return kDddOk;
}
const SizePairValue* Ddd_GetPaperMinPrintable(const ModelRecord* r) {
    return r && r->kind == 10 ? &static_cast<const PaperRecord*>(r)->minPrintable : nullptr;
}
const SizePairValue* Ddd_GetPaperMaxPrintable(const ModelRecord* r) {
    return r && r->kind == 10 ? &static_cast<const PaperRecord*>(r)->maxPrintable : nullptr;
}
int Ddd_GetFontSubstName(const ModelRecord* r, WORD n, const WCHAR** name) {
    if (!r || r->kind != 11 || !name || n == 0) return kDddBad;
    const auto& faces = static_cast<const DeviceFontRecord*>(r)->facesA;
    if (n > faces.size()) return kDddNotFound;
    *name = faces[n - 1].c_str();
    return kDddOk;
}
const std::vector<BYTE>* Ddd_GetFontMetrics(const ModelRecord* r) {
    if (!r || r->kind != 11) return nullptr;
    const auto* font = static_cast<const DeviceFontRecord*>(r);
    return font->metrics.empty() ? nullptr : &font->metrics;
}

namespace {
const std::vector<SlotValue>* ValuesOf(const ModelRecord* r) {
    if (!r) return nullptr;
    if (r->kind == 11) return &static_cast<const DeviceFontRecord*>(r)->values;
    if (r->kind == 22) return &static_cast<const DeviceQueryRecord*>(r)->values;
    return nullptr;
}
const void* SlotAddress(const SlotValue& v) {
    return v.type == 6 ? static_cast<const void*>(v.text.c_str()) : v.slot;
}
}  // namespace

int Ddd_CountRecordValues(const ModelRecord* r, WORD* count) {
    const auto* values = ValuesOf(r);
    if (!values || !count) return kDddBad;
    *count = static_cast<WORD>(values->size());
    return kDddOk;
}
int Ddd_GetRecordValue(const ModelRecord* r, WORD n, DWORD* size, WORD* type, const void** value) {
    const auto* values = ValuesOf(r);
    if (!values || !size || !type || !value || n == 0 || n > values->size()) return kDddBad;
    const SlotValue& v = (*values)[n - 1];
    *size = v.size;
    *type = v.type;
    *value = SlotAddress(v);
    return kDddOk;
}
const ModelText* Ddd_GetPjlCommandText(const ModelRecord* r) {
    return r && r->kind == 15 ? &static_cast<const PjlCommandRecord*>(r)->command : nullptr;
}
const ModelText* Ddd_GetPjlFixedValue(const ModelRecord* r) {
    return r && r->kind == 15 ? &static_cast<const PjlCommandRecord*>(r)->fixedValue : nullptr;
}
int Ddd_GetMediaFlag(const ModelRecord* r, BYTE* flag) {
    if (!r || r->kind != 19 || !flag || !FileAtLeast(r, mdl::kFormat512)) return kDddBad;
    *flag = static_cast<const MediaRecord*>(r)->flag;
    return kDddOk;
}
int Ddd_GetPresetSettingCount(const ModelRecord* r, WORD* count) {
    if (!r || r->kind != 21 || !count || !FileAtLeast(r, mdl::kFormat768)) return kDddBad;
    *count = static_cast<WORD>(static_cast<const PresetRecord*>(r)->settings.size());
    return kDddOk;
}
int Ddd_GetPresetSetting(const ModelRecord* r, WORD n, WORD* ddmid, DWORD* size, WORD* type,
                         const void** value) {
    if (!r || r->kind != 21 || !ddmid || !size || !type || !value || n == 0 ||
        !FileAtLeast(r, mdl::kFormat768))
        return kDddBad;
    const auto& settings = static_cast<const PresetRecord*>(r)->settings;
    if (n > settings.size()) return kDddNotFound;
    const PresetSetting& s = settings[n - 1];
    *ddmid = s.ddmid;
    *size = s.value.size;
    *type = s.value.type;
    *value = SlotAddress(s.value);
    return kDddOk;
}
int Ddd_GetQueryAttributeName(const ModelRecord* r, WORD n, const WCHAR** name) {
    if (!r || r->kind != 22 || !name) return kDddBad;
    const auto& names = static_cast<const DeviceQueryRecord*>(r)->names;
    if (n == 0 || n > names.size()) return kDddBad;
    *name = names[n - 1].c_str();
    return kDddOk;
}

int Ddd_IsDeviceSettingOff(ModelFile* model, ModelFile*, WORD ddmid) {
    if (ddmid < 0x1001 || ddmid > 0x110A || ddmid >= 0x1041) return 1;
    BYTE mask[4];
    if (Ddd_ReadAttribute(model, mdl::kAttrDeviceSettingMask, 4, 0, mask) != kDddOk) return 1;
    const DWORD bits = mask[0] | mask[1] << 8 | mask[2] << 16 | static_cast<DWORD>(mask[3]) << 24;
    // Bit n serves 0x1001+n and 0x1021+n, bit 16+n serves 0x1011+n and 0x1031+n.
    const unsigned bit = (ddmid - 0x1001u) % 32;
    return (bits >> bit) & 1u ? 0 : 1;
}

int Ddd_ExpandValueList(ModelFile* file, RuleTerm* term) {
    if (!file || !term) return kDddBad;
    if (term->value.count == 0 || term->value.type != mdl::kValueTypeList) return kDddOk;
    if (term->value.size < 2 || !term->value.data) return kDddBad;
    WORD number = 0;
    std::memcpy(&number, term->value.data, 2);
    ModelFile c = *file;
    ModelRecord* rec = nullptr;
    TRY(Ddd_GetRecordByIndex(0, &c, nullptr, mdl::kKindValueArray, number, &rec));
    const auto* arr = static_cast<ValueArrayRecord*>(rec);
    ModelValue v;
    v.type = arr->elementType;
    v.count = arr->count;
    if (arr->elementType == 1 || arr->elementType == 10) {
        v.size = 4;
        v.storage.resize(4u * arr->count);
        for (WORD i = 0; i < arr->count; ++i) {
            const BYTE* e = arr->elements + static_cast<std::size_t>(i) * arr->elementSize;
            DWORD x = 0;
            if (arr->elementType == 1) {
                x = arr->elementSize > 0 && e[0] != 0;
            } else {
                std::memcpy(&x, e, arr->elementSize < 4 ? arr->elementSize : 4);
            }
            std::memcpy(v.storage.data() + 4u * i, &x, 4);
        }
        if (!v.storage.empty()) {
            v.data = v.storage.data();
            v.owned = true;
        } else {
            v.count = 0;
        }
    } else {
        v.size = arr->elementSize;
        v.data = arr->count ? arr->elements : nullptr;
    }
    Ddd_FreeRecord(&rec, -1);
    term->value = std::move(v);
    return kDddOk;
}

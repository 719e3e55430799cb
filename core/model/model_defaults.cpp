// Model defaults, capability bits, value texts and the ModelHandle wrappers that the rest of
// the driver calls (answers 1 or 0 with an error of 1 other, 2 not in the model, 3 memory).
// Defaults are adjusted at run time for the user's country and the resource language.
#include <cstring>

#include "core/model/model_data.h"
#include "core/model/model_internal.h"
#include "core/model/model_platform.h"

using namespace mdli;

namespace {

int ErrorOf(int code) {
    return code == kDddNotFound ? 2 : code == kDddNoMemory ? 3 : 1;
}

WORD FeatureKind(WORD ddmid, WORD* key) {
    if (ddmid >= 274 && ddmid <= 285) {
        *key = static_cast<WORD>(274 + (ddmid - 274) / 4 * 4);
        return 4;
    }
    *key = ddmid;
    if (ddmid >= 0x1001 && ddmid <= 0x110A && ddmid != 0x1021) return 3;
    if (ddmid == 1 || ddmid == 259 || ddmid == 0x8001 || ddmid == 0x8002 || ddmid == 0x8003 ||
        ddmid == 0x800B)
        return 0;
    return 4;
}

// The adjusted paper defaults replace the first 16 bits of the value, whatever its type; every
// default block holds at least two bytes.
void SetLow16(void* value, WORD number) {
    std::memcpy(value, &number, 2);
}

}  // namespace

int Ddd_ReadFeatureDefault(ModelFile* model, ModelFile* base, WORD ddmid, void** value,
                           WORD* type) {
    if (!model || !value || !type) return kDddBad;
    *value = nullptr;
    *type = 0;
    WORD key = 0;
    const WORD kind = FeatureKind(ddmid, &key);
    if (kind == 0 || key == 0) return kDddBad;
    BYTE location = 0;
    DWORD offset = 0;
    TRY(FindEntry(model, kind, true, key, &location, &offset, nullptr));
    ModelFile* holder = FileOfLocation(location, model, base);
    if (!holder || !holder->loaded) return kDddBad;
    ModelFile c = *holder;
    WORD nameBytes = 0, number = 0, count = 0, itemKey = 0;
    TRY(Ddd_Seek(&c, 0, static_cast<LONG>(offset)));
    TRY(Skip(&c, 6));
    TRY(ReadU16(&c, &nameBytes));
    TRY(Skip(&c, nameBytes + 1u));
    TRY(ReadU16(&c, &number));
    TRY(Skip(&c, 2 + 4));
    TRY(ReadU16(&c, &count));
    if (number == 0 || number > count) return kDddBad;
    TRY(Skip(&c, 2u * (number - 1)));
    TRY(ReadU16(&c, &itemKey));

    // The item, through the model file's directory, up to its value.
    const WORD itemKind = kind == 3 ? mdl::kKindDeviceItem : mdl::kKindItem;
    TRY(FindEntry(model, itemKind, true, itemKey, &location, &offset, nullptr));
    ModelFile* itemFile = FileOfLocation(location, model, base);
    if (!itemFile || !itemFile->loaded) return kDddBad;
    ModelFile i = *itemFile;
    DWORD length = 0;
    TRY(Ddd_Seek(&i, 0, static_cast<LONG>(offset)));
    TRY(Skip(&i, 6));
    TRY(ReadU16(&i, &nameBytes));
    TRY(Skip(&i, nameBytes + 6u));
    for (int list = 0; list < 2; ++list) {
        TRY(ReadU32(&i, &length));
        TRY(Skip(&i, length));
    }
    BYTE valueType = 0;
    WORD size = 0;
    TRY(ReadU8(&i, &valueType));
    TRY(ReadU16(&i, &size));
    if (size == 0) return kDddNotFound;
    if (valueType == 6) {
        std::u16string s;
        // A default whose text cannot be loaded is not found; no block is handed out with it.
        TRY(Ddd_ReadString(&i, size, &s));
        *value = CopyText(s);
        if (!*value) return kDddNoMemory;
        *type = 6;
        return kDddOk;
    }
    BYTE bytes[4] = {};
    DWORD stored = size;
    if (valueType == 1) stored = 1;
    if (valueType == 10) stored = 4;
    std::vector<BYTE> raw(stored);
    TRY(Ddd_Read(&i, raw.data(), stored));
    DWORD outSize = stored;
    const void* src = raw.data();
    if (valueType == 1) {
        const DWORD flag = raw[0] != 0;
        std::memcpy(bytes, &flag, 4);
        src = bytes;
        outSize = 4;
    }
    *value = mdlp::Alloc(outSize < 4 ? 4 : outSize);
    if (!*value) return kDddNoMemory;
    std::memcpy(*value, src, outSize);
    *type = valueType;
    return kDddOk;
}

int Ddd_GetModelDefault(ModelFile* model, ModelFile* base, WORD ddmid, void** value, WORD* type) {
    TRY(Ddd_ReadFeatureDefault(model, base, ddmid, value, type));
    DWORD caps[2] = {};
    Ddd_GetCapabilityBits(model, caps);
    const auto has = [&](DWORD bit) { return Ddd_TestCapabilityBit(caps, 0xFFFF0000u + bit); };
    if (ddmid == 8 || ddmid == 327 || ddmid == 0x720) {
        if (has(22) && mdlp::CountryPaperGroup() == 1) SetLow16(*value, ddmid == 327 ? 3 : 1);
    } else if (ddmid == 0x1104) {
        if (has(32)) {
            const int series = mdlp::CountryPaperSeries(has(39));
            if (series != 254) *static_cast<BYTE*>(*value) = static_cast<BYTE>(series);
        }
    } else if (ddmid == 0x1106) {
        if (has(33)) {
            const int paperSwitch = mdlp::CountryPaperSwitch();
            if (paperSwitch != 254) *static_cast<BYTE*>(*value) = static_cast<BYTE>(paperSwitch);
        }
    } else if (ddmid == 0x725) {
        std::u16string folder;
        if (*type == 6 && mdlp::FormsFolder(&folder)) {
            WCHAR* text = CopyText(folder);
            if (!text) return kDddNoMemory;
            mdlp::Free(*value);
            *value = text;
        }
    } else if (ddmid == 0x70C) {
        int language = 0;
        if (mdlp::ResourceLanguageNumber(&language) && language != 1041)
            *static_cast<BYTE*>(*value) = 1;
    }
    return kDddOk;
}

int Ddd_GetCapabilityBits(ModelFile* file, DWORD words[2]) {
    if (!words) return 1;
    words[0] = Ddd_GetAttributeNumber(file, mdl::kAttrCapabilityWord0, 4, 0);
    words[1] = 0;
    if (file && file->formatVersion >= mdl::kFormatCapabilityWord1)
        words[1] = Ddd_GetAttributeNumber(file, mdl::kAttrCapabilityWord1, 4, 0);
    return 1;
}

int Ddd_TestCapabilityBit(const DWORD words[2], DWORD bit) {
    if (!words) return 0;
    if ((bit & 0xFFFF0000u) == 0xFFFF0000u) {
        const DWORD n = bit & 0xFFFFu;
        if (n < 32) return (words[0] >> n) & 1u;
        if (n < 64) return (words[1] >> (n - 32)) & 1u;
    }
    return (words[0] & bit) != 0;
}

int Ddd_HasCapability(ModelFile* file, DWORD bit) {
    DWORD words[2] = {};
    Ddd_GetCapabilityBits(file, words);
    return Ddd_TestCapabilityBit(words, bit);
}

int Ddd_GetValueText(ModelFile* model, ModelFile* base, WORD ddmid, const void* value,
                     WCHAR** text) {
    if (!text) return kDddBad;
    *text = nullptr;
    WORD kind = 0;
    ModelRecord* rec = nullptr;
    TRY(Ddd_GetSettingRecord(0, model, base, ddmid, value, &kind, &rec));
    const ModelText* name = Ddd_GetRecordName(rec);
    int result = kDddBad;
    if (name && *name) {
        *text = CopyText(**name);
        result = *text ? kDddOk : kDddNoMemory;
    }
    Ddd_FreeRecord(&rec, -1);
    return result;
}

// ModelHandle wrappers.

int Ddd_GetFeatureDefault(ModelHandle* h, WORD ddmid, DWORD_PTR* value, WORD* type, int* error) {
    if (!error) return 0;
    if (!h || !value || !type) return *error = 1, 0;
    void* raw = nullptr;
    const int r = Ddd_GetModelDefault(h->model, h->base, ddmid, &raw, type);
    if (r != kDddOk) return *error = ErrorOf(r), 0;
    if (*type == 6) {
        *value = reinterpret_cast<DWORD_PTR>(raw);
    } else {
        DWORD number = 0;
        std::memcpy(&number, raw, 4);
        // Only the value's own bytes count; the block is at least four bytes, zero-filled.
        if (*type == 2 || *type == 3) number &= 0xFFFF;
        if (*type == 8) number &= 0xFF;
        *value = number;
        mdlp::Free(raw);
    }
    *error = 0;
    return 1;
}

void Ddd_FreeFeatureDefault(DWORD_PTR value, WORD type) {
    if (type == 6) mdlp::Free(reinterpret_cast<void*>(value));
}

int Ddd_FreeFeatureInfo(ModelRecord* record) {
    return Ddd_FreeRecord(&record, -1) == kDddOk ? 1 : 0;
}

int Ddd_FreeFeatureItem(ItemCopy** slot) {
    if (!slot) return 0;
    if (!*slot) return 1;
    mdlp::Free((*slot)->name);
    mdlp::Free((*slot)->value);
    delete (*slot)->picture;
    delete *slot;
    *slot = nullptr;
    return 1;
}

int Ddd_GetFeatureInfo(ModelHandle* h, WORD ddmid, BYTE* style, WORD* count, const WCHAR** name,
                       ModelRecord** record, int* error) {
    if (!error) return 0;
    if (!h || !record) return *error = 1, 0;
    *record = nullptr;
    WORD key = 0;
    const WORD kind = FeatureKind(ddmid, &key);
    if (kind == 0) return *error = 2, 0;
    const int r = Ddd_GetRecordByKey(1, h->model, h->base, kind, key, 0, record);
    if (r != kDddOk) return *error = ErrorOf(r), 0;
    const auto* f = static_cast<FeatureRecord*>(*record);
    if (style) *style = f->style;
    if (count) *count = static_cast<WORD>(f->items.size());
    if (name) *name = f->name ? f->name->c_str() : nullptr;
    *error = 0;
    return 1;
}

int Ddd_GetFeatureItem(ModelHandle* h, WORD ddmid, WORD n, ItemCopy** copy, int* error) {
    if (!error) return 0;
    if (!h || !copy) return *error = 1, 0;
    *copy = new (std::nothrow) ItemCopy;
    if (!*copy) return *error = 3, 0;
    int r;
    if (n >= 1) {
        r = Ddd_GetSettingItemValue(h->model, h->base, ddmid, n, *copy);
    } else {
        WORD kind = 0;
        ModelRecord* rec = nullptr;
        r = Ddd_GetSettingRecord(0, h->model, h->base, ddmid, nullptr, &kind, &rec);
        if (r == kDddOk) {
            r = MakeItemCopy(h->model, h->base, rec, *copy);
            Ddd_FreeRecord(&rec, -1);
        }
    }
    if (r != kDddOk) {
        Ddd_FreeFeatureItem(copy);
        return *error = ErrorOf(r), 0;
    }
    *error = 0;
    return 1;
}

int Ddd_ReadFeatureItem(const ItemCopy* copy, void** value, WCHAR** name, WORD* type,
                        PictureData** picture) {
    if (!copy) return 0;
    if (value) *value = copy->value;
    if (name) *name = copy->name;
    if (type) *type = copy->type;
    if (picture) *picture = copy->picture;
    return 1;
}

WCHAR* Ddd_GetModelName(ModelHandle* h, int* error) {
    if (!error) return nullptr;
    if (!h) return *error = 1, nullptr;
    HeaderRecord* header = nullptr;
    const int r = Ddd_ReadHeader(h->model, &header);
    if (r != kDddOk) return *error = ErrorOf(r), nullptr;
    WCHAR* name = CopyText(header->modelName);
    delete header;
    *error = name ? 0 : 3;
    return name;
}

WORD Ddd_ReadColorClass(ModelHandle* h) {
    BYTE cls = 0;
    if (!h || Ddd_ReadAttribute(h->model, mdl::kAttrColorClass, 1, 0, &cls) != kDddOk || cls == 0)
        return 0xFFFF;
    return cls == 2 ? 2 : 1;
}

WORD Ddd_GetMaxCopies(ModelHandle* h) {
    return h ? static_cast<WORD>(Ddd_GetAttributeNumber(h->model, mdl::kAttrMaxCopies, 2, 0)) : 0;
}

int Ddd_GetDevmodeFieldSwitch(ModelHandle* h) {
    BYTE v = 0;
    if (!h || Ddd_ReadAttribute(h->model, mdl::kAttrDevmodeSwitch, 1, 0, &v) != kDddOk) return -1;
    return v;
}

int Ddd_IsValueInModel(ModelHandle* h, WORD ddmid, DWORD value) {
    if (!h) return 0;
    WORD kind = 0;
    ModelRecord* rec = nullptr;
    if (Ddd_GetSettingRecord(0, h->model, h->base, ddmid, &value, &kind, &rec) != kDddOk) return 0;
    if (kind == mdl::kKindHeader)
        delete rec;
    else
        Ddd_FreeRecord(&rec, -1);
    return 1;
}

ModelRecord* Ddd_GetValueTarget(ModelHandle* h, WORD ddmid, DWORD value, int* error) {
    if (!error) return nullptr;
    if (!h) return *error = 1, nullptr;
    WORD kind = 0;
    ModelRecord* item = nullptr;
    int r = Ddd_GetSettingRecord(0, h->model, h->base, ddmid, &value, &kind, &item);
    if (r != kDddOk) return *error = ErrorOf(r), nullptr;
    if (kind != 13 && kind != 14) {
        if (kind == mdl::kKindHeader)
            delete item;
        else
            Ddd_FreeRecord(&item, -1);
        return *error = 1, nullptr;
    }
    ModelRecord* target = nullptr;
    r = Ddd_FollowItem(0, h->model, h->base, item, &kind, &target);
    Ddd_FreeRecord(&item, -1);
    if (r != kDddOk) return *error = ErrorOf(r), nullptr;
    *error = 0;
    return target;
}

int Ddd_GetDefaultValue(ModelHandle* h, WORD ddmid, DWORD* value, int* error) {
    if (!error) return 0;
    if (!value) return *error = 1, 0;
    DWORD_PTR v = 0;
    WORD type = 0;
    if (!Ddd_GetFeatureDefault(h, ddmid, &v, &type, error)) return 0;
    if (type == 6) {
        Ddd_FreeFeatureDefault(v, type);
        return *error = 1, 0;
    }
    *value = static_cast<DWORD>(v);
    return 1;
}

int Ddd_GetValuePaperSize(ModelHandle* h, WORD ddmid, DWORD value, SHORT* width, SHORT* height,
                          SHORT* maxWidth, SHORT* maxHeight, int* error) {
    if (!error) return 0;
    ModelRecord* paper = Ddd_GetValueTarget(h, ddmid, value, error);
    if (!paper) return 0;
    if (paper->kind != mdl::kKindPaper) {
        Ddd_FreeRecord(&paper, -1);
        return *error = 1, 0;
    }
    const auto* p = static_cast<PaperRecord*>(paper);
    if (width) *width = p->minSize.width;
    if (height) *height = p->minSize.height;
    if (maxWidth) *maxWidth = p->maxSize.width;
    if (maxHeight) *maxHeight = p->maxSize.height;
    Ddd_FreeRecord(&paper, -1);
    return 1;
}

int Ddd_GetDefaultPaperSize(ModelHandle* h, WORD ddmid, SHORT* width, SHORT* height, int* error) {
    DWORD value = 0;
    if (!Ddd_GetDefaultValue(h, ddmid, &value, error)) return 0;
    return Ddd_GetValuePaperSize(h, ddmid, value, width, height, nullptr, nullptr, error);
}

WCHAR* Ddd_GetDefaultValueName(ModelHandle* h, WORD ddmid, int* error) {
    DWORD value = 0;
    if (!error || !Ddd_GetDefaultValue(h, ddmid, &value, error)) return nullptr;
    ModelRecord* target = Ddd_GetValueTarget(h, ddmid, value, error);
    if (!target) return nullptr;
    const ModelText* name = Ddd_GetRecordName(target);
    WCHAR* copy = name && *name ? CopyText(**name) : nullptr;
    *error = copy ? 0 : (name && *name ? 3 : 2);
    Ddd_FreeRecord(&target, -1);
    return copy;
}

int Ddd_SizesMatch(int width1, int height1, int width2, int height2) {
    const bool same =
        (height1 < width1 && height2 < width2) || (width1 < height1 && width2 < height2);
    const long long d1 = same ? 0ll + width1 - width2 : 0ll + height1 - width2;
    const long long d2 = same ? 0ll + height1 - height2 : 0ll + width1 - height2;
    return (d1 >= -10 && d1 <= 10 && d2 >= -10 && d2 <= 10) ? 1 : 0;
}

int Ddd_FindPaperItem(ModelHandle* h, WORD ddmid, int mode, const PaperQuery* query,
                      PaperAnswer* answer, int* error) {
    if (!error) return 0;
    if (!h || !query || !answer || mode < 1 || mode > 3 || (mode == 3 && !query->name))
        return *error = 1, 0;
    *answer = PaperAnswer{};
    BYTE style = 0;
    WORD count = 0;
    ModelRecord* info = nullptr;
    if (!Ddd_GetFeatureInfo(h, ddmid, &style, &count, nullptr, &info, error)) return 0;
    Ddd_FreeFeatureInfo(info);
    for (WORD n = 1; n <= count; ++n) {
        ItemCopy* copy = nullptr;
        if (!Ddd_GetFeatureItem(h, ddmid, n, &copy, error)) {
            if (*error == 3) return 0;
            continue;
        }
        DWORD value = 0;
        if (copy->value && copy->type != 6) {
            const DWORD width = copy->type == 2 || copy->type == 3 ? 2 : copy->type == 8 ? 1 : 4;
            std::memcpy(&value, copy->value, width);
        }
        Ddd_FreeFeatureItem(&copy);
        ModelRecord* target = Ddd_GetValueTarget(h, ddmid, value, error);
        if (!target) {
            if (*error == 3) return 0;
            continue;
        }
        if (target->kind != mdl::kKindPaper) {
            Ddd_FreeRecord(&target, -1);
            continue;
        }
        const auto* p = static_cast<PaperRecord*>(target);
        bool match = false;
        if (mode == 1) match = p->key == query->code;
        if (mode == 2)
            match =
                Ddd_SizesMatch(p->minSize.width, p->minSize.height, query->width, query->height);
        if (mode == 3) match = p->name && *p->name == std::u16string(query->name);
        if (match) {
            int result = 0;
            if (p->name) {
                answer->name = CopyText(*p->name);
                answer->code = p->key;
                answer->width = p->minSize.width;
                answer->height = p->minSize.height;
                result = answer->name ? 1 : 0;
                *error = answer->name ? 0 : 3;
            } else {
                *error = 1;
            }
            Ddd_FreeRecord(&target, -1);
            return result;
        }
        Ddd_FreeRecord(&target, -1);
    }
    *error = 2;
    return 0;
}

void Ddd_FreePaperItem(PaperAnswer* answer) {
    if (!answer) return;
    mdlp::Free(answer->name);
    answer->name = nullptr;
}

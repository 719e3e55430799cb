// Record parsers: locate a record through the model file's directory (by number, by key, or as
// the m-th item of a feature), read its fields in file order under the file's own format
// version, resolve the size pairs of trays and papers, and release records again. Every read
// is bounded by the file copy; list sizes are computed in full width and refused past 16 bits.
#include <cstring>
#include <memory>

#include "core/model/model_data.h"
#include "core/model/model_internal.h"
#include "core/model/model_platform.h"

using namespace mdli;

namespace {

// In-memory element sizes by which the 16-bit limit on list arrays is judged.
constexpr DWORD kKeyBytes = 2;
constexpr DWORD kTripleBytes = 6;
constexpr DWORD kStringBytes = 8;
constexpr DWORD kTermBytes = 48;
constexpr DWORD kConditionBytes = 56;
constexpr DWORD kSlotValueBytes = 40;

int CheckListSize(WORD count, DWORD elementBytes) {
    const unsigned long long total = static_cast<unsigned long long>(count) * elementBytes;
    return total >= mdl::kListBytesLimit ? kDddBad : kDddOk;
}

int ListHead(ModelFile* f, DWORD elementBytes, WORD* count) {
    TRY(Skip(f, 4));
    TRY(ReadU16(f, count));
    return CheckListSize(*count, elementBytes);
}

int Text(ModelFile* f, ModelRecord* r, ModelText* text) {
    return ReadStringField(f, text, &r->textMissing);
}

int OwnedValue(ModelValue* v, const void* bytes, DWORD size) {
    v->storage.assign(static_cast<const BYTE*>(bytes), static_cast<const BYTE*>(bytes) + size);
    v->data = v->storage.data();
    v->size = size;
    v->owned = true;
    return kDddOk;
}

int ReadValue(ModelFile* f, ModelValue* v, bool* missing) {
    BYTE type = 0;
    WORD size = 0;
    TRY(ReadU8(f, &type));
    TRY(ReadU16(f, &size));
    v->type = type;
    if (size == 0) return kDddOk;
    v->count = 1;
    switch (type) {
        case 1: {
            BYTE b = 0;
            TRY(ReadU8(f, &b));
            const DWORD flag = b != 0;
            return OwnedValue(v, &flag, 4);
        }
        case 6: {
            std::u16string s;
            int r = Ddd_ReadString(f, size, &s);
            if (r == kDddNotFound) {
                *missing = true;
                r = kDddOk;
            }
            TRY(r);
            return OwnedValue(v, s.c_str(), static_cast<DWORD>((s.size() + 1) * sizeof(WCHAR)));
        }
        case 10: {
            BYTE b[4];
            TRY(Ddd_Read(f, b, 4));
            return OwnedValue(v, b, 4);
        }
        default:
            if (size > f->length - f->position) return kDddBad;
            v->data = f->data + f->position;
            v->size = size;
            return Skip(f, size);
    }
}

int ReadSlotValue(ModelFile* f, SlotValue* v, bool* missing) {
    ModelValue read;
    TRY(ReadValue(f, &read, missing));
    v->type = read.type;
    v->size = read.size;
    if (read.count == 0) return kDddOk;
    if (read.type == 6) {
        v->text = read.text();
        return kDddOk;
    }
    if (read.size > sizeof v->slot) return kDddBad;
    std::memcpy(v->slot, read.data, read.size);
    return kDddOk;
}

int ReadTerm(ModelFile* f, RuleTerm* t, bool* missing) {
    TRY(Skip(f, 2));
    TRY(ReadU8(f, &t->op));
    TRY(ReadU16(f, &t->ddmid));
    return ReadValue(f, &t->value, missing);
}

int ReadCondition(ModelFile* f, RuleCondition* c, bool* missing) {
    TRY(ReadTerm(f, c, missing));
    return ReadU8(f, &c->connector);
}

int KeyList(ModelFile* f, std::vector<WORD>* keys) {
    WORD count = 0;
    TRY(ListHead(f, kKeyBytes, &count));
    keys->resize(count);
    for (WORD i = 0; i < count; ++i)
        TRY(ReadU16(f, &(*keys)[i]));
    return kDddOk;
}

template <class T, class Fn>
int ElementList(ModelFile* f, DWORD elementBytes, std::vector<T>* out, Fn read) {
    WORD count = 0;
    TRY(ListHead(f, elementBytes, &count));
    out->resize(count);
    for (WORD i = 0; i < count; ++i)
        TRY(read(&(*out)[i]));
    return kDddOk;
}

int Conditions(ModelFile* f, ModelRecord* r, std::vector<RuleCondition>* out) {
    return ElementList(f, kConditionBytes, out,
                       [&](RuleCondition* c) { return ReadCondition(f, c, &r->textMissing); });
}

int SizePairByKey(ModelFile* model, ModelFile* base, WORD key, SizePairValue* first,
                  SizePairValue* second) {
    ModelRecord* rec = nullptr;
    TRY(Ddd_GetRecordByKey(0, model, base, mdl::kKindSizePair, key, 0, &rec));
    auto* pair = static_cast<SizePairRecord*>(rec);
    *first = pair->first;
    *second = pair->second;
    Ddd_FreeRecord(&rec, mdl::kKindSizePair);
    return kDddOk;
}

int ReadPair(ModelFile* f, SizePairValue* p) {
    WORD w = 0, h = 0;
    TRY(ReadU16(f, &w));
    TRY(ReadU16(f, &h));
    p->width = static_cast<SHORT>(w);
    p->height = static_cast<SHORT>(h);
    return kDddOk;
}

int FaceNames(ModelFile* f, ModelRecord* r, std::vector<std::u16string>* out) {
    WORD count = 0;
    TRY(ReadU16(f, &count));
    TRY(CheckListSize(count, kStringBytes));
    std::vector<WORD> sizes(count);
    for (auto& s : sizes)
        TRY(ReadU16(f, &s));
    out->resize(count);
    for (WORD i = 0; i < count; ++i) {
        if (sizes[i] == 0) continue;
        int res = Ddd_ReadString(f, sizes[i], &(*out)[i]);
        if (res == kDddNotFound) {
            r->textMissing = true;
            res = kDddOk;
        }
        TRY(res);
    }
    return kDddOk;
}

int ParseBody(int full, ModelFile* f, ModelFile* model, ModelFile* base, ModelRecord* rec) {
    const LONG format = f->formatVersion;
    switch (rec->kind) {
        case 3:
        case 4: {
            auto* r = static_cast<FeatureRecord*>(rec);
            TRY(Text(f, r, &r->name));
            TRY(ReadU8(f, &r->style));
            TRY(ReadU16(f, &r->defaultItem));
            TRY(ReadU16(f, &r->rangeKey));
            TRY(KeyList(f, &r->items));
            TRY(KeyList(f, &r->rulesA));
            TRY(KeyList(f, &r->rulesB));
            TRY(ReadU16(f, &r->pictureKey));
            if (format >= mdl::kFormat1024) TRY(Text(f, r, &r->second));
            return kDddOk;
        }
        case 5:
        case 6: {
            auto* r = static_cast<TrayRecord*>(rec);
            TRY(Text(f, r, &r->name));
            TRY(ReadU16(f, &r->sizeKey));
            TRY(ReadU16(f, &r->value));
            TRY(KeyList(f, &r->papers));
            TRY(KeyList(f, &r->usage));
            if (format >= mdl::kFormat512) TRY(ReadU8(f, &r->extra));
            if (format >= mdl::kFormat1024) TRY(Text(f, r, &r->second));
            return SizePairByKey(model, base, r->sizeKey, &r->minSize, &r->maxSize);
        }
        case 7:
        case 8: {
            auto* r = static_cast<RuleRecord*>(rec);
            TRY(ReadTerm(f, &r->trigger, &r->textMissing));
            TRY(ReadU16(f, &r->flags));
            TRY(Text(f, r, &r->message));
            TRY(Conditions(f, r, &r->conditions));
            return ElementList(f, kTermBytes, &r->actions,
                               [&](RuleTerm* t) { return ReadTerm(f, t, &r->textMissing); });
        }
        case 9: {
            auto* r = static_cast<PictureRecord*>(rec);
            TRY(Conditions(f, r, &r->conditions));
            TRY(ReadU16(f, &r->value1));
            TRY(ReadU16(f, &r->value2));
            return ReadU16(f, &r->bitmapKey);
        }
        case 10: {
            auto* r = static_cast<PaperRecord*>(rec);
            WORD sizeKey = 0, printableKey = 0, marginKey = 0, fourthKey = 0;
            TRY(Text(f, r, &r->name));
            TRY(ReadU8(f, &r->extra));
            TRY(ReadU16(f, &sizeKey));
            TRY(ReadU16(f, &printableKey));
            TRY(ReadU16(f, &marginKey));
            TRY(ReadU16(f, &r->value1));
            TRY(ReadU16(f, &r->value2));
            if (format >= mdl::kFormat512) {
                TRY(ReadU8(f, &r->extra2));
                TRY(ReadU16(f, &fourthKey));
            }
            if (format >= mdl::kFormat1280) TRY(ReadU16(f, &r->flags));
            TRY(SizePairByKey(model, base, sizeKey, &r->minSize, &r->maxSize));
            TRY(SizePairByKey(model, base, marginKey, &r->marginLeftTop, &r->marginRightBottom));
            TRY(SizePairByKey(model, base, printableKey, &r->minPrintable, &r->maxPrintable));
            if (fourthKey != 0) {
                TRY(SizePairByKey(model, base, fourthKey, &r->fourthA, &r->fourthB));
                r->hasFourth = true;
            }
            return kDddOk;
        }
        case 11: {
            auto* r = static_cast<DeviceFontRecord*>(rec);
            WORD skipped = 0;
            DWORD metrics = 0;
            TRY(Text(f, r, &r->name));
            TRY(Text(f, r, &r->second));
            TRY(FaceNames(f, r, &r->facesA));
            TRY(FaceNames(f, r, &r->facesB));
            TRY(ReadU16(f, &skipped));
            TRY(Skip(f, skipped));
            TRY(ReadU32(f, &metrics));
            if (full) {
                if (metrics > 0xFFFF) return kDddBad;
                r->metrics.resize(metrics);
                if (metrics) TRY(Ddd_Read(f, r->metrics.data(), metrics));
            } else {
                TRY(Skip(f, metrics));
            }
            TRY(ReadU16(f, &r->flags));
            if (format >= mdl::kFormat1024) {
                WORD count = 0;
                TRY(ReadU16(f, &count));
                TRY(CheckListSize(count, kSlotValueBytes));
                r->values.resize(count);
                for (auto& v : r->values)
                    TRY(ReadSlotValue(f, &v, &r->textMissing));
            }
            return kDddOk;
        }
        case 12: {
            auto* r = static_cast<BitmapRecord*>(rec);
            WORD skipped = 0;
            TRY(ReadU8(f, &r->type));
            TRY(ReadU16(f, &r->value1));
            TRY(ReadU16(f, &r->value2));
            TRY(ReadU16(f, &skipped));
            TRY(Skip(f, skipped));
            if (!full) return kDddOk;
            if (r->type != 1 && r->type != 2) return kDddBad;
            DWORD total = 0;
            TRY(ReadU32(f, &total));
            if (total < 14) return kDddBad;
            TRY(Skip(f, 14));
            if (total - 14 > f->length - f->position) return kDddBad;
            r->bitmap.resize(total - 14);
            if (total > 14) TRY(Ddd_Read(f, r->bitmap.data(), total - 14));
            return kDddOk;
        }
        case 13:
        case 14: {
            auto* r = static_cast<ItemRecord*>(rec);
            TRY(Text(f, r, &r->name));
            TRY(ReadU16(f, &r->refKind));
            TRY(ReadU16(f, &r->refKey));
            if (full) {
                TRY(ReadU16(f, &r->rangeKey));
                TRY(KeyList(f, &r->rulesA));
                TRY(KeyList(f, &r->rulesB));
            } else {
                DWORD length = 0;
                TRY(Skip(f, 2));
                for (int i = 0; i < 2; ++i) {
                    TRY(ReadU32(f, &length));
                    TRY(Skip(f, length));
                }
            }
            TRY(ReadValue(f, &r->value, &r->textMissing));
            return ReadU16(f, &r->pictureKey);
        }
        case 15: {
            auto* r = static_cast<PjlCommandRecord*>(rec);
            TRY(ReadU16(f, &r->ddmid));
            TRY(Conditions(f, r, &r->conditions));
            TRY(Text(f, r, &r->command));
            TRY(Text(f, r, &r->fixedValue));
            if (format >= mdl::kFormat1280) TRY(ReadU16(f, &r->flags));
            return kDddOk;
        }
        case 16: {
            auto* r = static_cast<DataBlockRecord*>(rec);
            TRY(Conditions(f, r, &r->conditions));
            TRY(ReadU8(f, &r->a));
            TRY(ReadU8(f, &r->b));
            TRY(ReadU16(f, &r->size));
            r->data = f->data + f->position;
            return Skip(f, r->size);
        }
        case 17: {
            auto* r = static_cast<SizePairRecord*>(rec);
            TRY(ReadPair(f, &r->first));
            return ReadPair(f, &r->second);
        }
        case 18: {
            auto* r = static_cast<ItemPictureRecord*>(rec);
            WORD n = 0;
            TRY(ReadU16(f, &n));
            r->picture.bytes.resize(n);
            return n ? Ddd_Read(f, r->picture.bytes.data(), n) : kDddOk;
        }
        case 19: {
            auto* r = static_cast<MediaRecord*>(rec);
            if (format < mdl::kFormat512) return kDddBad;
            TRY(Text(f, r, &r->name));
            TRY(ReadU8(f, &r->flag));
            if (format >= mdl::kFormat1024) TRY(Text(f, r, &r->second));
            return kDddOk;
        }
        case 20: {
            auto* r = static_cast<ValueArrayRecord*>(rec);
            TRY(ReadU16(f, &r->reserved));
            TRY(ReadU8(f, &r->elementType));
            TRY(ReadU16(f, &r->elementSize));
            TRY(Skip(f, 4));
            TRY(ReadU16(f, &r->count));
            const unsigned long long bytes = 1ull * r->elementSize * r->count;
            if (bytes > f->length - f->position) return kDddBad;
            r->elements = f->data + f->position;
            return Skip(f, static_cast<DWORD>(bytes));
        }
        case 21: {
            auto* r = static_cast<PresetRecord*>(rec);
            WORD count = 0;
            TRY(Text(f, r, &r->name));
            TRY(Skip(f, 4));
            TRY(ReadU16(f, &count));
            TRY(CheckListSize(count, kSlotValueBytes));
            r->settings.resize(count);
            for (auto& s : r->settings) {
                TRY(ReadU16(f, &s.ddmid));
                TRY(ReadSlotValue(f, &s.value, &r->textMissing));
            }
            return kDddOk;
        }
        case 22: {
            auto* r = static_cast<DeviceQueryRecord*>(rec);
            TRY(ReadU16(f, &r->target));
            TRY(ReadU16(f, &r->ddmid));
            TRY(ReadU8(f, &r->valueType));
            TRY(ReadU16(f, &r->valueSize));
            if (r->valueType == 1) r->valueSize = 4;
            TRY(ReadU8(f, &r->method));
            TRY(ReadU16(f, &r->flags));
            TRY(ReadU16(f, &r->parameter));
            TRY(ElementList(f, kStringBytes, &r->names, [&](std::u16string* s) {
                ModelText t;
                TRY(Text(f, r, &t));
                if (t) *s = *t;
                return kDddOk;
            }));
            return ElementList(f, kSlotValueBytes, &r->values,
                               [&](SlotValue* v) { return ReadSlotValue(f, v, &r->textMissing); });
        }
        case 23: {
            auto* r = static_cast<TrayMapRecord*>(rec);
            TRY(Conditions(f, r, &r->conditions));
            return ElementList(f, kTripleBytes, &r->triples, [&](std::array<WORD, 3>* t) {
                for (auto& w : *t)
                    TRY(ReadU16(f, &w));
                return kDddOk;
            });
        }
        default:
            return kDddBad;
    }
}

ModelRecord* NewRecord(WORD kind) {
    switch (kind) {
        case 3:
        case 4:
            return new (std::nothrow) FeatureRecord;
        case 5:
        case 6:
            return new (std::nothrow) TrayRecord;
        case 7:
        case 8:
            return new (std::nothrow) RuleRecord;
        case 9:
            return new (std::nothrow) PictureRecord;
        case 10:
            return new (std::nothrow) PaperRecord;
        case 11:
            return new (std::nothrow) DeviceFontRecord;
        case 12:
            return new (std::nothrow) BitmapRecord;
        case 13:
        case 14:
            return new (std::nothrow) ItemRecord;
        case 15:
            return new (std::nothrow) PjlCommandRecord;
        case 16:
            return new (std::nothrow) DataBlockRecord;
        case 17:
            return new (std::nothrow) SizePairRecord;
        case 18:
            return new (std::nothrow) ItemPictureRecord;
        case 19:
            return new (std::nothrow) MediaRecord;
        case 20:
            return new (std::nothrow) ValueArrayRecord;
        case 21:
            return new (std::nothrow) PresetRecord;
        case 22:
            return new (std::nothrow) DeviceQueryRecord;
        case 23:
            return new (std::nothrow) TrayMapRecord;
        default:
            return nullptr;
    }
}

int ParseAt(int full, ModelFile* model, ModelFile* base, WORD kind, BYTE location, DWORD offset,
            ModelRecord** out) {
    ModelFile* f = FileOfLocation(location, model, base);
    if (!f || !f->loaded) return kDddBad;
    if (offset > f->length) return kDddBad;
    f->position = offset;
    TRY(Ddd_ParseRecord(full, f, model, base, kind, out));
    (*out)->location = location;
    return kDddOk;
}

}  // namespace

namespace mdli {

int LocateRecord(ModelFile* model, ModelFile* base, WORD kind, WORD key, WORD item, WORD* found,
                 BYTE* location, DWORD* offset) {
    if (item != 0 && kind != 3 && kind != 4) return kDddBad;
    TRY(FindEntry(model, kind, true, key, location, offset, nullptr));
    *found = kind;
    if (item == 0) return kDddOk;

    // The m-th item key of the feature, read straight from the file.
    ModelFile* holder = FileOfLocation(*location, model, base);
    if (!holder || !holder->loaded || *offset > holder->length) return kDddBad;
    ModelFile c = *holder;
    WORD nameBytes = 0, count = 0, itemKey = 0;
    TRY(Ddd_Seek(&c, 0, static_cast<LONG>(*offset)));
    TRY(Skip(&c, 6));
    TRY(ReadU16(&c, &nameBytes));
    TRY(Skip(&c, nameBytes + 9u));
    TRY(ReadU16(&c, &count));
    if (count < item) return kDddNotFound;
    TRY(Skip(&c, 2u * (item - 1)));
    TRY(ReadU16(&c, &itemKey));

    // The item's key is looked up in the directory of the file that holds the feature.
    *found = kind == 3 ? mdl::kKindDeviceItem : mdl::kKindItem;
    return FindEntry(holder, *found, true, itemKey, location, offset, nullptr);
}

}  // namespace mdli

int Ddd_ParseRecord(int full, ModelFile* file, ModelFile* model, ModelFile* base, WORD kind,
                    ModelRecord** out) {
    if (!out) return kDddBad;
    *out = nullptr;
    if (!file || !file->loaded || kind < 3 || kind > 23) return kDddBad;
    std::unique_ptr<ModelRecord> rec(NewRecord(kind));
    if (!rec) return kDddNoMemory;
    rec->kind = kind;
    rec->file = file;
    TRY(Skip(file, 4));
    TRY(ReadU16(file, &rec->key));
    TRY(ParseBody(full, file, model, base, rec.get()));
    *out = rec.release();
    return kDddOk;
}

int Ddd_GetRecordByIndex(int full, ModelFile* model, ModelFile* base, WORD kind, WORD n,
                         ModelRecord** out) {
    if (!out) return kDddBad;
    *out = nullptr;
    if (n == 0) return kDddBad;
    BYTE location = 0;
    DWORD offset = 0;
    TRY(FindEntry(model, kind, false, n, &location, &offset, nullptr));
    return ParseAt(full, model, base, kind, location, offset, out);
}

int Ddd_GetRecordByKey(int full, ModelFile* model, ModelFile* base, WORD kind, WORD key, WORD item,
                       ModelRecord** out) {
    if (!out) return kDddBad;
    *out = nullptr;
    WORD found = kind;
    BYTE location = 0;
    DWORD offset = 0;
    TRY(LocateRecord(model, base, kind, key, item, &found, &location, &offset));
    return ParseAt(full, model, base, found, location, offset, out);
}

int Ddd_FreeRecord(ModelRecord** slot, int kind) {
    if (!slot || !*slot) return kDddBad;
    if (kind != -1 && kind != (*slot)->kind) return kDddBad;
    delete *slot;
    *slot = nullptr;
    return kDddOk;
}

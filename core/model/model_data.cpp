// The ModelHandle-level calls the rest of the driver makes: defaults, feature information and
// item copies for the property sheets, header answers, the record a value names and the paper
// search. They answer 1 or 0 and map the file-level result to an error beside.
#include "core/model/model_data.h"
#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "ddm/shared/model_vocabulary.h"

#include <cstring>
#include <unordered_set>

#include "core/model/model_platform.h"

using namespace mdl;

namespace {

// Folds the file-level result into the three errors callers see: not found and no memory keep
// their meaning, and any other code becomes kDddErrorOther. Success has no case of its own, so
// call it only after a result has failed.
int ErrorOf(int code) {
    return code == kDddNotFound   ? kDddErrorMissing
           : code == kDddNoMemory ? kDddErrorMemory
                                  : kDddErrorOther;
}

// Answers 0 so that a failing call can set the error and return in one statement; functions that
// return pointers or WORDs discard the 0 with a comma and name their own value.
int Fail(int* error, int code) {
    *error = code;
    return 0;
}

}  // namespace

// For a text default the value is a pointer to a block the caller now owns and gives back through
// Ddd_FreeFeatureDefault; for other types it is the number itself and the block is freed here. The
// type must therefore be kept together with the value.
int Ddd_GetFeatureDefault(ModelHandle* h, WORD ddmid, DWORD_PTR* value, WORD* type, int* error) {
    if (!error) return 0;
    if (!h || !value || !type) return Fail(error, kDddErrorOther);
    void* raw = nullptr;
    const int r = Ddd_GetModelDefault(h->model, h->base, ddmid, &raw, type);
    if (r != kDddOk) return Fail(error, ErrorOf(r));
    if (*type == ddd::kTypeText) {
        *value = reinterpret_cast<DWORD_PTR>(raw);
    } else {
        // Only the value's own bytes count; the block is at least four bytes, zero-filled.
        DWORD number = 0;
        std::memcpy(&number, raw, 4);
        // A run-time paper adjustment writes 16 bits whatever the type, so bits beyond the type's
        // width are cut off. Nothing is sign-extended: an Int16 of -1, stored as FF FF, comes out
        // as 65535.
        if (*type == ddd::kTypeInt16 || *type == ddd::kTypeUint16) number &= 0xFFFF;
        if (*type == ddd::kTypeByte) number &= 0xFF;
        *value = number;
        mdlp::Free(raw);
    }
    *error = kDddErrorNone;
    return 1;
}

// Numbers own no memory, so only a text value is freed. A wrong type here would leak the text or
// free a number as if it were an address.
void Ddd_FreeFeatureDefault(DWORD_PTR value, WORD type) {
    if (type == ddd::kTypeText) mdlp::Free(reinterpret_cast<void*>(value));
}

// The pointer comes by value, so the caller's own copy is not cleared. The name handed out by
// Ddd_GetFeatureInfo points into this record and ends with it.
int Ddd_FreeFeatureInfo(ModelRecord* record) {
    return Ddd_FreeRecord(&record, -1) == kDddOk ? 1 : 0;
}

// An already empty slot counts as success, and the slot is cleared after the delete, so freeing
// the same slot twice does no harm.
int Ddd_FreeFeatureItem(ItemCopy** slot) {
    if (!slot) return 0;
    if (!*slot) return 1;
    ClearItemCopy(*slot);
    delete *slot;
    *slot = nullptr;
    return 1;
}

// The record is required because it owns the name handed out beside it: the name must not be freed
// by itself, nor used after Ddd_FreeFeatureInfo. Style, count and name may each be null when not
// wanted.
int Ddd_GetFeatureInfo(ModelHandle* h, WORD ddmid, BYTE* style, WORD* count, const WCHAR** name,
                       ModelRecord** record, int* error) {
    if (!error) return 0;
    if (!h || !record) return Fail(error, kDddErrorOther);
    *record = nullptr;
    WORD kind = 0, key = 0;
    if (!FeatureOf(ddmid, &kind, &key)) return Fail(error, kDddErrorMissing);
    const int r = Ddd_GetRecordByKey(1, h->model, h->base, kind, key, 0, record);
    if (r != kDddOk) return Fail(error, ErrorOf(r));
    const auto* f = static_cast<const FeatureRecord*>(*record);
    if (style) *style = f->style;
    if (count) *count = static_cast<WORD>(f->items.size());
    if (name) *name = f->name ? f->name->c_str() : nullptr;
    *error = kDddErrorNone;
    return 1;
}

int Ddd_GetFeatureItemCount(ModelHandle* h, WORD ddmid, WORD* count) {
    if (!h || !count) return 0;
    WORD kind = 0, key = 0;
    if (!FeatureOf(ddmid, &kind, &key)) return 0;
    RecordPlace place;
    // The place may lie in the model or in its base file, which is why the format version below is
    // taken from the file found and not from the handle.
    if (PlaceByKey(h->model, h->base, kind, key, 0, &place) != kDddOk) return 0;
    // Every field is read, as the whole record's parse reads them, so that a record it would
    // refuse is refused here too.
    ModelCursor c(*place.file, place.entry.offset);
    FeatureFields f;
    if (c.Skip(ddd::kRecordHeadSize) != kDddOk ||
        ReadFeatureFields(c, place.file->formatVersion, false, &f) != kDddOk)
        return 0;
    *count = f.items.count;
    return 1;
}

// Items count from 1. Item 0 instead asks for the setting's record with no value given and makes
// the copy from that. On success the caller owns the copy and releases it with
// Ddd_FreeFeatureItem.
int Ddd_GetFeatureItem(ModelHandle* h, WORD ddmid, WORD n, ItemCopy** copy, int* error) {
    if (!error) return 0;
    if (!h || !copy) return Fail(error, kDddErrorOther);
    *copy = new (std::nothrow) ItemCopy;
    if (!*copy) return Fail(error, kDddErrorMemory);
    int r;
    if (n >= 1) {
        r = Ddd_GetSettingItemValue(h->model, h->base, ddmid, n, *copy);
    } else {
        WORD kind = 0;
        ModelRecord* rec = nullptr;
        r = Ddd_GetSettingRecord(0, h->model, h->base, ddmid, nullptr, &kind, &rec);
        // Takes ownership before the result is tested, so the record is freed whether or not the
        // copy succeeds.
        const RecordPtr owned(rec);
        if (r == kDddOk) r = MakeItemCopy(h->model, h->base, rec, *copy);
    }
    if (r != kDddOk) {
        // Frees whatever was filled in so far and nulls the caller's pointer, so a failure leaves
        // nothing to release.
        Ddd_FreeFeatureItem(copy);
        return Fail(error, ErrorOf(r));
    }
    *error = kDddErrorNone;
    return 1;
}

// Hands out the copy's own pointers, not duplicates: they last until Ddd_FreeFeatureItem and are
// not to be freed one by one.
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
    if (!h) return Fail(error, kDddErrorOther), nullptr;
    HeaderRecord* header = nullptr;
    const int r = Ddd_ReadHeader(h->model, &header);
    if (r != kDddOk) return Fail(error, ErrorOf(r)), nullptr;
    // The header is freed on return, so the name has to be copied out of it; that copy belongs to
    // the caller.
    const RecordPtr owned(header);
    WCHAR* name = CopyText(header->modelName);
    *error = name ? kDddErrorNone : kDddErrorMemory;
    return name;
}

WORD Ddd_ReadColorClass(ModelHandle* h) {
    // 0 (or no attribute) is no class; 2 colour; any other value monochrome.
    BYTE cls = 0;
    if (!h || Ddd_ReadAttribute(h->model, ddd::kAttrColorClass, 1, 0, &cls) != kDddOk || cls == 0)
        return 0xFFFF;
    return cls == 2 ? 2 : 1;
}

WORD Ddd_GetMaxCopies(ModelHandle* h) {
    return h ? static_cast<WORD>(Ddd_GetAttributeNumber(h->model, ddd::kAttrMaxCopies, 2, 0)) : 0;
}

// -1 means no handle or no readable attribute, which keeps it apart from a stored 0; a stored byte
// comes back as 0 to 255.
int Ddd_GetDevmodeFieldSwitch(ModelHandle* h) {
    BYTE v = 0;
    if (!h || Ddd_ReadAttribute(h->model, ddd::kAttrDevmodeSwitch, 1, 0, &v) != kDddOk) return -1;
    return v;
}

// Every failure answers 0, so running out of memory looks the same as a value the model does not
// list.
int Ddd_IsValueInModel(ModelHandle* h, WORD ddmid, DWORD value) {
    if (!h) return 0;
    WORD kind = 0;
    ModelRecord* rec = nullptr;
    const int r = Ddd_GetSettingRecord(0, h->model, h->base, ddmid, &value, &kind, &rec);
    const RecordPtr owned(rec);
    return r == kDddOk ? 1 : 0;
}

// Works in two steps: the value finds the setting's item, then the item is followed to the record
// it refers to. The item is freed here; the target belongs to the caller.
ModelRecord* Ddd_GetValueTarget(ModelHandle* h, WORD ddmid, DWORD value, int* error) {
    if (!error) return nullptr;
    if (!h) return Fail(error, kDddErrorOther), nullptr;
    WORD kind = 0;
    ModelRecord* rec = nullptr;
    int r = Ddd_GetSettingRecord(0, h->model, h->base, ddmid, &value, &kind, &rec);
    const RecordPtr item(rec);
    if (r != kDddOk) return Fail(error, ErrorOf(r)), nullptr;
    // Only the two item kinds carry a reference to follow, so any other record is refused before
    // Ddd_FollowItem.
    if (kind != ddd::kKindDeviceItem && kind != ddd::kKindItem)
        return Fail(error, kDddErrorOther), nullptr;
    ModelRecord* target = nullptr;
    r = Ddd_FollowItem(0, h->model, h->base, item.get(), &kind, &target);
    if (r != kDddOk) return Fail(error, ErrorOf(r)), nullptr;
    *error = kDddErrorNone;
    return target;
}

int Ddd_GetDefaultValue(ModelHandle* h, WORD ddmid, DWORD* value, int* error) {
    if (!error) return 0;
    if (!value) return Fail(error, kDddErrorOther);
    DWORD_PTR v = 0;
    WORD type = 0;
    if (!Ddd_GetFeatureDefault(h, ddmid, &v, &type, error)) return 0;
    // A text default cannot be given as a number, so its block is released before the call fails.
    if (type == ddd::kTypeText) {
        Ddd_FreeFeatureDefault(v, type);
        return Fail(error, kDddErrorOther);
    }
    *value = static_cast<DWORD>(v);
    return 1;
}

// Success needs no error assignment of its own, since Ddd_GetValueTarget has already set
// kDddErrorNone. Any of the four sizes may be null.
int Ddd_GetValuePaperSize(ModelHandle* h, WORD ddmid, DWORD value, SHORT* width, SHORT* height,
                          SHORT* maxWidth, SHORT* maxHeight, int* error) {
    if (!error) return 0;
    const RecordPtr paper(Ddd_GetValueTarget(h, ddmid, value, error));
    if (!paper) return 0;
    // The kind must be checked before the cast below, because a value can name a record that is
    // not a paper.
    if (paper->kind != ddd::kKindPaper) return Fail(error, kDddErrorOther);
    const auto& p = static_cast<const PaperRecord&>(*paper);
    if (width) *width = p.minSize.width;
    if (height) *height = p.minSize.height;
    if (maxWidth) *maxWidth = p.maxSize.width;
    if (maxHeight) *maxHeight = p.maxSize.height;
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
    const RecordPtr target(Ddd_GetValueTarget(h, ddmid, value, error));
    if (!target) return nullptr;
    const ModelText* name = Ddd_GetRecordName(target.get());
    // Two failures end in a null copy and are told apart below: a target without a name is
    // missing, while a name that could not be copied is a memory error.
    WCHAR* copy = name && *name ? CopyText(**name) : nullptr;
    *error = copy ? kDddErrorNone : (name && *name ? kDddErrorMemory : kDddErrorMissing);
    return copy;
}

// Both differences may be up to 10 either way. 2100x2970 against 2095x2975 gives 5 and -5 and
// matches; 2970x2100 against 2100x2970 is compared crosswise, gives 0 and 0, and matches too, so a
// turned sheet counts as the same size.
int Ddd_SizesMatch(int width1, int height1, int width2, int height2) {
    // Sizes of the same orientation compare side by side, others crosswise; a square always
    // compares crosswise.
    const bool same =
        (height1 < width1 && height2 < width2) || (width1 < height1 && width2 < height2);
    // The leading 0ll makes the sums 64-bit, so extreme int sizes cannot overflow.
    const long long d1 = same ? 0ll + width1 - width2 : 0ll + height1 - width2;
    const long long d2 = same ? 0ll + height1 - height2 : 0ll + width1 - height2;
    return (d1 >= -10 && d1 <= 10 && d2 >= -10 && d2 <= 10) ? 1 : 0;
}

// The first matching paper in item order wins. The answer is cleared before the search, and on
// success its name is a copy to be released with Ddd_FreePaperItem.
int Ddd_FindPaperItem(ModelHandle* h, WORD ddmid, int mode, const PaperQuery* query,
                      PaperAnswer* answer, int* error) {
    if (!error) return 0;
    if (!h || !query || !answer || mode < 1 || mode > 3 || (mode == 3 && !query->name))
        return Fail(error, kDddErrorOther);
    *answer = PaperAnswer{};
    WORD count = 0;
    ModelRecord* info = nullptr;
    if (!Ddd_GetFeatureInfo(h, ddmid, nullptr, &count, nullptr, &info, error)) return 0;
    // Only the count was wanted, and it is already copied out of the record.
    Ddd_FreeFeatureInfo(info);
    WORD kind = 0, key = 0;
    // The result needs no test: Ddd_GetFeatureInfo has just resolved the same ddmid.
    FeatureOf(ddmid, &kind, &key);

    // Item by item, the paper that the item's value names: the target of the first item that
    // holds the value. Items that share a target are judged once; the index of the feature's
    // values keeps each step constant, so the search is linear in the items.
    std::unordered_set<WORD> judged;
    for (WORD n = 1; n <= count; ++n) {
        RecordPlace place;
        ItemFields item;
        int r = PlaceByKey(h->model, h->base, kind, key, n, &place);
        if (r == kDddOk) r = ReadItemAt(place, false, &item);
        if (r == kDddOk)
            r = FindItemOfNumber(0, h->model, h->base, kind, key, NumberOfValue(item.value),
                                 &place);
        // The place now belongs to the first item holding the value, not necessarily to item n. If
        // items 2 and 5 both hold 9, step 5 arrives at item 2's number again, the insert fails and
        // the step is skipped.
        if (r == kDddOk && !judged.insert(place.entry.number).second) continue;
        // Read again because the place may have moved to another item, whose reference is the one
        // to follow.
        if (r == kDddOk) r = ReadItemAt(place, false, &item);
        ModelRecord* rec = nullptr;
        if (r == kDddOk)
            r = Ddd_GetRecordByKey(0, h->model, h->base, item.refKind, item.refKey, 0, &rec);
        // Running out of memory ends the search, as a paper could otherwise be wrongly reported
        // missing; other failures only pass over this item.
        if (r == kDddNoMemory) return Fail(error, kDddErrorMemory);
        const RecordPtr target(rec);
        if (r != kDddOk || target->kind != ddd::kKindPaper) continue;
        const auto& p = static_cast<const PaperRecord&>(*target);
        const bool match = mode == 1   ? p.key == query->code
                           : mode == 2 ? Ddd_SizesMatch(p.minSize.width, p.minSize.height,
                                                        query->width, query->height) != 0
                                       : p.name && *p.name == std::u16string_view(query->name);
        if (!match) continue;
        if (!p.name) return Fail(error, kDddErrorOther);
        answer->name = CopyText(*p.name);
        if (!answer->name) return Fail(error, kDddErrorMemory);
        // The code is the paper record's own key, the same number mode 1 compares, not the value
        // of the item that led to it.
        answer->code = p.key;
        answer->width = p.minSize.width;
        answer->height = p.minSize.height;
        *error = kDddErrorNone;
        return 1;
    }
    return Fail(error, kDddErrorMissing);
}

// Only the name is owned memory; the code and sizes stay as they were.
void Ddd_FreePaperItem(PaperAnswer* answer) {
    if (!answer) return;
    mdlp::Free(answer->name);
    answer->name = nullptr;
}

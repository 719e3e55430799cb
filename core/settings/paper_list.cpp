// The paper list of spooler forms. A model paper that is neither a built-in form nor named like
// a form makes the whole list unavailable: its callers then fall back to the model's items.
// Forms named like a model paper stand in the list once, as that model paper.
#include "core/settings/paper_list.h"

#include <cstring>
#include <memory>
#include <new>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/spooler_forms.h"
#include "core/settings/dme_map.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/owners.h"
#include "setting_ids.h"

namespace {

// Spooler forms and list entries count in 1/1000 mm, the model's papers in 1/10 mm. Values are
// multiplied on the way into an entry and divided, dropping the remainder, on the way out: 210 mm
// is 2100 in the model and 210000 in an entry.
constexpr LONG kThousandthsPerTenth = 100;

PaperList* ListOf(const ModelHandle* model) {
    return static_cast<PaperList*>(model->paperList);
}

void SetName(PaperListEntry* entry, const WCHAR* name) {
    lstrcpynW(entry->name, name ? name : u"", kPaperNameChars);
}

// A form's size and area already have the entry's unit, so they are copied unscaled. The number is
// the form's position counted from 1; the code is left for the caller to set.
void TakeForm(PaperListEntry* entry, const FORM_INFO_1W& form, DWORD number) {
    entry->index = static_cast<WORD>(number);
    SetName(entry, form.pName);
    entry->width = form.Size.cx;
    entry->length = form.Size.cy;
    entry->left = form.ImageableArea.left;
    entry->top = form.ImageableArea.top;
    entry->right = form.ImageableArea.right;
    entry->bottom = form.ImageableArea.bottom;
}

// A null name equals nothing, not even another null, so a form without a name is passed over. The
// comparison respects case.
bool SameName(const WCHAR* a, const WCHAR* b) {
    return a && b && lstrcmpW(a, b) == 0;
}

// Appends one entry per paper record, in record order. Where the measures come from depends on the
// record's code: the model itself for the user paper, the form of that number if it is built in,
// otherwise the form of the same name.
bool AddModelPapers(ModelHandle* model, const FORM_INFO_1W* forms, DWORD formCount, WORD count,
                    PaperList* list) {
    for (WORD n = 1; n <= count; ++n) {
        ModelRecord* raw = nullptr;
        if (Ddd_GetRecordByIndex(0, model->model, model->base, 10, n, &raw) != kDddOk) return false;
        // Takes ownership at once, so that each return below frees the record; `paper` points into
        // it.
        const RecordPtr record(raw);
        const auto* paper = static_cast<const PaperRecord*>(record.get());
        const std::u16string name = paper->name ? *paper->name : std::u16string();
        PaperListEntry entry{};
        // The user paper has no spooler form, so its index stays 0. The counting and array
        // functions recognise it by that index.
        if (paper->key == kUserPaperCode) {
            SHORT width = 0, length = 0;
            int error = 0;
            SizePairValue a, b;
            if (!Ddd_GetDefaultPaperSize(model, setting::kPaperSize, &width, &length, &error) ||
                Ddd_GetPaperMargins(record.get(), &a, &b) != kDddOk) {
                return false;
            }
            entry.width = width * kThousandthsPerTenth;
            entry.length = length * kThousandthsPerTenth;
            // `a` holds the left and bottom margins, `b` the right and top ones, while the entry
            // wants edges measured from the top left corner. With a width of 2100 and side margins
            // of 50 and 40, left becomes 5000 and right 206000.
            entry.left = a.width * kThousandthsPerTenth;
            entry.top = b.height * kThousandthsPerTenth;
            entry.right = (width - b.width) * kThousandthsPerTenth;
            entry.bottom = (length - a.height) * kThousandthsPerTenth;
            SetName(&entry, name.c_str());
        } else if (paper->key >= 1 && paper->key <= formCount &&
                   (forms[paper->key - 1].Flags & FORM_BUILTIN)) {
            // The code serves as the form's number, so code 9 takes forms[8]. The built-in flag is
            // required because a form added by a user may stand at that position too.
            TakeForm(&entry, forms[paper->key - 1], paper->key);
        } else {
            DWORD i = 0;
            while (i < formCount && !SameName(forms[i].pName, name.c_str()))
                ++i;
            if (i == formCount) return false;
            TakeForm(&entry, forms[i], i + 1);
        }
        // The code stays the model's own even when the form was found by name: a paper of code 300
        // named like forms[120] gets code 300 and index 121.
        entry.code = paper->key;
        list->entries.push_back(entry);
    }
    // From here on the first modelCount entries are the model's, which AddFormPapers relies on
    // when it looks for names already listed.
    list->modelCount = count;
    return true;
}

// Appends the forms that fit the user-size limits until `room` is used up; forms beyond that are
// left out without an error. Must run after AddModelPapers. A model whose limits can't be read
// gets no list at all.
bool AddFormPapers(ModelHandle* model, const FORM_INFO_1W* forms, DWORD formCount, WORD room,
                   PaperList* list) {
    LONG minWidth = 0, minLength = 0, maxWidth = 0, maxLength = 0;
    if (!Dmv_GetUserSizeLimits(model, kUserSizeRecord, &minWidth, &minLength, &maxWidth,
                               &maxLength)) {
        return false;
    }
    WORD added = 0;
    for (DWORD i = 0; i < formCount && added < room; ++i) {
        const FORM_INFO_1W& form = forms[i];
        bool named = false;
        for (WORD m = 0; m < list->modelCount && !named; ++m)
            named = SameName(list->entries[m].name, form.pName);
        // The limits are in 1/10 mm and inclusive: with a maximum width of 2970, a form 297000
        // wide is taken and one of 297001 is not. The sides are not swapped, so a form that would
        // fit only when turned is left out.
        const LONG w = form.Size.cx, l = form.Size.cy;
        if (named || w < minWidth * kThousandthsPerTenth || w > maxWidth * kThousandthsPerTenth ||
            l < minLength * kThousandthsPerTenth || l > maxLength * kThousandthsPerTenth) {
            continue;
        }
        PaperListEntry entry{};
        TakeForm(&entry, form, i + 1);
        // Codes follow the order of acceptance, not the form's number: the third form taken gets
        // 514 whatever its index. A code therefore belongs to the list it came from and can shift
        // when the printer's forms change.
        entry.code = static_cast<WORD>(kFirstFormPaperCode + added);
        list->entries.push_back(entry);
        ++added;
    }
    list->formCount = added;
    return true;
}

// Writes one result of an entry.
int Give(const PaperListEntry& entry, int resultKind, void* result) {
    // The name result is a pointer into the entry itself, so it lasts only until the list is freed
    // or rebuilt.
    switch (resultKind) {
        case kPaperResultCode:
            *static_cast<WORD*>(result) = entry.code;
            return kPaperOk;
        case kPaperResultIndex:
            *static_cast<WORD*>(result) = entry.index;
            return kPaperOk;
        case kPaperResultName:
            *static_cast<const WCHAR**>(result) = entry.name;
            return kPaperOk;
        case kPaperResultSize: {
            // Packs both sides into one value, the length in the upper half: an entry of 210000 by
            // 297000 gives 2970 above and 2100 below.
            const auto width = static_cast<DWORD>(entry.width / kThousandthsPerTenth);
            const auto length = static_cast<DWORD>(entry.length / kThousandthsPerTenth);
            *static_cast<ULONGLONG*>(result) = static_cast<ULONGLONG>(length) << 32 | width;
            return kPaperOk;
        }
        default:
            return kPaperFailed;
    }
}

// Whatever is neither code nor index is compared as a name, so the caller must have checked the
// key kind first, as Ddd_FindPaper does.
bool Matches(const PaperListEntry& entry, int keyKind, const void* key) {
    switch (keyKind) {
        case kPaperByCode:
            return entry.code == *static_cast<const WORD*>(key);
        case kPaperByIndex:
            return entry.index == *static_cast<const WORD*>(key);
        default:
            return lstrcmpW(entry.name, static_cast<const WCHAR*>(key)) == 0;
    }
}

// Bytes of one array element of a result kind; 0 for other kinds.
DWORD ElementBytes(int resultKind) {
    // The lookups also use the 0 to turn away unknown result kinds. A new kind needs its case here
    // as well as in Give and PutElement.
    switch (resultKind) {
        case kPaperResultCode:
        case kPaperResultIndex:
            return sizeof(WORD);
        case kPaperResultName:
            return kPaperNameChars * sizeof(WCHAR);
        case kPaperResultSize:
            return 2 * sizeof(LONG);
        default:
            return 0;
    }
}

void PutElement(const PaperListEntry& entry, int resultKind, BYTE* element) {
    if (resultKind == kPaperResultName) {
        // The whole field is copied, not just the text, so that names sit at a fixed distance of
        // 64 characters in the array.
        std::memcpy(element, entry.name, sizeof entry.name);
    } else if (resultKind == kPaperResultSize) {
        const LONG size[2] = {entry.width / kThousandthsPerTenth,
                              entry.length / kThousandthsPerTenth};
        std::memcpy(element, size, sizeof size);
    } else {
        // Only the code and the index reach this branch, as ElementBytes has already turned away
        // other kinds.
        const WORD word = resultKind == kPaperResultCode ? entry.code : entry.index;
        std::memcpy(element, &word, sizeof word);
    }
}

}  // namespace

// Replaces the model's list. The old one goes first, so a failure leaves the handle without a
// list, and names handed out from the old one are no longer valid.
int Ddd_BuildPaperList(HANDLE printer, ModelHandle* model, void* printerRecord) {
    if (!printer || !printerRecord) return kPaperFailed;
    if (!model) return kPaperNoModel;
    Ddd_FreePaperList(model);
    // Not using forms counts as success, so kPaperOk alone doesn't mean that a list exists;
    // Ddd_HasPaperList tells.
    if (!Ddd_UsesFormPaperList(model, printerRecord)) return kPaperOk;
    const auto capacity =
        static_cast<WORD>(Ddd_GetAttributeNumber(model->model, ddd::kAttrPaperListMax, 2, 0));
    const WORD modelCount = Ddd_CountRecords(model->model, ddd::kKindPaper);
    // Without this test the room left for forms, capacity minus modelCount, would wrap to a large
    // WORD.
    if (capacity < modelCount) return kPaperFailed;
    FORM_INFO_1W* rawForms = nullptr;
    DWORD needed = 0, formCount = 0;
    if (Prd_EnumForms(printer, &rawForms, &needed, &formCount) != kPrdOk) return kPaperFailed;
    const GlobalPtr<FORM_INFO_1W> forms(rawForms);
    std::unique_ptr<PaperList> list(new (std::nothrow) PaperList{});
    if (!list) return kPaperFailed;
    list->capacity = capacity;
    try {
        // Model papers and room for forms together make up the capacity, so the appends that
        // follow need no further growth.
        list->entries.reserve(capacity);
        if (!AddModelPapers(model, forms.get(), formCount, modelCount, list.get()) ||
            !AddFormPapers(model, forms.get(), formCount, static_cast<WORD>(capacity - modelCount),
                           list.get())) {
            return kPaperFailed;
        }
    } catch (const std::bad_alloc&) {
        return kPaperFailed;
    }
    // The handle gets the list only once it is complete; on the earlier returns the unique_ptr
    // deletes it.
    model->paperList = list.release();
    return kPaperOk;
}

int Ddd_FreePaperList(ModelHandle* model) {
    if (!model) return kPaperNoModel;
    delete ListOf(model);
    model->paperList = nullptr;
    return kPaperOk;
}

int Ddd_HasPaperList(const ModelHandle* model) {
    return model && model->paperList ? 1 : 0;
}

DWORD Ddd_UsesFormPaperList(const ModelHandle* model, void* printerRecord) {
    if (!model || !printerRecord || !Dme_UsesFormDatabase(Dme_FieldMapOf(model))) return 0;
    // Read from the printer record alone, without a DEVMODE. A setting that can't be read counts
    // as switched off.
    LONG on = 0;
    return Ddm_GetInt(setting::kFieldMapOn, nullptr, printerRecord, &on) ? static_cast<DWORD>(on)
                                                                         : 0;
}

int Ddd_CountPapers(const ModelHandle* model, WORD* count, int kind) {
    if (!model) return kPaperNoModel;
    const PaperList* list = ListOf(model);
    if (!list) return kPaperNoList;
    if (!count) return kPaperFailed;
    const WORD all = static_cast<WORD>(list->modelCount + list->formCount);
    switch (kind) {
        case kCountModel:
            *count = list->modelCount;
            return kPaperOk;
        case kCountForms:
            *count = list->formCount;
            return kPaperOk;
        case kCountAll:
            *count = all;
            return kPaperOk;
        case kCountAllButUserSize: {
            bool userSize = false;
            // Form entries are numbered from 1, so an index of 0 can occur only among the model's
            // entries. With 12 model papers, the user paper among them, and 30 forms the answer is
            // 41.
            for (WORD m = 0; m < list->modelCount; ++m)
                userSize = userSize || list->entries[m].index == 0;
            *count = static_cast<WORD>(all - (userSize ? 1 : 0));
            return kPaperOk;
        }
        default:
            return kPaperFailed;
    }
}

int Ddd_FindPaper(const ModelHandle* model, int keyKind, const void* key, int resultKind,
                  void* result) {
    if (!model) return kPaperNoModel;
    const PaperList* list = ListOf(model);
    if (!list) return kPaperNoList;
    if (!key || !result || keyKind < kPaperByCode || keyKind > kPaperByName ||
        ElementBytes(resultKind) == 0) {
        return kPaperFailed;
    }
    // The first match wins, and the model's entries stand before the forms. This matters for an
    // index, which two model papers can share.
    for (const PaperListEntry& entry : list->entries) {
        if (Matches(entry, keyKind, key)) return Give(entry, resultKind, result);
    }
    return kPaperNotFound;
}

int Ddd_GetPaperAt(const ModelHandle* model, WORD position, int resultKind, void* result) {
    if (!model) return kPaperNoModel;
    const PaperList* list = ListOf(model);
    if (!list) return kPaperNoList;
    if (!result || ElementBytes(resultKind) == 0) return kPaperFailed;
    // Positions count from 0, unlike form numbers.
    if (position >= list->entries.size()) return kPaperNotFound;
    return Give(list->entries[position], resultKind, result);
}

int Ddd_GetPaperArray(const ModelHandle* model, int resultKind, void** array, DWORD* bytes,
                      int includeIndex0, void** index0) {
    if (!model) return kPaperNoModel;
    const PaperList* list = ListOf(model);
    if (!list) return kPaperNoList;
    const DWORD element = ElementBytes(resultKind);
    if (!array || !bytes || element == 0 || (includeIndex0 && !index0)) return kPaperFailed;
    *array = nullptr;
    *bytes = 0;
    if (includeIndex0) *index0 = nullptr;
    WORD count = 0;
    // The count must leave out the same entry as the loop below, since it sets the size of the
    // block.
    Ddd_CountPapers(model, &count, includeIndex0 ? kCountAll : kCountAllButUserSize);
    auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(count) * element));
    // A null block is an error only when there is something to store.
    if (!block && count) return kPaperFailed;
    BYTE* at = block;
    for (const PaperListEntry& entry : list->entries) {
        if (entry.index == 0 && !includeIndex0) continue;
        if (at == block + static_cast<SIZE_T>(count) * element) break;
        // This points into the returned block and must not be freed on its own. It stays null when
        // the list has no user paper.
        if (entry.index == 0) *index0 = at;
        PutElement(entry, resultKind, at);
        at += element;
    }
    *array = block;
    *bytes = static_cast<DWORD>(count) * element;
    return kPaperOk;
}

int Ddd_GetPaperArea(const ModelHandle* model, WORD code, SIZE* size, SIZE* printable,
                     POINT* leftBottom, POINT* rightTop) {
    if (!model) return kPaperNoModel;
    const PaperList* list = ListOf(model);
    if (!list) return kPaperNoList;
    if (!size || !printable || !leftBottom || !rightTop) return kPaperFailed;
    for (const PaperListEntry& e : list->entries) {
        if (e.code != code) continue;
        // Differences are taken before the division, so each result is rounded once. The bottom
        // margin is length minus bottom edge: 297000 less 292000 gives 50 tenths.
        const auto tenth = [](LONG v) { return v / kThousandthsPerTenth; };
        *size = {tenth(e.width), tenth(e.length)};
        *printable = {tenth(e.right - e.left), tenth(e.bottom - e.top)};
        *leftBottom = {tenth(e.left), tenth(e.length - e.bottom)};
        *rightTop = {tenth(e.width - e.right), tenth(e.top)};
        return kPaperOk;
    }
    return kPaperNotFound;
}

// Works in 1/10 mm. A limit is the printable extent plus the margins on both sides: a smallest
// printable width of 900 with margins of 50 and 50 makes 1000. The outputs are written only when
// everything could be read.
int Dmv_GetUserSizeLimits(ModelHandle* model, WORD recordKey, LONG* minWidth, LONG* minLength,
                          LONG* maxWidth, LONG* maxLength) {
    if (!model || !minWidth || !minLength || !maxWidth || !maxLength) return 0;
    ModelRecord* raw = nullptr;
    if (Ddd_GetRecordByKey(0, model->model, model->base, ddd::kKindPaper, recordKey, 0, &raw) !=
        kDddOk) {
        return 0;
    }
    const RecordPtr record(raw);
    const SizePairValue* low = Ddd_GetPaperMinPrintable(record.get());
    const SizePairValue* high = Ddd_GetPaperMaxPrintable(record.get());
    SizePairValue a, b;
    if (!low || !high || Ddd_GetPaperMargins(record.get(), &a, &b) != kDddOk) return 0;
    *minWidth = LONG{low->width} + a.width + b.width;
    *minLength = LONG{low->height} + a.height + b.height;
    *maxWidth = LONG{high->width} + a.width + b.width;
    *maxLength = LONG{high->height} + a.height + b.height;
    return 1;
}

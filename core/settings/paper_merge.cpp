// Paper resolution of the DEVMODE merge. A request is found among the spooler's forms by the
// form's number, its name or its size (each side within 1 mm, either orientation); a form that
// is not one of the model's papers is taken only when it is built in, when a model paper of its
// size has a form of its own, or as a paper given by width and length within the model's
// user-size limits. The forms are enumerated once per call and the request's form name is
// copied from its 32-character field first, so no name is read past its field.
#include "core/settings/paper_merge.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/spooler_forms.h"
#include "core/services/sys_text.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/paper_list.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/owners.h"
#include "setting_ids.h"

namespace {

// Some tests below ask for either of these bits, others for both, so compare with the whole mask
// where both sides must be given.
constexpr DWORD kSizeFields = DM_PAPERLENGTH | DM_PAPERWIDTH;
constexpr DWORD kPaperFields = DM_PAPERSIZE | kSizeFields | DM_FORMNAME;
constexpr LONG kThousandthsPerTenth = 100;
// The first 5 slots have the codes 262 to 266, the other 15 the codes 287 to 301.
constexpr WORD kCustomSlots = 20;
constexpr WORD kLowSlots = 5;
constexpr WORD kFirstLowSlotCode = 262;
constexpr WORD kFirstHighSlotCode = 287;
constexpr int kSlotNameChars = 32;

// The setting accessors take a plain pointer for reading too. In an in-place merge the DEVMODE is
// really written through it, so the caller's memory must then be writable.
void* AsContainerOf(const DEVMODEW* devmode) {
    return const_cast<DEVMODEW*>(devmode);
}

// The printer's forms, asked of the spooler at the first need of one call.
class Forms {
  public:
    explicit Forms(HANDLE printer) : printer_(printer) {}
    bool Fetch() {
        // The attempt is marked before it is made, so a failed enumeration is remembered as well
        // and the spooler is not asked again.
        if (!fetched_) {
            fetched_ = true;
            FORM_INFO_1W* raw = nullptr;
            DWORD needed = 0;
            ok_ = printer_ && Prd_EnumForms(printer_, &raw, &needed, &count_) == kPrdOk;
            block_.reset(raw);
        }
        return ok_;
    }
    // Gives 0 before a fetch and after a failed one, so loops over the forms simply don't run. The
    // index operator has no check of its own and needs an index below this count.
    DWORD count() const { return ok_ ? count_ : 0; }
    const FORM_INFO_1W& operator[](DWORD i) const { return block_.get()[i]; }

  private:
    HANDLE printer_;
    bool fetched_ = false;
    bool ok_ = false;
    DWORD count_ = 0;
    GlobalPtr<FORM_INFO_1W> block_;
};

// The papers the paper-size setting's items refer to, read in one pass at the first need of a
// call: each item followed to its paper record once, where a lookup per question would walk
// the items again for every form it asks about.
class ModelPapers {
  public:
    struct Paper {
        SHORT width;
        SHORT length;
        std::u16string name;
        // Keeps a paper without a name apart from one whose name is empty.
        bool named;
    };
    explicit ModelPapers(ModelHandle* model) : model_(model) {}
    // The pointer stays valid as long as this object, because the papers are loaded once and not
    // changed afterwards.
    const Paper* ByName(const WCHAR* name) {
        if (!name || !*name) return nullptr;
        for (const Paper& p : Load())
            if (p.named && p.name == name) return &p;
        return nullptr;
    }
    // The first paper of the size; one without a name answers none.
    const Paper* BySize(LONG width, LONG length) {
        for (const Paper& p : Load()) {
            if (Ddd_SizesMatch(p.width, p.length, width, length)) return p.named ? &p : nullptr;
        }
        return nullptr;
    }

  private:
    const std::vector<Paper>& Load() {
        // The flag is set before reading, so a model whose feature can't be read stays an empty
        // list instead of being tried for each question.
        if (loaded_ || !model_) return papers_;
        loaded_ = true;
        BYTE style = 0;
        WORD count = 0;
        ModelRecord* info = nullptr;
        int error = 0;
        if (!Ddd_GetFeatureInfo(model_, setting::kPaperSize, &style, &count, nullptr, &info,
                                &error)) {
            return papers_;
        }
        // Only the item count was wanted, so the record can go before the items are read.
        Ddd_FreeFeatureInfo(info);
        for (WORD n = 1; n <= count; ++n) {
            ModelRecord* rawItem = nullptr;
            ModelRecord* rawTarget = nullptr;
            WORD kind = 0;
            Ddd_GetSettingItem(0, model_->model, model_->base, setting::kPaperSize, n, &rawItem);
            const RecordPtr item(rawItem);
            // An item that can't be read, or that leads to something other than a paper, is left
            // out without failing the pass.
            if (!item) continue;
            Ddd_FollowItem(0, model_->model, model_->base, item.get(), &kind, &rawTarget);
            const RecordPtr target(rawTarget);
            if (!target || target->kind != ddd::kKindPaper) continue;
            const auto* paper = static_cast<const PaperRecord*>(target.get());
            // The record's minSize serves as the paper's size. The name is copied because the
            // record is freed at the end of each round.
            papers_.push_back({paper->minSize.width, paper->minSize.height,
                               paper->name ? *paper->name : std::u16string(),
                               paper->name.has_value()});
        }
        return papers_;
    }

    ModelHandle* model_;
    bool loaded_ = false;
    std::vector<Paper> papers_;
};

// What one paper resolution works with.
struct Resolution {
    ModelHandle* model;
    const DEVMODEW* devmode;
    void* printerRecord;
    Forms forms;
    // Initialised from `model`, so it must stay declared after it. The four values given at
    // construction leave this one to its default.
    ModelPapers papers{model};
};

void SetName(PaperChoice* paper, const WCHAR* name) {
    lstrcpynW(paper->name, name ? name : u"", kFormNameChars + 1);
}

// A paper of form i (from 0): its number, its size in 1/10 mm and its name.
PaperChoice FormPaper(const FORM_INFO_1W& form, DWORD i) {
    PaperChoice paper{};
    // Form numbers count from 1, so the form at position 8 is paper 9. Its size of 210000 by
    // 297000 becomes 2100 by 2970.
    paper.code = static_cast<SHORT>(i + 1);
    paper.width = static_cast<SHORT>(form.Size.cx / kThousandthsPerTenth);
    paper.length = static_cast<SHORT>(form.Size.cy / kThousandthsPerTenth);
    SetName(&paper, form.pName);
    return paper;
}

// The name is left empty, which tells Dmv_MergePaper to leave the form name unwritten; it also
// clears DM_FORMNAME for this code.
PaperChoice UserSizePaper(LONG width, LONG length) {
    PaperChoice paper{};
    paper.code = static_cast<SHORT>(kUserPaperCode);
    paper.width = static_cast<SHORT>(width);
    paper.length = static_cast<SHORT>(length);
    return paper;
}

bool SameName(const WCHAR* a, const WCHAR* b) {
    return a && b && lstrcmpW(a, b) == 0;
}

// Takes 1/10 mm, limits included, without trying the turned orientation. A model whose limits
// can't be read accepts no user size.
bool WithinUserSize(ModelHandle* model, LONG width, LONG length) {
    LONG minWidth = 0, minLength = 0, maxWidth = 0, maxLength = 0;
    return Dmv_GetUserSizeLimits(model, kUserSizeRecord, &minWidth, &minLength, &maxWidth,
                                 &maxLength) &&
           width >= minWidth && width <= maxWidth && length >= minLength && length <= maxLength;
}

// Decides whether a form can stand for a paper of the model: it is built in, it bears a model
// paper's name, or a model paper of its size has a form. Only the last way changes the candidate.
// The forms must have been fetched, otherwise just the name can succeed.
bool Accept(Resolution& r, PaperChoice* candidate) {
    if (candidate->code >= 1 && static_cast<DWORD>(candidate->code) <= r.forms.count() &&
        (r.forms[candidate->code - 1].Flags & FORM_BUILTIN)) {
        return true;
    }
    if (r.papers.ByName(candidate->name)) return true;
    const ModelPapers::Paper* paper = r.papers.BySize(candidate->width, candidate->length);
    if (!paper) return false;
    // The candidate itself is unknown to the model, so it is replaced by the form that bears the
    // name of the model's paper, with that form's number and size.
    for (DWORD i = 0; i < r.forms.count(); ++i) {
        if (SameName(r.forms[i].pName, paper->name.c_str())) {
            *candidate = FormPaper(r.forms[i], i);
            return true;
        }
    }
    return false;
}

// Finds the form of the key's number or name and settles on the first match; no later form is
// tried. `choice` is written only when true is returned.
bool FindByKey(Resolution& r, int method, const PaperChoice& key, PaperChoice* choice) {
    // The empty name is tested first so that it costs no spooler call.
    if ((method == kSearchByName && !key.name[0]) || !r.forms.Fetch()) return false;
    for (DWORD i = 0; i < r.forms.count(); ++i) {
        const FORM_INFO_1W& form = r.forms[i];
        // The test for a positive code keeps a negative SHORT from turning into a large DWORD in
        // the comparison.
        const bool match = method == kSearchByName ? SameName(form.pName, key.name)
                                                   : key.code > 0 && i + 1 == DWORD(key.code);
        if (!match) continue;
        PaperChoice candidate = FormPaper(form, i);
        // With the form paper list in use the printer's forms are papers themselves, so the form
        // is taken unchanged and Accept is not asked.
        if (Ddd_UsesFormPaperList(r.model, r.printerRecord) || Accept(r, &candidate)) {
            *choice = candidate;
            return true;
        }
        // The spooler knows this form but the model doesn't. Its measures can still be printed as
        // a user size if they lie within the limits; its number and name are dropped.
        if (!WithinUserSize(r.model, candidate.width, candidate.length)) return false;
        *choice = UserSizePaper(candidate.width, candidate.length);
        return true;
    }
    return false;
}

// Looks for the key among the forms whose size already matched; `collected` holds positions from
// 0. It is stricter than FindByKey: the form must bear a model paper's name, and being built in is
// not enough.
bool MatchAmong(Resolution& r, const std::vector<DWORD>& collected, int method,
                const PaperChoice& key, PaperChoice* choice) {
    // A name belonging to one of the custom paper slots is not taken for a spooler form.
    if (method == kSearchByName &&
        Dmv_IsCustomPaperName(AsContainerOf(r.devmode), r.printerRecord, key.name)) {
        return false;
    }
    for (DWORD i : collected) {
        const FORM_INFO_1W& form = r.forms[i];
        const bool hit = method == kSearchByName ? SameName(form.pName, key.name)
                                                 : key.code > 0 && i + 1 == DWORD(key.code);
        if (!hit) continue;
        if (r.papers.ByName(form.pName)) {
            *choice = FormPaper(form, i);
            return true;
        }
        // A number stands for a single form, so there is nothing more to find.
        if (method == kSearchById) return false;
    }
    return false;
}

// Gathers the forms of the requested size, then prefers the one that also has the requested
// number, next the requested name, next the first that is a paper of the model. When none answers,
// the size itself is offered as a user paper.
bool FindBySize(Resolution& r, int methods, const PaperChoice& key, PaperChoice* choice) {
    std::vector<DWORD> collected;
    // Failing to get the forms doesn't end the search, as a user size needs none.
    if (r.forms.Fetch()) {
        for (DWORD i = 0; i < r.forms.count(); ++i) {
            const FORM_INFO_1W& form = r.forms[i];
            // Forms are brought to 1/10 mm to compare with the key: a form of 210000 by 297000 is
            // matched as 2100 by 2970.
            if (Ddd_SizesMatch(form.Size.cx / kThousandthsPerTenth,
                               form.Size.cy / kThousandthsPerTenth, key.width, key.length)) {
                collected.push_back(i);
            }
        }
    }
    if (!collected.empty()) {
        if ((methods & kSearchById) && MatchAmong(r, collected, kSearchById, key, choice))
            return true;
        if ((methods & kSearchByName) && key.name[0] &&
            MatchAmong(r, collected, kSearchByName, key, choice)) {
            return true;
        }
        for (DWORD i : collected) {
            if (r.papers.ByName(r.forms[i].pName)) {
                *choice = FormPaper(r.forms[i], i);
                return true;
            }
        }
    }
    // The user paper keeps the requested measures, not those of a form that nearly matched.
    if (!WithinUserSize(r.model, key.width, key.length)) return false;
    *choice = UserSizePaper(key.width, key.length);
    return true;
}

// Turns a request into a paper of the model or a user size. `fields` says which parts of the
// request count; with no paper field set nothing is done and `choice` is left alone. Otherwise
// `choice` starts as the request and still holds it when the answer is false.
bool Resolve(Resolution& r, const PaperChoice& request, PaperChoice* choice, DWORD fields,
             int sizeFirst) {
    if (!(fields & kPaperFields)) return false;
    int order[3] = {kSearchBySize, kSearchById, kSearchByName};
    bool useRequest = false, search = true, accepts = false;
    const bool sized = request.width > 0 && request.length > 0;
    if (request.code == static_cast<SHORT>(kUserPaperCode)) {
        // The user paper code says nothing by itself, so what happens next depends on whether the
        // printer accepts such sizes and whether both sides are marked as given.
        accepts = Ddm_AcceptsUserPaperSize(AsContainerOf(r.devmode), r.printerRecord) != 0;
        if (accepts) {
            if ((fields & kSizeFields) == kSizeFields) {
                // The measures are taken as they stand, without a search. If one of them is not
                // positive, the test at the end fails and the request stays unresolved.
                useRequest = true;
                search = false;
            } else {
                // Without both sides, only the number is left to search by.
                fields = DM_PAPERSIZE;
            }
        } else if (sized) {
            // The printer refuses the code, so number and name are dropped and a paper is sought
            // by the measures alone.
            fields = kSizeFields;
        }
    } else if (sizeFirst) {
        order[0] = kSearchById;
        order[1] = kSearchByName;
        order[2] = kSearchBySize;
    }
    *choice = request;
    bool found = false;
    if (search) {
        int methods = 0;
        if (fields & DM_PAPERSIZE) methods |= kSearchById;
        if (fields & DM_FORMNAME) methods |= kSearchByName;
        // One size bit is enough here, but both measures must be positive.
        if ((fields & kSizeFields) && sized) methods |= kSearchBySize;
        for (int method : order) {
            if (!(methods & method)) continue;
            // The search by size ends the loop whatever its result, because FindBySize already
            // takes number and name into account.
            if (method == kSearchBySize) {
                found = FindBySize(r, methods, request, choice);
                break;
            }
            found = FindByKey(r, method, request, choice);
            // No form could be taken for the user paper code, but the printer accepts it, so the
            // request stands. `choice` still equals it, as a failed FindByKey writes nothing.
            if (!found && method == kSearchById && accepts &&
                request.code == static_cast<SHORT>(kUserPaperCode)) {
                useRequest = true;
                found = true;
            }
            if (found) break;
        }
    }
    // A complete user size goes before whatever the search put into `choice`.
    if (useRequest && sized) {
        *choice = request;
        return true;
    }
    return found;
}

// The paper fields of a DEVMODE, the name bounded by its field.
bool ReadRequest(const DEVMODEW* devmode, void* printerRecord, PaperChoice* request, WORD types[3],
                 LONG lengths[3]) {
    void* container = AsContainerOf(devmode);
    // The order fixes what `types` and `lengths` mean to the caller: 0 is the paper size, 1 the
    // width, 2 the length. Dmv_MergePaper uses them to write the values back in the form they were
    // read.
    constexpr WORD kIds[3] = {setting::kPaperSize, setting::kPaperWidth, setting::kPaperLength};
    SHORT* targets[3] = {&request->code, &request->width, &request->length};
    for (int i = 0; i < 3; ++i) {
        ULONGLONG slot = 0;
        if (Ddm_GetValue(kIds[i], container, printerRecord, &types[i], &lengths[i], &slot) !=
            kDdmOk) {
            return false;
        }
        *targets[i] = Ddm_ValueToShort(types[i], &slot);
    }
    WORD type = 0;
    LONG length = 0;
    ULONGLONG slot = 0;
    if (Ddm_GetValue(setting::kFormName, container, printerRecord, &type, &length, &slot) !=
            kDdmOk ||
        type != kDdmText) {
        return false;
    }
    const auto* name = static_cast<const WCHAR*>(Ddm_SlotPointer(&slot));
    // A name that fills its field has no terminator, so the count stops at the field's end and the
    // zero is added in the extra element.
    int chars = 0;
    while (chars < kFormNameChars && name[chars])
        ++chars;
    std::memcpy(request->name, name, chars * sizeof(WCHAR));
    request->name[chars] = 0;
    return true;
}

// The size-first switch of the first of the two DEVMODEs whose private part is valid.
int SizeFirst(ModelHandle* model, const DEVMODEW* first, const DEVMODEW* second,
              void* printerRecord) {
    for (const DEVMODEW* devmode : {first, second}) {
        // The first DEVMODE that passes decides alone, even if its answer is 0; the second is
        // consulted only when the first is not valid. With neither valid the result is 0.
        if (Dmv_IsPrivatePartValid(model, devmode, printerRecord) != 1) continue;
        LONG sizeFirst = 0, inUse = 0;
        Ddm_GetInt(setting::kSizeFirst, AsContainerOf(devmode), printerRecord, &sizeFirst);
        if (sizeFirst != 0) return 1;
        Ddm_GetInt(setting::kPaperSizeInUse, AsContainerOf(devmode), printerRecord, &inUse);
        return inUse;
    }
    return 0;
}

bool SetFields(void* container, DWORD set, DWORD cleared) {
    LONG fields = 0;
    if (!Ddm_GetInt(setting::kFields, container, nullptr, &fields)) return false;
    // Clearing comes last, so a bit present in both masks ends up cleared.
    const DWORD next = (static_cast<DWORD>(fields) | set) & ~cleared;
    return Ddm_SetValue(setting::kFields, container, nullptr, kDdmUint32, sizeof next, &next) ==
           kDdmOk;
}

bool SetText(void* container, WORD ddmid, const WCHAR* text) {
    // The value passed is the address of the pointer, and the length is in bytes with the
    // terminator: a text of two characters gives 6.
    return Ddm_SetValue(ddmid, container, nullptr, kDdmText, (lstrlenW(text) + 1) * 2, &text) ==
           kDdmOk;
}

}  // namespace

// Resolves the incoming paper and writes it to the container, or back into the incoming DEVMODE
// when there is no container. Length, width, code, name and field bits are written one after
// another, so a result of 0 can leave some of them changed.
int Dmv_MergePaper(ModelHandle* model, void* container, const DEVMODEW* incoming,
                   void* printerRecord, HANDLE printer, DWORD inFields) {
    if (!incoming) return 0;
    const bool inPlace = !container;
    void* target = inPlace ? AsContainerOf(incoming) : container;
    PaperChoice request{};
    WORD types[3] = {};
    LONG lengths[3] = {};
    // The request is copied out before anything is written, which an in-place merge needs since
    // source and target are the same.
    if (!ReadRequest(incoming, printerRecord, &request, types, lengths)) return 0;
    const int sizeFirst =
        SizeFirst(model, incoming, static_cast<const DEVMODEW*>(target), printerRecord);
    Resolution r{model, incoming, printerRecord, Forms(printer)};
    PaperChoice choice{};
    // An unresolved request leaves a separate container as it was and counts as success. In place
    // there is no earlier paper to keep, so the printer's own is copied in.
    if (!Resolve(r, request, &choice, inFields, sizeFirst))
        return inPlace ? Dmv_CopyPaperFromPrinter(model, target, printerRecord, printer) : 1;

    const struct {
        WORD ddmid;
        SHORT value;
        // Position in `types` and `lengths`, which ReadRequest fills in another order than these
        // writes follow.
        int read;
    } writes[] = {{setting::kPaperLength, choice.length, 2},
                  {setting::kPaperWidth, choice.width, 1},
                  {setting::kPaperSize, choice.code, 0}};
    for (const auto& w : writes) {
        ULONGLONG slot = 0;
        const LONG value = w.value;
        Ddm_StoreValue(types[w.read], &slot, &value);
        if (Ddm_SetValue(w.ddmid, target, printerRecord, types[w.read], lengths[w.read], &slot) !=
            kDdmOk) {
            return 0;
        }
    }
    // An empty name means a paper without a form, and the old text is left standing.
    if (choice.name[0] && !SetText(target, setting::kFormName, choice.name)) return 0;
    DWORD set = inFields & (DM_PAPERSIZE | DM_FORMNAME), cleared = 0;
    if (sizeFirst) set |= kSizeFields;
    // A user paper is described by its sides. If the request had DM_PAPERSIZE and DM_FORMNAME, the
    // result has the code and both size bits set and the name bit cleared.
    if (choice.code == static_cast<SHORT>(kUserPaperCode)) {
        set = (set & ~DM_FORMNAME) | kSizeFields;
        cleared = DM_FORMNAME;
    }
    return SetFields(target, set, cleared) ? 1 : 0;
}

int Dmv_ResolvePaper(ModelHandle* model, const DEVMODEW* devmode, void* printerRecord,
                     HANDLE printer, const PaperChoice* request, PaperChoice* choice, DWORD fields,
                     int sizeFirst) {
    // Resolves as the merge does but writes no DEVMODE. Once a paper field is set, `choice` is
    // overwritten with the request even if 0 is returned.
    if (!devmode || !request || !choice) return 0;
    Resolution r{model, devmode, printerRecord, Forms(printer)};
    return Resolve(r, *request, choice, fields, sizeFirst) ? 1 : 0;
}

int Dmv_FindFormByKey(ModelHandle* model, const DEVMODEW* devmode, void* printerRecord,
                      HANDLE printer, int method, int methods, const PaperChoice* key,
                      PaperChoice* choice) {
    (void)methods;
    // Just one method per call, number or name; a search by size has its own function.
    if (!key || !choice || (method != kSearchByName && method != kSearchById)) return 0;
    Resolution r{model, devmode, printerRecord, Forms(printer)};
    return FindByKey(r, method, *key, choice) ? 1 : 0;
}

int Dmv_FindFormBySize(ModelHandle* model, const DEVMODEW* devmode, void* printerRecord,
                       HANDLE printer, int methods, const PaperChoice* key, PaperChoice* choice) {
    if (!key || !choice) return 0;
    Resolution r{model, devmode, printerRecord, Forms(printer)};
    return FindBySize(r, methods, *key, choice) ? 1 : 0;
}

int Dmv_AcceptFormForModel(ModelHandle* model, const DEVMODEW* devmode, void* printerRecord,
                           HANDLE printer, PaperChoice* candidate) {
    if (!candidate) return 0;
    Resolution r{model, devmode, printerRecord, Forms(printer)};
    // The result is not needed: without forms the candidate can still be accepted by its name.
    r.forms.Fetch();
    return Accept(r, candidate) ? 1 : 0;
}

int Dmv_IsCustomPaperName(void* container, void* printerRecord, const WCHAR* name) {
    if (!name) return 0;
    for (WORD slot = 0; slot < kCustomSlots; ++slot) {
        const WCHAR* stored = Ddm_GetTypedText(container, printerRecord,
                                               static_cast<WORD>(setting::kSlotName + slot));
        // A slot whose name can't be read is skipped, not treated as a failure.
        if (!stored) continue;
        const int length = Sys_WideLengthBounded(stored, kSlotNameChars);
        // The loop can't run past the end of `name`, because its terminator differs from the
        // stored character at that place.
        int i = 0;
        while (i < length && name[i] == stored[i])
            ++i;
        if (i == length) return 1;
    }
    return 0;
}

// Copies size, length, width and form name from the printer's stored DEVMODE. Without one the
// container stays untouched and the result is 0. The field bits are not changed here.
int Dmv_CopyPaperFromPrinter(ModelHandle* model, void* container, void* printerRecord,
                             HANDLE printer) {
    (void)model;
    PRINTER_INFO_2W* info = Prd_ReadPrinterInfo2(printer);
    if (!info) return 0;
    StagedDevmode staged;
    const bool hasDevmode = info->pDevMode != nullptr;
    // Must come before the block is freed, as pDevMode points into that block.
    if (hasDevmode) Dmv_StageDevmode(info->pDevMode, &staged);
    GlobalFree(info);
    if (!hasDevmode) return 0;
    for (WORD ddmid : {setting::kPaperSize, setting::kPaperLength, setting::kPaperWidth}) {
        ULONGLONG slot = 0;
        WORD type = 0;
        LONG length = 0;
        if (Ddm_GetValue(ddmid, staged.devmode(), printerRecord, &type, &length, &slot) != kDdmOk ||
            Ddm_SetValue(ddmid, container, printerRecord, type, length, &slot) != kDdmOk) {
            return 0;
        }
    }
    // One element longer than the field and filled with zeros, so a name that uses the whole field
    // still ends.
    WCHAR name[kFormNameChars + 1] = {};
    std::memcpy(name, staged.devmode()->dmFormName, sizeof staged.devmode()->dmFormName);
    return SetText(container, setting::kFormName, name) ? 1 : 0;
}

// Brings the form name into line with the paper code already in the container, then merges in
// place so that number, size and field bits follow. The name comes from the first source that
// knows the code: custom slot, paper list, built-in form, model item.
int Dmv_SyncFormName(ModelHandle* model, HANDLE printer, void* container, void* printerRecord) {
    LONG code = 0, fields = 0;
    if (!Ddm_GetInt(setting::kPaperSize, container, printerRecord, &code) ||
        !Ddm_GetInt(setting::kFields, container, printerRecord, &fields)) {
        return 0;
    }
    auto* devmode = static_cast<const DEVMODEW*>(container);
    // A user paper has no form name to look up, so the merge works with the fields the DEVMODE
    // itself marks.
    if (code == kUserPaperCode)
        return Dmv_MergePaper(model, nullptr, devmode, printerRecord, printer,
                              static_cast<DWORD>(fields));
    // The single field the closing merge searches by.
    DWORD use = DM_FORMNAME;
    WCHAR name[kCustomNameChars] = {};
    const WORD paper = static_cast<WORD>(code);
    if (Ddm_IsCustomPaperCode(paper)) {
        if (!Sys_FormatCustomPaperName(Ddm_CustomPaperSlot(paper), name)) return 0;
    } else if (Ddd_HasPaperList(model)) {
        const WCHAR* listed = nullptr;
        if (Ddd_FindPaper(model, kPaperByCode, &paper, kPaperResultName, &listed) != kPaperOk)
            return 0;
        // `listed` points into the model's list, so the text is copied, cut to what the form name
        // field holds.
        lstrcpynW(name, listed, kFormNameChars + 1);
    } else if (Prd_IsBuiltinForm(printer, paper)) {
        // A built-in form is found by its number, and the merge then writes the form's name
        // itself; nothing has to be stored beforehand.
        use = DM_PAPERSIZE;
    } else {
        PaperQuery query{};
        query.code = paper;
        PaperAnswer answer{};
        int error = 0;
        if (!Ddd_FindPaperItem(model, setting::kPaperSize, 1, &query, &answer, &error)) return 0;
        lstrcpynW(name, answer.name, kFormNameChars + 1);
        // Freed only after the name has been copied out of the answer.
        Ddd_FreePaperItem(&answer);
    }
    // The name has to be in the container before the merge, which reads its request from there.
    if (use == DM_FORMNAME && !SetText(container, setting::kFormName, name)) return 0;
    return Dmv_MergePaper(model, nullptr, devmode, printerRecord, printer, use);
}

int Dmv_FindCustomPaperSlot(const void* code, WORD type, WORD* widthId, WORD* lengthId,
                            WORD* nameId, WCHAR builtInName[kCustomNameChars]) {
    if (!code || !widthId || !lengthId || !nameId) return 0;
    for (WORD slot = 0; slot < kCustomSlots; ++slot) {
        // Slot 4 has code 266, slot 5 jumps to 287 and slot 19 ends at 301. The setting ids of
        // width, length and name have no such gap and simply add the slot.
        const LONG slotCode =
            slot < kLowSlots ? kFirstLowSlotCode + slot : kFirstHighSlotCode + (slot - kLowSlots);
        ULONGLONG value = 0;
        // The slot's code is put into the caller's value type so that the two can be compared as
        // typed values.
        Ddm_StoreValue(type, &value, &slotCode);
        if (Ddm_CompareValues(type, &value, code) != 0) continue;
        *widthId = static_cast<WORD>(setting::kSlotWidth + slot);
        *lengthId = static_cast<WORD>(setting::kSlotLength + slot);
        *nameId = static_cast<WORD>(setting::kSlotName + slot);
        if (builtInName) Sys_FormatCustomPaperName(slot, builtInName);
        return 1;
    }
    return 0;
}

int Dmv_GetCustomPaper(void* container, void* printerRecord, const void* code, WORD type,
                       CustomPaper* paper, WCHAR builtInName[kCustomNameChars]) {
    WORD widthId = 0, lengthId = 0, nameId = 0;
    // On failure `paper` may already hold the width or length, so its contents count only when 1
    // is returned.
    if (!paper || !Dmv_FindCustomPaperSlot(code, type, &widthId, &lengthId, &nameId, builtInName) ||
        !Ddm_GetInt(widthId, container, printerRecord, &paper->width) ||
        !Ddm_GetInt(lengthId, container, printerRecord, &paper->length)) {
        return 0;
    }
    paper->name = Ddm_GetTypedText(container, printerRecord, nameId);
    // A slot without a readable name counts as no paper. The pointer is passed on as received,
    // without a copy.
    return paper->name ? 1 : 0;
}

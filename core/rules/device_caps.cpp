// The device capabilities. Every answer is written in Windows' own formats (WORD arrays, POINTs,
// fixed name slots) and only as far as the caller's index asks for: the caller sized its buffer
// from the count that the same question answered without one. No handler changes the caller's
// settings; the bins' constraint check works on the caller's merged copy.
#include "core/rules/device_caps.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/model/model_data.h"
#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/rules/change_list.h"
#include "core/rules/constraint_engine.h"
#include "core/services/spooler_forms.h"
#include "core/services/sys_format.h"
#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "core/settings/devmode_merge.h"
#include "core/settings/paper_list.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/owners.h"
#include "setting_ids.h"

namespace {

// Settings the answers read.
// The custom paper name: "%1s (%2d x %3d mm)" with the slot's name and size.
constexpr UINT kCustomPaperNameString = 5174;

// Answers without the model or settings.
constexpr int kDefaultFields = 0x1FF13;
constexpr int kDefaultCopies = 999;
constexpr int kOrientationDegrees = 90;
constexpr int kDefaultSpecVersion = 0x500;
constexpr int kDefaultLayoutId = 0x218C;
constexpr int kDefaultPublicSize = 220;
constexpr int kDefaultPrivateSize = 1336;

// The model's colour classes.
constexpr BYTE kClassMonochrome = 1;
constexpr BYTE kClassColour = 2;
constexpr BYTE kClassColourToo = 18;

// The handlers test these masks through Has. kBoth asks for the settings and the printer record,
// and kAll for the open model as well.
constexpr WORD kBoth = kCapSettingsLoaded | kCapRecordLoaded;
constexpr WORD kAll = kCapModelOpen | kBoth;

// True only when every needed bit is set, so a combined mask such as kAll fails as soon as one of
// its parts is absent.
bool Has(WORD flags, WORD needed) {
    return (flags & needed) == needed;
}

// Reads a numeric setting from the container or the printer record. A setting that can't be read
// gives `otherwise`, so callers can't tell a missing setting from one that holds that value.
LONG Number(void* container, void* record, WORD ddmid, LONG otherwise) {
    LONG value = 0;
    return Ddm_GetInt(ddmid, container, record, &value) ? value : otherwise;
}

// The container begins with the public DEVMODEW, so the Windows fields are read straight from its
// start.
DEVMODEW* Devmode(void* container) {
    return static_cast<DEVMODEW*>(container);
}

// Copies a text into a name slot of `chars` characters, cut to leave the terminator.
void PutName(WCHAR* slot, int chars, const WCHAR* text) {
    // A null text leaves n at 0 and so gives an empty slot.
    int n = 0;
    for (; text && text[n] && n < chars - 1; ++n)
        slot[n] = text[n];
    // Zeroes the whole rest of the slot, not just one terminator. The copy stops at chars - 1, so
    // at least one zero is written, and a reused caller buffer keeps no old characters behind a
    // shorter name.
    std::fill(slot + n, slot + chars, WCHAR{0});
}

// The number of items of a setting's feature; 0 when it has none.
WORD FeatureItemCount(ModelHandle* model, WORD ddmid) {
    WORD count = 0;
    return Ddd_GetFeatureItemCount(model, ddmid, &count) ? count : 0;
}

// The k-th item of the paper-size setting and the paper record it names.
int PaperOfItem(ModelHandle* model, WORD k, RecordPtr* item, RecordPtr* paper) {
    // k counts from 1. On success both records belong to the caller's RecordPtrs. On failure
    // `paper` is left untouched, though `item` may already be set.
    ModelRecord* raw = nullptr;
    if (Ddd_GetSettingItem(0, model->model, model->base, setting::kPaperSize, k, &raw) != kDddOk)
        return 0;
    item->reset(raw);
    WORD kind = 0;
    // Cleared because `item` now owns the first record; otherwise the failure path below could
    // free it a second time.
    raw = nullptr;
    if (Ddd_FollowItem(0, model->model, model->base, item->get(), &kind, &raw) != kDddOk ||
        kind != ddd::kKindPaper) {
        // The item may lead to a record of another kind, and that record must be released here
        // since no RecordPtr has taken it.
        Ddd_FreeRecord(&raw, -1);
        return 0;
    }
    paper->reset(raw);
    return 1;
}

// The container's paper given by width and length, when it selects one and the size lies
// within the user-size limits of the model.
bool CallerUserSize(ModelHandle* model, void* container, LONG* width, LONG* length) {
    const DEVMODEW* dm = Devmode(container);
    // dmPaperSize is a signed SHORT, so the code is narrowed the same way before the two are
    // compared.
    if (dm->dmPaperSize != static_cast<SHORT>(kUserPaperCode)) return false;
    LONG minWidth = 0, minLength = 0, maxWidth = 0, maxLength = 0;
    if (!Dmv_GetUserSizeLimits(model, kUserSizeRecord, &minWidth, &minLength, &maxWidth,
                               &maxLength)) {
        return false;
    }
    // The limits themselves are allowed. Width and length are written only once all checks have
    // passed, so the caller's variables keep their values on false.
    if (dm->dmPaperWidth < minWidth || dm->dmPaperWidth > maxWidth ||
        dm->dmPaperLength < minLength || dm->dmPaperLength > maxLength) {
        return false;
    }
    *width = dm->dmPaperWidth;
    *length = dm->dmPaperLength;
    return true;
}

// Prd_IsBuiltinForm over the forms already fetched: form n (from 1) exists and is built in.
bool IsBuiltinForm(const FORM_INFO_1W* forms, DWORD count, DWORD n) {
    // Form numbers start at 1. Testing n against 0 first keeps n - 1 from wrapping round to a huge
    // index.
    return n != 0 && n <= count && (forms[n - 1].Flags & FORM_BUILTIN) != 0;
}

// The 1-based number of the form of a name; 0 when none bears it.
WORD FormNamed(const FORM_INFO_1W* forms, DWORD count, const WCHAR* name) {
    // A paper record may have no name; it then matches no form and yields 0.
    if (!name) return 0;
    for (DWORD i = 0; i < count; ++i) {
        // The position in the spooler's enumeration plus one is the number, so the first form
        // gives 1 and 0 stays free to mean no match. The comparison respects case, and the first
        // match wins.
        if (forms[i].pName && lstrcmpW(forms[i].pName, name) == 0) return static_cast<WORD>(i + 1);
    }
    return 0;
}

// A user-defined paper slot's entry: the form of the paper record's name gives its code and
// size; its name tells the slot's name and size in millimetres. false ends the walk.
bool FillCustomPaper(void* container, void* printerRecord, const PaperRecord& paper,
                     const FORM_INFO_1W* forms, DWORD formCount, PaperInfo* info) {
    // The slot number is added to the first id of each group (name, width, length), so the ids of
    // a group must stay consecutive and in the same slot order.
    const WORD slot = Ddm_CustomPaperSlot(paper.key);
    const WCHAR* slotName =
        Ddm_GetTypedText(container, printerRecord, static_cast<WORD>(setting::kSlotName + slot));
    // A slot without a name text ends the walk in Cap_EnumModelPapers; the papers filled before it
    // are kept.
    if (!slotName) return false;
    const WORD form = FormNamed(forms, formCount, paper.name ? paper.name->c_str() : nullptr);
    if (form) {
        info->code = form;
        // The spooler gives form sizes in thousandths of a millimetre, while paper answers use
        // tenths. A width of 210000 becomes 2100, which is 210 mm.
        info->width = forms[form - 1].Size.cx / 100;
        info->length = forms[form - 1].Size.cy / 100;
    } else {
        // No form holds the slot's paper: the paper's own code with the slot's stored size.
        info->code = paper.key;
        // The paper record's minimum size stands in when the slot has no stored width or length.
        info->width = Number(container, printerRecord,
                             static_cast<WORD>(setting::kSlotWidth + slot), paper.minSize.width);
        info->length = Number(container, printerRecord,
                              static_cast<WORD>(setting::kSlotLength + slot), paper.minSize.height);
    }
    WCHAR format[kCapPaperNameChars + 1] = {};
    WCHAR name[512] = {};
    // The name shows whole millimetres, so tenths are divided by 10 and the remainder is dropped:
    // 2100 and 2105 both show as 210. If the string can't be loaded or formatted, the bare slot
    // name is used instead.
    if (LoadStringW(Sys_GetResourceModule(), kCustomPaperNameString, format,
                    kCapPaperNameChars + 1) > 0 &&
        Sys_FormatPositionalVa(name, 512, format, slotName, static_cast<int>(info->width / 10),
                               static_cast<int>(info->length / 10)) > 0) {
        // The formatted text may be far longer than a slot, so it is built in the larger buffer
        // and cut here.
        PutName(info->name, kCapPaperNameChars, name);
    } else {
        PutName(info->name, kCapPaperNameChars, slotName);
    }
    return true;
}

// --- Handlers -----------------------------------------------------------------------------

int CapFields(HANDLE, WORD, void*, WORD flags, void* container, void*, ModelHandle* model) {
    // Takes the best source at hand: the fields the settings really carry, then the mask of fields
    // the model supports, then a fixed mask. Only a failed query of an open model makes the answer
    // unavailable.
    if (Has(flags, kCapSettingsLoaded)) return static_cast<int>(Devmode(container)->dmFields);
    if (Has(flags, kCapModelOpen)) {
        DWORD mask = 0;
        return Dmv_GetSupportedFields(model, &mask, kFieldsForMerge) ? static_cast<int>(mask)
                                                                     : kCapUnavailable;
    }
    return kDefaultFields;
}

int CapCopies(HANDLE, WORD, void*, WORD flags, void*, void*, ModelHandle* model) {
    return Has(flags, kCapModelOpen) ? Ddd_GetMaxCopies(model) : kDefaultCopies;
}

int CapDuplex(HANDLE, WORD, void*, WORD flags, void* container, void* record, ModelHandle*) {
    if (!Has(flags, kBoth)) return kCapUnavailable;
    // Any non-zero option value counts as duplex, and a setting that can't be read counts as 0, so
    // the answer is then 0 and not kCapUnavailable.
    return Number(container, record, setting::kOptionDuplex, 0) != 0 ? 1 : 0;
}

int CapTrueType(HANDLE, WORD, void*, WORD, void*, void*, ModelHandle*) {
    // Two independent bits joined: TrueType fonts can be downloaded, and device fonts can be
    // substituted for them.
    return DCTT_DOWNLOAD | DCTT_SUBDEV;
}

int CapOrientation(HANDLE, WORD, void*, WORD, void*, void*, ModelHandle*) {
    return kOrientationDegrees;
}

int CapFileDependencies(HANDLE, WORD, void* output, WORD, void*, void*, ModelHandle*) {
    // An empty string is written as the end of the list, so a caller that walks the buffer stops
    // at once. The count is 0 with or without a buffer.
    if (output) *static_cast<WCHAR*>(output) = 0;
    return 0;
}

int CapColorDevice(HANDLE, WORD, void*, WORD flags, void*, void*, ModelHandle* model) {
    if (!Has(flags, kCapModelOpen)) return kCapUnavailable;
    BYTE cls = 0;
    // A failed read must not pass for monochrome, so it gives kCapUnavailable and not 0.
    if (Ddd_ReadAttribute(model->model, ddd::kAttrColorClass, 1, 0, &cls) != kDddOk)
        return kCapUnavailable;
    if (cls == kClassMonochrome) return 0;
    // Two class values count as colour. A class that is none of the three known ones is reported
    // as unavailable, not guessed.
    if (cls == kClassColour || cls == kClassColourToo) return 1;
    return kCapUnavailable;
}

int CapMediaReady(HANDLE, WORD, void* output, WORD flags, void*, void*, ModelHandle* model) {
    if (!Has(flags, kCapModelOpen)) return kCapUnavailable;
    const WORD count = FeatureItemCount(model, setting::kPaperSize);
    // Without a buffer only the count is wanted. It comes from the same feature count that bounds
    // the loop below, so both calls agree on the number of slots.
    if (!output) return count;
    WORD kind = 0, key = 0;
    mdl::FeatureOf(setting::kPaperSize, &kind, &key);
    auto* slots = static_cast<WCHAR*>(output);
    // Records are numbered from 1 and slots from 0, so record 3 starts at character 2 *
    // kCapPaperNameChars.
    for (WORD n = 1; n <= count; ++n) {
        WCHAR* raw = nullptr;
        if (Ddd_GetRecordNameByKey(model->model, model->base, kind, key, n, &raw) != kDddOk)
            return kCapUnavailable;
        // Takes ownership of the name block, so it is freed at the end of each pass, after PutName
        // has copied it.
        const ModelBlockPtr<WCHAR> name(raw);
        PutName(slots + (n - 1) * kCapPaperNameChars, kCapPaperNameChars, name.get());
    }
    return count;
}

int CapPrintRate(HANDLE, WORD index, void*, WORD flags, void*, void*, ModelHandle* model) {
    // Answered before the model is checked, since the unit is fixed. The other two indexes share
    // one number below, which is right only because the unit is pages per minute.
    if (index == DC_PRINTRATEUNIT) return PRINTRATEUNIT_PPM;
    if (!Has(flags, kCapModelOpen)) return kCapUnavailable;
    return static_cast<int>(Ddd_GetAttributeNumber(model->model, ddd::kAttrPrintRate, 2, 0));
}

int CapStaple(HANDLE, WORD, void*, WORD flags, void* container, void* record, ModelHandle*) {
    if (!Has(flags, kCapModelOpen | kCapRecordLoaded)) return kCapUnavailable;
    // Both settings must be exactly 1: the stapling finisher and the switch that enables it. A
    // setting that can't be read counts as 0 and gives the answer 0.
    return Number(container, record, setting::kFinisherStaple, 0) == 1 &&
                   Number(container, record, setting::kStapleEnabled, 0) == 1
               ? 1
               : 0;
}

int CapCollate(HANDLE, WORD, void*, WORD, void*, void*, ModelHandle*) {
    // Older systems get kCapUnavailable, not 0, so the question counts as unanswered there.
    return Sys_IsOs51OrLater() ? 1 : kCapUnavailable;
}

int CapVersion(HANDLE, WORD, void*, WORD flags, void* container, void*, ModelHandle*) {
    return Has(flags, kCapSettingsLoaded) ? Devmode(container)->dmSpecVersion : kDefaultSpecVersion;
}

int CapDriver(HANDLE, WORD, void*, WORD flags, void* container, void* record, ModelHandle*) {
    if (!Has(flags, kCapSettingsLoaded)) return kDefaultLayoutId;
    // Cut to its low 16 bits. With settings loaded but no readable layout id the answer is 0, not
    // the default id.
    return static_cast<WORD>(Number(container, record, setting::kLayoutId, 0));
}

int CapSize(HANDLE, WORD, void*, WORD flags, void* container, void*, ModelHandle*) {
    // Together with CapExtra this gives the two parts of the settings block, public and private.
    // When no settings are loaded, both fall back to fixed sizes.
    return Has(flags, kCapSettingsLoaded) ? Devmode(container)->dmSize : kDefaultPublicSize;
}

int CapExtra(HANDLE, WORD, void*, WORD flags, void* container, void*, ModelHandle*) {
    return Has(flags, kCapSettingsLoaded) ? Devmode(container)->dmDriverExtra : kDefaultPrivateSize;
}

int CapResolutions(HANDLE, WORD, void* output, WORD flags, void*, void*, ModelHandle* model) {
    if (!Has(flags, kCapModelOpen)) return kCapUnavailable;
    const int count = Cap_ListResolutions(model, static_cast<POINT*>(output));
    // Cap_ListResolutions returns 0 both for an empty feature and for a failed read, so either
    // case ends as unavailable.
    return count > 0 ? count : kCapUnavailable;
}

int CapExtent(HANDLE printer, WORD index, void*, WORD flags, void* container, void* record,
              ModelHandle* model) {
    if (!Has(flags, kAll)) return kCapUnavailable;
    // The first call only counts, so that the array can be sized; the second fills it. Both pass 0
    // for the user-size paper, whose size would otherwise enter the minimum and maximum.
    const int count = Cap_EnumModelPapers(printer, container, record, model, nullptr, 0);
    if (count <= 0) return kCapUnavailable;
    GlobalPtr<PaperInfo> papers(
        static_cast<PaperInfo*>(GlobalAlloc(GPTR, sizeof(PaperInfo) * count)));
    if (!papers) return kCapUnavailable;
    const int listed = Cap_EnumModelPapers(printer, container, record, model, papers.get(), 0);
    // The fill can return fewer papers than were counted, or 0 on failure. The check also
    // guarantees that entry 0 exists before it seeds the comparison.
    if (listed <= 0) return kCapUnavailable;
    const bool smallest = index == DC_MINEXTENT;
    LONG width = papers.get()[0].width, length = papers.get()[0].length;
    for (int i = 1; i < listed; ++i) {
        const PaperInfo& p = papers.get()[i];
        // Width and length are compared separately, so the answer can pair the width of one paper
        // with the length of another. Papers of 1000 x 3000 and 2000 x 1500 give a minimum of 1000
        // x 1500.
        width = smallest ? std::min(width, p.width) : std::max(width, p.width);
        length = smallest ? std::min(length, p.length) : std::max(length, p.length);
    }
    // Packs the length in the high word and the width in the low word: 2100 x 2970 gives (2970 <<
    // 16) | 2100. Both are masked so that neither spills into the other.
    return static_cast<int>((static_cast<DWORD>(length & 0xFFFF) << 16) |
                            static_cast<DWORD>(width & 0xFFFF));
}

// The papers of the spooler-form paper list.
int PapersFromList(WORD index, void* output, int include, void* container, ModelHandle* model) {
    WORD count = 0;
    // The count must follow the same user-size choice as the array fetched below, since `include`
    // governs both.
    if (Ddd_CountPapers(model, &count, include ? kCountAll : kCountAllButUserSize) != kPaperOk ||
        count == 0) {
        return kCapUnavailable;
    }
    if (!output) return count;
    // One list serves three questions; the index picks which column is fetched. Anything other
    // than DC_PAPERS or DC_PAPERSIZE is taken as the name question.
    const int kind = index == DC_PAPERS      ? kPaperResultIndex
                     : index == DC_PAPERSIZE ? kPaperResultSize
                                             : kPaperResultName;
    void* raw = nullptr;
    void* index0 = nullptr;
    DWORD bytes = 0;
    if (Ddd_GetPaperArray(model, kind, &raw, &bytes, include, &index0) != kPaperOk)
        return kCapUnavailable;
    const GlobalPtr<void> array(raw);
    // index0 is patched in place, as a WORD or a POINT to suit the index. This has to happen
    // before the copy to `output`, or the caller would not get the change.
    if (index0 && index == DC_PAPERS) *static_cast<WORD*>(index0) = kUserPaperCode;
    LONG width = 0, length = 0;
    // The caller's own size replaces the listed one only if CallerUserSize accepts it; otherwise
    // the entry stays as fetched.
    if (index0 && index == DC_PAPERSIZE && CallerUserSize(model, container, &width, &length))
        *static_cast<POINT*>(index0) = POINT{width, length};
    const DWORD element = index == DC_PAPERS      ? sizeof(WORD)
                          : index == DC_PAPERSIZE ? sizeof(POINT)
                                                  : kCapPaperNameChars * sizeof(WCHAR);
    // Copies no more than the array holds and no more than the count promised. Three sizes, for
    // example, are at most 3 * 8 = 24 bytes.
    std::memcpy(output, array.get(), std::min<DWORD>(bytes, element * count));
    return count;
}

// The papers of the model's paper items.
int PapersFromModel(HANDLE printer, WORD index, void* output, int include, void* container,
                    void* record, ModelHandle* model) {
    if (!output) {
        const int count = Cap_EnumModelPapers(printer, container, record, model, nullptr, include);
        return count > 0 ? count : kCapUnavailable;
    }
    // Room for every item: the listing itself leaves out what the count would.
    const WORD items = FeatureItemCount(model, setting::kPaperSize);
    if (items == 0) return kCapUnavailable;
    GlobalPtr<PaperInfo> papers(
        static_cast<PaperInfo*>(GlobalAlloc(GPTR, sizeof(PaperInfo) * items)));
    if (!papers) return kCapUnavailable;
    const int listed =
        Cap_EnumModelPapers(printer, container, record, model, papers.get(), include);
    // A failed listing and an empty one both return 0, so they can't be told apart here.
    if (listed <= 0) return kCapUnavailable;
    LONG userWidth = 0, userLength = 0;
    const bool userSize = CallerUserSize(model, container, &userWidth, &userLength);
    for (int i = 0; i < listed; ++i) {
        const PaperInfo& p = papers.get()[i];
        if (index == DC_PAPERS) {
            static_cast<WORD*>(output)[i] = p.code;
        } else if (index == DC_PAPERSIZE) {
            // Only the entry with the user-size code takes the caller's width and length; the
            // other papers keep their listed size.
            const bool caller = userSize && p.code == kUserPaperCode;
            static_cast<POINT*>(output)[i] =
                POINT{caller ? userWidth : p.width, caller ? userLength : p.length};
        } else {
            PutName(static_cast<WCHAR*>(output) + i * kCapPaperNameChars, kCapPaperNameChars,
                    p.name);
        }
    }
    return listed;
}

int CapPapers(HANDLE printer, WORD index, void* output, WORD flags, void* container, void* record,
              ModelHandle* model) {
    if (!Has(flags, kAll)) return kCapUnavailable;
    // This choice goes to whichever route answers, so counts and arrays treat the user-size paper
    // alike. A setting that can't be read leaves that paper out.
    const int include = Number(container, record, setting::kAcceptsUserPaper, 0) != 0;
    // The list is built anew for each question and freed below once the answer has been copied
    // out. A successful build may still leave the model without a list; the model's own paper
    // items are then used.
    if (Ddd_BuildPaperList(printer, model, record) != kPaperOk) return kCapUnavailable;
    const int answer =
        Ddd_HasPaperList(model)
            ? PapersFromList(index, output, include, container, model)
            : PapersFromModel(printer, index, output, include, container, record, model);
    Ddd_FreePaperList(model);
    return answer;
}

int CapBins(HANDLE printer, WORD index, void* output, WORD flags, void* container, void* record,
            ModelHandle* model) {
    if (!Has(flags, kAll)) return kCapUnavailable;
    WORD count = 0;
    BinInfo* raw = nullptr;
    // The bins are listed and checked in full even when only the count is asked for, because the
    // constraints decide how many remain.
    if (!Cap_ListBins(printer, model, container, record, &count, &raw)) return kCapUnavailable;
    const GlobalPtr<BinInfo> bins(raw);
    // With no output the loop doesn't run at all. Values and names come from the same list in the
    // same order, so entry i of DC_BINS belongs to name i of DC_BINNAMES.
    for (WORD i = 0; output && i < count; ++i) {
        if (index == DC_BINS)
            static_cast<WORD*>(output)[i] = bins.get()[i].value;
        else
            PutName(static_cast<WCHAR*>(output) + i * kCapBinNameChars, kCapBinNameChars,
                    bins.get()[i].name);
    }
    return count;
}

// Ties a capability index to its handler. Handlers that serve several indexes receive the index
// again and branch on it.
struct CapEntry {
    WORD index;
    CapHandler handler;
};
// Ends with a null handler, which stops the lookup. The size check after the table counts that end
// entry too: 25 capabilities and the end make 26.
constexpr CapEntry kCapTable[] = {
    {DC_PAPERNAMES, CapPapers},
    {DC_PAPERSIZE, CapPapers},
    {DC_PAPERS, CapPapers},
    {DC_BINS, CapBins},
    {DC_BINNAMES, CapBins},
    {DC_ENUMRESOLUTIONS, CapResolutions},
    {DC_TRUETYPE, CapTrueType},
    {DC_VERSION, CapVersion},
    {DC_DRIVER, CapDriver},
    {DC_SIZE, CapSize},
    {DC_EXTRA, CapExtra},
    {DC_FIELDS, CapFields},
    {DC_COPIES, CapCopies},
    {DC_DUPLEX, CapDuplex},
    {DC_ORIENTATION, CapOrientation},
    {DC_FILEDEPENDENCIES, CapFileDependencies},
    {DC_MINEXTENT, CapExtent},
    {DC_MAXEXTENT, CapExtent},
    {DC_COLORDEVICE, CapColorDevice},
    {DC_MEDIAREADY, CapMediaReady},
    {DC_PRINTRATE, CapPrintRate},
    {DC_PRINTRATEPPM, CapPrintRate},
    {DC_PRINTRATEUNIT, CapPrintRate},
    {DC_STAPLE, CapStaple},
    {DC_COLLATE, CapCollate},
    {0, nullptr},
};
static_assert(std::size(kCapTable) == 26);

}  // namespace

int Cap_DeviceCapabilities(HANDLE printer, WORD index, void* output, WORD flags, void* container,
                           void* printerRecord, ModelHandle* model) {
    // The first entry with the index answers. An index that isn't in the table falls through to
    // kCapUnavailable.
    for (const CapEntry& entry : kCapTable) {
        if (!entry.handler) break;
        if (entry.index == index)
            return entry.handler(printer, index, output, flags, container, printerRecord, model);
    }
    return kCapUnavailable;
}

int Cap_EnumModelPapers(HANDLE printer, void* container, void* printerRecord, ModelHandle* model,
                        PaperInfo* papers, int includeUserSize) {
    if (!model) return 0;
    const WORD n = FeatureItemCount(model, setting::kPaperSize);
    if (!papers) {
        // With the user size included the loop doesn't run and all n items count. Otherwise the
        // walk stops at the first user-size paper and takes one off: 12 items with one such paper
        // give 11.
        for (WORD k = 1; k <= n && !includeUserSize; ++k) {
            RecordPtr item, paper;
            if (PaperOfItem(model, k, &item, &paper) && paper->key == kUserPaperCode) return n - 1;
        }
        return n;
    }
    FORM_INFO_1W* rawForms = nullptr;
    DWORD needed = 0, formCount = 0;
    // Forms are needed only for filling, so the count above never asks the spooler for them.
    if (Prd_EnumForms(printer, &rawForms, &needed, &formCount) != kPrdOk) return 0;
    const GlobalPtr<FORM_INFO_1W> forms(rawForms);
    int filled = 0;
    for (WORD k = 1; k <= n; ++k) {
        RecordPtr item, record;
        // An unreadable item makes the whole listing fail, so that the caller doesn't take a list
        // with a gap for a complete one.
        if (!PaperOfItem(model, k, &item, &record)) return 0;
        const auto& paper = static_cast<const PaperRecord&>(*record);
        if (!includeUserSize && paper.key == kUserPaperCode) continue;
        // `filled` and k drift apart once a paper is skipped, so the entries stay dense. It goes
        // up only after an entry is complete.
        PaperInfo& info = papers[filled];
        info = PaperInfo{};
        if (Ddm_IsCustomPaperCode(paper.key)) {
            // Custom slots are complete after this call, so they skip the general size, name and
            // code steps below. A slot without a name ends the list here, but the papers before it
            // are still returned.
            if (!FillCustomPaper(container, printerRecord, paper, forms.get(), formCount, &info))
                break;
            ++filled;
            continue;
        }
        const SizePairValue* size = Ddd_GetPaperMinSize(record.get());
        info.width = size ? size->width : 0;
        info.length = size ? size->height : 0;
        SHORT width = 0, length = 0;
        int error = 0;
        // The user-size paper has no fixed size of its own, so the model's default size replaces
        // the minimum size when there is one.
        if (paper.key == kUserPaperCode &&
            Ddd_GetDefaultPaperSize(model, setting::kPaperSize, &width, &length, &error)) {
            info.width = width;
            info.length = length;
        }
        const ModelText* name = Ddd_GetRecordName(item.get());
        // The shown name comes from the feature item, while the form lookup below uses the name of
        // the paper record.
        PutName(info.name, kCapPaperNameChars, name && *name ? (*name)->c_str() : nullptr);
        // The order matters: the user-size code is kept as it is, a key that is the number of a
        // built-in form serves as the code, and other papers are looked up by name. A paper whose
        // name matches no form gets code 0.
        if (paper.key == kUserPaperCode)
            info.code = kUserPaperCode;
        else if (IsBuiltinForm(forms.get(), formCount, paper.key))
            info.code = paper.key;
        else
            info.code =
                FormNamed(forms.get(), formCount, paper.name ? paper.name->c_str() : nullptr);
        ++filled;
    }
    return filled;
}

int Cap_ListFeatureItems(ModelHandle* model, WORD ddmid, WORD* count, CapItem** items) {
    if (!model || !count || !items) return 0;
    *count = 0;
    *items = nullptr;
    BYTE style = 0;
    WORD n = 0;
    const WCHAR* featureName = nullptr;
    ModelRecord* feature = nullptr;
    int error = 0;
    if (!Ddd_GetFeatureInfo(model, ddmid, &style, &n, &featureName, &feature, &error)) return 0;
    // Only the item count in n is used from here on, so the feature record can go before the items
    // are read.
    Ddd_FreeFeatureInfo(feature);
    // Room for at least one entry, so a feature without items still gives a real block and a
    // successful, empty list.
    auto* list = static_cast<CapItem*>(GlobalAlloc(GPTR, sizeof(CapItem) * (n ? n : 1)));
    if (!list) return 0;
    WORD listed = 0;
    for (WORD k = 1; k <= n; ++k) {
        ItemCopy copy;
        const int r = Ddd_GetSettingItemValue(model->model, model->base, ddmid, k, &copy);
        // Running out of items early is a normal end and keeps what was listed. Other errors free
        // the names gathered so far and fail, with *items still null.
        if (r == kDddNotFound) break;
        if (r != kDddOk) {
            Cap_FreeItemList(list, listed);
            return 0;
        }
        WORD value = 0;
        // Takes the first two bytes of the item's value; an item without a value is listed with 0.
        if (copy.value) std::memcpy(&value, copy.value, sizeof value);
        list[listed++] = CapItem{copy.name, value, 0};
        // The list owns the name now. Clearing the pointer keeps ClearItemCopy from freeing a text
        // that Cap_FreeItemList will free later.
        copy.name = nullptr;
        mdl::ClearItemCopy(&copy);
    }
    *count = listed;
    *items = list;
    return 1;
}

void Cap_FreeItemList(CapItem* items, WORD count) {
    if (!items) return;
    // `count` must be the number that came with the list, since each entry's name is a block of
    // its own and is freed before the array.
    for (WORD i = 0; i < count; ++i)
        Ddd_FreeBlock(items[i].name);
    GlobalFree(items);
}

int Cap_ListBins(HANDLE printer, ModelHandle* model, void* container, void* printerRecord,
                 WORD* count, BinInfo** bins) {
    if (!count || !bins) return 0;
    *count = 0;
    *bins = nullptr;
    WORD sourceCount = 0, trayCount = 0;
    CapItem* sources = nullptr;
    CapItem* trays = nullptr;
    if (!Cap_ListFeatureItems(model, setting::kDefaultSource, &sourceCount, &sources)) return 0;
    // Every way out after this point has to call this, since the sources are held by a plain
    // pointer.
    const auto freeSources = [&] { Cap_FreeItemList(sources, sourceCount); };
    if (!Cap_ListFeatureItems(model, setting::kInputTray, &trayCount, &trays)) {
        freeSources();
        return 0;
    }
    for (WORD s = 0; s < sourceCount; ++s) {
        for (WORD t = 0; t < trayCount; ++t) {
            // A source whose value also appears among the input trays is marked, so that the check
            // below can test it under the tray setting.
            if (sources[s].value == trays[t].value) sources[s].flags |= kCapItemIsTray;
        }
    }
    Cap_FreeItemList(trays, trayCount);

    // One entry more than the sources keeps the size above zero when there are none. Rejected
    // sources merely leave room unused at the end.
    auto* offered = static_cast<BinInfo*>(GlobalAlloc(GPTR, sizeof(BinInfo) * (sourceCount + 1)));
    if (!offered) {
        freeSources();
        return 0;
    }
    WORD listed = 0;
    for (WORD s = 0; s < sourceCount; ++s) {
        // Each source gets a fresh change list, so the outcome read below belongs to that source
        // alone.
        ChangeList* list = Rule_AllocChangeList();
        if (!list) {
            GlobalFree(offered);
            freeSources();
            return 0;
        }
        const bool tray = (sources[s].flags & kCapItemIsTray) != 0;
        // Held in a wide variable because the call takes the value by address with its type beside
        // it; the low bytes serve both 16-bit types.
        ULONGLONG value = sources[s].value;
        const int r =
            Rule_ApplyChange(rules::kModeAll, printer, model, container, printerRecord, nullptr,
                             tray ? setting::kInputTray : setting::kDefaultSource,
                             tray ? ddd::kTypeUint16 : ddd::kTypeInt16, &value, list, nullptr,
                             rules::kRecordOfValue);
        // Read before the list is freed, as the outcome lives inside it.
        const WORD outcome = list->outcome;
        Rule_FreeChangeList(list);
        // A failed check differs from a refused source: it drops the whole listing, while a
        // refusal only leaves that one source out.
        if (r != rules::kOk) {
            GlobalFree(offered);
            freeSources();
            return 0;
        }
        if (outcome == rules::kOutcomeRefused || outcome == rules::kOutcomeBlocked) continue;
        offered[listed].value = sources[s].value;
        // One character more than a Windows bin slot holds, so the full name length survives here.
        // CapBins cuts it again when it fills the caller's slot.
        PutName(offered[listed].name, kCapBinNameChars + 1, sources[s].name);
        ++listed;
    }
    freeSources();
    *count = listed;
    *bins = offered;
    return 1;
}

int Cap_ListResolutions(ModelHandle* model, POINT* resolutions) {
    if (!model) return 0;
    const WORD count = FeatureItemCount(model, setting::kResolution);
    if (!resolutions) return count;
    for (WORD k = 1; k <= count; ++k) {
        ItemCopy copy;
        if (Ddd_GetSettingItemValue(model->model, model->base, setting::kResolution, k, &copy) !=
            kDddOk) {
            return 0;
        }
        // Stays 0 when the item has no value, which lists that resolution as 0 x 0 and keeps the
        // number of entries equal to the count.
        DWORD value = 0;
        if (copy.value) std::memcpy(&value, copy.value, sizeof value);
        mdl::ClearItemCopy(&copy);
        // The low word is the horizontal and the high word the vertical resolution: 0x04B00258
        // gives x = 0x0258 = 600 and y = 0x04B0 = 1200.
        resolutions[k - 1] =
            POINT{static_cast<LONG>(value & 0xFFFF), static_cast<LONG>(value >> 16)};
    }
    return count;
}

SHORT Cap_GetShort(void* container, WORD ddmid) {
    // Reads without a printer record. A setting that can't be read gives 0, and a larger number is
    // cut to 16 bits.
    return static_cast<SHORT>(Number(container, nullptr, ddmid, 0));
}

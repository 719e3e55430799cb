/*
 * Turns the current settings into readable summary text. Pg_SummaryPaperText builds one line per
 * paper use through Pg_SummaryLine, which takes the source and its details from
 * Pg_SummarySourceDetail, and puts the joined lines into a dialog control. Pg_SummaryLayoutText
 * instead fills a caller's buffer piece by piece, with Pg_SummaryAppend counting down the bytes
 * left. Text returned through a WCHAR** is allocated with GlobalAlloc and has to be freed by the
 * receiver. A setting or name that is required but cannot be read makes the whole text fail with
 * 0.
 */
#include "ui/pages/settings_summary.h"

#include <cstring>
#include <string_view>

#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/rules/change_list.h"
#include "core/rules/constraint_engine.h"
#include "core/rules/rule_vocabulary.h"
#include "core/services/sheet_services.h"
#include "core/services/spooler_forms.h"
#include "core/services/sys_locks.h"
#include "core/settings/paper_list.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "ui/controls/shared_items.h"
#include "ui/pages/page_list_field.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "value_access.h"

namespace {

constexpr UINT kPaperHeader = 5321;
constexpr UINT kOptionPaperNote = 5320;
constexpr UINT kPaperFromSetting = 9432, kPaperFromTray = 9433, kOutputHeader = 9434;
constexpr UINT kRotated = 9435, kConflict = 9446;
constexpr int kDetailChars = 128;
constexpr DWORD kCapPageList = 0xFFFF0000u + 27;
constexpr WORD kOrientation = 7, kPaperSize = 8, kPaperInput = 18, kLayout = 320;
constexpr WORD kOutputSize = 327, kOutputOrientation = 328, kOptionPaper = 332;
constexpr WORD kBooklet = 341, kPaperType = 388, kCover = 404, kBackCover = 405, kInsert = 406;
constexpr WORD kBookletBinding = 445, kInsertMedia = 447, kFinishing = 448;
constexpr WORD kFinishingFirst = 449, kFinishingOther = 450, kFeederType = 453;
constexpr WORD kInsertWithOption = 1340, kComparePapers = 1329;
constexpr LONG kSourceManual = 4, kSourceFeeder = 7, kSourceInserter = 264;
constexpr LONG kFeederTypeNone = 48, kTrayPaperUnknown = 273, kTrayMediaAny = 28;
constexpr LONG kConflictOutcome = 6;

// Indexed by kind - 1 for kinds 1 to 5, while the header table below is indexed by kind - 2, since
// kind 1 takes its header from a resource. Kind 4, for example, pairs source setting 409 with
// header setting kInsert. A new kind needs both tables and the range checks changed together.
constexpr WORD kSourceOfKind[] = {265, 407, 408, 409, 333};
constexpr WORD kHeaderOfKind[] = {kCover, kBackCover, kInsert, kOptionPaper};

std::u16string LoadText(UINT id) {
    // The zeroed buffer makes a missing resource come out as an empty text; a resource longer than
    // 255 characters is cut.
    WCHAR text[256] = {};
    LoadStringW(Sys_GetResourceModule(), id, text, 256);
    return text;
}

// A null name counts as failure, and `out` is written only on success.
bool ValueName(MessageContext* context, WORD ddmid, std::u16string* out) {
    const WCHAR* text = nullptr;
    if (!Sht_GetCurrentValueName(context, ddmid, &text) || !text) return false;
    *out = text;
    return true;
}

bool Value(MessageContext* context, WORD ddmid, LONG* value) {
    return Sht_GetSetting(context, ddmid, value) != 0;
}

// The trimming works in place on a C string, so it gets a writable, terminated copy. The result is
// read back up to the first null, because the size of the copy does not follow the trimming.
std::u16string Trimmed(const std::u16string& text, int kind) {
    std::u16string copy = text;
    copy.push_back(0);
    Utl_TrimValueName(copy.data(), kind);
    return std::u16string(copy.c_str());
}

// The model's own paper list names papers as they are; the built-in names lose their details.
std::u16string PaperName(MessageContext* context, const std::u16string& name) {
    return Ddd_HasPaperList(Sht_GetContextModel(context)) ? name : Trimmed(name, 1);
}

// The caller owns the block and frees it with GlobalFree; a failed allocation gives null.
WCHAR* NewText(const std::u16string& text) {
    auto* out = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    if (out) std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    return out;
}

bool Fits(const std::u16string& piece) {
    return piece.size() <= static_cast<size_t>(kSummaryPieceChars);
}

// The size value of a model paper record: its smallest area.
bool PaperArea(ModelHandle* model, LONG code, unsigned long long* area) {
    if (!model) return false;
    ModelRecord* raw = nullptr;
    if (Ddd_GetRecordByKey(0, model->model, model->base, ddd::kKindPaper, static_cast<WORD>(code),
                           0, &raw) != kDddOk ||
        !raw)
        return false;
    // Takes ownership of the record, which is released on every return below. The size is read
    // while this owner is alive, and its width is widened to 64 bits before multiplying so that
    // large papers cannot overflow a 32-bit product.
    const RecordPtr paper(raw);
    const SizePairValue* size = Ddd_GetPaperMinSize(paper.get());
    if (!size) return false;
    *area = static_cast<unsigned long long>(size->width) * size->height;
    return true;
}

// `out` is assigned only after both names were read. The kRotated text is added without a
// separator.
bool DescribePaperPair(MessageContext* context, WORD paper, WORD qualifier, bool rotated,
                       std::u16string* out) {
    std::u16string paperName, qualifierName;
    if (!ValueName(context, paper, &paperName) || !ValueName(context, qualifier, &qualifierName))
        return false;
    *out = PaperName(context, paperName) + u" " + qualifierName;
    if (rotated) *out += LoadText(kRotated);
    return true;
}

}  // namespace

// `state` is 0 until a part has been added and decides whether a comma goes first: "A4" and then
// "Tray 1" give "A4, Tray 1". An empty part also sets it, so callers leave out parts they do not
// want.
int Pg_SummaryAppendPart(std::u16string* text, const std::u16string& part, int* state) {
    if (!text || !state) return 0;
    if (*state) *text += u", ";
    *text += part;
    *state = 1;
    return 1;
}

// `remaining` counts bytes and includes the terminator's room. With 10 left, four characters take
// 8 and leave 2, while five would leave 0 and are refused. The buffer must already be terminated,
// since the end is found by scanning; a refusal changes neither buffer nor count.
int Pg_SummaryAppend(WCHAR* buffer, const WCHAR* text, int* remaining) {
    if (!buffer || !text || !remaining) return 0;
    const size_t chars = std::u16string_view(text).size();
    const int bytes = static_cast<int>(chars * sizeof(WCHAR));
    // The terminator needs room too: a text that uses the buffer up does not fit.
    if (*remaining - bytes <= 0) return 0;
    const size_t used = std::u16string_view(buffer).size();
    std::memcpy(buffer + used, text, (chars + 1) * sizeof(WCHAR));
    *remaining -= bytes;
    return 1;
}

// Fills up to two details of a source. The three special sources have only a second one; other
// sources are looked up as trays, where the first setting id gives `first` and the third gives
// `second`. An empty string together with a result of 1 means that there is nothing to show, not
// that reading failed.
int Pg_SummarySourceParts(LONG source, MessageContext* context, BYTE*, std::u16string* first,
                          std::u16string* second) {
    if (!context || !first || !second) return 0;
    first->clear();
    second->clear();
    LONG value = 0;
    switch (source) {
        case kSourceManual:
            return ValueName(context, kPaperType, second) ? 1 : 0;
        case kSourceFeeder:
            if (!Value(context, kFeederType, &value)) return 0;
            // The condition groups as (none or name read) ? 1 : 0, so the name is fetched only
            // when there is a value to show.
            return value == kFeederTypeNone || ValueName(context, kFeederType, second) ? 1 : 0;
        case kSourceInserter:
            if (!Value(context, kInsertMedia, &value)) return 0;
            return value == 0 || ValueName(context, kInsertMedia, second) ? 1 : 0;
        default:
            break;
    }
    WORD ids[kTraySettingCount] = {};
    // The range is tested before the cast, as 65537 would otherwise be looked up as source 1.
    if (source < 0 || source > 0xFFFF || !Sys_GetTraySettingIds(static_cast<WORD>(source), ids))
        return 0;
    if (!Value(context, ids[0], &value)) return 0;
    // The placeholder value leaves the detail empty; any other value must have a name, or the
    // whole lookup fails.
    if (value != kTrayPaperUnknown && !ValueName(context, ids[0], first)) return 0;
    if (!Value(context, ids[2], &value)) return 0;
    if (value != kTrayMediaAny && !ValueName(context, ids[2], second)) return 0;
    return 1;
}

// Composes the source name and its details, such as "Tray 1(A4, Plain)" when trimming leaves these
// words alone. After the argument check `text` is null on every failure.
int Pg_SummarySourceDetail(int kind, MessageContext* context, BYTE* settings, WCHAR** text,
                           int maximumChars) {
    if (!context || !text || kind < 1 || kind > 5) return 0;
    *text = nullptr;
    const WORD sourceSetting = kSourceOfKind[kind - 1];
    std::u16string detail;
    LONG source = 0;
    if (!ValueName(context, sourceSetting, &detail) || !Value(context, sourceSetting, &source))
        return 0;
    std::u16string first, second;
    if (!Pg_SummarySourceParts(source, context, settings, &first, &second)) return 0;
    // An overlong detail is dropped instead of failing the line. The length is measured before
    // trimming.
    if (first.size() >= kDetailChars) first.clear();
    if (second.size() >= kDetailChars) second.clear();
    if (!first.empty() || !second.empty()) {
        detail += u"(";
        if (!first.empty()) detail += Trimmed(first, 1);
        if (!first.empty() && !second.empty()) detail += u", ";
        if (!second.empty()) detail += Trimmed(second, 2);
        detail += u")";
    }
    // The limit includes the terminator: with 128, the longest accepted text has 127 characters.
    if (detail.size() >= static_cast<size_t>(maximumChars)) return 0;
    *text = NewText(detail);
    return *text ? 1 : 0;
}

// Joins the parts in a fixed order: paper name for kind 1, option note for kinds 2 and 5, source,
// then page list for kind 4. The header is looked up and measured even when `withHeader` is 0, so
// a header problem fails the line either way.
int Pg_SummaryLine(int kind, MessageContext* context, BYTE* settings, BYTE* printerData,
                   WCHAR** text, int withHeader) {
    if (!context || !text || kind < 1 || kind > 5) return 0;
    *text = nullptr;
    std::u16string header;
    if (kind == 1) {
        header = LoadText(kPaperHeader);
    } else {
        const WCHAR* name = nullptr;
        if (!Sht_GetSettingName(context, kHeaderOfKind[kind - 2], &name) || !name) return 0;
        header = std::u16string(name) + u": ";
    }
    if (!Fits(header)) return 0;
    std::u16string body;
    int appended = 0;
    if (kind == 1) {
        std::u16string paper;
        if (!ValueName(context, kPaperSize, &paper)) return 0;
        paper = PaperName(context, paper);
        if (!Fits(paper)) return 0;
        Pg_SummaryAppendPart(&body, paper, &appended);
    }
    LONG flag = 0;
    // The two kinds test differently: any nonzero flag adds the note for kind 2, but only 1 does
    // for kind 5. A flag that cannot be read just leaves the note out.
    if ((kind == 2 && Value(context, kInsertWithOption, &flag) && flag != 0) ||
        (kind == 5 && Value(context, kOptionPaper, &flag) && flag == 1)) {
        const std::u16string note = LoadText(kOptionPaperNote);
        if (!Fits(note)) return 0;
        Pg_SummaryAppendPart(&body, note, &appended);
    }
    WCHAR* detail = nullptr;
    // Passing kDetailChars already bounds this part, so it needs no separate length check.
    if (!Pg_SummarySourceDetail(kind, context, settings, &detail, kDetailChars)) return 0;
    const std::u16string source(detail);
    GlobalFree(detail);
    Pg_SummaryAppendPart(&body, source, &appended);
    if (kind == 4) {
        // The page numbers live in consecutive settings, so their bindings are generated from the
        // first id.
        SettingBinding bindings[kPageListMaximumCount] = {};
        for (int n = 0; n < kPageListMaximumCount; ++n)
            bindings[n].ddmid = static_cast<WORD>(kFirstPageNumberSetting + n);
        // A list too long for the line leaves it out; a list that cannot be read fails the line.
        WCHAR whole[kPageListMaximumCount * 6 + 1] = {};
        if (!Pg_PageListFormat(whole, sizeof whole, context->window, settings, printerData,
                               bindings, kPageListMaximumCount))
            return 0;
        const std::u16string pages = u"(" + std::u16string(whole) + u")";
        // The first character is tested because an empty list would otherwise appear as "()".
        if (whole[0] && Fits(pages)) Pg_SummaryAppendPart(&body, pages, &appended);
    }
    *text = NewText(withHeader ? header + body : body);
    return *text ? 1 : 0;
}

// The additional lines are built before the paper line, which gets its header only if at least one
// of them exists. The control is written last, so a failure on the way leaves its old text in
// place.
int Pg_SummaryPaperText(MessageContext* context) {
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    if (!context || !Sht_GetContextSettings(context, &settings, &printerData)) return 0;
    const SheetState* state = Sht_GetWindowState(context->window);
    std::u16string further;
    bool any = false;
    // Adds the line break in front of each additional line, so the joined text has none at its
    // end.
    const auto addLine = [&](int kind) {
        WCHAR* line = nullptr;
        if (!Pg_SummaryLine(kind, context, settings, printerData, &line, 1)) return false;
        further += u"\r\n";
        further += line;
        GlobalFree(line);
        any = true;
        return true;
    };
    LONG value = 0;
    if (Sht_TestCapability(state, kCapPageList)) {
        for (int kind = 2; kind <= 4; ++kind) {
            // The header settings also act as switches: the setting that names a line tells
            // whether the line is shown.
            if (!Value(context, kHeaderOfKind[kind - 2], &value)) return 0;
            if (value == 1 && !addLine(kind)) return 0;
        }
    } else {
        if (!Value(context, kOptionPaper, &value)) return 0;
        // Any nonzero value shows this line, although Pg_SummaryLine adds the option note for 1
        // only.
        if (value != 0 && !addLine(5)) return 0;
    }
    WCHAR* first = nullptr;
    if (!Pg_SummaryLine(1, context, settings, printerData, &first, any ? 1 : 0)) return 0;
    const std::u16string text = std::u16string(first) + further;
    GlobalFree(first);
    return SetDlgItemTextW(context->window, kPaperSummaryControl, text.c_str()) ? 1 : 0;
}

// `remaining` is in bytes and must cover at least the terminator. The seven settings are read
// before anything is appended, so a failure there leaves an empty buffer; a later failure can
// leave the pieces written so far.
int Pg_SummaryLayoutText(MessageContext* context, WCHAR* buffer, int* remaining) {
    if (!context || !buffer || !remaining || *remaining < static_cast<int>(sizeof(WCHAR))) return 0;
    buffer[0] = 0;
    LONG input = 0, layout = 0, booklet = 0, paper = 0, output = 0, finishing = 0, compare = 0;
    if (!Value(context, kPaperInput, &input) || !Value(context, kLayout, &layout) ||
        !Value(context, kBooklet, &booklet) || !Value(context, kPaperSize, &paper) ||
        !Value(context, kOutputSize, &output) || !Value(context, kFinishing, &finishing) ||
        !Value(context, kComparePapers, &compare))
        return 0;
    const auto append = [&](const std::u16string& text) {
        return Pg_SummaryAppend(buffer, text.c_str(), remaining) != 0;
    };
    if (!append(LoadText(input == 0 ? kPaperFromSetting : kPaperFromTray))) return 0;
    if (layout != 0) {
        std::u16string name;
        if (!ValueName(context, kLayout, &name)) return 0;
        // Only the last comma is removed and the space after it stays: "4 pages, across" becomes
        // "4 pages across". The comma then serves to separate the summary's own pieces.
        const size_t comma = name.rfind(u',');
        if (comma != std::u16string::npos) name.erase(comma, 1);
        if (!append(u", " + name)) return 0;
    }
    if (booklet != 0) {
        SheetState* state = Sht_GetWindowState(context->window);
        BYTE* settings = nullptr;
        BYTE* printerData = nullptr;
        if (!state || !Sht_GetContextSettings(context, &settings, &printerData)) return 0;
        const ChangeListPtr list(Rule_AllocChangeList());
        // Runs the rules for the binding setting to learn the outcome. A conflict outcome shows
        // the conflict text in place of the binding's value name.
        if (!list || Rule_ApplyChange(0, state->printer, state->model, settings, printerData,
                                      nullptr, kBookletBinding, 0, nullptr, list.get(), nullptr,
                                      rules::kRecordFeature) != rules::kOk)
            return 0;
        std::u16string binding;
        if (list->outcome == kConflictOutcome) {
            binding = LoadText(kConflict);
        } else if (!ValueName(context, kBookletBinding, &binding)) {
            return 0;
        }
        std::u16string name;
        if (!ValueName(context, kBooklet, &name)) return 0;
        // For this value only the part from the last opening bracket is kept, as in "Booklet (2
        // sheets)" giving "(2 sheets)". A name without a bracket stays whole.
        if (booklet == 5) {
            const size_t open = name.rfind(u'(');
            if (open != std::u16string::npos) name = name.substr(open);
        }
        if (!append(u", " + binding + u" " + name)) return 0;
    }
    if (layout == 9 || layout == 10 || booklet == 5) {
        bool firstRotated = false, secondRotated = false;
        // Without the comparison neither paper gets the kRotated text. With it exactly one does:
        // areas of 124740 for the paper and 62370 for the output mark the first, while equal areas
        // mark the second.
        if (compare != 0) {
            unsigned long long first = 0, second = 0;
            if (!PaperArea(Sht_GetContextModel(context), paper, &first) ||
                !PaperArea(Sht_GetContextModel(context), output, &second))
                return 0;
            firstRotated = second < first;
            secondRotated = !firstRotated;
        }
        std::u16string from, to;
        // The order within the condition matters: both descriptions have to be filled before the
        // append uses them.
        if (!DescribePaperPair(context, kPaperSize, kOrientation, firstRotated, &from) ||
            !DescribePaperPair(context, kOutputSize, kOutputOrientation, secondRotated, &to) ||
            !append(u"\r\n" + LoadText(kOutputHeader) + from + u", " + to))
            return 0;
    }
    if (finishing != 0) {
        std::u16string name;
        if (!ValueName(context, kFinishing, &name)) return 0;
        std::u16string text = u"\r\n" + name;
        // Value 1 takes its detail from kFinishingFirst and values 2 to 4 from kFinishingOther.
        // Other values give 0, which stands for no detail, so the name appears without brackets.
        const WORD detail = finishing == 1                     ? kFinishingFirst
                            : finishing >= 2 && finishing <= 4 ? kFinishingOther
                                                               : 0;
        if (detail) {
            std::u16string detailName;
            if (!ValueName(context, detail, &detailName)) return 0;
            text += u" (" + detailName + u")";
        }
        if (!append(text)) return 0;
    }
    return 1;
}

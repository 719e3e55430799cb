// The built-in rules as a table: the DDMIDs a rule covers, the facts it reads first (a failed
// read answers kFailed before anything is decided), and its decision. A covered rule replaces
// the outcome rather than ranking it: it is the first step of the engine and stands alone.
// The stamps store is reached through stamp_store_hooks.h only.
#include "core/rules/builtin_rules.h"

#include <cstring>
#include <iterator>

#include "core/model/model_defaults.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/rules/paper_fit.h"
#include "core/rules/rule_vocabulary.h"
#include "core/rules/stamp_store_hooks.h"
#include "core/services/com_probe.h"
#include "core/services/config_file.h"
#include "core/services/sys_locale.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "core/storage/stamp_store.h"
#include "ddm/shared/model_vocabulary.h"
#include "setting_ids.h"

using namespace rules;

namespace {

// Facts a rule reads before it decides.
enum Fact : WORD {
    // Each value is a separate bit, so a rule's facts mask can OR several of them and ReadFacts
    // can test each one on its own.
    kFactStampName = 0x01,
    kFactPrintStyle = 0x02,
    kFactEmfSpooling = 0x04,
    kFactStampSource = 0x08,
    kFactJobOwnerPrompt = 0x10,
    kFactOsCode = 0x20,
    kFactStampCount = 0x40,
    kFactJobOwnerTool = 0x80,
};

// A fact whose bit the rule does not set keeps the default given here, for instance an empty stamp
// name, and nothing tells the decision that it was never read.
struct Facts {
    bool stampNameEmpty = true;
    const WCHAR* stampName = nullptr;
    LONG printStyle = 0;
    LONG emfSpooling = 0;
    bool stampSourceEmpty = true;
    LONG jobOwnerPrompt = 0;
    WORD osCode = 0;
    DWORD stampCount = 0;
    int jobOwnerTool = 0;  // 1 when the component can be created
};

// Holds references to the caller's context, request and facts, so it is good only for the duration
// of one decide call.
struct Call {
    HANDLE printer;
    const RuleContext& context;
    const ChangeRequest& request;
    const Facts& facts;
    // Rules split on this: PaperSize and PrintStyle have nothing to say without a value, while
    // StampStyle and AccountMode can refuse only when there is none.
    bool HasValue() const { return request.value != nullptr; }
    SettingValue Value() const { return RequestedValue(request); }
};

// A decision: covered with an outcome and up to two settings named, not covered, or a failure.
struct Verdict {
    // With anything but kOk here, Rule_EvaluateBuiltinRules returns this code at once and ignores
    // the other fields.
    int result = kOk;
    WORD outcome = kOutcomeNone;
    WORD named[2] = {};
    WORD namedCount = 0;
};
// Zero stands for no setting, so the count follows from the arguments: kLayoutGrid with kStampName
// gives 2, a single ID gives 1, and a zero first gives 0 even if second is set.
Verdict Outcome(WORD outcome, WORD first = 0, WORD second = 0) {
    return Verdict{kOk, outcome, {first, second}, static_cast<WORD>(first ? (second ? 2 : 1) : 0)};
}
// Lets a decision decline although its table row matched; the caller's list then stays untouched,
// unlike with Outcome(kOutcomeNone).
Verdict NotCovered() {
    return Verdict{kNotCovered};
}
Verdict Failed() {
    return Verdict{kFailed};
}

bool IsNumber(WORD type) {
    return NumberWidth(type) != 0;
}

// Both ends of the stampless range are included. Such a paper conflicts only with a stamp that is
// already named, and the answer then names the stamp setting.
Verdict PaperSize(const Call& c) {
    if (!c.HasValue()) return Outcome(kOutcomeNone);
    if (!IsNumber(c.request.type)) return Failed();
    const LONG paper = c.Value().Int();
    const bool stampless = paper >= kFirstStamplessPaper && paper <= kLastStamplessPaper;
    return stampless && !c.facts.stampNameEmpty ? Outcome(kOutcomeAsk, setting::kStampName)
                                                : Outcome(kOutcomeNone);
}

Verdict PrintStyle(const Call& c) {
    if (!c.HasValue()) return Outcome(kOutcomeNone);
    if (!IsNumber(c.request.type)) return Failed();
    return c.Value().Int() == kPrintStyleMultiple && !c.facts.stampNameEmpty
               ? Outcome(kOutcomeAsk, setting::kStampName)
               : Outcome(kOutcomeNone);
}

Verdict ColourMatching(const Call& c) {
    if (!c.HasValue()) return Outcome(kOutcomeNone);
    // Stricter than the IsNumber test of the other rules: a number of another type is a failure
    // here too.
    if (c.request.type != kDdmUint16) return Failed();
    if (static_cast<DWORD>(c.Value().Int()) != kColourMatchingBySystem)
        return Outcome(kOutcomeNone);
    const WORD os = c.facts.osCode;
    // Only these four codes count as old; an OS code that is not listed is let through.
    const bool old = os == kOs9xBefore4 || os == kOs9x4 || os == kOsNtBefore4 || os == kOsNt4;
    return Outcome(old ? kOutcomeRefused : kOutcomeNone);
}

Verdict StampChoice(const Call& c) {
    if (!c.HasValue()) return Outcome(kOutcomeNone);
    // The type has to be checked before the slot is read, because the slot is taken as a pointer
    // to text below.
    if (c.request.type != kDdmText) return Failed();
    const auto* name = static_cast<const WCHAR*>(Ddm_SlotPointer(c.request.value));
    // With spooling off there is no conflict to ask about, so the stamp store is not consulted at
    // all.
    if (!name || c.facts.emfSpooling == 0) return Outcome(kOutcomeNone);
    StampRecord stamp{};
    // A stamp the store cannot hand back counts as missing. One with an image is drawn through
    // EMF spooling.
    if (Rule_GetStoredStamp(c.printer, name, &stamp, c.context.model) != kStampOk)
        return Outcome(kOutcomeNone);
    return stamp.imageFile[0] ? Outcome(kOutcomeAsk, setting::kEmfSpooling) : Outcome(kOutcomeNone);
}

Verdict AlwaysBlocked(const Call&) {
    return Outcome(kOutcomeBlocked);
}

// Still a covered answer: the outcome is written and the re-evaluation IDs are added, which
// NotCovered would skip.
Verdict Unconstrained(const Call&) {
    return Outcome(kOutcomeNone);
}

// Serves two table rows, kStampFirstPageOnly and kStampStyleCheck. Both settings are named
// whichever of the two conditions caused the refusal.
Verdict StampStyle(const Call& c) {
    if (!c.HasValue() && (c.facts.printStyle == kPrintStyleMultiple || c.facts.stampNameEmpty))
        return Outcome(kOutcomeRefused, setting::kLayoutGrid, setting::kStampName);
    return Outcome(kOutcomeNone);
}

Verdict StampExists(const Call& c) {
    if (c.HasValue()) return Outcome(kOutcomeNone);
    // The order matters: the store is asked for the name only once the style is known not to be
    // multiple and the name not to be empty.
    const bool missing =
        c.facts.printStyle == kPrintStyleMultiple || c.facts.stampNameEmpty ||
        Rule_StoredStampExists(c.printer, c.facts.stampName, c.context.model) != kStampOk;
    return missing ? Outcome(kOutcomeRefused, setting::kLayoutGrid, setting::kStampName)
                   : Outcome(kOutcomeNone);
}

Verdict StampCount(const Call& c) {
    if (!c.HasValue() && c.facts.printStyle == kPrintStyleMultiple)
        return Outcome(kOutcomeRefused, setting::kLayoutGrid);
    // Reached with or without a value. Holding exactly kStampMaxCount stamps already asks, since
    // the limit itself is included.
    return c.facts.stampCount >= static_cast<DWORD>(kStampMaxCount)
               ? Outcome(kOutcomeAskStrong, setting::kStampName)
               : Outcome(kOutcomeNone);
}

// With a value, only switching spooling on while a stamp source is set leads to a question;
// switching it off is not covered. Without a value, the result depends on whether the special
// settings enforce a nonzero job type.
Verdict EmfSpooling(const Call& c) {
    if (c.HasValue()) {
        if (NumberWidth(c.request.type) != 4) return Failed();
        return c.Value().Int() != 0 && !c.facts.stampSourceEmpty
                   ? Outcome(kOutcomeAsk, setting::kStampNameList)
                   : NotCovered();
    }
    const auto* special = static_cast<const SpecialSettings*>(c.context.model->specialSettings);
    ULONGLONG slot = 0;
    WORD type = 0;
    // slot is meaningful only after Cfg_GetSpecialValue succeeds, so the test for nonzero must
    // stay last in this chain.
    if (Cfg_IsSpecialEnforced(setting::kJobType, special) &&
        Cfg_GetSpecialValue(setting::kJobType, special, &slot, &type) && slot != 0)
        return Outcome(kOutcomeEnforced, setting::kJobType);
    return NotCovered();
}

// Refuses only when the owner prompt is on and its component can be created. If either is lacking,
// the prompt does not stand in the way and the rule declines.
Verdict AccountMode(const Call& c) {
    if (!c.HasValue() && c.facts.jobOwnerPrompt != 0 && c.facts.jobOwnerTool == 1)
        return Outcome(kOutcomeRefused, setting::kJobOwnerPrompt);
    return NotCovered();
}

// Any probe result other than 1 blocks the prompt, because its component cannot be created then.
Verdict JobOwnerPrompt(const Call& c) {
    if (!c.HasValue() && c.facts.jobOwnerTool != 1) return Outcome(kOutcomeBlocked);
    return NotCovered();
}

// first and last are both part of the range. decide runs only after every fact in the mask has
// been read, so a mask must name each fact its function uses.
struct BuiltinRule {
    WORD first, last;
    WORD facts;
    Verdict (*decide)(const Call&);
};
constexpr WORD kStampFacts = kFactPrintStyle | kFactStampName;
// The first matching row wins, so a new range that overlaps an earlier one would be hidden by it
// for the shared IDs. A decision that starts using another fact needs that bit added in its row.
constexpr BuiltinRule kRules[] = {
    {setting::kPaperSize, setting::kPaperSize, kFactStampName, PaperSize},
    {setting::kPageLayout, setting::kPageLayout, kFactStampName, PrintStyle},
    {setting::kColorMatching, setting::kColorMatching, kFactOsCode, ColourMatching},
    {setting::kStampNameList, setting::kStampNameList, kFactEmfSpooling | kStampFacts, StampChoice},
    {setting::kInvertedFlag, setting::kInvertedFlag, 0, AlwaysBlocked},
    {setting::kStampFirstPageOnly, setting::kStampFirstPageOnly, kStampFacts, StampStyle},
    {kStampStyleCheck, kStampStyleCheck, kStampFacts, StampStyle},
    {kStampExistsCheck, kStampExistsCheck, kStampFacts, StampExists},
    {kStampCountCheck, kStampCountCheck, kFactStampCount | kFactEmfSpooling | kStampFacts,
     StampCount},
    {setting::kEmfSpooling, setting::kEmfSpooling, kFactStampSource, EmfSpooling},
    {setting::kUnconstrained, setting::kUnconstrained, 0, Unconstrained},
    {setting::kAccountMode, setting::kAccountMode, kFactJobOwnerPrompt | kFactJobOwnerTool,
     AccountMode},
    {setting::kJobOwnerPrompt, setting::kJobOwnerPrompt, kFactJobOwnerTool, JobOwnerPrompt},
};

// False means the read failed; an empty text is a success reported through empty. Callers that
// need only the emptiness pass null for text.
bool ReadText(const RuleContext& c, WORD ddmid, const WCHAR** text, bool* empty) {
    SettingValue v;
    if (ReadStored(c, ddmid, &v) != kDdmOk) return false;
    *empty = v.IsEmptyText();
    if (text) *text = static_cast<const WCHAR*>(Ddm_SlotPointer(&v.slot));
    return true;
}

// Stops at the first wanted fact that cannot be read, and the rule then fails as a whole. Some
// facts may already be filled in by then, so f must not be used after false.
bool ReadFacts(HANDLE printer, const RuleContext& c, WORD wanted, Facts* f) {
    const auto number = [&](WORD fact, WORD ddmid, LONG* value) {
        // An unwanted fact counts as success, which lets the calls below be chained with ||. The
        // null argument means the pending request is not handed to this read, unlike in
        // Rule_CheckLayoutPaperFit.
        return !(wanted & fact) || ReadCurrentInt(c, nullptr, ddmid, value);
    };
    if ((wanted & kFactStampName) &&
        !ReadText(c, setting::kStampName, &f->stampName, &f->stampNameEmpty))
        return false;
    if ((wanted & kFactStampSource) &&
        !ReadText(c, setting::kStampImage, nullptr, &f->stampSourceEmpty))
        return false;
    if (!number(kFactPrintStyle, setting::kPageLayout, &f->printStyle) ||
        !number(kFactEmfSpooling, setting::kEmfSpooling, &f->emfSpooling) ||
        !number(kFactJobOwnerPrompt, setting::kJobOwnerPrompt, &f->jobOwnerPrompt))
        return false;
    // Success is 1 here, not the zero or status constants that the neighbouring calls are compared
    // with.
    if ((wanted & kFactOsCode) && Sys_GetOsCode(&f->osCode) != 1) return false;
    if ((wanted & kFactStampCount) &&
        Rule_CountStoredStamps(printer, &f->stampCount, c.model) != kStampOk)
        return false;
    if (wanted & kFactJobOwnerTool) {
        // The probe cannot run without the model's data file.
        if (!c.model->model || !c.model->model->loaded) return false;
        DWORD capabilities[2] = {};
        // The model's capability bits are the input of the COM probe, so they have to be fetched
        // first.
        Ddd_GetCapabilityBits(c.model->model, capabilities);
        if (!Sys_ProbeComClass(capabilities, &f->jobOwnerTool)) return false;
    }
    return true;
}

// Returns a zero-terminated list: GPTR clears the block and one extra WORD stays zero, so four IDs
// take five WORDs, or 10 bytes. The caller owns the block and frees it with GlobalFree; null means
// the allocation failed.
WORD* NewIdBlock(const WORD* ids, size_t count) {
    auto* block = static_cast<WORD*>(GlobalAlloc(GPTR, (count + 1) * sizeof(WORD)));
    if (block) std::memcpy(block, ids, count * sizeof(WORD));
    return block;
}

}  // namespace

// Finds the row for the request's DDMID, reads its facts, then lets it decide. kNotCovered comes
// back both when no row matches and when the row's decision declines. The unnamed change list is
// not used.
int Rule_EvaluateBuiltinRules(HANDLE printer, const RuleContext* context,
                              const ChangeRequest* request, const ChangeList*, ChangeList* list,
                              WORD** outList, WORD* outCount) {
    if (!context || !context->model || !request || !list) return kFailed;
    const BuiltinRule* rule = nullptr;
    for (const BuiltinRule& r : kRules) {
        if (request->ddmid >= r.first && request->ddmid <= r.last) {
            rule = &r;
            break;
        }
    }
    if (!rule) return kNotCovered;

    Facts facts;
    if (!ReadFacts(printer, *context, rule->facts, &facts)) return kFailed;
    const Verdict v = rule->decide(Call{printer, *context, *request, facts});
    if (v.result != kOk) return v.result;

    // Written before the ID lists grow, so after kNoMemory the outcome is already set while the
    // IDs may be incomplete.
    list->outcome = v.outcome;
    // The named settings are dropped unless the caller passes both the list and its count.
    if (outList && outCount &&
        Rule_AddIdsToList(kEngineRoom, outList, outCount, v.named, v.namedCount) != kOk)
        return kNoMemory;
    // Runs for every covered outcome, kOutcomeNone included.
    return Rule_AddReevaluationIds(list, request->ddmid) == kOk ? kOk : kNoMemory;
}

// For a fixed paper the record's minimum printable size is the answer. For a user paper, minimum
// and maximum are limits, and the size is worked out from the current paper size less its margins.
int Rule_GetPrintableSize(const RuleContext* context, WORD code, LONG* width, LONG* length) {
    if (!context || !context->model || !width || !length) return kFailed;
    ModelRecord* raw = nullptr;
    if (Ddd_GetRecordByKey(0, context->model->model, context->model->base, ddd::kKindPaper, code, 0,
                           &raw) != kDddOk)
        return kFailed;
    // Takes ownership at once, so every return below releases the record.
    const RecordPtr paper(raw);
    const SizePairValue* low = Ddd_GetPaperMinPrintable(paper.get());
    const SizePairValue* high = Ddd_GetPaperMaxPrintable(paper.get());
    if (!low || !high) return kFailed;
    if (!Ddm_IsUserPaperCode(code)) {
        *width = low->width;
        *length = low->height;
        return kOk;
    }
    SizePairValue leftTop, rightBottom;
    LONG w = 0, l = 0;
    if (Ddd_GetPaperMargins(paper.get(), &leftTop, &rightBottom) != kDddOk ||
        !Rule_GetPaperSize(context, code, &w, &l))
        return kFailed;
    // For example, a width of 2100 with margins of 50 on each side leaves 2000, and limits of 1000
    // to 1900 turn that into 1900.
    const auto limit = [](LONG v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : v; };
    *width = limit(w - leftTop.width - rightBottom.width, low->width, high->width);
    *length = limit(l - leftTop.height - rightBottom.height, low->height, high->height);
    return kOk;
}

// The result is kOk, kFailed or one of the two layout outcomes. involved gets a block, owned by
// the caller, only along with a layout outcome; otherwise it is null.
int Rule_CheckLayoutPaperFit(const RuleContext* context, const ChangeRequest* request,
                             WORD** involved) {
    if (involved) *involved = nullptr;
    if (!context || !context->model) return kFailed;
    const RuleContext& c = *context;
    LONG layout = 0, style = 0, zoomGiven = 0;
    if (!ReadCurrentInt(c, request, setting::kLayoutGrid, &layout) ||
        !ReadCurrentInt(c, request, setting::kPageLayout, &style) ||
        !ReadCurrentInt(c, request, setting::kZoomOn, &zoomGiven))
        return kFailed;
    // Only the multiple style with a given zoom can clash, so other jobs pass without their paper
    // records being read.
    if (style != kPrintStyleMultiple || zoomGiven == 0) return kOk;
    // The grid is packed into two bytes, across in the high one and down in the low one: 0x0203
    // means 2 across and 3 down.
    const long long across = (layout >> 8) & 0xFF;
    const long long down = layout & 0xFF;

    LONG paper = 0, output = 0, zoom = 0;
    if (!ReadCurrentInt(c, request, setting::kPaperSize, &paper) ||
        !ReadCurrentInt(c, request, setting::kOutputPaper, &output) ||
        !ReadCurrentInt(c, request, setting::kZoomPercent, &zoom))
        return kFailed;
    // This value means "same as the page" and has to be replaced by the real code before the
    // printable size is looked up.
    if (output == kPaperAsPaperSize) output = paper;
    LONG pw = 0, pl = 0, qw = 0, ql = 0;
    if (Rule_GetPrintableSize(context, static_cast<WORD>(paper), &pw, &pl) != kOk ||
        Rule_GetPrintableSize(context, static_cast<WORD>(output), &qw, &ql) != kOk)
        return kFailed;

    // In 64 bits: a page size times a zoom percentage does not fit 32.
    const bool turned = layout == kLayoutTurned;
    // Space left over in hundredths of a unit, the factor 100 matching the zoom percentage. With
    // sheets and page 2000 wide and 2 across, zoom 150 gives 400000 - 300000 = 100000, which fits;
    // zoom 250 gives -100000, an overlap.
    const long long x = (turned ? ql : qw) * across * 100 - 1LL * pw * zoom;
    const long long y = (turned ? qw : ql) * down * 100 - 1LL * pl * zoom;
    int result = x < 0 || y < 0 ? kOutcomeLayoutOverlap : kOk;
    // In the unturned case, a remainder of at least one whole sheet in both directions means the
    // grid is too large: 2 by 2 at zoom 100 with equal papers leaves exactly one sheet each way.
    // The && belongs to that case alone, as ?: binds more loosely.
    if (turned ? y > qw * 100LL : x >= qw * 100LL && y >= ql * 100LL)
        result = kOutcomeLayoutOversize;
    if (result == kOk || !involved) return result;

    constexpr WORD kInvolved[] = {setting::kPaperSize, setting::kOutputPaper, setting::kLayoutGrid,
                                  setting::kZoomOn, setting::kZoomPercent};
    // Has room for all five IDs. The setting being changed is left out, so n is 4 if it is one of
    // them and 5 otherwise.
    WORD others[std::size(kInvolved)] = {};
    size_t n = 0;
    for (WORD id : kInvolved)
        if (!request || id != request->ddmid) others[n++] = id;
    *involved = NewIdBlock(others, n);
    // A failed allocation turns the outcome into kFailed, so a caller that asked for the list
    // never gets a layout outcome without one.
    return *involved ? result : kFailed;
}

// The rules UI: what happens between a value chosen in a control and the settings written. The
// table below says how each setting's change is handled; the constraint engine of the core
// decides, this file asks the user where the decision needs an answer and commits what was
// accepted. Every answer but 4 (changed) leaves the caller without a changed list.
#include "ui/sheet/rules_ui.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/layout/finishing_rules.h"
#include "core/model/model_defaults.h"
#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/rules/constraint_messages.h"
#include "core/rules/model_rules.h"
#include "core/rules/output_destination.h"
#include "core/rules/rule_commit.h"
#include "core/services/capability_bits.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "setting_ids.h"
#include "setting_table.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/edit_facts.h"

namespace {

// Kinds of the table, by the handling the engine's mapper gives them.
constexpr WORD kRange = 8;              // 0x08
// The kinds are sums of bits, for example 12 = 8 + 4, 36 = 32 + 4 and 100 = 64 + 32 + 4. The
// functions below test single bits of a kind, so a new kind has to be composed from the same bits.
constexpr WORD kRangeThenAsk = 12;      // 0x0C
constexpr WORD kStampCount = 16;        // 0x10
constexpr WORD kAskWithStamps = 36;     // 0x24
constexpr WORD kAskLayout = 68;         // 0x44
constexpr WORD kAskLayoutStamps = 100;  // 0x64
// Used in the first column of settings 295 and 7, so it applies to them only when the request
// carries no value.
constexpr WORD kRefuse = 1;
constexpr WORD kAskFinishing = 132;         // 0x84
constexpr WORD kSame = kRuleKindTakeFirst;  // the with-value column defers to the first

// Settings whose current value still runs the rules: a tray or destination chosen again must
// still bring its dependants in line.
constexpr WORD kRecheckedWhenCurrent[] = {263, 266};

// Each row holds the DDMID, the kind without a value and the kind with one. Setting 296 is handled
// as 36 without a value and as 68 with one, while 262 is 68 in both cases. The zero row ends the
// scan in Sht_RuleKindOf and must stay last.
constexpr DependencyRule kDependencyRules[] = {
    {11, kRangeThenAsk, kSame},     {12, kRangeThenAsk, kSame},
    {1814, kRangeThenAsk, kSame},   {1801, kRangeThenAsk, kSame},
    {1802, kRangeThenAsk, kSame},   {1812, kRangeThenAsk, kSame},
    {8210, kRangeThenAsk, kSame},   {323, kRangeThenAsk, kSame},
    {451, kRange, kSame},           {452, kRange, kSame},
    {268, kRange, kSame},           {269, kRange, kSame},
    {460, kRange, kSame},           {461, kRange, kSame},
    {274, kRange, kSame},           {275, kRange, kSame},
    {276, kRange, kSame},           {277, kRange, kSame},
    {278, kRange, kSame},           {279, kRange, kSame},
    {280, kRange, kSame},           {281, kRange, kSame},
    {282, kRange, kSame},           {283, kRange, kSame},
    {284, kRange, kSame},           {285, kRange, kSame},
    {324, kRange, kSame},           {401, kRange, kSame},
    {392, kRange, kSame},           {395, kRange, kSame},
    {398, kRange, kSame},           {393, kRange, kSame},
    {402, kRange, kSame},           {396, kRange, kSame},
    {399, kRange, kSame},           {403, kRange, kSame},
    {394, kRange, kSame},           {397, kRange, kSame},
    {400, kRange, kSame},           {263, kRange, kSame},
    {306, kRange, kSame},           {359, kRange, kSame},
    {385, kRange, kSame},           {311, kRange, kSame},
    {309, kRange, kSame},           {310, kRange, kSame},
    {1863, kRange, kSame},          {1864, kRange, kSame},
    {1856, kRange, kSame},          {0x9001, kStampCount, kSame},
    {272, kStampCount, kSame},      {296, kAskWithStamps, kAskLayout},
    {321, kAskLayoutStamps, kSame}, {8, kAskLayoutStamps, kSame},
    {262, kAskLayout, kSame},       {295, kRefuse, kAskFinishing},
    {7, kRefuse, kAskFinishing},    {1333, kAskWithStamps, kSame},
    {298, kAskWithStamps, kSame},   {0, 0, 0},
};
// The end row is not counted. The assertions below fix the number of rows and the end mark, so
// adding a row means raising the number too.
constexpr std::size_t kDependencyRuleCount = std::size(kDependencyRules) - 1;
static_assert(kDependencyRuleCount == 59);
static_assert(kDependencyRules[kDependencyRuleCount].ddmid == 0);

// Sht_RuleKindOf stops at the first match, so a second row for the same DDMID would never take
// effect. Checking the pairs at compile time turns such a row into a build error.
constexpr bool RowsAreUnique() {
    for (std::size_t i = 0; i < kDependencyRuleCount; ++i)
        for (std::size_t j = i + 1; j < kDependencyRuleCount; ++j)
            if (kDependencyRules[i].ddmid == kDependencyRules[j].ddmid) return false;
    return true;
}
static_assert(RowsAreUnique());

// The finishing settings recomputed after an orientation change, in the order they are written:
// each mapping reads the settings its predecessors wrote.
constexpr WORD kBindingEdgeCode = 325;  // the binding edge as the device takes it
// BindingEdge goes through Lay_MapBindingEdge. The other two share Lay_MapFinishingBack, which
// tells them apart by the step's target setting.
enum class FinishingMap { BindingEdge, StapleBack, PunchBack };
struct FinishingStep {
    WORD source;  // the device-side setting read as the record's position
    WORD target;
    FinishingMap map;
};
constexpr FinishingStep kFinishingSteps[] = {
    {kBindingEdgeCode, setting::kBindingPosition, FinishingMap::BindingEdge},
    {setting::kStapleDevicePosition, setting::kStaple, FinishingMap::StapleBack},
    {setting::kPunchDevicePosition, setting::kPunch, FinishingMap::PunchBack},
};
// Setting 295, the binding class the finishing maps turn by.
constexpr WORD kFinishingEdge = setting::kNupCount;

// Without this capability Sht_UpdateOutputBin leaves the settings as they are and reports success.
constexpr DWORD kCapDerivedOutputBin = kCapabilityBitForm + 40;
// A first byte of 15 in setting 4359 means the finisher decides the destination itself.
constexpr BYTE kFinisherKeepsDestination = 15;

// The control type Sht_FindEditForSetting looks for; items of other types have no edit facts to
// give.
constexpr WORD kControlEdit = 4;

constexpr UINT kStampsFullText = 427;
constexpr UINT kWarningCaption = 265;
constexpr int kPromptTextChars = 128;  // 127 characters and the terminator

// Copies the sheet's two mode flags into the form the warnings take. On failure *unit is not
// written, and the prompt gives up before showing anything.
bool HasSheetUnit(HWND window, UnitMode* unit) {
    int mode[2] = {};
    if (!Sht_GetUnitMode(Sht_GetWindowState(window), mode)) return false;
    unit->inch = mode[0];
    unit->oneDecimal = mode[1];
    return true;
}

// The changed list while a change is committed: its first entries on the stack, then a block
// of the core's list growth. Handed out as an exactly sized global block.
class ChangedList {
  public:
    ChangedList() = default;
    // The release call receives room_ next to entries_, so entries_ must point either to room_ or
    // to a block this object still owns. Release keeps to that by resetting entries_ after giving
    // a block away.
    ~ChangedList() { Rule_ReleaseList(room_, kChangedListRoom, &entries_, &count_); }
    ChangedList(const ChangedList&) = delete;
    ChangedList& operator=(const ChangedList&) = delete;
    WORD** entries() { return &entries_; }
    WORD* count() { return &count_; }

    // The terminated list as a new block: kRulesChanged, kRulesNoMemory or kRulesFailed.
    int Release(WORD** out) {
        // The 0 that ends the list is appended like any other id and has to be part of count_,
        // because the copy below takes count_ entries. Two ids and the terminator make 3 entries,
        // or 6 bytes.
        if (const int r = Rule_AddIdToList(0, kChangedListRoom, &entries_, &count_)) {
            return r == rules::kNoMemory ? kRulesNoMemory : kRulesFailed;
        }
        // A list that outgrew the stack room already lies in its own block, which passes to the
        // caller without a copy. Pointing entries_ back to room_ keeps the destructor from
        // releasing it.
        if (entries_ != room_) {
            *out = entries_;
            entries_ = room_;
            count_ = 0;
            return kRulesChanged;
        }
        // The stack room ends with this object, so a short list is copied into a block that the
        // caller then owns. If the allocation fails, *out is not written.
        auto* block = static_cast<WORD*>(GlobalAlloc(GMEM_FIXED, count_ * sizeof(WORD)));
        if (!block) return kRulesNoMemory;
        std::memcpy(block, room_, count_ * sizeof(WORD));
        *out = block;
        count_ = 0;
        return kRulesChanged;
    }

  private:
    WORD room_[kChangedListRoom] = {};
    WORD* entries_ = room_;
    WORD count_ = 0;
};

// The chosen changes of an offer as the commit takes them.
class OfferRequests {
  public:
    // An empty offer is not a failure: count() is 0 and data() is null, and the commit then has no
    // extra changes to make.
    explicit OfferRequests(const StampOffer& offer) {
        if (offer.count <= 0 || !offer.requests) return;
        requests_ = static_cast<ChangeRequest*>(
            GlobalAlloc(GPTR, static_cast<SIZE_T>(offer.count) * sizeof(ChangeRequest)));
        if (!requests_) {
            // Tells short memory apart from an empty offer, as both leave the count at 0. The
            // caller must ask failed() before it commits.
            failed_ = true;
            return;
        }
        for (int i = 0; i < offer.count; ++i) {
            const OfferRequest& r = offer.requests[i];
            // The request refers to the value held by the offer, so the offer must outlive this
            // object. Sht_RunDependencyRules declares its offer in the outer scope for that
            // reason.
            requests_[i] = ChangeRequest{r.ddmid, r.type, r.value};
        }
        count_ = static_cast<WORD>(offer.count);
    }
    ~OfferRequests() {
        if (requests_) GlobalFree(requests_);
    }
    OfferRequests(const OfferRequests&) = delete;
    OfferRequests& operator=(const OfferRequests&) = delete;
    bool failed() const { return failed_; }
    WORD count() const { return count_; }
    const ChangeRequest* data() const { return requests_; }

  private:
    ChangeRequest* requests_ = nullptr;
    WORD count_ = 0;
    bool failed_ = false;
};

// The offer's buffers and request texts are freed whichever way the change ends.
class OwnedOffer {
  public:
    OwnedOffer() = default;
    ~OwnedOffer() { Rule_FreeStampOffer(&offer_); }
    OwnedOffer(const OwnedOffer&) = delete;
    OwnedOffer& operator=(const OwnedOffer&) = delete;
    StampOffer* get() { return &offer_; }

  private:
    StampOffer offer_;
};

// The buffers start cleared, so a string that cannot be loaded shows as empty text. There is only
// an OK button, and the answer is a refusal whatever the user does.
int ShowStampsFullWarning(HWND window) {
    WCHAR text[kPromptTextChars] = {};
    WCHAR caption[kPromptTextChars] = {};
    HMODULE resources = Sys_GetResourceModule();
    LoadStringW(resources, kStampsFullText, text, kPromptTextChars);
    LoadStringW(resources, kWarningCaption, caption, kPromptTextChars);
    MessageBoxW(window, text, caption, MB_OK | MB_ICONWARNING);
    return kRulesRefused;
}

// Reads from the settings being edited, so a value committed earlier in the same change is already
// visible. Any answer other than 1 counts as failure.
bool ReadInt(const RuleContext* context, WORD ddmid, LONG* value) {
    return Ddm_GetInt(ddmid, context->container, context->printerRecord, value) == 1;
}

}  // namespace

// The count leaves out the end row, so a caller can go by the count or stop at DDMID 0.
const DependencyRule* Sht_DependencyRules(std::size_t* count) {
    if (count) *count = kDependencyRuleCount;
    return kDependencyRules;
}

// For example, setting 7 gives 1 without a value and 132 with one. DDMID 0 never matches, since
// the loop stops at the end row before comparing it, and gives kRuleKindNotInTable.
WORD Sht_RuleKindOf(WORD ddmid, bool hasValue) {
    for (const DependencyRule* row = kDependencyRules; row->ddmid != 0; ++row) {
        if (row->ddmid != ddmid) continue;
        if (!hasValue || (row->kindWithValue & kRuleKindTakeFirst)) return row->kindWithoutValue;
        return row->kindWithValue;
    }
    return kRuleKindNotInTable;
}

// The entry for a value chosen in a control: it drops a choice that changes nothing and passes the
// rest to Sht_RunDependencyRules. A request without a value has nothing to compare and goes
// straight on.
int Sht_ResolveSettingChange(HWND window, HANDLE printer, int mode, ModelHandle* model,
                             BYTE* settings, BYTE* printerData, WORD ddmid, WORD type,
                             const void* value, WORD** changed, ChangeList* list) {
    if (!model || !settings || !changed || !list) return kRulesFailed;
    *changed = nullptr;
    if (value) {
        const RuleContext context{model, settings, printerData};
        const ChangeRequest request{ddmid, type, value};
        const int current = Rule_IsCurrentValue(&context, &request);
        if (current == rules::kFailed) return kRulesFailed;
        // Choosing the present value of setting 262 again ends here with kRulesNotApplied, while
        // 263 continues to the rules. Setting 266 continues as well, but has no table row and so
        // runs with kRuleKindNotInTable.
        if (current == rules::kHolds &&
            std::find(std::begin(kRecheckedWhenCurrent), std::end(kRecheckedWhenCurrent), ddmid) ==
                std::end(kRecheckedWhenCurrent)) {
            return kRulesNotApplied;
        }
    }
    return Sht_RunDependencyRules(window, printer, mode, model, settings, printerData, ddmid, type,
                                  value, changed, list);
}

// Runs one change through its stages: the engine decides, the user is asked if necessary, the
// accepted change is committed, and the changed ids are handed out. The variable outcome carries
// the answer from stage to stage, and a stage is skipped when the answer before it does not call
// for it.
int Sht_RunDependencyRules(HWND window, HANDLE printer, int mode, ModelHandle* model,
                           BYTE* settings, BYTE* printerData, WORD ddmid, WORD type,
                           const void* value, WORD** changed, ChangeList* list) {
    // Cleared before the other arguments are checked, so that a rejected call also leaves the
    // caller with a null list.
    if (changed) *changed = nullptr;
    if (!model || !settings || !changed || !list || ddmid == 0) return kRulesFailed;
    const WORD kind = Sht_RuleKindOf(ddmid, value != nullptr);
    const RuleContext context{model, settings, printerData};
    const ChangeRequest request{ddmid, type, value};
    RangeMessage outcomeRecord{};
    OwnedOffer offer;
    ChangedList ids;
    int promptType = 0;

    int outcome = Sht_HandleRuleOutcome(window, printer, mode, &context, &request, list, kind,
                                        &promptType, &outcomeRecord);
    if (outcome != kRulesFailed) {
        if (outcome == kRulesUserDecides) {
            // Only kinds with the stamp bit fill the offer. For the others it stays empty, so the
            // prompt has no before and after lines to show and the commit gets no extra requests.
            if (!(kind & kRuleKindStampCheck)) {
                outcome = Sht_PromptRuleOutcome(window, printer, &context, &request, list,
                                                promptType, &outcomeRecord, nullptr);
            } else if (Rule_CheckStampConflict(printer, &context, &request, offer.get()) ==
                       rules::kOk) {
                outcome = Sht_PromptRuleOutcome(window, printer, &context, &request, list,
                                                promptType, &outcomeRecord, offer.get());
            }
        }
        // Acceptance can come directly from the engine or from the user's answer to the prompt;
        // both are committed the same way.
        if (outcome == kRulesAccepted) {
            // The requests are copied before anything is written, so running out of memory here
            // leaves the settings untouched.
            const OfferRequests chosen(*offer.get());
            outcome = chosen.failed() ? kRulesNoMemory
                                      : Sht_ApplyDependentChanges(&context, &request,
                                                                  chosen.count(), chosen.data(),
                                                                  ids.entries(), ids.count(), list);
            if (outcome == kRulesChanged) {
                // The finishing positions follow the page; a mapping the model has no rule for
                // leaves them as they were, which the change itself does not depend on.
                if (kind & kRuleKindFinishing) Sht_SyncFinishingEdges(&context, &request);
                // This outcome is reported rather than asked about. The warning comes after the
                // commit and does not alter the result.
                if (list->outcome == rules::kOutcomeAcceptedListed)
                    Rule_ShowConflictWarning(window, &context, list);
            }
        }
    }
    // Short memory in the stages so far is reported as a plain failure. The hand-over below can
    // still return kRulesNoMemory itself.
    if (outcome == kRulesNoMemory) outcome = kRulesFailed;
    if (outcome == kRulesChanged) {
        // The settings are already written at this point. If the list cannot be handed out, its
        // error code replaces kRulesChanged and *changed remains null.
        const int r = ids.Release(changed);
        if (r != kRulesChanged) return r;
    }
    return outcome;
}

// Adds what only the user interface knows, the unit mode and the state of the edit field, to the
// record before the core's engine evaluates the request.
int Sht_HandleRuleOutcome(HWND window, HANDLE printer, int mode, const RuleContext* context,
                          const ChangeRequest* request, ChangeList* list, int kind, int* promptType,
                          RangeMessage* outcome) {
    if (!context || !request || !list || !outcome) return kRulesFailed;
    if (kind & kRuleKindEditFacts) {
        const SheetState* state = Sht_GetWindowState(window);
        if (!state) return kRulesFailed;
        outcome->unit = static_cast<DWORD>(state->unitMode);
        WORD flags = 0;
        LONG decimals = 0;
        // The result can be ignored: when no field is found the flags say kEditNoField and the
        // decimals stay 0. For a reset, a field counts if any of its bindings names the setting,
        // not just the current one.
        Sht_FindEditForSetting(window, mode == kResolveReset, request->ddmid, &decimals, &flags);
        outcome->decimals = decimals;
        outcome->flags = flags;
    }
    const int r = Rule_HandleOutcome(printer, context, request, list, kind, promptType, outcome);
    return r == kRulesNoMemory ? kRulesFailed : r;
}

// The finding is reported through *flags, not the return value, which is 0 only for null outputs.
// *decimals is written only when a field's facts were read, so the caller has to initialise it.
int Sht_FindEditForSetting(HWND window, int anyBinding, WORD ddmid, LONG* decimals, WORD* flags) {
    if (!decimals || !flags) return 0;
    *flags = kEditNoField;
    const SheetState* state = Sht_GetWindowState(window);
    const DialogItem* items = nullptr;
    int count = 0;
    // The search covers the active page alone; an edit field for the setting on another page is
    // not found.
    if (!state || !Sht_GetDialogTable(window, state->activePage, &items, &count)) return 1;
    for (int i = 0; i < count; ++i) {
        const DialogItem& item = items[i];
        if (item.controlType != kControlEdit || item.bindingCount <= 0 || !item.bindings) continue;
        bool binds = false;
        // An item can bind several settings. Without anyBinding it matches only through the
        // binding that is current in the window, so a field now showing another setting is passed
        // over.
        if (anyBinding) {
            for (int j = 0; j < item.bindingCount && !binds; ++j)
                binds = item.bindings[j].ddmid == ddmid;
        } else {
            binds = Sht_GetCurrentBindingId(window, &item) == ddmid;
        }
        if (!binds) continue;
        // The first matching field ends the search. If its facts cannot be read, kEditNoField
        // stands and later items are not tried.
        EditFieldFacts facts;
        if (Ctl_GetEditFieldFacts(window, &item, &facts)) {
            *decimals = facts.decimals;
            *flags = static_cast<WORD>((facts.lengthInUnits ? kEditLengthInUnits : 0) |
                                       (facts.shownDiffers ? kEditShownDiffers : 0));
        }
        return 1;
    }
    return 1;
}

// Shows the message the engine chose and turns the reply into the next outcome. Only
// kRulesAccepted lets Sht_RunDependencyRules go on to the commit.
int Sht_PromptRuleOutcome(HWND window, HANDLE /*printer*/, const RuleContext* context,
                          const ChangeRequest* request, ChangeList* list, int promptType,
                          const RangeMessage* outcome, const StampOffer* promptData) {
    UnitMode unit;
    if (!HasSheetUnit(window, &unit)) return kRulesFailed;
    // Without an offer both lines are null. The structure only borrows the texts, which remain
    // with the offer.
    const OfferLines lines{promptData ? promptData->current : nullptr,
                           promptData ? promptData->after : nullptr};
    switch (promptType) {
        case kPromptOutcome:
            return Rule_PromptForOutcome(window, context, request, &lines, list);
        case kPromptRange:
            if (!outcome) return kRulesFailed;
            Rule_WarnAdjusted(window, context, outcome->divisor, outcome->integer,
                              request ? request->ddmid : 0, outcome->text, outcome->type,
                              outcome->minimum, outcome->maximum, unit);
            // The range warning asks nothing, so the change ends here without a commit.
            return kRulesNotApplied;
        case kPromptStampsFull:
            return ShowStampsFullWarning(window);
        case kPromptOutcomeLayout: {
            const int r = Rule_PromptForOutcome(window, context, request, &lines, list);
            // The paper fit is checked only once the user has accepted, and its answer replaces
            // the acceptance, so it can still stop the change.
            return r == kRulesAccepted ? Rule_WarnLayoutPaperFit(window, context, request) : r;
        }
        default:
            // A prompt type without a case shows nothing and commits nothing.
            return kRulesNotApplied;
    }
}

// Writes the requested value, then applies the listed rules of both sets, then the requests from
// the offer, collecting the written ids on the way. An early failure does not take back what was
// already written.
int Sht_ApplyDependentChanges(const RuleContext* context, const ChangeRequest* request,
                              WORD requestCount, const ChangeRequest* requests, WORD** ids,
                              WORD* count, ChangeList* list) {
    if (!context || !request || !ids || !count || !list) return kRulesFailed;
    int result = kRulesNotApplied;
    if (request->value) {
        // The value goes in first so that the rule sets below are evaluated against settings that
        // already contain it. A non-zero answer from the write or from the id list returns at
        // once, before any rule has run.
        if (const int r = Rule_SetRequestedValue(context, request)) return r;
        if (const int r = Rule_AddIdToList(request->ddmid, kChangedListRoom, ids, count)) return r;
        result = kRulesChanged;
    }
    // With no dependants, a written value gives kRulesChanged and a request without a value gives
    // kRulesNotApplied.
    if (list->outcome == rules::kOutcomeNone) return result;
    // A step that neither fired nor failed answers 3; anything else than 3 or 4 (a failure or
    // short memory) must not pass for a committed change.
    const auto failed = [](int r) { return r != rules::kNothingApplied && r != rules::kApplied; };
    // The order matters and the chain stops at the first failure: if a rule of the first set
    // fails, neither the second set nor the offer's requests are applied.
    if (failed(Rule_EvaluateRuleSet(kRuleSetKind7, context, ids, count, list->kind7Count,
                                    list->kind7)) ||
        failed(Rule_EvaluateRuleSet(kRuleSetKind8, context, ids, count, list->kind8Count,
                                    list->kind8)) ||
        failed(Rule_ApplyRequests(context, ids, count, requestCount, requests))) {
        return kRulesFailed;
    }
    // Reached whenever no step failed, so a request without a value also answers kRulesChanged
    // here, even if none of the steps fired.
    return kRulesChanged;
}

// Returns 0 when the positions were updated or the setting does not concern them, and 1 when a
// read, mapping or write failed. It takes no id list, so the settings it writes are not reported
// among the changed ids.
int Sht_SyncFinishingEdges(const RuleContext* context, const ChangeRequest* request) {
    if (!context || !request) return 1;
    if (request->ddmid != setting::kOrientation && request->ddmid != kFinishingEdge) return 0;
    LONG orientation = 0, edge = 0;
    if (!ReadInt(context, setting::kOrientation, &orientation) ||
        !ReadInt(context, kFinishingEdge, &edge)) {
        return 1;
    }
    // The requested value takes precedence over the one read. If orientation 2 is asked for while
    // the settings hold 1, the maps use 2 with the edge as read, so the result does not depend on
    // whether the request was written before the call.
    if (request->value) {
        const LONG asked = rules::RequestedValue(*request).Int();
        (request->ddmid == setting::kOrientation ? orientation : edge) = asked;
    }
    for (const FinishingStep& step : kFinishingSteps) {
        LONG position = 0;
        if (!ReadInt(context, step.source, &position)) return 1;
        // The record is rebuilt in every step because the position comes from that step's own
        // source, while orientation and edge stay the same for all three.
        const FinishingRecord record{static_cast<std::uint16_t>(orientation),
                                     static_cast<std::uint16_t>(edge), 0,
                                     static_cast<std::uint16_t>(position)};
        std::uint16_t mapped = 0;
        const int r = step.map == FinishingMap::BindingEdge
                          ? Lay_MapBindingEdge(&record, &mapped)
                          : Lay_MapFinishingBack(Ddmid{step.target}, &record, &mapped);
        // The first mapping that fails ends the loop; targets written by earlier steps keep their
        // new values.
        if (r != 0) return 1;
        // The request points to the local variable mapped, so it is valid only within this step.
        const ChangeRequest write{step.target, kDdmUint16, &mapped};
        if (Rule_SetRequestedValue(context, &write) != 0) return 1;
    }
    return 0;
}

// Derives the output bin and applies the rules of the item it leads to. 0 means failure and 1 that
// nothing needed deriving; otherwise the answer of Rule_DeriveOutputBin is passed on.
int Sht_UpdateOutputBin(ModelHandle* model, BYTE* settings, BYTE* printerData) {
    if (!model || !settings) return 0;
    if (!Ddd_HasCapability(model->model, kCapDerivedOutputBin)) return 1;
    LONG finisher = 0;
    if (!Ddm_GetInt(setting::kOptionFinisher, settings, printerData, &finisher)) return 0;
    // Only the low byte counts: 271 is 0x010F and matches 15, while 3841 is 0x0F01 and does not.
    if (static_cast<BYTE>(finisher) == kFinisherKeepsDestination) return 1;
    ChangeRequest derived{};
    // Handed to the derivation together with the request as room for its value, so it must stay in
    // scope until the item rules have run.
    ULONGLONG slot = 0;
    const int result = Rule_DeriveOutputBin(model, settings, printerData, &derived, &slot);
    if (!result) return 0;
    WORD kind = 0;
    ModelRecord* raw = nullptr;
    const DWORD value = static_cast<DWORD>(rules::RequestedValue(derived).Int());
    // A destination the model lists no item for has no rules to apply.
    const int found =
        Ddd_GetSettingRecord(1, model->model, model->base, derived.ddmid, &value, &kind, &raw);
    if (found == kDddNotFound) return result;
    // Any other failed lookup is an error, although the bin has already been derived by then.
    if (found != kDddOk) return 0;
    // Takes over the record, so each return below frees it.
    const RecordPtr item(raw);
    const RuleContext context{model, settings, printerData};
    // Collects the ids the item rules write. The list is local and ends with the call, so the
    // caller learns only the result, not which settings changed.
    LocalIdList<rules::kWrittenRoom> written;
    if (Rule_EvaluateItemRules(rules::kModeAll, rules::kFormApply, rules::kKind7List, nullptr,
                               &context, &derived, nullptr, item.get(), written.entries(),
                               written.count(), nullptr, nullptr) != rules::kOk) {
        return 0;
    }
    return result;
}

// Lines of the constraint messages. Condition lines follow the condition groups of the fired
// rules as the engine walked them; action lines show what the fired rules would write; setting
// lines show settings as they stand. Settings the user never sees (internal switches) are left
// out, and the six finishing switches share one line.
#include "core/rules/message_lines.h"

#include <cstring>

#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/rules/model_rules.h"
#include "core/rules/rule_commit.h"
#include "core/rules/rule_vocabulary.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "ddm/shared/model_vocabulary.h"
#include "setting_table.h"

namespace {

using rules::SettingValue;

// String 706 is used as a wsprintfW format that receives the setting's name first and its value
// text second, so a translated string must keep that order.
constexpr UINT kNameValueLine = 706;
constexpr UINT kSettingLine = 707;
constexpr int kBareListChars = 1024;  // 2048 bytes
// Counts distinct settings, not actions. Once twenty are collected, further settings are skipped
// without an error, while an override of one already collected still takes effect.
constexpr int kMostActionSettings = 20;

// The three lists differ on purpose of use: a setting hidden in one kind of line can still appear
// in another, so a new internal switch has to be added to each list that should hide it.
constexpr WORD kHiddenInConditions[] = {342, 343};
constexpr WORD kHiddenInActions[] = {346, 348, 8205, 391, 342, 343};
constexpr WORD kHiddenInSettings[] = {346, 348, 8205, 443, 342, 343};
// Setting 270 is hidden while setting 5202 is 1.
// A rule whose flags word is exactly this overrides what an earlier rule wrote.
constexpr WORD kFlagsOverride = 4;

struct ConflictBitSetting {
    WORD bit;
    WORD ddmid;
};
// Table order is line order. Several bits may be set at once, and each set bit can give one line.
constexpr ConflictBitSetting kConflictBitSettings[] = {
    {rules::kConflictPaperSize, 8},      {rules::kConflictPaper, 262},
    {rules::kConflictDefaultSource, 13}, {rules::kConflictSourceTray, 265},
    {rules::kConflictSecondTray, 389},   {rules::kConflictOutputBin, 266},
    {rules::kConflictCoverPaper, 410},   {rules::kConflictInsertPaper, 411},
    {rules::kConflictTrayChoice1, 407},  {rules::kConflictTrayChoice2, 408},
    {rules::kConflictTrayChoice3, 409},  {rules::kConflictBannerTray, 333},
};

template <size_t N>
bool In(const WORD (&table)[N], WORD ddmid) {
    for (WORD id : table)
        if (id == ddmid) return true;
    return false;
}

// Both ends belong to the range, so this relies on the switches having consecutive ids.
bool IsFinishing(WORD ddmid) {
    return ddmid >= setting::kAnnotationSwitchFirst && ddmid <= setting::kAnnotationSwitchLast;
}

// Walks to the zero terminator and does not accept null, unlike Rule_IsShown; its caller has
// checked the list by then.
bool FinishingShown(const WORD* shown) {
    for (const WORD* s = shown; *s; ++s)
        if (IsFinishing(*s)) return true;
    return false;
}

// Appends one line, a line feed before every line but the first; false when it does not fit.
bool AppendLine(WCHAR* lines, const WCHAR* line) {
    // With "AB" in the buffer and "CDE" to add, used is 2, length 3 and needed 6: the line feed
    // goes to index 2, the text to 3 through 5 and the terminator to 6.
    const int used = lstrlenW(lines);
    const int length = lstrlenW(line);
    const int needed = used + (used > 0 ? 1 : 0) + length;
    // Equality is refused too, because the terminator takes index needed. The test comes before
    // any write, so a line that does not fit leaves the buffer as it was. The caller's buffer must
    // hold kLineBufferChars characters.
    if (needed >= kLineBufferChars) return false;
    if (used > 0) lines[used] = u'\n';
    std::memcpy(lines + needed - length, line, static_cast<size_t>(length) * sizeof(WCHAR));
    lines[needed] = 0;
    return true;
}

// Frees the fetched record when the scope ends, so the early returns and continues in the rule
// loops need no cleanup. Pass it by pointer; a copy would free the same record again.
struct OwnedRule {
    ModelRecord* record = nullptr;
    ~OwnedRule() {
        if (record) Ddd_FreeRecord(&record, -1);
    }
    RuleRecord* get() const { return static_cast<RuleRecord*>(record); }
};

// Success needs both the kDddOk status and a record, so callers can use rule->get() without a null
// check.
bool FetchRule(const RuleContext& context, WORD number, OwnedRule* rule) {
    return Ddd_GetRecordByIndex(1, context.model->model, context.model->base, ddd::kKindRuleA,
                                number, &rule->record) == kDddOk &&
           rule->record;
}

// The changed setting's record as the engine chose it: the requested value's item or the
// feature; null when the model holds none.
ModelRecord* ChangedRecord(const RuleContext& context, const ChangeRequest& request) {
    const SettingValue asked = request.value ? rules::RequestedValue(request) : SettingValue{};
    ModelValueRef ref{asked.type, static_cast<DWORD>(asked.length), &asked.slot};
    // For text the slot holds a pointer, so the reference must give the characters themselves and
    // not the address of the slot, which is right only for numbers.
    if (asked.type == kDdmText) ref.data = Ddm_SlotPointer(&asked.slot);
    WORD kind = 0;
    ModelRecord* record = nullptr;
    if (Ddd_GetSettingRecordOfValue(1, context.model->model, context.model->base, request.ddmid,
                                    request.value ? &ref : nullptr, &kind, &record) != kDddOk) {
        return nullptr;
    }
    return record;
}

// One action's value in a slot of its own: a number zero-extended, a text by pointer.
struct ActionValue {
    WORD ddmid = 0;
    WORD type = 0;
    ULONGLONG slot = 0;
};

// False means the action has no usable value: no data, a count of zero, a type without a number
// width, fewer bytes than that width, or a default placeholder that could not be resolved. Callers
// treat it as failure of the whole message.
bool ReadActionValue(const RuleContext& context, const RuleTerm& action, ActionValue* out) {
    out->ddmid = action.ddmid;
    out->type = action.value.type;
    out->slot = 0;
    if (!action.value.data || action.value.count == 0) return false;
    if (out->type == kDdmText) {
        Ddm_SetSlotPointer(&out->slot, action.value.data);
        return true;
    }
    const DWORD width = rules::NumberWidth(out->type);
    if (width == 0 || action.value.size < width) return false;
    // Only width bytes are copied into the slot cleared above, so a two-byte 0x8001 becomes 0x8001
    // in the 64-bit slot, without sign extension.
    std::memcpy(&out->slot, action.value.data, width);
    return Rule_ResolveDefaultPlaceholder(&context, out->ddmid, out->type, &out->slot) == 0;
}

}  // namespace

// Keeps a zero-terminated set in order of insertion. Zero is the terminator and so cannot be
// stored as an id.
void Rule_AddToShownList(WORD* shown, WORD ddmid) {
    if (!shown || ddmid == 0) return;
    int count = 0;
    for (; shown[count]; ++count)
        if (shown[count] == ddmid) return;
    // The last place is kept for the terminator. When the list is full the id is dropped silently,
    // and Rule_IsShown will go on answering false for it.
    if (count >= kShownListRoom - 1) return;
    shown[count] = ddmid;
    shown[count + 1] = 0;
}

bool Rule_IsShown(const WORD* shown, WORD ddmid) {
    for (const WORD* s = shown; s && *s; ++s)
        if (*s == ddmid) return true;
    return false;
}

// Returns 1 for a line added, 0 for a setting kept out and -1 for failure, so callers can sum the
// results once they have ruled out a negative one. Without a value, the stored one is read and
// shown.
int Rule_FormatNameValueLine(HMODULE resources, const RuleContext* context, WCHAR* lines,
                             WORD ddmid, const ChangeRequest* value, int withSize,
                             const UnitMode& unit) {
    if (!context || !lines) return -1;
    WCHAR name[kSettingTextChars] = {};
    if (!Rule_GetSettingText(0, resources, context, name, ddmid, nullptr, unit)) return -1;
    if (name[0] == u'!') return 0;  // a setting the model keeps out of messages
    SettingValue stored;
    ChangeRequest current{ddmid, 0, nullptr};
    if (!value || !value->value) {
        if (rules::ReadStored(*context, ddmid, &stored) != kDdmOk) return -1;
        // The request only points at the slot, which is why stored is declared outside this block:
        // it must live until the value text has been made.
        current = ChangeRequest{ddmid, stored.type, &stored.slot};
        value = &current;
    }
    WCHAR text[kSettingTextChars] = {};
    if (!Rule_GetSettingText(withSize, resources, context, text, ddmid, value, unit)) return -1;
    WCHAR format[kSettingTextChars] = {};
    if (LoadStringW(resources, kNameValueLine, format, kSettingTextChars) <= 0) return -1;
    WCHAR line[kLineBufferChars] = {};
    wsprintfW(line, format, name, text);
    // A full buffer is reported as failure; the line is not shortened, and lines added earlier
    // remain.
    return AppendLine(lines, line) ? 1 : -1;
}

// Evaluates each fired rule again to learn which settings took part, adds a line for each one not
// yet shown, then lets the conflict bits add theirs. The shown list belongs to the caller and
// carries over, so settings listed there beforehand are skipped.
int Rule_FormatConditionLines(HMODULE resources, const RuleContext* context,
                              const ChangeRequest* request, const ChangeList* list, WCHAR* lines,
                              WORD* shown, const UnitMode& unit) {
    if (!context || !context->model || !request || !list || !lines || !shown) return -1;
    OwnedRule changed;
    changed.record = ChangedRecord(*context, *request);
    const int withSize = list->conflictBits != 0;
    int count = 0;
    for (WORD i = 0; i < list->kind7Count; ++i) {
        OwnedRule rule;
        if (!FetchRule(*context, list->kind7[i], &rule)) return -1;
        // The flags word is compared whole, not tested as a bit: 4 skips the rule, 5 does not.
        if (rule.get()->flags == kFlagsOverride) continue;
        // The engine's own walk names the settings of the groups that held.
        LocalIdList<rules::kEngineRoom> held;
        WORD bits = 0;
        if (Rule_EvaluateConditions(rules::kModeAll, rules::kKind7List, nullptr, context, request,
                                    changed.record, rule.get(), held.entries(), held.count(),
                                    &bits) == rules::kUndecided) {
            return -1;
        }
        for (WORD h = 0; h < held.size(); ++h) {
            const WORD ddmid = held.data()[h];
            // One condition on this setting with another operator is enough to show it. A setting
            // with none stays size-only and is skipped.
            bool sizeOnly = true;  // size-range terms have no value of their own to show
            for (const RuleCondition& c : rule.get()->conditions)
                if (c.ddmid == ddmid && c.op != rules::kOpSizeRange) sizeOnly = false;
            if (sizeOnly || ddmid == request->ddmid || Rule_IsShown(shown, ddmid) ||
                In(kHiddenInConditions, ddmid) || (IsFinishing(ddmid) && FinishingShown(shown))) {
                continue;
            }
            const int added =
                Rule_FormatNameValueLine(resources, context, lines, ddmid, nullptr, withSize, unit);
            if (added < 0) return -1;
            count += added;
            // Recorded even when added is 0, so a setting kept out of messages is not formatted
            // again for the next rule.
            Rule_AddToShownList(shown, ddmid);
        }
    }
    // Runs after the rules so that the shared shown list stops a setting named by both a condition
    // and a conflict bit from getting two lines.
    const int bitLines =
        Rule_FormatConflictBitLines(resources, context, request, list, lines, shown, unit);
    return bitLines < 0 ? -1 : count + bitLines;
}

// Shows the stored value of each setting whose conflict bit is set, with its size. The setting
// being changed is left out.
int Rule_FormatConflictBitLines(HMODULE resources, const RuleContext* context,
                                const ChangeRequest* request, const ChangeList* list, WCHAR* lines,
                                WORD* shown, const UnitMode& unit) {
    if (!context || !request || !list || !lines || !shown) return -1;
    int count = 0;
    for (const ConflictBitSetting& s : kConflictBitSettings) {
        if (!(list->conflictBits & s.bit) || s.ddmid == request->ddmid ||
            Rule_IsShown(shown, s.ddmid)) {
            continue;
        }
        const int added =
            Rule_FormatNameValueLine(resources, context, lines, s.ddmid, nullptr, 1, unit);
        if (added < 0) return -1;
        count += added;
        Rule_AddToShownList(shown, s.ddmid);
    }
    return count;
}

// Works in two passes: the first collects one value per setting over all the fired rules, the
// second formats them. Formatting at once would print values that a later override replaces.
int Rule_FormatActionLines(HMODULE resources, const RuleContext* context,
                           const ChangeRequest* /*request*/, const ChangeList* list, WCHAR* lines,
                           WORD outcomeByte, const UnitMode& unit) {
    if (!context || !context->model || !list || !lines) return -1;
    ActionValue collected[kMostActionSettings];
    int n = 0;
    bool finishing = false;
    for (WORD i = 0; i < list->kind7Count; ++i) {
        OwnedRule rule;
        if (!FetchRule(*context, list->kind7[i], &rule)) return -1;
        const WORD flags = rule.get()->flags;
        // An outcomeByte of 0 takes every fired rule; otherwise the masked outcome bits must equal
        // it exactly.
        if (outcomeByte && (flags & rules::kFlagOutcomeMask) != outcomeByte) continue;
        for (const RuleTerm& action : rule.get()->actions) {
            if (In(kHiddenInActions, action.ddmid)) continue;
            int at = -1;
            for (int k = 0; k < n; ++k)
                if (collected[k].ddmid == action.ddmid) at = k;
            if (at >= 0) {
                // The first writer wins unless the later rule is an override. If one rule writes 1
                // to setting 262 and a later one writes 2, the line shows 1 with later flags 0 and
                // 2 with later flags 4, in the place of the first write either way.
                if (flags != kFlagsOverride) continue;
                ActionValue v;
                if (!ReadActionValue(*context, action, &v)) return -1;
                if (v.type != collected[at].type) return -1;
                collected[at] = v;
                continue;
            }
            if (IsFinishing(action.ddmid)) {
                // Only the first finishing switch met is collected. A later override of that same
                // switch is handled above; a different switch is dropped here, override or not.
                if (finishing) continue;
                finishing = true;
            }
            if (n >= kMostActionSettings) continue;
            if (!ReadActionValue(*context, action, &collected[n])) return -1;
            // Advanced only after a successful read, so entries below n are complete.
            ++n;
        }
    }
    int count = 0;
    for (int k = 0; k < n; ++k) {
        const ChangeRequest value{collected[k].ddmid, collected[k].type, &collected[k].slot};
        const int added =
            Rule_FormatNameValueLine(resources, context, lines, value.ddmid, &value, 0, unit);
        if (added < 0) return -1;
        count += added;
    }
    return count;
}

// A count of 0 means the list ends at a zero id; otherwise exactly count entries are visited and
// zero ids among them are skipped. Repeated ids give one line, since the shown list is local to
// the call.
int Rule_FormatSettingLines(HMODULE resources, const RuleContext* context, const WORD* ddmids,
                            int count, WCHAR* lines, const UnitMode& unit) {
    if (!context || !ddmids || !lines) return -1;
    LONG forms = 0;
    // A setting that cannot be read counts as off, so the colour mode is then still listed.
    const bool formsOn =
        Ddm_GetInt(setting::kMonochromeOnly, context->container, context->printerRecord, &forms) &&
        forms == 1;
    WORD shown[kShownListRoom] = {};
    int added = 0;
    for (int i = 0; count == 0 ? ddmids[i] != 0 : i < count; ++i) {
        const WORD ddmid = ddmids[i];
        if (ddmid == 0 || Rule_IsShown(shown, ddmid) || In(kHiddenInSettings, ddmid) ||
            (ddmid == setting::kColorMode && formsOn)) {
            continue;
        }
        const int line =
            Rule_FormatNameValueLine(resources, context, lines, ddmid, nullptr, 0, unit);
        if (line < 0) return -1;
        added += line;
        Rule_AddToShownList(shown, ddmid);
    }
    return added;
}

// Returns a single line as a new string instead of adding to a buffer. It uses string 707 and does
// not apply the hidden lists or the "!" name test, so a setting left out elsewhere can be shown
// here.
int Rule_FormatSettingLine(WCHAR** out, HMODULE resources, const RuleContext* context, WORD ddmid,
                           const UnitMode& unit) {
    if (!out) return 0;
    *out = nullptr;
    if (!context) return 0;
    WCHAR name[kSettingTextChars] = {}, text[kSettingTextChars] = {};
    SettingValue stored;
    if (rules::ReadStored(*context, ddmid, &stored) != kDdmOk) return 0;
    const ChangeRequest current{ddmid, stored.type, &stored.slot};
    if (!Rule_GetSettingText(0, resources, context, name, ddmid, nullptr, unit) ||
        !Rule_GetSettingText(0, resources, context, text, ddmid, &current, unit)) {
        return 0;
    }
    return Rule_FormatResourceString(resources, out, 0, kSettingLine, name, text);
}

int Rule_FormatSettingList(WCHAR** out, HMODULE resources, const RuleContext* context,
                           const WORD* ddmids, int count, int id, const UnitMode& unit) {
    if (!out) return 0;
    *out = nullptr;
    WCHAR lines[kLineBufferChars] = {};
    // Failure and an empty result both end here with 0 and a null *out; callers cannot tell them
    // apart.
    if (Rule_FormatSettingLines(resources, context, ddmids, count, lines, unit) <= 0) return 0;
    if (id != kBareLines) {
        return Rule_FormatResourceString(resources, out, 0, static_cast<UINT>(id), lines);
    }
    auto* bare = static_cast<WCHAR*>(GlobalAlloc(GPTR, kBareListChars * sizeof(WCHAR)));
    if (!bare) return 0;
    // Copies at most 1023 characters and the terminator, so longer text is cut here. The global
    // block then passes to the caller.
    lstrcpynW(bare, lines, kBareListChars);
    *out = bare;
    return 1;
}

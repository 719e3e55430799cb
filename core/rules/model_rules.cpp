// Evaluation of the model's rules. Each rule is fetched by its position, tested once per value
// of its trigger, and freed before the next. A trigger iteration presents one element of the
// trigger's list as a value of its own, so no test reads past the list. The walk over a rule's
// conditions only moves forward, so every model, however its connectors are set, ends it.
#include "core/rules/model_rules.h"

#include <cstring>
#include <initializer_list>
#include <iterator>

#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/rules/constraint_engine.h"
#include "core/rules/paper_fit.h"
#include "core/rules/rule_commit.h"
#include "core/rules/rule_vocabulary.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "ddm/shared/model_vocabulary.h"
#include "setting_ids.h"

using namespace rules;

namespace {

// Covers the four record kinds that carry rule lists and a size range key. RuleNumbers and
// SizeRangeKey cast by kind, so a kind added here must be one that both of them can read.
bool HasRules(WORD kind) {
    return kind == ddd::kKindDeviceFeature || kind == ddd::kKindFeature ||
           kind == ddd::kKindDeviceItem || kind == ddd::kKindItem;
}
bool IsFeature(WORD kind) {
    return kind == ddd::kKindDeviceFeature || kind == ddd::kKindFeature;
}

// The list is lent from inside the record and must not outlive it. Null means a null record or a
// kind without rule lists, which Rule_EvaluateItemRules takes as nothing to do, not as a failure.
const std::vector<WORD>* RuleNumbers(const ModelRecord* record, int kindFlag) {
    if (!record) return nullptr;
    if (IsFeature(record->kind)) {
        const auto* f = static_cast<const FeatureRecord*>(record);
        return kindFlag == kKind7List ? &f->rulesA : &f->rulesB;
    }
    if (record->kind == ddd::kKindDeviceItem || record->kind == ddd::kKindItem) {
        const auto* i = static_cast<const ItemRecord*>(record);
        return kindFlag == kKind7List ? &i->rulesA : &i->rulesB;
    }
    return nullptr;
}

// Reads every kind that is not a feature as an item, so the record must already be known to be one
// of the kinds HasRules accepts; another kind would be cast to the wrong type.
WORD SizeRangeKey(const ModelRecord* record) {
    if (IsFeature(record->kind)) return static_cast<const FeatureRecord*>(record)->rangeKey;
    return static_cast<const ItemRecord*>(record)->rangeKey;
}

// A value with count 0 gives a view with null data, whatever its data pointer holds.
ValueView ViewOf(const ModelValue& v) {
    return ValueView{v.type, v.count ? v.data : nullptr, v.size};
}

// Running out of memory keeps its own code; every other model failure becomes kFailed.
int ResultOfModel(int ddd) {
    return ddd == kDddNoMemory ? kNoMemory : kFailed;
}

// A value as the model's lookup by value takes it.
ModelValueRef LookupValue(const SettingValue& v) {
    if (v.type == kDdmText)
        return ModelValueRef{v.type, static_cast<DWORD>(v.length), Ddm_SlotPointer(&v.slot)};
    // For a number the reference points into the argument's own slot, so it is good only while
    // that SettingValue lives. Rule_EvaluateModelRules therefore keeps the value in a named local
    // until the lookup is done.
    return ModelValueRef{v.type, NumberWidth(v.type), &v.slot};
}

// Settings each fit-check group reads besides its rule's conditions.
struct GroupSettings {
    WORD ids[4];
    WORD count;
};
// Indexed by the group number from a rule's flags, so the order of the rows matters. An empty row
// is a group that adds no settings beyond those of the conditions.
constexpr GroupSettings kGroupSettings[] = {
    {{}, 0},
    {{setting::kOutputPaper, setting::kPaperSize, setting::kInputTray, setting::kDefaultSource}, 4},
    {{setting::kOutputPaper, setting::kPaperSize, setting::kSecondSourceTray}, 3},
    {{setting::kOutputPaper, setting::kPaperSize, setting::kOutputBin}, 3},
    {{}, 0},
    {{setting::kCoverPaper}, 1},
    {{setting::kInsertPaper}, 1},
    {{setting::kInsertPaper, setting::kOutputBin}, 2},
    {{setting::kCoverPaper, setting::kOutputBin}, 2},
    {{setting::kOutputPaper, setting::kPaperSize, setting::kBannerTray}, 3},
};
// Stops the build when the last group number and the number of rows no longer agree, since a
// missing row would leave that group's settings out of re-evaluation.
static_assert(std::size(kGroupSettings) == kGroupBannerTray + 1);

// The iterations a trigger asks for: every element, one element, or one without a value.
struct Iterations {
    WORD first = 0;
    WORD count = 0;
    bool withValue = true;
};

// Call this only after the trigger's list has been expanded, since the count and the element
// positions are taken from it as it stands.
Iterations TriggerIterations(const RuleTerm& trigger, const ChangeRequest& request) {
    const ModelValue& v = trigger.value;
    Iterations it;
    if (v.count == 0) {
        // A trigger without a value can apply once, and only for these two operators; with any
        // other operator the count is 0 and the rule is not tried at all.
        const bool once = trigger.op == kOpAlwaysEqual || trigger.op == kOpNotEqual;
        return Iterations{0, static_cast<WORD>(once ? 1 : 0), false};
    }
    it.count = v.count;
    // A list of 16-bit values compared for equality: only the element asked for can apply.
    if (v.count > 1 && v.size == 2 && trigger.op == kOpEqual && request.value) {
        // Narrows the walk to the position of the requested value. With the list 1, 5, 9 and a
        // request for 5 the answer is first 1, count 1; a request for 7 leaves count at 0, so the
        // rule is skipped. Without a requested value every element is tried.
        const SettingValue asked = RequestedValue(request);
        WORD wanted = 0;
        std::memcpy(&wanted, &asked.slot, sizeof wanted);
        it.count = 0;
        for (WORD i = 0; i < v.count; ++i) {
            WORD element = 0;
            std::memcpy(&element, static_cast<const BYTE*>(v.data) + 2u * i, sizeof element);
            if (element == wanted) return Iterations{i, 1, true};
        }
    }
    return it;
}

// Presents one element of the trigger's list as the trigger's value, and puts the list back.
class TriggerElement {
  public:
    // Shifts the data pointer by index elements and sets the count to 1. For 2-byte values and
    // index 3 the pointer moves 6 bytes.
    TriggerElement(ModelValue* value, WORD index)
        : value_(value), data_(value->data), count_(value->count) {
        value_->data = static_cast<const BYTE*>(data_) + static_cast<size_t>(index) * value->size;
        value_->count = 1;
    }
    // Putting the list back after each iteration matters because the next element's offset is
    // counted from the start of the list; without it the offsets would add up and run past the
    // end.
    ~TriggerElement() {
        value_->data = data_;
        value_->count = count_;
    }
    TriggerElement(const TriggerElement&) = delete;
    TriggerElement& operator=(const TriggerElement&) = delete;

  private:
    ModelValue* value_;
    const void* data_;
    WORD count_;
};

// For these operators a matching value is only the first half of the test; Rule_CheckTrayFit then
// decides whether the condition holds.
bool IsTrayFitOperator(BYTE op) {
    return op == kOpTrayFit || op == kOpSecondTrayFit || op == kOpTrayFitUpright ||
           op == kOpTrayFitTurned || op == kOpTrayFitEither;
}

bool EndsGroup(BYTE connector) {
    return connector == kConnectEndGroup || connector == kConnectEndGroupToo;
}

// Finds the size range key of the feature or item that the term names, then checks the sizes
// against that range. The key comes from the record being evaluated when the term speaks of the
// very change requested, else from a lookup in the model.
int TestSizeRange(const RuleContext& c, const ChangeRequest* request, const RuleTerm& term,
                  const ModelRecord* record, WORD* bits) {
    WORD key = 0;
    const bool changed = request && term.ddmid == request->ddmid && record;
    // A term without a value means the feature itself, and one with a value means an item. The
    // record in hand is used only if it is of the matching kind and, for an item, if the term's
    // value equals the requested one.
    const bool ownFeature = changed && IsFeature(record->kind) && term.value.count == 0;
    bool ownItem = false;
    if (changed && !IsFeature(record->kind) && term.value.count && request->value) {
        const SettingValue asked = RequestedValue(*request);
        ownItem = CompareViews(kOpEqual, ViewOf(term.value), asked.View()) == kHolds;
    }
    if (ownFeature || ownItem) {
        key = SizeRangeKey(record);
    } else {
        ULONGLONG slot = 0;
        const void* value = nullptr;
        if (term.value.count) {
            if (term.value.type == kDdmText) {
                value = term.value.data;
            } else {
                // Numbers are widened into a zeroed 8-byte slot, so the lookup gets an aligned
                // value with no stray upper bytes. A text is passed by its own pointer.
                std::memcpy(&slot, term.value.data,
                            term.value.size < sizeof slot ? term.value.size : sizeof slot);
                value = &slot;
            }
        }
        WORD kind = 0;
        ModelRecord* raw = nullptr;
        const int r =
            Ddd_GetSettingRecord(1, c.model->model, c.model->base, term.ddmid, value, &kind, &raw);
        // Only a lack of memory leaves the term undecided; a record that cannot be found means
        // that the condition does not hold.
        if (r == kDddNoMemory) return kUndecided;
        if (r != kDddOk) return kNotFired;
        // Takes ownership before the kind is tested, so the early return below frees the record
        // too.
        const RecordPtr found(raw);
        if (!HasRules(kind)) return kNotFired;
        key = SizeRangeKey(found.get());
    }
    // Key 0 means the record has no size range, so there is nothing that could be violated.
    if (key == 0) return kNotFired;
    return Rule_CheckSizeRange(&c, request, key, bits);
}

}  // namespace

namespace rules {

bool NamesKnownSettings(const RuleContext& context, const RuleRecord& rule, int kindFlag) {
    // A kind-7 trigger without a value is not compared with any setting, so its id is not checked.
    // A kind-8 trigger is always tested against the stored value, so its setting must exist even
    // then.
    if ((rule.trigger.value.count || kindFlag == kKind8List) &&
        !SettingExists(context, rule.trigger.ddmid))
        return false;
    for (const RuleCondition& c : rule.conditions)
        if (!SettingExists(context, c.ddmid)) return false;
    for (const RuleTerm& a : rule.actions)
        if (!SettingExists(context, a.ddmid)) return false;
    return true;
}

}  // namespace rules

// Compares the term's values with the stored setting, not with the requested one. The term is not
// const because its value list may be expanded in place. The caller's bits are cleared first, so
// they describe this term alone.
int Rule_TestCondition(const RuleContext* context, const ChangeRequest* request, RuleTerm* term,
                       const ModelRecord* record, WORD* bits) {
    if (!context || !term || !bits) return kUndecided;
    *bits = 0;
    const RuleContext& c = *context;
    // Branches off before the stored value is read, because a size range test works from the
    // record's key and must not fail on a setting that cannot be read.
    if (term->op == kOpSizeRange) return TestSizeRange(c, request, *term, record, bits);

    SettingValue stored;
    if (ReadStored(c, term->ddmid, &stored) != kDdmOk) return kUndecided;
    if (Ddd_ExpandValueList(c.model->model, term) != kDddOk) return kUndecided;
    const ModelValue& v = term->value;
    // With nothing to compare, equality cannot hold and inequality holds trivially; for other
    // operators the question has no answer.
    if (v.count == 0) {
        if (term->op == kOpEqual) return kNotFired;
        return term->op == kOpNotEqual ? kFired : kUndecided;
    }
    const ValueView storedView = stored.View();
    // A text term holds one string; a list holds elements one value size apart.
    const WORD elements = v.type == kDdmText ? 1 : v.count;
    // Inequality must hold against every element, while for the other operators one element is
    // enough. With the list 2, 4 and a stored 4, "equal" fires on the second element and "not
    // equal" fails on it. The start value is the answer when no element ends the loop early.
    bool holds = term->op == kOpNotEqual;
    for (WORD i = 0; i < elements; ++i) {
        const ValueView element{v.type, static_cast<const BYTE*>(v.data) + size_t{i} * v.size,
                                v.size};
        const int r = CompareViews(term->op, element, storedView);
        // A comparison that cannot be made ends the test as undecided, unless an earlier element
        // has already settled it.
        if (r != kHolds && r != kDiffers) return kUndecided;
        if (term->op == kOpNotEqual && r == kDiffers) {
            holds = false;
            break;
        }
        if (term->op != kOpNotEqual && r == kHolds) {
            holds = true;
            break;
        }
    }
    if (!holds) return kNotFired;
    if (!IsTrayFitOperator(term->op)) return kFired;
    return Rule_CheckTrayFit(context, request, term->op, bits);
}

// Collects the settings whose later change could alter this rule's result. A failed addition does
// not stop the others; the first failure is what is returned.
int Rule_AddRuleSettings(int kindFlag, ChangeList* list, const RuleRecord* rule) {
    if (!list || !rule) return kFailed;
    WORD** entries = &list->reevaluate;
    WORD* count = &list->reevaluateCount;
    // A kind-8 rule is tested on its trigger alone, so its conditions add nothing.
    if (kindFlag == kKind8List)
        return Rule_AddIdToList(rule->trigger.ddmid, kReevaluationRoom, entries, count);
    int first = kOk;
    for (const RuleCondition& c : rule->conditions) {
        const int r = Rule_AddIdToList(c.ddmid, kReevaluationRoom, entries, count);
        if (first == kOk) first = r;
    }
    const WORD group = GroupOf(rule->flags);
    // A group number beyond the table adds no settings instead of reading past it.
    if (group < std::size(kGroupSettings)) {
        const GroupSettings& g = kGroupSettings[group];
        const int r = Rule_AddIdsToList(kReevaluationRoom, entries, count, g.ids, g.count);
        if (first == kOk) first = r;
    }
    return first;
}

// Adds to conflictBits without clearing it, so bits of earlier rules stay. With an output list
// every group is tried and the settings of each group that counts are gathered; without one the
// first such group ends the walk.
int Rule_EvaluateConditions(int mode, int kindFlag, HANDLE printer, const RuleContext* context,
                            const ChangeRequest* request, const ModelRecord* record,
                            RuleRecord* rule, WORD** outList, WORD* outCount, WORD* conflictBits) {
    if (!context || !rule || !conflictBits) return kUndecided;
    if (!PassesModeFilter(mode, rule->flags)) return kNotFired;
    const bool collect = outList && outCount;

    if (kindFlag == kKind8List) {
        WORD bits = 0;
        const int t = Rule_TestCondition(context, request, &rule->trigger, record, &bits);
        if (t == kUndecided) return kUndecided;
        // The setting is listed once the trigger could be tested, whether or not the rule then
        // fires.
        if (collect && Rule_AddIdToList(rule->trigger.ddmid, kEngineRoom, outList, outCount))
            return kUndecided;
        // Fires when the change brings the setting into the trigger's state from outside it.
        return t == kNotFired ? kFired : kNotFired;
    }

    auto& conditions = rule->conditions;
    const size_t n = conditions.size();
    LocalIdList<kEngineRoom> held;
    WORD heldBits = 0;
    bool fired = false;
    size_t i = 0;
    // Conditions form groups closed by an ending connector, and one complete group fires the rule.
    // For A or, B and, C end: if A holds, B is skipped and C decides; if A fails, B is tried; if B
    // fails too, the walk goes on after C. Held conditions that reach the end of the list without
    // an ending connector do not fire.
    while (i < n) {
        RuleCondition& c = conditions[i];
        WORD bits = 0;
        const int t = Rule_TestCondition(context, request, &c, record, &bits);
        if (t == kUndecided) return kUndecided;
        bool complete = false;
        size_t next = i + 1;
        if (t == kFired) {
            heldBits |= bits;
            if (held.Add(c.ddmid) != kOk) return kUndecided;
            if (EndsGroup(c.connector)) {
                complete = true;
            } else if (c.connector == kConnectOr) {
                // The rest of the chain of alternatives is not needed; its last member may
                // end the group.
                size_t last = i + 1 < n ? i + 1 : i;
                // Stops on the first condition whose connector is not "or", which is the last
                // alternative of the chain. Its connector says how the chain joins what follows.
                while (last + 1 < n && conditions[last].connector == kConnectOr)
                    ++last;
                complete = EndsGroup(conditions[last].connector);
                next = last + 1;
            }
        } else if (c.connector != kConnectOr) {
            size_t end = i;
            // The search starts at the failed condition itself: if that one closes its group, the
            // next group begins right after it.
            while (end < n && !EndsGroup(conditions[end].connector))
                ++end;
            // Members that held before the failure are forgotten, so a broken group leaves neither
            // settings nor conflict bits behind.
            held.Clear();
            heldBits = 0;
            next = end + 1;
        }
        if (complete) {
            bool counts = true;
            // In verify mode a complete group must also pass the recheck of its settings. A
            // refusal drops this group only, and the later groups still get their turn.
            if (mode == kModeVerify) {
                const int r = Rule_RecheckSettings(printer, context, held.data(), held.size());
                if (r == kRecheckError) return kUndecided;
                counts = r != kRecheckRefused;
            }
            if (counts) {
                *conflictBits |= heldBits;
                fired = true;
                if (!collect) return kFired;
                if (Rule_AddIdsToList(kEngineRoom, outList, outCount, held.data(), held.size()))
                    return kUndecided;
            }
            held.Clear();
            heldBits = 0;
        }
        i = next;
    }
    return fired ? kFired : kNotFired;
}

int Rule_EvaluateRule(int mode, int form, int kindFlag, HANDLE printer, const RuleContext* context,
                      const ChangeRequest* request, RuleRecord* rule, ChangeList* list,
                      const ModelRecord* record, WORD** outList, WORD* outCount,
                      WORD* conflictBits) {
    if (!context || !request || !rule) return kUndecided;
    // A rule without conditions answers before its settings are added to the list and before its
    // trigger is compared.
    if (rule->conditions.empty()) return kFiredUnconditionally;
    // Done before the trigger is compared, so the settings of a rule that does not fire now are
    // listed as well.
    if (form == kFormTest) Rule_AddRuleSettings(kindFlag, list, rule);
    const RuleTerm& trigger = rule->trigger;
    if (trigger.value.count) {
        // A trigger value can only be judged for the setting being changed, so a request for
        // another setting leaves the rule undecided.
        if (request->ddmid != trigger.ddmid) return kUndecided;
        SettingValue value;
        if (request->value) {
            value = RequestedValue(*request);
        } else if (ReadStored(*context, request->ddmid, &value) != kDdmOk) {
            return kUndecided;
        }
        const int r = CompareViews(trigger.op, ViewOf(trigger.value), value.View());
        if (r == kDiffers) return kNotFired;
        if (r != kHolds) return kUndecided;
    }
    return Rule_EvaluateConditions(mode, kindFlag, printer, context, request, record, rule, outList,
                                   outCount, conflictBits);
}

int Rule_EvaluateItemRules(int mode, int form, int kindFlag, HANDLE printer,
                           const RuleContext* context, const ChangeRequest* request,
                           ChangeList* list, const ModelRecord* record, WORD** written,
                           WORD* writtenCount, WORD** outList, WORD* outCount) {
    if (!context || !request || !record) return kFailed;
    // The test form needs the change list to record into, the apply form the written list; the
    // other may be null.
    if (form == kFormTest ? !list : !written || !writtenCount) return kFailed;
    const std::vector<WORD>* numbers = RuleNumbers(record, kindFlag);
    if (!numbers) return kOk;
    const WORD kind = kindFlag == kKind7List ? ddd::kKindRuleA : ddd::kKindRuleB;
    ModelHandle* model = context->model;
    WORD localBits = 0;
    // The bits gather in the list across all rules, or in a local that is dropped when there is no
    // list.
    WORD* bits = list ? &list->conflictBits : &localBits;

    for (WORD number : *numbers) {
        ModelRecord* raw = nullptr;
        const int got = Ddd_GetRecordByIndex(1, model->model, model->base, kind, number, &raw);
        if (got != kDddOk) return ResultOfModel(got);
        // Frees the rule at the end of its turn, on every path out of the loop body.
        const RecordPtr owned(raw);
        auto* rule = static_cast<RuleRecord*>(owned.get());
        // One rule that names an unknown setting fails the whole call, whereas a trigger list that
        // cannot be expanded only skips its rule.
        if (!NamesKnownSettings(*context, *rule, kindFlag)) return kFailed;
        if (Ddd_ExpandValueList(model->model, &rule->trigger) != kDddOk) continue;

        const Iterations it = TriggerIterations(rule->trigger, *request);
        // Taken once per rule, before its first iteration, so that the rule's own conflict bits
        // can be told from those already there.
        const WORD before = *bits;
        bool fired = false;
        // Ends with the first iteration that fires, so a rule is recorded or applied at most once
        // however many elements match.
        for (WORD i = 0; i < it.count && !fired; ++i) {
            int r;
            if (it.withValue) {
                const TriggerElement element(&rule->trigger.value, static_cast<WORD>(it.first + i));
                r = Rule_EvaluateRule(mode, form, kindFlag, printer, context, request, rule, list,
                                      record, outList, outCount, bits);
            } else {
                r = Rule_EvaluateRule(mode, form, kindFlag, printer, context, request, rule, list,
                                      record, outList, outCount, bits);
            }
            // An undecided iteration counts as not fired, and the next element is tried.
            if (r != kFired && r != kFiredUnconditionally) continue;
            const WORD group = GroupOf(rule->flags);
            if (group == kGroupCustomSizeLimits) {
                r = Rule_CheckCustomSizeLimits(mode, context, request, rule->flags);
            } else if (group != kGroupNone && group <= kGroupBannerTray) {
                // With 0x01 before the rule and 0x05 now, the rule's own bits are 0x04. A bit that
                // was already set is not counted as its own.
                const WORD own = static_cast<WORD>(*bits & ~before);
                r = Rule_CheckGroupFit(mode, context, request, rule->flags, bits, own);
            }
            // The group check replaces the result of the conditions, so it can still withdraw a
            // rule whose conditions held.
            fired = r == kFired || r == kFiredUnconditionally;
        }
        if (!fired) continue;
        if (form == kFormTest) {
            if (Rule_AddFiredRule(kindFlag, list, number) != kOk) return kNoMemory;
            Rule_KeepStrongerOutcome(&list->outcome,
                                     static_cast<WORD>(rule->flags & kFlagOutcomeMask));
        } else {
            const int applied = Rule_ApplyActions(context, rule, written, writtenCount);
            // A rule that had nothing to apply is no error; any other result ends the walk, and
            // the actions of earlier rules are not undone here.
            if (applied != kApplied && applied != kNothingApplied) return applied;
        }
    }
    return kOk;
}

int Rule_EvaluateModelRules(int mode, HANDLE printer, const RuleContext* context,
                            const ChangeRequest* request, const WORD* restriction,
                            const ChangeList* scratch, ChangeList* list, WORD** outList,
                            WORD* outCount, int recordChoice) {
    if (!context || !context->model || !request || !list) return kFailed;
    // A null list or one that starts with 0 restricts nothing. Otherwise the change is evaluated
    // only if its own setting, or one that the scratch list marks for re-evaluation, is in the
    // list.
    if (restriction && restriction[0]) {
        const auto restricted = [&](WORD id) {
            for (const WORD* r = restriction; *r; ++r)
                if (*r == id) return true;
            return false;
        };
        bool concerned = restricted(request->ddmid);
        for (WORD i = 0; scratch && !concerned && i < scratch->reevaluateCount; ++i)
            concerned = restricted(scratch->reevaluate[i]);
        if (!concerned) return kNotCovered;
    }

    // Without a value, or when the caller asks for the feature, the lookup gets a null value
    // instead of the requested one.
    const bool byValue = recordChoice != kRecordFeature && request->value;
    const SettingValue asked = byValue ? RequestedValue(*request) : SettingValue{};
    const ModelValueRef value = LookupValue(asked);
    WORD kind = 0;
    ModelRecord* raw = nullptr;
    const int found =
        Ddd_GetSettingRecordOfValue(1, context->model->model, context->model->base, request->ddmid,
                                    byValue ? &value : nullptr, &kind, &raw);
    if (found == kDddNotFound) return kNotCovered;
    if (found != kDddOk) return ResultOfModel(found);
    const RecordPtr record(raw);
    // A record was found but its kind has no rules: that is success, unlike the missing record
    // above, which is answered as kNotCovered.
    if (!HasRules(kind)) return kOk;
    // Both passes use the test form, so fired rules are only recorded. A failure among the kind-7
    // rules keeps the kind-8 rules from being looked at.
    for (int kindFlag : {kKind7List, kKind8List}) {
        const int r =
            Rule_EvaluateItemRules(mode, kFormTest, kindFlag, printer, context, request, list,
                                   record.get(), nullptr, nullptr, outList, outCount);
        if (r != kOk) return r;
    }
    return kOk;
}

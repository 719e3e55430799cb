// Evaluation of the model's rules (records of kinds 7 and 8) that a feature or item lists: the
// trigger and its iterations over list values, the condition groups with their connectors,
// the comparison operators with their size and tray tests, and the fit-check groups. Rule
// numbers are positions in the model's kind-7 and kind-8 tables here; the commit fetches the
// same numbers by key (rule_commit.h).
#pragma once

#include <windows.h>

#include "core/rules/change_list.h"
#include "core/rules/rule_values.h"

struct ModelRecord;
struct RuleRecord;
struct RuleTerm;

// The model step of Rule_ApplyChange: rules::kOk, kFailed, kNoMemory, or kNotCovered when the
// restriction list leaves the change out or the model holds no record for the setting.
int Rule_EvaluateModelRules(int mode, HANDLE printer, const RuleContext* context,
                            const ChangeRequest* request, const WORD* restriction,
                            const ChangeList* scratch, ChangeList* list, WORD** outList,
                            WORD* outCount, int recordChoice);
// One rule list of a feature or item record (kind flag rules::kKind7List or kKind8List). The
// test form records fired rules in the list; the apply form applies their actions at once,
// adding the settings written to the written list. rules::kOk, kFailed, kNoMemory.
int Rule_EvaluateItemRules(int mode, int form, int kindFlag, HANDLE printer,
                           const RuleContext* context, const ChangeRequest* request,
                           ChangeList* list, const ModelRecord* record, WORD** written,
                           WORD* writtenCount, WORD** outList, WORD* outCount);
// One iteration of one rule: kFired, kFiredUnconditionally, kNotFired, kUndecided.
int Rule_EvaluateRule(int mode, int form, int kindFlag, HANDLE printer, const RuleContext* context,
                      const ChangeRequest* request, RuleRecord* rule, ChangeList* list,
                      const ModelRecord* record, WORD** outList, WORD* outCount,
                      WORD* conflictBits);
// The mode filter and the conditions (kind 7) or the trigger against the stored value (kind 8):
// kFired, kNotFired, kUndecided.
int Rule_EvaluateConditions(int mode, int kindFlag, HANDLE printer, const RuleContext* context,
                            const ChangeRequest* request, const ModelRecord* record,
                            RuleRecord* rule, WORD** outList, WORD* outCount, WORD* conflictBits);
// A term against the stored settings: kFired (holds, its conflict bits in *bits), kNotFired,
// kUndecided.
int Rule_TestCondition(const RuleContext* context, const ChangeRequest* request, RuleTerm* term,
                       const ModelRecord* record, WORD* bits);
// The settings a rule depends on, added to the list's re-evaluation list.
int Rule_AddRuleSettings(int kindFlag, ChangeList* list, const RuleRecord* rule);

namespace rules {
// Whether every setting a rule reads or writes is known; a rule that names another is refused.
bool NamesKnownSettings(const RuleContext& context, const RuleRecord& rule, int kindFlag);
}  // namespace rules

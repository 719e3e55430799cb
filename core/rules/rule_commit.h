// The commit of a change, after the caller accepted what the engine reported: the requested
// value is written, then the actions of the fired kind-7 rules, then those of the kind-8 rules,
// then the changes the user chose. The settings written during one commit are collected in a
// written list, which lets rules whose flags word is exactly 3 leave them as they are.
#pragma once

#include <windows.h>

#include "core/rules/rule_values.h"

struct RuleRecord;

// Writes one value with the byte size its type gives: 0, or 1 for another type or a failed
// write.
int Rule_SetRequestedValue(const RuleContext* context, const ChangeRequest* request);
// Replaces a 16-bit placeholder in `value` (types 2 and 3) by a model default: 0x8000 by the
// default of the setting itself, 0x8001 by that of the paper size. 0, or 1 when the default
// cannot be read.
int Rule_ResolveDefaultPlaceholder(const RuleContext* context, WORD ddmid, WORD type, void* value);
// The actions of one rule: rules::kApplied, kNothingApplied (no actions), or the failure.
int Rule_ApplyActions(const RuleContext* context, const RuleRecord* rule, WORD** written,
                      WORD* writtenCount);
// The actions of the rules numbered in a fired list, each fetched by key: kind 7 with flag 1,
// kind 8 with flag 0. rules::kApplied when any rule had actions, kNothingApplied, kFailed.
int Rule_EvaluateRuleSet(int flag, const RuleContext* context, WORD** written, WORD* writtenCount,
                         WORD numberCount, const WORD* numbers);
// Writes each request in order: kApplied, kNothingApplied for none, or the failure.
int Rule_ApplyRequests(const RuleContext* context, WORD** written, WORD* writtenCount,
                       WORD requestCount, const ChangeRequest* requests);
// rules::kHolds when the stored value equals the requested one, kDiffers, or kFailed when the
// setting cannot be read.
int Rule_IsCurrentValue(const RuleContext* context, const ChangeRequest* request);

// Flags of Rule_EvaluateRuleSet.
inline constexpr int kRuleSetKind8 = 0;
inline constexpr int kRuleSetKind7 = 1;

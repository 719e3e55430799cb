// The constraint engine: asked before a setting changes, it runs the built-in rules and then
// the model's rules of the changed setting and reports in a ChangeList what the change would
// cause. It changes no setting; callers commit (rule_commit.h). It holds no state between
// calls, and nests at most once: a re-check of the stored state runs in a mode that re-checks
// nothing further.
#pragma once

#include <windows.h>

#include "core/rules/change_list.h"
#include "core/rules/rule_values.h"

struct ModelHandle;

// Results of Rule_RecheckSettings.
inline constexpr int kRecheckNoneRefused = 0;
inline constexpr int kRecheckRefused = 1;
inline constexpr int kRecheckError = 2;

// rules::kOk, kFailed (missing argument, model or settings error) or kNoMemory. The restriction
// list (0-terminated DDMIDs) is optional; the out list too: when given it receives a new
// 0-terminated global block of the settings involved, or null. The record choice is
// rules::kRecordFeature for the feature record, else the requested value's item.
int Rule_ApplyChange(int mode, HANDLE printer, ModelHandle* model, void* container,
                     void* printerRecord, const WORD* restriction, WORD ddmid, WORD type,
                     const void* value, ChangeList* list, WORD** outList, int recordChoice);
// Re-checks the stored values of settings in mode 0: kRecheckRefused as soon as one of them
// gives outcome 1, kRecheckError on an error.
int Rule_RecheckSettings(HANDLE printer, const RuleContext* context, const WORD* ddmids,
                         WORD count);

// Constraints fixed in the driver rather than in the model's data: the stamp settings against
// paper, layout and the stamps store, one value of colour matching on old systems, settings
// that depend on the outside job-owner component, and EMF spooling against an enforced job
// type. The engine runs them before the model's rules. Also the check that the pages of a
// layout fit the sheet, and the printable size of a paper.
#pragma once

#include <windows.h>

#include "core/rules/change_list.h"
#include "core/rules/rule_values.h"

// rules::kOk when a built-in rule covers the DDMID (its outcome written into the list, the
// settings it names appended to the out list when one is given, the dependent settings added
// for re-evaluation); kNotCovered, leaving the list untouched; kFailed when a setting, the
// stamps store or the system cannot be read, or the request's value type does not match.
int Rule_EvaluateBuiltinRules(HANDLE printer, const RuleContext* context,
                              const ChangeRequest* request, const ChangeList* scratch,
                              ChangeList* list, WORD** outList, WORD* outCount);

// 0 when the layout fits or does not apply, kOutcomeLayoutOverlap or kOutcomeLayoutOversize,
// or 1 on a failure. With 13 or 14 *involved (when given) receives a new 0-terminated global
// block of the other settings involved.
int Rule_CheckLayoutPaperFit(const RuleContext* context, const ChangeRequest* request,
                             WORD** involved);

// 0 with a paper's printable size; 1 when its records cannot be read.
int Rule_GetPrintableSize(const RuleContext* context, WORD code, LONG* width, LONG* length);

// The sheets' side of a settings change: the dependency-rule table that classifies a change by
// its setting, the hand-over of the constraint engine's outcome, the prompts that ask the user,
// the commit of what was accepted with the finishing positions kept in line with the
// orientation, and the list of the settings that changed, for the dialog's refresh.
#pragma once

#include <windows.h>

#include <cstddef>

#include "core/rules/change_list.h"
#include "core/rules/range_checks.h"
#include "core/rules/rule_values.h"
#include "core/rules/stamp_offers.h"

struct ModelHandle;

// A row of the table: the setting and its rule kinds without and with a value.
struct DependencyRule {
    WORD ddmid;
    WORD kindWithoutValue;
    WORD kindWithValue;
};
static_assert(sizeof(DependencyRule) == 6);
static_assert(offsetof(DependencyRule, kindWithoutValue) == 2);
static_assert(offsetof(DependencyRule, kindWithValue) == 4);

// Rule kind bits acted on here (the engine's outcome mapper reads the whole kind).
inline constexpr WORD kRuleKindTakeFirst = 0x02;   // in the with-value column
inline constexpr WORD kRuleKindEditFacts = 0x08;   // the outcome gets the edit field's facts
inline constexpr WORD kRuleKindStampCheck = 0x20;  // a prompt is preceded by the stamp check
inline constexpr WORD kRuleKindFinishing = 0x80;   // finishing positions follow afterwards
inline constexpr WORD kRuleKindNotInTable = 4;

// Outcome codes of the rules UI.
inline constexpr int kRulesFailed = 1;
inline constexpr int kRulesNoMemory = 2;
inline constexpr int kRulesNotApplied = 3;
inline constexpr int kRulesChanged = 4;
inline constexpr int kRulesAccepted = 9;
inline constexpr int kRulesRefused = 10;
inline constexpr int kRulesUserDecides = 11;

// Modes of a resolution: an ordinary change, or a reset to the default, which matches an edit
// field by any of its bindings.
inline constexpr int kResolveChange = 0;
inline constexpr int kResolveReset = 1;

// Edit-field facts in the outcome record's flags.
inline constexpr WORD kEditShownDiffers = 0x01;
inline constexpr WORD kEditLengthInUnits = 0x02;
inline constexpr WORD kEditNoField = 0x04;

// Inline room of the changed list before it moves to a block of its own.
inline constexpr WORD kChangedListRoom = 5;

// The rule kind of a change of `ddmid`; kRuleKindNotInTable for a setting not in the table.
WORD Sht_RuleKindOf(WORD ddmid, bool hasValue);
// The table's rows, without the terminating row.
const DependencyRule* Sht_DependencyRules(std::size_t* count);

// 3 when the value is the current one (but for settings 263 and 266), else the answer of
// Sht_RunDependencyRules; 1 for missing arguments or a failed comparison. *changed is a new
// 0-terminated block for answer 4 only (the caller frees it with GlobalFree), else null.
int Sht_ResolveSettingChange(HWND window, HANDLE printer, int mode, ModelHandle* model,
                             BYTE* settings, BYTE* printerData, WORD ddmid, WORD type,
                             const void* value, WORD** changed, ChangeList* changes);
int Sht_RunDependencyRules(HWND window, HANDLE printer, int mode, ModelHandle* model,
                           BYTE* settings, BYTE* printerData, WORD ddmid, WORD type,
                           const void* value, WORD** changed, ChangeList* changes);
// The engine's outcome mapper, with the outcome record's unit mode and edit-field facts filled
// first for kinds with kRuleKindEditFacts: 11 (prompt type written), 9, 1 (2 too), or what the
// mapper answers otherwise.
int Sht_HandleRuleOutcome(HWND window, HANDLE printer, int mode, const RuleContext* context,
                          const ChangeRequest* request, ChangeList* list, int kind, int* promptType,
                          RangeMessage* outcome);
// 1 always (0 only for missing outputs): the decimals and flags of the first edit field of the
// active page that binds the setting, or flags kEditNoField when there is none.
int Sht_FindEditForSetting(HWND window, int anyBinding, WORD ddmid, LONG* decimals, WORD* flags);
// The prompt of the given type; 1 when the window has no sheet or unit mode.
int Sht_PromptRuleOutcome(HWND window, HANDLE printer, const RuleContext* context,
                          const ChangeRequest* request, ChangeList* list, int promptType,
                          const RangeMessage* outcome, const StampOffer* promptData);
// Writes the accepted value and the fired rules' and chosen requests' changes, listing each
// written setting in the id list (room kChangedListRoom): 4 changed, 3 nothing, 1 failure.
int Sht_ApplyDependentChanges(const RuleContext* context, const ChangeRequest* request,
                              WORD requestCount, const ChangeRequest* requests, WORD** ids,
                              WORD* count, ChangeList* list);
// The binding edge (267) and the staple (320) and punch (341) positions again for a change of
// the orientation (7) or of setting 295: 0 done (also for other settings), 1 failure.
int Sht_SyncFinishingEdges(const RuleContext* context, const ChangeRequest* request);
// Derives the output destination (266) again where the model asks for it and applies its item's
// kind-7 rules: 0 failure, else 1.
int Sht_UpdateOutputBin(ModelHandle* model, BYTE* settings, BYTE* printerData);

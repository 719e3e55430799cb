// Between the constraint engine and the property sheets: which prompt a change needs by the
// setting's handling kind, the prompts for each outcome, and the message builders that fill
// the resource strings. Every box goes through MessageBoxW with caption string 265, owned by
// the sheet's window; a box is only built when the window's sheet gives its unit mode.
#pragma once

#include <windows.h>

#include "core/model/model_file.h"
#include "core/rules/change_list.h"
#include "core/rules/range_checks.h"
#include "core/rules/setting_texts.h"

// Handling kinds of the framework's table.
inline constexpr int kHandleRefuse = 1;
inline constexpr int kHandleAsk = 4;
inline constexpr int kHandleRange = 8;
inline constexpr int kHandleRangeThenAsk = 12;
inline constexpr int kHandleStampCount = 16;
inline constexpr int kHandleAskTwo = 36;
inline constexpr int kHandleAskLayout = 68;
inline constexpr int kHandleAskLayoutTwo = 100;
inline constexpr int kHandleAskThree = 132;

// Forms of Rule_FormatOutcomeMessage and Rule_FormatChangeMessage.
inline constexpr int kOutcomeNoticeForm = 0;
inline constexpr int kOutcomeQuestionForm = 1;
inline constexpr int kChangeFormPaper = 0;       // string 716
inline constexpr int kChangeFormLayout = 1;      // string 715
inline constexpr int kChangeFormSettings = 2;    // string 714
inline constexpr int kChangeFormAdjusted = 3;    // string 713
inline constexpr int kChangeFormWarning = 0x10;  // warning box with OK only

// Results of Rule_ConfirmChanges and the question boxes.
inline constexpr int kAnswerOk = 0;
inline constexpr int kAnswerNo = 1;
inline constexpr int kConfirmCancelled = 8;
inline constexpr int kConflictWarningShown = 4;

// The two lines a stamp offer adds to the condition and action lines; either may be null.
struct OfferLines {
    const WCHAR* current = nullptr;
    const WCHAR* after = nullptr;
};

// The next step: kStepGoOn, kStepPromptFirst (prompt type set), kStepStop, kStepFailed.
int Rule_HandleOutcome(HANDLE printer, const RuleContext* context, const ChangeRequest* request,
                       const ChangeList* list, int kind, int* promptType, RangeMessage* message);
int Rule_CheckStampCount(HANDLE printer, const RuleContext* context, const ChangeRequest* request,
                         const ChangeList* list, int* promptType);

// kStepGoOn accepted, kStepStop or kStepRefusedWarned refused, kStepFailed refused or failed.
int Rule_PromptForOutcome(HWND window, const RuleContext* context, const ChangeRequest* request,
                          const OfferLines* lines, const ChangeList* list);
// The warning box listing the changes of the outcome-9 rules: kConflictWarningShown.
int Rule_ShowConflictWarning(HWND window, const RuleContext* context, const ChangeList* list);
// The warning that the stamps store is full (string 427): 0, or kStepFailed.
int Rule_ShowStampsFull(HWND window);
// OK/Cancel box listing settings with their values: kAnswerOk, kConfirmCancelled, or 1.
int Rule_ConfirmChanges(HWND window, ModelHandle* model, void* container, void* printerRecord,
                        const WORD* ddmids, int count);
// The range warning: 0 shown, 1 failure.
int Rule_WarnAdjusted(HWND window, const RuleContext* context, WORD divisor, DWORD integer,
                      WORD ddmid, const WCHAR* text, WORD type, LONG minimum, LONG maximum,
                      const UnitMode& unit);
// The layout box of the given form (string 715 or 716), listing the settings: as a warning
// with OK when the form has kChangeFormWarning, else a question. 0 OK, 1 anything else.
int Rule_AskLayoutChange(HWND window, const RuleContext* context, const ChangeRequest* request,
                         int form, const WORD* ddmids);

// Message builders: 1 with a new global-memory text in *out, 0 with null.
int Rule_FormatOutcomeMessage(WCHAR** out, int form, HMODULE resources, const RuleContext* context,
                              const ChangeRequest* request, const OfferLines* lines,
                              const ChangeList* list, const UnitMode& unit);
int Rule_FormatChoiceMessage(WCHAR** out, HMODULE resources, const RuleContext* context,
                             const ChangeRequest* request, const ChangeList* list,
                             const UnitMode& unit);
int Rule_FormatConditionNotice(WCHAR** out, HMODULE resources, const RuleContext* context,
                               const ChangeRequest* request, const ChangeList* list,
                               const UnitMode& unit);
int Rule_FormatInfoMessage(WCHAR** out, HMODULE resources, const RuleContext* context,
                           const ChangeRequest* request, const ChangeList* list,
                           const UnitMode& unit);
int Rule_FormatConflictListMessage(WCHAR** out, HMODULE resources, const RuleContext* context,
                                   const ChangeList* list, const UnitMode& unit);
int Rule_FormatConfirmMessage(WCHAR** out, HMODULE resources, const RuleContext* context,
                              const WORD* ddmids, int count, const UnitMode& unit);
// Name and value text may be given by the caller (null: built from the request).
int Rule_FormatChangeMessage(WCHAR** out, int form, HMODULE resources, const RuleContext* context,
                             const ChangeRequest* request, const WCHAR* name,
                             const WCHAR* valueText, const WORD* ddmids, const UnitMode& unit);
int Rule_FormatRangeMessage(WCHAR** out, HMODULE resources, const RuleContext* context, WORD ddmid,
                            const WCHAR* text, WORD divisor, DWORD integer, WORD type, LONG minimum,
                            LONG maximum, const UnitMode& unit);

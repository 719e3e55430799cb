// The range check of a requested value: fixed ranges of a few font-size, angle and scale
// settings, and the model's range of any other setting (the first two items of its feature's
// range list). Out of range, the range message says what the warning box shows.
#pragma once

#include <windows.h>

#include <cstddef>

#include "core/rules/change_list.h"
#include "core/rules/rule_values.h"

// Flags of a RangeMessage.
inline constexpr WORD kRangeConvertValue = 0x0001;  // shown through Utl_ConvertSettingValue
inline constexpr WORD kRangeMmToInch = 0x0002;      // shown in inches in inch mode
inline constexpr WORD kRangeFixed = 0x0004;         // the setting has a fixed range

inline constexpr int kRangeTextChars = 128;

// Filled by Rule_CheckValueRange, shown by Rule_WarnAdjusted. The property-sheet framework
// fills flags, unit and decimals before the check.
struct RangeMessage {
    WCHAR text[kRangeTextChars];  // empty: the setting's name
    LONG minimum;
    LONG maximum;
    WORD type;      // value type of the numbers
    DWORD integer;  // 1: whole numbers
    WORD divisor;   // the numbers are shown divided by it
    WORD flags;     // kRange... bits
    DWORD unit;     // 1: inch
    LONG decimals;  // places shown
};
static_assert(offsetof(RangeMessage, minimum) == 256 && offsetof(RangeMessage, maximum) == 260);
static_assert(offsetof(RangeMessage, type) == 264 && offsetof(RangeMessage, integer) == 268);
static_assert(offsetof(RangeMessage, divisor) == 272 && offsetof(RangeMessage, flags) == 274);
static_assert(offsetof(RangeMessage, unit) == 276 && offsetof(RangeMessage, decimals) == 280);
static_assert(sizeof(RangeMessage) == 284);

// Prompt types of the framework's prompt step.
inline constexpr int kPromptOutcome = 1;        // ask about the engine's outcome
inline constexpr int kPromptRange = 2;          // show the range warning
inline constexpr int kPromptStampsFull = 3;     // the stamps store is full
inline constexpr int kPromptOutcomeLayout = 4;  // ask, then check the layout fit

// Results of the deciding steps and the prompts.
inline constexpr int kStepFailed = 1;
inline constexpr int kStepStop = 3;
inline constexpr int kStepGoOn = 9;
inline constexpr int kStepRefusedWarned = 10;
inline constexpr int kStepPromptFirst = 11;

// kStepGoOn in range; kStepPromptFirst out of range (prompt type kPromptRange, the message
// filled); kStepStop when the request has no value; kStepFailed on an error or no known range.
int Rule_CheckValueRange(const RuleContext* context, const ChangeRequest* request,
                         const ChangeList* list, int* promptType, RangeMessage* message);

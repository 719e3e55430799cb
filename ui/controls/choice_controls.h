// The records of the radio group, the scroll bar, the spin control, the label and the
// trackbar, and the operations pages call besides the behaviours (control_behaviours.h).
#pragma once

#include <windows.h>

#include <cstddef>

#include "ui/sheet/message_context.h"

struct RadioGroupData {
    LONG count;
    const int* controlIds;  // button i stands for value i of the option list
};

struct ScrollBarData {
    DWORD growsDown;  // set: the value grows towards the bottom (right) end
    WORD pageStep;
};
static_assert(offsetof(ScrollBarData, pageStep) == 4);

struct SpinData {
    LONG convert;  // numbers between stored and shown form
};

inline constexpr SHORT kLabelValueName = 1;
inline constexpr SHORT kLabelFixedText = 2;
inline constexpr SHORT kLabelStateOnly = 3;

struct LabelData {
    SHORT kind;
    LONG stringId;  // kind 2; its low 16 bits, signed
};
static_assert(offsetof(LabelData, stringId) == 4);

struct TrackbarData {
    WORD pageSize;
    WORD tickFrequency;  // 0 sets none
    DWORD convert;
};
static_assert(offsetof(TrackbarData, tickFrequency) == 2 && offsetof(TrackbarData, convert) == 4);

// 1 checked, 0 cleared, as the check box shows a value index (also for indexes other than 0
// and 1: cleared).
int Ctl_ShowCheckState(MessageContext* context, const DialogItem* item);
int Ctl_StoreCheckState(MessageContext* context, const DialogItem* item);
int Ctl_ShowRadioGroup(MessageContext* context, const DialogItem* item, const RadioGroupData* data,
                       int all);
int Ctl_StoreRadioChoice(MessageContext* context, const DialogItem* item,
                         const RadioGroupData* data);
// 1 with the current value as a number (converted to its shown form with the flag), 0 without
// a bound value or on a failed conversion.
int Ctl_GetItemNumber(HWND dialog, const DialogItem* item, int convert, LONG* value);
int Ctl_StepSpinValue(HWND dialog, MessageContext* context, WPARAM wParam, const NMHDR* header,
                      const DialogItem* item, const SpinData* data, int inchFlag, LONG* value);
int Ctl_ShowFixedLabel(HWND dialog, const DialogItem* item, const LabelData* data);

// The value range dialog of the Main page: a lower and an upper length (settings 1863 and 1864,
// 1/10 mm) that the user-defined paper size must be able to take, checked as a pair.
#pragma once

#include <windows.h>

#include "ui/controls/edit_field.h"
#include "ui/sheet/message_context.h"

inline constexpr int kRangeLowerEdit = 3791;
inline constexpr int kRangeUpperEdit = 3792;

// The edit behaviour's check before it stores a number: 1 store, 2 refused after a message (or
// while one is on screen), -1 failure. `value` holds the number in 1/10 mm.
int Pg_RangePairCheck(MessageContext* context, UINT message, const DialogItem* item,
                      const EditControlData* data, int validate, void* value);
// Removes the rounding of inch input: 1 when it replaced the value.
int Pg_RangeInchAdjust(LONG* value, HWND window, MessageContext* context, const DialogItem* item,
                       LONG typed, int controlId);
// 0 when the paper size's rules accept the settings, 1 otherwise.
int Pg_RangeRulesOk(MessageContext* context);
INT_PTR Pg_RangeOkButton(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const DialogItem* item, const void* typeData);
// 1 while one of the pair's messages is on screen.
int Pg_RangeMessageUp();

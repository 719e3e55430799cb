// The binding engine's records while a dialog is open: per bound control and dialog window its
// current binding and the current value of each of its settings (ControlValueState), per bound
// setting the constraint state of the setting and of each value of its option list
// (ValueStateArray). Both live in the session's pair of binding lists; the control-type
// behaviours read and write them through the accessors here.
#pragma once

#include <windows.h>

#include <cstddef>

#include "core/rules/change_list.h"
#include "ui/sheet/message_context.h"

struct KeyedList;
struct OptionList;
struct BindingLists;

// The current value of one bound setting: numbers in the slot, texts and fonts as a pointer
// into the SettingsContainer.
struct BoundValue {
    WORD ddmid;
    WORD type;
    LONG size;
    ULONGLONG slot;
};
static_assert(offsetof(BoundValue, type) == 2 && offsetof(BoundValue, size) == 4);
static_assert(offsetof(BoundValue, slot) == 8 && sizeof(BoundValue) == 16);

// One binding of a control: the index of its value in the option list (-1 when not in it).
struct BindingValue {
    LONG valueIndex;
    BoundValue value;
};
static_assert(offsetof(BindingValue, value) == 8 && sizeof(BindingValue) == 24);

inline constexpr int kNoCurrentBinding = -6;
inline constexpr LONG kValueNotInList = -1;

struct ControlValueState {
    int controlId;
    int currentBinding;  // kNoCurrentBinding for none
    int bindingCount;
    BindingValue* bindings;  // bindingCount entries, in the same block as the record
};

struct ValueStateArray {
    WORD ddmid;
    LONG valueCount;
    ChangeList* setting;  // its state is the setting's as a whole
    ChangeList** values;  // one per value of the option list; made once
};

// Constraint states as the framework reads them.
inline constexpr SHORT kStateAllowed = 0;
inline constexpr SHORT kStateDisabled = 1;
inline constexpr SHORT kStateSteppable = 4;
inline constexpr SHORT kStateHidden = 6;
inline constexpr SHORT kStateSteppableToo = 9;
inline constexpr SHORT kStateUsable = 14;
inline constexpr SHORT kStateUsableDimmed = 15;
// The subkey of a ValueStateArray node.
inline constexpr WORD kValueStateSubkey = 0xFFFF;

// Results of the create operations.
inline constexpr int kStateMade = 0;
inline constexpr int kStateExists = 2;
inline constexpr int kStateFailed = -1;

// The session's binding lists of the window; null without a session.
BindingLists* Sht_GetWindowBindingLists(HWND window);

// Control value states.
int Sht_CreateControlValueState(HWND window, const DialogItem* item, KeyedList* list);
ControlValueState* Sht_FindControlValueState(HWND window, const DialogItem* item);
int Sht_DropControlValueState(HWND window, int controlId, KeyedList* list);
int Sht_GetCurrentBinding(HWND window, const DialogItem* item);
int Sht_SetCurrentBinding(HWND window, const DialogItem* item, int n);
WORD Sht_GetCurrentBindingId(HWND window, const DialogItem* item);
WORD Sht_GetBindingIdAt(HWND window, const DialogItem* item, int n);
LONG Sht_GetValueIndexAt(HWND window, const DialogItem* item, int n);
LONG Sht_GetCurrentValueIndex(HWND window, const DialogItem* item);
BoundValue* Sht_GetBoundValueAt(const MessageContext* context, const DialogItem* item, int n);
BoundValue* Sht_GetCurrentBoundValue(HWND window, const DialogItem* item);
int Sht_GetBoundValue(const BoundValue* bound, WORD* ddmid, WORD* type, LONG* size,
                      ULONGLONG* slot);
WORD Sht_GetBoundValueId(const BoundValue* bound);
WORD Sht_GetBoundValueType(const BoundValue* bound);
const void* Sht_GetBoundValueData(const BoundValue* bound);
OptionList* Sht_GetCurrentOptionList(HWND window, const DialogItem* item);
// 1 with the item's range; 0 for a style without one. A combo box bound to another setting
// than the three font sizes answers 1 and leaves the outputs alone.
int Sht_GetItemRange(const MessageContext* context, const DialogItem* item, LONG* minimum,
                     LONG* maximum);

// Value states.
int Sht_CreateValueStates(HWND window, WORD ddmid, LONG count);
int Sht_AllocValueStates(ValueStateArray* array, LONG count);
ValueStateArray* Sht_FindValueStates(HWND window, WORD ddmid);
ChangeList* Sht_GetValueStateAt(const ValueStateArray* array, LONG n);
ChangeList* Sht_GetValueChangeList(HWND window, WORD ddmid, LONG n);
// The configuration flags first (hide 6, dim-out 1, show 0), else the setting's ChangeList.
int Sht_GetSettingState(HWND window, WORD ddmid, SHORT* state, DWORD* extra);
int Sht_SetSettingState(HWND window, WORD ddmid, SHORT state);
int Sht_GetValueState(HWND window, WORD ddmid, LONG n, SHORT* state, DWORD* extra);
int Sht_SetValueState(HWND window, WORD ddmid, LONG n, SHORT state);
int Sht_GetItemState(HWND window, const DialogItem* item, SHORT* state, DWORD* extra);
int Sht_GetConflictList(HWND window, const DialogItem* item, WORD** list, WORD* count);
void Sht_FreeValueStates(ValueStateArray* array);
void Sht_FreeValueStateArray(WORD ddmid, KeyedList* list, ValueStateArray* array);
int Sht_DropValueStates(WORD ddmid, KeyedList* list);

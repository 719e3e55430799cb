// Check boxes of two-value settings, radio groups with a button per value, controls that only
// follow their setting's constraint state, and labels.
#include <memory>

#include "core/rules/change_list.h"
#include "core/rules/constraint_engine.h"
#include "core/rules/option_lists.h"
#include "core/services/sheet_services.h"
#include "core/services/sys_locks.h"
#include "ui/controls/choice_controls.h"
#include "ui/controls/control_behaviours.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/message_dispatch.h"
#include "win/prsht.h"

namespace {

// Passed as the last argument of Rule_ApplyChange when one option of a list is tried, where the
// constraint-state control passes 0.
constexpr int kListValue = 2;
constexpr int kLabelChars = 256;

// Only WM_NOTIFY carries an NMHDR pointer in lParam, so the message is tested before the pointer
// is followed. Any other message, or a null pointer, gives 0.
UINT NotifyCode(UINT message, LPARAM lParam) {
    if (message == WM_NOTIFY && lParam) return reinterpret_cast<const NMHDR*>(lParam)->code;
    return 0;
}

// True for the two moments at which a control must show its setting again: the dialog's own
// refresh message and the page becoming active. PSN_SETACTIVE is cast because NMHDR holds its code
// unsigned.
bool IsActivation(UINT message, LPARAM lParam) {
    return message == kRefreshMessage ||
           (message == WM_NOTIFY &&
            NotifyCode(message, lParam) == static_cast<UINT>(PSN_SETACTIVE));
}

// Stores option item n of the current list: the binding engine's answer, -1 when a piece is
// missing. A store that changed settings asks for the refresh.
int StoreOption(MessageContext* context, const DialogItem* item, LONG n) {
    HWND dialog = context->window;
    const OptionList* list = Sht_GetCurrentOptionList(dialog, item);
    const OptionItem* option = list ? Opt_GetItem(list, n) : nullptr;
    BoundValue* bound = Sht_GetCurrentBoundValue(dialog, item);
    // An option can only come from a list, so this test also covers the use of list->type below.
    if (!option || !bound) return -1;
    return Ctl_StoreChosenValue(context, item, bound, static_cast<WORD>(list->type), option);
}

// The position found is also the index of the option and of the value state the button stands for.
// With the ids 101, 102, 103, the item of control 102 gets 1. A missing id table or an id outside
// it gives -1.
int ButtonPosition(const DialogItem* item, const RadioGroupData* data) {
    for (LONG i = 0; data->controlIds && i < data->count; ++i)
        if (data->controlIds[i] == item->controlId) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Option 0 is the checked state and option 1 the cleared one, the reverse of the usual 0 and 1.
// The result tells whether the box was updated, not whether it is checked.
int Ctl_ShowCheckState(MessageContext* context, const DialogItem* item) {
    if (!context || !item) return 0;
    HWND dialog = context->window;
    if (!Sht_GetCurrentBoundValue(dialog, item)) return 0;
    const LONG index = Sht_GetCurrentValueIndex(dialog, item);
    // A value index other than 0 or 1 (a value outside the list) shows the box cleared.
    CheckDlgButton(dialog, item->controlId, index == 0 ? BST_CHECKED : BST_UNCHECKED);
    Ctl_ApplyItemState(dialog, item, nullptr);
    return 1;
}

// Answers 0 when the choice was stored, or was refused and the box set back, and 1 in all other
// cases, including a choice equal to the current value.
int Ctl_StoreCheckState(MessageContext* context, const DialogItem* item) {
    if (!context || !item) return 1;
    HWND control = GetDlgItem(context->window, item->controlId);
    if (!control) return 1;
    // Anything but BST_CHECKED, the indeterminate state included, counts as cleared and selects
    // option 1.
    const bool checked = SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    const int stored = StoreOption(context, item, checked ? 0 : 1);
    if (stored == 1) return 0;
    // After a refusal the setting keeps its old value while the box already shows the new one, so
    // the box is drawn again from the setting.
    if (stored == 2) return Ctl_ShowCheckState(context, item) ? 0 : 1;
    return 1;
}

INT_PTR Ctl_CheckBoxBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void*) {
    if (IsActivation(message, lParam)) {
        Ctl_ShowCheckState(context, item);
        return 0;
    }
    if (message == WM_COMMAND) {
        // The high word of wParam is the notification code; only a click may store, other
        // notifications are answered with 1.
        if (HIWORD(wParam) != BN_CLICKED) return 1;
        return Ctl_StoreCheckState(context, item);
    }
    return 0;
}

// Runs the rules for the bound setting without a value and applies the outcome to the control,
// which shows no value of its own. The change list is owned by the smart pointer and released on
// every return.
INT_PTR Ctl_ConstraintStateBehaviour(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                                     const DialogItem* item, const void*) {
    if (!IsActivation(message, lParam) || !context || !item) return 0;
    HWND dialog = context->window;
    const SheetState* sheet = Sht_GetWindowState(dialog);
    const BoundValue* bound = dialog ? Sht_GetCurrentBoundValue(dialog, item) : nullptr;
    HWND control = dialog ? GetDlgItem(dialog, item->controlId) : nullptr;
    if (!dialog || !sheet || !context->settings || !bound || !control) return 0;
    ChangeListPtr list(Rule_AllocChangeList());
    if (!list) return 0;
    if (Rule_ApplyChange(rules::kModeAll, sheet->printer, sheet->model, context->settings,
                         context->printerData, nullptr, bound->ddmid, bound->type, nullptr,
                         list.get(), nullptr, 0) != rules::kOk)
        return 1;
    SHORT state = static_cast<SHORT>(list->outcome);
    // When changes are not permitted, every state other than allowed and hidden is turned into
    // disabled, so a hidden control stays hidden.
    if (!Sht_GetCanChange(context) && state != kStateAllowed && state != kStateHidden)
        state = kStateDisabled;
    return Ctl_ApplyState(control, state);
}

// Marks the button of the current value and gives each button the stronger of the item's state and
// its own value's outcome. Button i, option i and value state i must describe the same value, so
// the three share one order. A failure inside the loop returns 0 and leaves the buttons already
// handled as updated.
int Ctl_ShowRadioGroup(MessageContext* context, const DialogItem* item, const RadioGroupData* data,
                       int all) {
    if (!context || !item || !data) return 0;
    HWND dialog = context->window;
    const SheetState* sheet = Sht_GetWindowState(dialog);
    SHORT itemState = kStateAllowed;
    const int own = ButtonPosition(item, data);
    if (!sheet || !Sht_GetItemState(dialog, item, &itemState, nullptr) || own < 0) return 0;
    const LONG current = Sht_GetCurrentValueIndex(dialog, item);
    const OptionList* list = Sht_GetCurrentOptionList(dialog, item);
    const WORD ddmid = Sht_GetCurrentBindingId(dialog, item);
    ValueStateArray* states = Sht_FindValueStates(dialog, ddmid);
    if (!list || !states) return 0;
    // With three buttons and this item at position 1, the loop covers 1 to 1 for a single button
    // and 0 to 2 for the whole group.
    const LONG first = all ? 0 : own;
    const LONG last = all ? data->count - 1 : own;
    for (LONG i = first; i <= last; ++i) {
        const int id = data->controlIds[i];
        CheckDlgButton(dialog, id, i == current ? BST_CHECKED : BST_UNCHECKED);
        ChangeList* valueState = Sht_GetValueStateAt(states, i);
        const OptionItem* option = Opt_GetItem(list, i);
        if (!valueState || !option) return 0;
        // Tries the option against the current settings; the outcome lands in the value state kept
        // for the dialog, which is not freed here.
        if (Rule_ApplyChange(rules::kModeAll, sheet->printer, sheet->model, context->settings,
                             context->printerData, nullptr, ddmid, static_cast<WORD>(list->type),
                             option, valueState, nullptr, kListValue) != rules::kOk)
            return 0;
        // Starts again from the item's state for each button, so the outcome of one value does not
        // carry over to the next.
        WORD state = static_cast<WORD>(itemState);
        Rule_KeepStrongerOutcome(&state, valueState->outcome);
        Ctl_ApplyState(GetDlgItem(dialog, id), static_cast<SHORT>(state));
    }
    return 1;
}

int Ctl_StoreRadioChoice(MessageContext* context, const DialogItem* item,
                         const RadioGroupData* data) {
    if (!context || !item || !data) return 1;
    const int own = ButtonPosition(item, data);
    // A command from a button that is not checked stores nothing; the position of the checked one
    // is the option index.
    if (own < 0 || IsDlgButtonChecked(context->window, item->controlId) != BST_CHECKED) return 1;
    const int stored = StoreOption(context, item, own);
    if (stored == 1) return 0;
    // A refused choice has moved the mark between two buttons, so the whole group is shown again.
    if (stored == 2) return Ctl_ShowRadioGroup(context, item, data, 1) ? 0 : 1;
    return 1;
}

// On activation each button's item updates only its own button. Every WM_COMMAND goes to the
// store, which itself tests whether the button is checked.
INT_PTR Ctl_RadioGroupBehaviour(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                                const DialogItem* item, const void* typeData) {
    const auto* data = static_cast<const RadioGroupData*>(typeData);
    if (!data) return 0;
    if (IsActivation(message, lParam)) {
        Ctl_ShowRadioGroup(context, item, data, 0);
        return 0;
    }
    if (message == WM_COMMAND) return Ctl_StoreRadioChoice(context, item, data);
    return 0;
}

int Ctl_ShowFixedLabel(HWND dialog, const DialogItem* item, const LabelData* data) {
    if (!dialog || !item || !data) return 0;
    // Only the low 16 bits count, read as signed: 65533 becomes -3, and an id of 0 or below leaves
    // the label's text as it is.
    const auto id = static_cast<SHORT>(LOWORD(data->stringId));
    if (id > 0) {
        // Holds 256 characters and the terminator. It starts zeroed, so a string that cannot be
        // loaded gives an empty label.
        WCHAR text[kLabelChars + 1] = {};
        LoadStringW(Sys_GetResourceModule(), static_cast<UINT>(id), text, kLabelChars + 1);
        SetDlgItemTextW(dialog, item->controlId, text);
    }
    Ctl_ApplyItemState(dialog, item, nullptr);
    return 1;
}

INT_PTR Ctl_LabelBehaviour(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                           const DialogItem* item, const void* typeData) {
    const auto* data = static_cast<const LabelData*>(typeData);
    if (!IsActivation(message, lParam) || !context || !item || !data) return 0;
    HWND dialog = context->window;
    switch (data->kind) {
        case kLabelValueName: {
            const OptionList* list = Sht_GetCurrentOptionList(dialog, item);
            const LONG current = Sht_GetCurrentValueIndex(dialog, item);
            // A negative index means no current value in the list. Without a text the label keeps
            // both its old text and its old state.
            const WCHAR* text = list && current >= 0 ? Opt_GetItemText(list, current) : nullptr;
            if (text) {
                SetDlgItemTextW(dialog, item->controlId, text);
                Ctl_ApplyItemState(dialog, item, nullptr);
            }
            break;
        }
        case kLabelFixedText:
            Ctl_ShowFixedLabel(dialog, item, data);
            break;
        case kLabelStateOnly:
            Ctl_ApplyItemState(dialog, item, nullptr);
            break;
        default:
            break;
    }
    return 0;
}

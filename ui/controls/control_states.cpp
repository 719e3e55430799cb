// Constraint state codes applied to controls. State 15 dims a generic control and a combo box
// but leaves an edit field usable; 14 leaves an edit field readable only.
#include "ui/controls/control_behaviours.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/message_dispatch.h"

// Stores the value and settles who owns the list of changed settings. Only answer 1 hands the list
// to the refresh request, after which it is not touched here; with any other answer a list that
// was returned is freed.
int Ctl_StoreChosenValue(MessageContext* context, const DialogItem* item, BoundValue* bound,
                         WORD type, const void* value) {
    WORD* changed = nullptr;
    const int stored = Sht_SetSettingFromControl(context, item, bound, type, value, &changed);
    if (stored == 1)
        Sht_RequestRefresh(context, 1, changed, item);
    else if (changed)
        GlobalFree(changed);
    return stored;
}

// Disabled and dimmed look the same on a generic control. A code not listed here shows and enables
// it.
int Ctl_ApplyState(HWND control, SHORT state) {
    if (!control) return 0;
    switch (state) {
        case kStateDisabled:
        case kStateUsableDimmed:
            ShowWindow(control, SW_SHOW);
            EnableWindow(control, FALSE);
            break;
        case kStateHidden:
            EnableWindow(control, FALSE);
            ShowWindow(control, SW_HIDE);
            break;
        default:
            ShowWindow(control, SW_SHOW);
            EnableWindow(control, TRUE);
            break;
    }
    return 1;
}

// Turns the usable state into the dimmed one first, so a combo box ends up disabled where an edit
// field would become read-only.
int Ctl_ApplyComboState(HWND control, SHORT state) {
    if (!control) return 0;
    if (state == kStateUsable) state = kStateUsableDimmed;
    return Ctl_ApplyState(control, state);
}

// Every state sets the read-only flag explicitly, because the control keeps it between calls: a
// field that was read-only would otherwise stay so once allowed again. The flag is sent through
// the parent, so controlId must be the id of this same control.
int Ctl_ApplyEditState(HWND control, int controlId, SHORT state) {
    if (!control) return 0;
    HWND parent = GetParent(control);
    switch (state) {
        case kStateDisabled:
            ShowWindow(control, SW_SHOW);
            SendDlgItemMessageW(parent, controlId, EM_SETREADONLY, FALSE, 0);
            EnableWindow(control, FALSE);
            break;
        case kStateHidden:
            SendDlgItemMessageW(parent, controlId, EM_SETREADONLY, FALSE, 0);
            EnableWindow(control, FALSE);
            ShowWindow(control, SW_HIDE);
            break;
        case kStateUsable:
            ShowWindow(control, SW_SHOW);
            EnableWindow(control, TRUE);
            SendDlgItemMessageW(parent, controlId, EM_SETREADONLY, TRUE, 0);
            break;
        default:
            ShowWindow(control, SW_SHOW);
            EnableWindow(control, TRUE);
            SendDlgItemMessageW(parent, controlId, EM_SETREADONLY, FALSE, 0);
            break;
    }
    return 1;
}

// The state is handed out before the control is looked up, so the caller gets it even when a
// missing control makes the result 0. If the state cannot be read, the caller's variable stays
// unchanged.
int Ctl_ApplyItemState(HWND dialog, const DialogItem* item, SHORT* state) {
    if (!dialog || !item) return 0;
    SHORT code = kStateAllowed;
    if (!Sht_GetItemState(dialog, item, &code, nullptr)) return 0;
    if (state) *state = code;
    HWND control = GetDlgItem(dialog, item->controlId);
    switch (item->controlType) {
        case kControlEdit:
            return Ctl_ApplyEditState(control, item->controlId, code);
        case kControlCombo:
            return Ctl_ApplyComboState(control, code);
        default:
            return Ctl_ApplyState(control, code);
    }
}

// TEMPORARY until the control table's state helpers are merged.
#include "ui/controls/control_behaviours.h"
#include "ui/sheet/binding_values.h"

int Ctl_ApplyState(HWND control, SHORT state) {
    if (!control) return 0;
    ShowWindow(control, state == kStateHidden ? SW_HIDE : SW_SHOW);
    // A hidden control is disabled too, because hiding alone leaves its keyboard mnemonic active
    // in a dialog.
    EnableWindow(control, !(state == kStateDisabled || state == kStateHidden ||
                            state == kStateUsableDimmed));
    return 1;
}
int Ctl_ApplyItemState(HWND dialog, const DialogItem* item, SHORT* out) {
    SHORT state = 0;
    if (!Sht_GetItemState(dialog, item, &state, nullptr)) return 0;
    // Set before the control lookup, so the caller gets the state even when a missing control
    // makes the result 0.
    if (out) *out = state;
    HWND control = GetDlgItem(dialog, item->controlId);
    // Type 4 stays enabled in kStateUsableDimmed, where Ctl_ApplyState would disable it.
    if (item->controlType == 4) {
        if (!control) return 0;
        ShowWindow(control, state == kStateHidden ? SW_HIDE : SW_SHOW);
        EnableWindow(control, !(state == kStateDisabled || state == kStateHidden));
        return 1;
    }
    return Ctl_ApplyState(control, state);
}

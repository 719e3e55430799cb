// Controls over a setting's range: the scroll bar, the trackbar, and the spin control with its
// buddy edit field.
#include <cstring>

#include "core/services/sheet_services.h"
#include "core/services/sys_locale.h"
#include "core/settings/typed_values.h"
#include "setting_table.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/choice_controls.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/scroll_codes.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_dispatch.h"
#include "win/commctrl.h"
#include "win/prsht.h"

namespace {

// Marks a bound value with no setting behind it: Ctl_GetItemNumber gives such a number
// unconverted, and the scroll bar does not store it.
constexpr WORD kNoSetting = 0xFFFF;

bool IsSetActive(UINT message, LPARAM lParam) {
    return message == WM_NOTIFY && lParam &&
           reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(PSN_SETACTIVE);
}

// Converts in place. The result is written back only after success, so the caller's number is not
// replaced by the zero of out.
int Convert(int direction, WORD ddmid, LONG* value) {
    DWORD out = 0;
    if (!Utl_ConvertSettingValue(direction, ddmid, kDdmInt32, value, &out)) return 0;
    *value = static_cast<LONG>(out);
    return 1;
}

// Stores a number through the item's binding: the engine's answer, -1 when a piece is missing.
int StoreNumber(MessageContext* context, const DialogItem* item, LONG value) {
    BoundValue* bound = Sht_GetCurrentBoundValue(context->window, item);
    if (!bound) return -1;
    ULONGLONG slot = 0;
    // The number fills the first four bytes and the rest stay zero, so a negative one is not
    // sign-extended: -1 gives the slot 0x00000000FFFFFFFF.
    std::memcpy(&slot, &value, sizeof value);
    return Ctl_StoreChosenValue(context, item, bound, bound->type, &slot);
}

int ShowScrollPos(MessageContext* context, const DialogItem* item) {
    HWND dialog = context->window;
    const BoundValue* bound = Sht_GetCurrentBoundValue(dialog, item);
    HWND control = GetDlgItem(dialog, item->controlId);
    if (!bound || !control) return 0;
    const LONG v = Ddm_ValueToInt(bound->type, &bound->slot);
    SHORT state = kStateAllowed;
    Ctl_ApplyItemState(dialog, item, &state);
    // A disabled or hidden scroll bar keeps the position it had; that still counts as handled.
    if (state == kStateDisabled || state == kStateHidden) return 1;
    LONG minimum = 0, maximum = 0;
    Sht_GetItemRange(context, item, &minimum, &maximum);
    // Matches the shift made when the range is set: with a minimum of -100 the bar runs from 0,
    // and a value of -30 stands at position 70.
    SetScrollPos(control, SB_CTL, minimum < 0 ? v - minimum : v, TRUE);
    return 1;
}

int ShowTrackbarPos(MessageContext* context, const DialogItem* item, const TrackbarData* data) {
    HWND dialog = context->window;
    LONG v = 0;
    if (!Ctl_GetItemNumber(dialog, item, data->convert ? 1 : 0, &v)) return 0;
    SHORT state = kStateAllowed;
    Ctl_ApplyItemState(dialog, item, &state);
    if (state != kStateDisabled && state != kStateHidden)
        SendDlgItemMessageW(dialog, item->controlId, TBM_SETPOS, TRUE, v);
    return 1;
}

int ShowSpinPos(MessageContext* context, const DialogItem* item, const SpinData* data) {
    HWND dialog = context->window;
    LONG v = 0;
    if (!Ctl_GetItemNumber(dialog, item, data->convert ? 1 : 0, &v)) return 0;
    // The message carries the position in its low word, so just the low 16 bits of the number
    // reach the control.
    SendDlgItemMessageW(dialog, item->controlId, UDM_SETPOS, 0, MAKELPARAM(v, 0));
    Ctl_ApplyItemState(dialog, item, nullptr);
    return 1;
}

int InitSpinRange(MessageContext* context, const DialogItem* item, const SpinData* data) {
    LONG minimum = 0, maximum = 0;
    if (!Sht_GetItemRange(context, item, &minimum, &maximum)) return 0;
    const WORD ddmid = Sht_GetCurrentBindingId(context->window, item);
    if (data->convert &&
        (!Convert(kStoredToShown, ddmid, &minimum) || !Convert(kStoredToShown, ddmid, &maximum)))
        return 0;
    // The up-down control takes the maximum in the low word and the minimum in the high word, the
    // reverse of the trackbar's TBM_SETRANGE.
    SendDlgItemMessageW(context->window, item->controlId, UDM_SETRANGE, 0,
                        MAKELPARAM(maximum, minimum));
    return 1;
}

// The buddy's number in the form Ctl_GetItemNumber gives: 1 when it is valid.
int ReadBuddyNumber(MessageContext* context, const DialogItem* buddy, LONG* value) {
    const EditControlData* edit = Ctl_GetEditData(buddy);
    if (!edit) return 0;
    ULONGLONG read = 0;
    WCHAR* text = nullptr;
    if (Ctl_ReadEditValue(context, buddy, &read, &text, edit, 1) != kEditValid) return 0;
    if (text) GlobalFree(text);
    std::memcpy(value, &read, sizeof *value);
    return 1;
}

// A shown number back to its stored form: 1/100 inch to 1/10 mm, then the setting's own
// conversion.
LONG SpinToStored(LONG value, bool inch, const SpinData* data, WORD ddmid) {
    // The order matters: the setting's conversion works on tenths of a millimetre, so the inch
    // step has to be undone first.
    if (inch) value = Sys_HundredthInchToTenthMm(value);
    if (data->convert) Convert(kShownToStored, ddmid, &value);
    return value;
}

}  // namespace

// Gives the bound value as a number, in its shown form when convert is set. The caller's variable
// is written only on success, so a failed call leaves it as it was.
int Ctl_GetItemNumber(HWND dialog, const DialogItem* item, int convert, LONG* value) {
    if (!dialog || !item || !value) return 0;
    const BoundValue* bound = Sht_GetCurrentBoundValue(dialog, item);
    if (!bound) return 0;
    LONG v = Ddm_ValueToInt(bound->type, &bound->slot);
    if (convert && bound->ddmid != kNoSetting && !Convert(kStoredToShown, bound->ddmid, &v))
        return 0;
    *value = v;
    return 1;
}

INT_PTR Ctl_ScrollBarBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void* typeData) {
    const auto* data = static_cast<const ScrollBarData*>(typeData);
    if (!context || !item || !data) return 0;
    HWND dialog = context->window;
    HWND control = GetDlgItem(dialog, item->controlId);
    if (!control) return 0;
    if (IsSetActive(message, lParam)) {
        LONG minimum = 0, maximum = 0;
        Sht_GetItemRange(context, item, &minimum, &maximum);
        if (minimum < 0) {
            // A range with a negative minimum is moved up to start at 0: -100 to 100 becomes 0 to
            // 200. The maximum has to be adjusted first, while the minimum still holds its old
            // value.
            maximum -= minimum;
            minimum = 0;
        }
        SetScrollRange(control, SB_CTL, minimum, maximum, FALSE);
        ShowScrollPos(context, item);
        return 0;
    }
    if (message == kRefreshMessage) return ShowScrollPos(context, item);
    if (message != WM_HSCROLL && message != WM_VSCROLL) return 0;
    const BoundValue* bound = Sht_GetCurrentBoundValue(dialog, item);
    if (!bound) return 1;
    LONG minimum = 0, maximum = 0;
    // The range is read again and passed unshifted, because the current value beside it is the
    // stored number and not the bar's position.
    Sht_GetItemRange(context, item, &minimum, &maximum);
    LONG value = 0;
    if (!Ctl_ScrollValue(LOWORD(wParam), HIWORD(wParam), Ddm_ValueToInt(bound->type, &bound->slot),
                         data->pageStep, minimum, maximum, data->growsDown, &value))
        return 1;
    // The scroll bar keeps the user's position when the store is refused.
    if (bound->ddmid != kNoSetting) StoreNumber(context, item, value);
    return 0;
}

INT_PTR Ctl_TrackbarBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const DialogItem* item, const void* typeData) {
    const auto* data = static_cast<const TrackbarData*>(typeData);
    if (!context || !item || !data) return 0;
    HWND dialog = context->window;
    if (IsSetActive(message, lParam)) {
        LONG minimum = 0, maximum = 0;
        const WORD ddmid = Sht_GetCurrentBindingId(dialog, item);
        // Both ends must be known and converted before the control is touched. Otherwise it keeps
        // its earlier range, and the position is still shown.
        if (Sht_GetItemRange(context, item, &minimum, &maximum) &&
            (!data->convert || (Convert(kStoredToShown, ddmid, &minimum) &&
                                Convert(kStoredToShown, ddmid, &maximum)))) {
            SendDlgItemMessageW(dialog, item->controlId, TBM_SETRANGE, TRUE,
                                MAKELPARAM(minimum, maximum));
            SendDlgItemMessageW(dialog, item->controlId, TBM_SETPAGESIZE, 0, data->pageSize);
            if (data->tickFrequency)
                SendDlgItemMessageW(dialog, item->controlId, TBM_SETTICFREQ, data->tickFrequency,
                                    0);
        }
        ShowTrackbarPos(context, item, data);
        return 0;
    }
    if (message == kRefreshMessage) {
        ShowTrackbarPos(context, item, data);
        return 0;
    }
    if (message != WM_HSCROLL && message != WM_VSCROLL) return 0;
    // A page step is not stored when it is reported; the TB_ENDTRACK that follows on release
    // stores the position reached.
    switch (LOWORD(wParam)) {
        case TB_LINEUP:
        case TB_LINEDOWN:
        case TB_THUMBPOSITION:
        case TB_THUMBTRACK:
        case TB_ENDTRACK:
            break;
        default:
            return 1;
    }
    // The position is asked of the control, since wParam carries one for the thumb codes alone.
    LONG position =
        static_cast<LONG>(SendDlgItemMessageW(dialog, item->controlId, TBM_GETPOS, 0, 0));
    if (data->convert && !Convert(kShownToStored, Sht_GetCurrentBindingId(dialog, item), &position))
        return 0;
    // On answer 2 the thumb is put back to the value still bound. After other answers it stays
    // where the user left it.
    if (StoreNumber(context, item, position) == 2) ShowTrackbarPos(context, item, data);
    return 0;
}

// Works out what a click on the arrows should store. The control gives only its new position, so
// the step is that position less the current number, and it is added to what the buddy field
// shows. Answers 1 with a stored-form value within the range, 2 when there is no step to make, 0
// when a piece is missing.
int Ctl_StepSpinValue(HWND dialog, MessageContext* context, WPARAM wParam, const NMHDR*,
                      const DialogItem* item, const SpinData* data, int inchFlag, LONG* value) {
    if (!dialog || !context || !item || !data || !value) return 0;
    const SheetState* sheet = Sht_GetWindowState(dialog);
    const bool inch = inchFlag && sheet && sheet->unitMode == 1;
    LONG c = 0;
    if (!Ctl_GetItemNumber(dialog, item, data->convert ? 1 : 0, &c)) return 0;
    const LONG cIn = inch ? Sys_TenthMmToHundredthInch(c) : c;
    // The position is a signed 16-bit number; without the cast 0xFFFF would read as 65535 and not
    // as -1.
    LONG pos = static_cast<SHORT>(HIWORD(wParam));
    const DialogItem* buddy = Sht_FindSiblingItem(context, dialog, item, kControlEdit);
    bool readable = true;
    LONG e = 0;
    if (buddy) {
        SetFocus(GetDlgItem(dialog, item->controlId));
        readable = ReadBuddyNumber(context, buddy, &e) != 0;
    }
    LONG minimum = 0, maximum = 0;
    Sht_GetItemRange(context, item, &minimum, &maximum);
    // At an end of its range the control cannot move and reports the old position, although the
    // buddy may show another number. The step is then supplied here. Without conversion or inches,
    // with a minimum and current number of 1 and 5 in the buddy, pos becomes 0, the step -1 and
    // the result 4. Away from both ends the step is 0 and the buddy's number itself is taken.
    if (c == pos) {
        if (!readable || e == c) {
            *value = c;
            return 2;
        }
        if (c == minimum)
            --pos;
        else if (c == maximum)
            ++pos;
    }
    const WORD ddmid = Sht_GetCurrentBindingId(dialog, item);
    const LONG eStored = SpinToStored(e, inch, data, ddmid);
    // The buddy's number is tested in stored form, since the limits are in that form. One that is
    // unreadable or out of range gives way to the current number.
    const LONG base = readable && eStored >= minimum && eStored <= maximum ? e : (inch ? cIn : c);
    // With 25 typed over a current 20 and a new position of 21, the result is 26. In inches one
    // step is 1/100 inch: 254 tenths of a millimetre count as 100, and a step up makes 101 before
    // the conversion back.
    LONG next = SpinToStored(base + (pos - c), inch, data, ddmid);
    if (next > maximum)
        next = maximum;
    else if (next < minimum)
        next = minimum;
    *value = next;
    return 1;
}

INT_PTR Ctl_SpinBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const DialogItem* item, const void* typeData) {
    const auto* data = static_cast<const SpinData*>(typeData);
    if (!context || !item || !data) return 0;
    HWND dialog = context->window;
    if (IsSetActive(message, lParam)) {
        // The position is shown only once the range is set, because the control would clip it to
        // an earlier range.
        if (InitSpinRange(context, item, data)) ShowSpinPos(context, item, data);
        return 0;
    }
    if (message == kRefreshMessage) return ShowSpinPos(context, item, data);
    // The control reports a click twice, the new position and then the end of the scroll; a
    // step run for the end report as well would take the first one back.
    if (message != WM_VSCROLL) return 0;
    if (LOWORD(wParam) != SB_THUMBPOSITION) return 1;
    const DialogItem* buddy = Sht_FindSiblingItem(context, dialog, item, kControlEdit);
    const EditControlData* edit = Ctl_GetEditData(buddy);
    HWND buddyControl = buddy ? GetDlgItem(dialog, buddy->controlId) : nullptr;
    // A read-only buddy makes the arrows inert: the click counts as handled and nothing is stored.
    if (buddyControl && (GetWindowLongW(buddyControl, GWL_STYLE) & ES_READONLY)) return 0;
    EditScratch* scratch = buddy ? Ctl_FindEditScratch(dialog, buddy->controlId) : nullptr;
    // The buddy loses the focus to the spin control meanwhile; its EN_KILLFOCUS must not store.
    if (scratch) scratch->busy = 1;
    // From here on the code must run through to the end. A return in between would leave busy at
    // 1, and the field's later EN_KILLFOCUS would not store.
    LONG value = 0;
    INT_PTR result = 1;
    const int step = Ctl_StepSpinValue(dialog, context, wParam, nullptr, item, data,
                                       edit && (edit->flags & kEditUnits) ? 1 : 0, &value);
    if (step == 2) {
        // There is no step to make, but the field may hold text that cannot be read, so it is
        // written anew from the bound value.
        if (buddy && edit) Ctl_ShowEditValue(context, buddy, edit);
        result = 0;
    } else if (step == 1) {
        ULONGLONG slot = 0;
        std::memcpy(&slot, &value, sizeof value);
        // A field without a store callback raises no objection. One that has it must answer 1
        // before anything is stored.
        const bool allowed =
            !(edit && edit->store) ||
            edit->store(context, static_cast<UINT>(context->message), buddy, edit, 1, &slot) == 1;
        // A refused or failed store puts both controls back to the bound value, as the spin
        // control has already moved by itself. After a refusal by the callback StoreNumber is not
        // called.
        if (!allowed || StoreNumber(context, item, value) != 1) {
            ShowSpinPos(context, item, data);
            if (buddy && edit) Ctl_ShowEditValue(context, buddy, edit);
        }
        result = 0;
    }
    if (scratch) scratch->busy = 0;
    return result;
}

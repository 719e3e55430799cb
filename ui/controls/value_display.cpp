// Controls that show the current value of a setting without changing it: the value note (the
// description line after the value's name) and the value picture (the value's icon, drawn with
// its palette), and the row height of owner-drawn lists.
#include "core/rules/option_lists.h"
#include "core/services/sys_locks.h"
#include "core/settings/option_list.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/control_behaviours.h"
#include "ui/sheet/binding_engine.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/control_port.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_state.h"
#include "win/gdi.h"
#include "win/gdi_bitmaps.h"
#include "win/gdi_dc.h"
#include "win/prsht.h"

namespace {

// The list of window data that holds the replaced window procedures. An entry there also serves as
// the mark that a control is subclassed.
constexpr int kSavedProcedureList = 2;
constexpr WORD kStyleText = 6;
// Heights before scaling to the vertical resolution; Ctl_GetListItemHeight picks the tall one by
// control id.
constexpr int kRowHeight = 15;
constexpr int kTallRowHeight = 26;

// The PSN codes are negative while NMHDR holds an unsigned code, so the cast makes the two
// comparable. lParam is read only after the message is known to be WM_NOTIFY, since other messages
// put other things there.
bool IsNotification(UINT message, LPARAM lParam, int code) {
    return message == WM_NOTIFY && lParam &&
           reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(code);
}

// The key is the dialog and the control id, and it must be the same when adding, finding and
// removing. Null means the control is not subclassed.
WNDPROC* SavedProcedure(HWND dialog, int controlId) {
    return static_cast<WNDPROC*>(
        Sht_FindWindowData(kSavedProcedureList, dialog, controlId, dialog));
}

}  // namespace

// ---- Value note ----

int Ctl_ShowValueNote(MessageContext* context, const DialogItem* item, const ValueNoteData* data) {
    if (!context || !item) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    HWND control = GetDlgItem(dialog, item->controlId);
    if (!control) return 0;
    // A note can follow another control's setting. That control's binding has to be selected
    // first, because the list and the current value read below depend on it.
    if (data && data->followedControl && *data->followedControl != kDialogItself &&
        !Sht_SelectBindingByControl(dialog, context, item, Sht_GetDialogIndex(context),
                                    *data->followedControl))
        return 0;
    const OptionList* list = Sht_GetCurrentOptionList(dialog, item);
    const WCHAR* text = nullptr;
    // A list of this style has its text in the first item, whatever the current value is. For
    // other styles a value outside the list leaves the text null, which ends in an empty note.
    if (Opt_GetStyle(list) == kStyleText) {
        text = Opt_GetItemText(list, 0);
    } else {
        const LONG current = Sht_GetCurrentValueIndex(dialog, item);
        if (current != kValueNotInList) text = Opt_GetItemText(list, current);
    }
    // The note is what follows the last carriage return: "Name\rNote" shows "Note", and "A\rB\rC"
    // shows "C". Text without one clears the control, so the note of an earlier value does not
    // stay behind.
    const WCHAR* note = nullptr;
    for (const WCHAR* p = text; p && *p; ++p)
        if (*p == u'\r') note = p + 1;
    SetWindowTextW(control, note ? note : u"");
    return Ctl_ApplyItemState(dialog, item, nullptr);
}

INT_PTR Ctl_ValueNoteBehaviour(MessageContext* context, UINT message, WPARAM, LPARAM lParam,
                               const DialogItem* item, const void* typeData) {
    // The text is set when the page becomes active and again at each refresh; between the two a
    // changed value does not show.
    if (IsNotification(message, lParam, PSN_SETACTIVE) || message == kRefreshMessage)
        Ctl_ShowValueNote(context, item, static_cast<const ValueNoteData*>(typeData));
    return 0;
}

// ---- Value picture ----

HICON Ctl_GetValueIcon(HWND dialog, const DialogItem* item, LONG value) {
    return Opt_GetItemIcon(Sht_GetCurrentOptionList(dialog, item), value);
}

// Puts the current value's icon into the control. It runs at activation and refresh, outside
// painting: a static invalidates itself when its icon is set, so setting it while the control
// paints would ask for the next paint without end.
int Ctl_PaintValuePicture(HWND dialog, const DialogItem* item) {
    HWND control = GetDlgItem(dialog, item->controlId);
    const LONG current = Sht_GetCurrentValueIndex(dialog, item);
    // A value outside the list, or one without an icon, leaves the control's present picture in
    // place.
    if (!control || current == kValueNotInList) return 0;
    HICON icon = Ctl_GetValueIcon(dialog, item, current);
    if (!icon) return 0;
    SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    return 1;
}

int Ctl_RealizeValuePalette(HWND dialog, const DialogItem* item) {
    HWND control = GetDlgItem(dialog, item->controlId);
    const LONG current = Sht_GetCurrentValueIndex(dialog, item);
    HPALETTE palette = current == kValueNotInList
                           ? nullptr
                           : Opt_GetItemPalette(Sht_GetCurrentOptionList(dialog, item), current);
    if (!control || !palette) return 0;
    HDC dc = GetDC(control);
    if (!dc) return 0;
    // FALSE asks for the palette as a foreground one, which lets it claim system colours. The old
    // palette goes back before the DC is released, so the item's palette is not left selected.
    HPALETTE old = SelectPalette(dc, palette, FALSE);
    const UINT realized = RealizePalette(dc);
    if (old) SelectPalette(dc, old, FALSE);
    ReleaseDC(control, dc);
    // The answer is the number of system palette entries that changed. The behaviour repaints
    // after a palette message only if it is above 0, so an error must not pass through as
    // GDI_ERROR, a large unsigned number.
    return realized == GDI_ERROR ? 0 : static_cast<int>(realized);
}

int Ctl_RepaintValuePicture(HWND dialog, const DialogItem* item, const ValuePictureData* data) {
    HWND control = GetDlgItem(dialog, item->controlId);
    if (!control) return 0;
    // The item's state is applied only if the repaint flag asks for it and the other flag does not
    // forbid it. If applying fails, the picture is neither set nor invalidated.
    if ((data->repaintFlags & kRepaintAppliesState) && !(data->flags & kNoStateAtRepaint) &&
        !Ctl_ApplyItemState(dialog, item, nullptr))
        return 0;
    // A picture that is only sized is not painted by this behaviour: it keeps its own icon.
    if (SavedProcedure(dialog, item->controlId)) Ctl_PaintValuePicture(dialog, item);
    InvalidateRect(control, nullptr, TRUE);
    return 1;
}

int Ctl_SubclassValuePicture(HWND dialog, const DialogItem* item, const ValuePictureData* data) {
    HWND control = GetDlgItem(dialog, item->controlId);
    const OptionList* list = Sht_GetCurrentOptionList(dialog, item);
    if (!Sys_GetResourceInstance() || !control || Opt_GetCount(list) < 1) return 0;
    const int width = GetSystemMetrics(SM_CXICON);
    const int height = GetSystemMetrics(SM_CYICON);
    if (width <= 0 || height <= 0) return 0;
    RECT window{};
    RECT client{};
    GetWindowRect(control, &window);
    GetClientRect(control, &client);
    // The client area is made exactly one icon large by adding the frame to the icon size: with a
    // 32 pixel icon, a window 104 wide and a client area of 100 gives 36. Running it again gives
    // the same size, which matters because a control that is only sized comes here at each
    // activation.
    SetWindowPos(control, nullptr, 0, 0,
                 width + (window.right - window.left) - (client.right - client.left),
                 height + (window.bottom - window.top) - (client.bottom - client.top),
                 SWP_NOZORDER | SWP_NOMOVE);
    // The window data list keeps a pointer to this block, so it must live until the control is
    // unsubclassed.
    auto* saved = static_cast<WNDPROC*>(GlobalAlloc(GPTR, sizeof(WNDPROC)));
    if (!saved) return 0;
    *saved = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
    // The old procedure is stored before the new one is installed, because Ctl_ValuePictureWndProc
    // looks it up for nearly every message and would answer 0 without it.
    const int added =
        Sht_AddWindowData(kSavedProcedureList, dialog, item->controlId, dialog, saved);
    if (added == 0 && data->subclass == 1) {
        SetWindowLongPtrW(control, GWLP_WNDPROC,
                          reinterpret_cast<LONG_PTR>(Ctl_ValuePictureWndProc));
        return 1;
    }
    // Reached when storing failed or the item asks for sizing only. The entry goes before its
    // block, so the list never points at freed memory, and the answer 0 means not subclassed
    // although the size was set.
    if (added == 0) Sht_RemoveWindowData(kSavedProcedureList, dialog, item->controlId, dialog);
    GlobalFree(saved);
    return 0;
}

int Ctl_UnsubclassValuePicture(HWND dialog, int controlId) {
    WNDPROC* saved = SavedProcedure(dialog, controlId);
    if (!saved) return 0;
    // The control gets its old procedure back first, while the block holding it is still valid. If
    // the control is already gone, only the entry and the block are released.
    if (HWND control = GetDlgItem(dialog, controlId))
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*saved));
    Sht_RemoveWindowData(kSavedProcedureList, dialog, controlId, dialog);
    GlobalFree(saved);
    return 1;
}

LRESULT CALLBACK Ctl_ValuePictureWndProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    // Showing and hiding bypass the control's own procedure and get just the default handling.
    if (message == WM_SHOWWINDOW) {
        DefWindowProcW(control, message, wParam, lParam);
        return 0;
    }
    // The parent must be the dialog the procedure was saved under, or the lookup finds nothing and
    // the message is answered with 0.
    const WNDPROC* saved = SavedProcedure(GetParent(control), GetDlgCtrlID(control));
    return saved && *saved ? CallWindowProcW(*saved, control, message, wParam, lParam) : 0;
}

INT_PTR Ctl_ValuePictureBehaviour(MessageContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const DialogItem* item, const void* typeData) {
    const auto* data = static_cast<const ValuePictureData*>(typeData);
    // This query is answered before the checks below, so it works without a context or an item. 0
    // means the data pointer was stored, 1 that there was nowhere to store it.
    if (message == kItemDataMessage) {
        if (!lParam) return 1;
        *reinterpret_cast<const void**>(lParam) = data;
        return 0;
    }
    if (!context || !item || !data) return 0;
    HWND dialog = Sht_GetContextWindow(context);
    HWND control = GetDlgItem(dialog, item->controlId);
    if (!control) return 0;
    if (IsNotification(message, lParam, PSN_SETACTIVE)) {
        // Activation can come many times, so an existing entry prevents a second subclassing,
        // which would save this file's own procedure as the old one and make it call itself.
        // Sized-only pictures stop here.
        if (!SavedProcedure(dialog, item->controlId) &&
            !Ctl_SubclassValuePicture(dialog, item, data))
            return 0;
        // The palette is realized before the repaint, so the icon is drawn with the colours
        // already mapped.
        Ctl_RealizeValuePalette(dialog, item);
        Ctl_RepaintValuePicture(dialog, item, data);
    } else if (IsNotification(message, lParam, PSN_APPLY) ||
               IsNotification(message, lParam, PSN_RESET)) {
        // Both apply and reset end the subclassing; a later activation finds no entry and sets it
        // up again.
        Ctl_UnsubclassValuePicture(dialog, item->controlId);
    } else if (message == kRefreshMessage) {
        Ctl_RealizeValuePalette(dialog, item);
        Ctl_RepaintValuePicture(dialog, item, data);
    } else if (message == WM_QUERYNEWPALETTE ||
               (message == WM_PALETTECHANGED && reinterpret_cast<HWND>(wParam) != control)) {
        // A palette change caused by this control itself does not come here, since realizing again
        // in answer to it could go on without end.
        const int realized = Ctl_RealizeValuePalette(dialog, item);
        if (realized > 0) Ctl_RepaintValuePicture(dialog, item, data);
        return realized;
    }
    return 0;
}

// ---- Owner-drawn rows ----

int Ctl_GetListItemHeight(HWND dialog, int controlId) {
    HDC dc = GetDC(dialog);
    // The vertical resolution counts for heights: a tall row of 26 becomes 39 pixels at 144 dpi.
    const int height =
        Utl_ScaleForDpi(dc, Utl_IsTallRowId(controlId) ? kTallRowHeight : kRowHeight, LOGPIXELSY);
    if (dc) ReleaseDC(dialog, dc);
    return height;
}

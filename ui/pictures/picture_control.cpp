// Picture controls: the subclassing of a sheet's static picture controls, their window
// procedures, the paint of a type-14 item and the saved backgrounds behind transparent pictures.
//
// A control paints between its own BeginPaint and EndPaint before the static's procedure sees
// WM_PAINT, so the erase request (where the saved background is taken) comes before the picture
// is drawn and the saved copy never holds the picture itself; the static then finds nothing left
// to paint.
#include "ui/pictures/picture_control.h"

#include "core/services/sys_locale.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "ui/controls/control_behaviours.h"
#include "ui/controls/picture_port.h"
#include "ui/controls/shared_items.h"
#include "ui/controls/summary_tooltips.h"
#include "ui/pictures/device_picture_port.h"
#include "ui/pictures/model_pictures.h"
#include "ui/sheet/binding_values.h"
#include "ui/sheet/dialog_registry.h"
#include "ui/sheet/message_dispatch.h"
#include "ui/sheet/sheet_queries.h"
#include "ui/sheet/sheet_state.h"
#include "win/commctrl.h"

namespace {

// The page pictures painted by control id.
struct PagePictureRow {
    int controlId;
    PictureProvider provider;
    int transparent;
    int background;
};
constexpr PagePictureRow kPagePictures[] = {
    {kDevicePictureControl, Pic_DevicePictureProvider, 1, kPictureBackgroundSaved},
    {kModelPictureControl, Pic_ModelPictureProvider, 1, kPictureBackgroundButtonFace},
    {kAdjustPreviewControl, Pic_AdjustPreviewProvider, 0, kPictureBackgroundNone},
};

// Page items that show a state icon instead of a painted picture.
constexpr int kStateIconControls[] = {1199, 1205, 1508, 1531};

bool IsStateIconControl(int id) {
    for (int c : kStateIconControls)
        if (c == id) return true;
    return false;
}

const PagePictureRow* FindPagePicture(int id) {
    for (const PagePictureRow& row : kPagePictures)
        if (row.controlId == id) return &row;
    return nullptr;
}

// The static's own procedure is kept in the parent dialog's sheet state, not per control, so it
// can be found only while that state exists. Null tells CallSaved to use the default window
// procedure instead.
WNDPROC SavedProc(HWND control) {
    const SheetState* state = Sht_GetWindowState(control ? GetParent(control) : nullptr);
    return state ? state->savedStaticProc : nullptr;
}

LRESULT CallSaved(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC saved = SavedProc(window);
    return saved ? CallWindowProcW(saved, window, message, wParam, lParam)
                 : DefWindowProcW(window, message, wParam, lParam);
}

// Paints a picture from `provider` (or bitmap `bitmapId`) with its background; 1 painted.
int PaintPicture(HWND dialog, HWND control, PictureProvider provider, int bitmapId, int transparent,
                 int background) {
    // A provider takes precedence over bitmapId; with neither, nothing is painted. The table and
    // palette are made anew for each paint and released below whatever the status, so a provider
    // must not hand out ones it means to keep.
    HINSTANCE resources = Sys_GetResourceInstance();
    const int id = GetDlgCtrlID(control);
    PictureTable table = nullptr;
    HPALETTE palette = nullptr;
    WORD status = kPictureFailed;
    if (provider)
        status = provider(resources, dialog, id, &table, &palette);
    else if (bitmapId)
        status = Pic_LoadControlBitmap(resources, dialog, id, bitmapId, &table, &palette);
    else
        return 0;
    const bool fill = background == kPictureBackgroundSaved ||
                      background == kPictureBackgroundButtonFace ||
                      background == kPictureBackgroundPattern;
    int painted = 0;
    if (status == kPictureBuilt)
        painted = Pic_DrawOnControl(resources, control, table, palette, transparent, fill ? 1 : 0,
                                    background) == kPictureBuilt;
    Pic_FreeBitmapTable(table);
    if (palette) DeleteObject(palette);
    return painted;
}

// Paints inside the control's own paint bracket, then lets the static have the message.
template <typename Paint>
LRESULT PaintThenPassOn(HWND window, WPARAM wParam, LPARAM lParam, Paint paint) {
    // BeginPaint sends the pending erase request before paint() runs and validates the update
    // region; without that, Windows would go on sending WM_PAINT.
    PAINTSTRUCT ps;
    if (BeginPaint(window, &ps)) paint();
    EndPaint(window, &ps);
    return CallSaved(window, WM_PAINT, wParam, lParam);
}

// For WM_PALETTECHANGED, wParam is the window that realized its palette. A change made by the
// dialog or the control itself is ignored, since repainting for it could realize the palette again
// and loop.
bool PaletteChangedElsewhere(UINT message, WPARAM wParam, HWND dialog, HWND control) {
    if (message == WM_QUERYNEWPALETTE) return true;
    if (message != WM_PALETTECHANGED) return false;
    const HWND changer = reinterpret_cast<HWND>(wParam);
    return changer != dialog && changer != control;
}

// Answers 0 for anything but a notification, which matches none of the PSN_ codes the callers
// compare with.
UINT NotifyCode(UINT message, LPARAM lParam) {
    return message == WM_NOTIFY && lParam ? reinterpret_cast<const NMHDR*>(lParam)->code : 0;
}

}  // namespace

int Pic_SubclassPicture(HWND dialog, int controlId) {
    SheetState* state = Sht_GetWindowState(dialog);
    HWND control = dialog ? GetDlgItem(dialog, controlId) : nullptr;
    if (!Sys_GetResourceInstance() || !state || !control) return 0;
    const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC));
    // The static's procedure is taken once per sheet, so a control subclassed again keeps the
    // one chain.
    if (!state->savedStaticProc) {
        // If a second call stored the current procedure again, it would store Pic_PictureWndProc
        // itself and CallSaved would recurse without end. The procedure of the first control
        // serves all later ones, so the controls subclassed in one sheet must share a window
        // class.
        state->savedStaticProc = current;
        state->pictureProc = Pic_PictureWndProc;
    }
    SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state->pictureProc));
    return 1;
}

// Serves two kinds of control. One that carries the item property, set by Ctl_PictureBehaviour, is
// driven by its DialogItem; one without it, subclassed by Pic_PictureItemHandler, is looked up by
// control id in kPagePictures.
LRESULT CALLBACK Pic_PictureWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto* item = static_cast<const DialogItem*>(GetPropW(window, kPictureItemProperty))) {
        const auto* data = static_cast<const PictureData*>(item->typeData);
        // A hook replaces the default procedure for every message, WM_DESTROY included, so it has
        // to pass on what it does not handle itself, or the window property is not removed.
        if (data && data->messageHook)
            return data->messageHook(window, message, wParam, lParam, item);
        return Pic_DefaultPictureProc(window, message, wParam, lParam, item);
    }
    const int id = GetDlgCtrlID(window);
    if (message == WM_PAINT) {
        const PagePictureRow* row = FindPagePicture(id);
        return PaintThenPassOn(window, wParam, lParam, [&] {
            if (row)
                PaintPicture(GetParent(window), window, row->provider, 0, row->transparent,
                             row->background);
        });
    }
    // During BeginPaint this arrives before the picture is drawn, so the control still shows what
    // lies behind it and can be copied. Answering 1 without filling leaves those pixels in place.
    if (message == WM_ERASEBKGND) {
        if (id == kDevicePictureControl)
            Pic_ResaveBackground(Sht_GetWindowState(GetParent(window)), id, window, 1);
        return 1;
    }
    return CallSaved(window, message, wParam, lParam);
}

LRESULT Pic_DefaultPictureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item) {
    const auto* data = item ? static_cast<const PictureData*>(item->typeData) : nullptr;
    switch (message) {
        case WM_DESTROY:
            // Windows requires a window's properties to be removed before it is destroyed; the
            // message then still goes on to the static.
            RemovePropW(window, kPictureItemProperty);
            break;
        case WM_PAINT:
            return PaintThenPassOn(window, wParam, lParam,
                                   [&] { Pic_PaintPictureItem(GetParent(window), window, data); });
        case WM_ERASEBKGND: {
            const int id = GetDlgCtrlID(window);
            if (!id) return 0;
            // With resaveBackground at 0 the first copy is kept, because Pic_SaveControlBackground
            // does nothing for a control that already has one.
            if (data && data->background == kPictureBackgroundSaved)
                Pic_ResaveBackground(Sht_GetWindowState(GetParent(window)), id, window,
                                     data->resaveBackground);
            return 1;
        }
        case WM_SETCURSOR:
            // A static without SS_NOTIFY answers hit tests as transparent, so a clickable picture
            // needs that style to receive this message and WM_LBUTTONDOWN. Returning 1 keeps the
            // class cursor from replacing the hand.
            if (data && data->clickId) {
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return 1;
            }
            break;
        case WM_LBUTTONDOWN:
            // The click is posted, so the dialog acts on it only after this procedure has
            // returned.
            if (data && data->clickId)
                PostMessageW(GetParent(window), kPictureClickMessage,
                             static_cast<WPARAM>(data->clickId), 0);
            break;
        default:
            break;
    }
    return CallSaved(window, message, wParam, lParam);
}

int Pic_PaintPictureItem(HWND dialog, HWND control, const PictureData* data) {
    if (!dialog || !control || !data) return 0;
    return PaintPicture(dialog, control, data->provider, data->bitmapId, data->transparent,
                        data->background);
}

// Prepares the control at WM_INITDIALOG, then on activation or refresh repaints it and sets its
// state, hiding it when its binding is empty. It answers 0 on every path.
INT_PTR Ctl_PictureBehaviour(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const DialogItem* item, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    if (!dialog || !item) return 0;
    HWND control = GetDlgItem(dialog, item->controlId);
    const UINT code = NotifyCode(message, lParam);
    if (message == WM_INITDIALOG) {
        // The property is set before the subclassing so that the new procedure finds the item from
        // its first message. Only the pointer is stored, so the item must outlive the control.
        if (control) SetPropW(control, kPictureItemProperty, const_cast<DialogItem*>(item));
        Pic_SubclassPicture(dialog, item->controlId);
    } else if (code == PSN_SETACTIVE || message == kRefreshMessage) {
        Pic_InvalidatePicture(dialog, item->controlId);
        if (Sht_GetCurrentBindingId(dialog, item) == kEmptyBinding) {
            Ctl_ApplyState(control, kStateHidden);
        } else {
            SHORT state = 0;
            Ctl_ApplyItemState(dialog, item, &state);
        }
    } else if (PaletteChangedElsewhere(message, wParam, dialog, control)) {
        Pic_InvalidatePicture(dialog, item->controlId);
    }
    return 0;
}

INT_PTR Ctl_SummaryPictureBehaviour(MessageContext* context, UINT message, WPARAM wParam,
                                    LPARAM lParam, const DialogItem* item, const void* typeData,
                                    LONG_PTR) {
    HWND dialog = Sht_GetContextWindow(context);
    if (!dialog || !item) return 0;
    // Models with the fax function show the summary without an edge and without its tips.
    const bool fax = Ddd_HasFaxFunction(Sht_GetContextModel(context)) != 0;
    const UINT code = NotifyCode(message, lParam);
    if (message == WM_INITDIALOG) {
        // The child is created before Ctl_PictureBehaviour is called below, since that finds the
        // control by its id to attach the property and subclass it.
        Pic_CreateStaticChild(dialog, item->controlId, kSummaryPlaceControl, {}, {},
                              fax ? 0 : WS_EX_CLIENTEDGE);
        if (!fax) Ctl_CreateSummaryTooltips(context);
    } else if (!fax && (code == PSN_SETACTIVE || message == kRefreshMessage)) {
        Ctl_UpdateSummaryTooltips(context, item->controlId);
    }
    return Ctl_PictureBehaviour(context, message, wParam, lParam, item, typeData);
}

// Handles the pictures and state icons that are known by control id. It sets no item property, so
// their painting goes through kPagePictures in Pic_PictureWndProc.
INT_PTR Pic_PictureItemHandler(MessageContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const DialogItem* item, const void*) {
    HWND dialog = Sht_GetContextWindow(context);
    if (!dialog || !item) return 0;
    const int id = item->controlId;
    SheetState* state = Sht_GetWindowState(dialog);
    HINSTANCE resources = Sys_GetResourceInstance();
    const UINT code = NotifyCode(message, lParam);
    BYTE* settings = nullptr;
    BYTE* printerData = nullptr;
    const auto showIcon = [&] {
        if (Sht_GetWindowSettings(dialog, &settings, &printerData))
            Pic_ShowStateIcon(resources, dialog, settings, id);
    };
    if (message == WM_INITDIALOG) {
        if (FindPagePicture(id)) Pic_SubclassPicture(dialog, id);
    } else if (code == PSN_KILLACTIVE || code == PSN_APPLY || code == PSN_RESET) {
        if (id == kAdjustPreviewControl) Pic_FreeAdjustPreview(state);
    } else if (code == PSN_SETACTIVE) {
        // The base picture is loaded only while the state holds no colourPreview. The branch above
        // releases the preview when the page is left, applied or cancelled.
        if (id == kAdjustPreviewControl && state && !state->colourPreview)
            Pic_LoadAdjustPreviewBase(resources, state);
        if (IsStateIconControl(id)) showIcon();
        if (id == kDevicePictureControl) {
            // The flag must be set before the call to Pic_InvalidatePicture, which tests it to
            // decide whether the dialog behind the picture is repainted as well.
            if (SavedBackground* saved = Pic_FindSavedBackground(GetDlgItem(dialog, id)))
                saved->flags[0] = 1;
            Pic_InvalidatePicture(dialog, id);
        }
    } else if (message == kRefreshMessage) {
        if (id == kAdjustPreviewControl || id == kDevicePictureControl)
            Pic_InvalidatePicture(dialog, id);
        if (IsStateIconControl(id)) showIcon();
    } else if (PaletteChangedElsewhere(message, wParam, dialog, GetDlgItem(dialog, id))) {
        Pic_InvalidatePicture(dialog, id);
    }
    return 0;
}

// ---- Saved backgrounds ----

int Pic_SaveControlBackground(HWND control, int pendingRepaint, int repainted) {
    // Systems before 5.1 draw no backgrounds that need keeping.
    if (!Sys_IsOs51OrLater() || !control || Pic_FindSavedBackground(control)) return 0;
    // An empty client area counts as nothing to save and answers 0, like an existing copy; 6 is
    // kept for a failed copy.
    RECT client{};
    if (!GetClientRect(control, &client) || client.right <= 0 || client.bottom <= 0) return 0;
    HDC screen = GetDC(control);
    if (!screen) return 6;
    HDC memory = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the control's DC, because a new memory DC holds a
    // monochrome bitmap and would yield a monochrome copy.
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(screen, client.right, client.bottom) : nullptr;
    const bool copied = bitmap && SelectObject(memory, bitmap) &&
                        BitBlt(memory, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
    ReleaseDC(control, screen);
    // Once added, the memory DC and its bitmap belong to the saved background, so they are deleted
    // here only on failure. The DC goes first, as a bitmap still selected into a DC cannot be
    // deleted.
    if (copied && Pic_AddSavedBackground(control, memory, bitmap, pendingRepaint, repainted))
        return 0;
    if (memory) DeleteDC(memory);
    if (bitmap) DeleteObject(bitmap);
    return 6;
}

// With resave set, an existing copy is replaced; otherwise it is kept and a copy is made only if
// there is none. The answer is 1 whenever there is a state, even if saving failed.
int Pic_ResaveBackground(SheetState* state, int controlId, HWND control, int resave) {
    if (!state) return 0;
    int pending = 0;
    if (resave) {
        // A background taken before the control was ever repainted over a clean dialog may
        // hold an old picture: the next activation repaints the dialog behind it first.
        if (const SavedBackground* old = Pic_FindSavedBackground(control))
            pending = old->flags[1] ? 0 : 1;
        // The old copy must go first, or Pic_SaveControlBackground would find it and return
        // without taking a new one. Its flag is read above, while the record still exists.
        Pic_RemoveSavedBackground(state, controlId);
    }
    Pic_SaveControlBackground(control, pending, 0);
    return 1;
}

int Pic_InvalidatePicture(HWND dialog, int controlId) {
    if (!dialog) return 6;
    HWND control = GetDlgItem(dialog, controlId);
    if (!control) return 0;
    SavedBackground* saved = Pic_FindSavedBackground(control);
    if (saved && saved->flags[0]) {
        // The request is used up here, so the next call takes the cheaper branch. The second flag
        // records that the dialog was repainted, and Pic_ResaveBackground then asks for no further
        // repaint when it replaces this copy.
        saved->flags[0] = 0;
        saved->flags[1] = 1;
        RECT area{};
        GetWindowRect(control, &area);
        // Converts the control's screen rectangle to the dialog's client coordinates, which
        // InvalidateRect expects; the 2 counts the rectangle's two corner points.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
        InvalidateRect(dialog, &area, TRUE);
        // The control is drawn again after the dialog behind it, erase first, so its next
        // saved background is the dialog's alone.
        InvalidateRect(control, nullptr, TRUE);
    } else {
        // Without an erase request this call does not cause a new background copy, so the picture
        // is redrawn over the one already saved.
        InvalidateRect(control, nullptr, FALSE);
    }
    return 0;
}

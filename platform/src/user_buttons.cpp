// BUTTON and STATIC. A click is WM_LBUTTONDOWN (the button takes the focus) then WM_LBUTTONUP,
// or the space bar pressed and released on the focused button, which moves an automatic button's
// state and sends BN_CLICKED; BM_CLICK plays the mouse's. A disabled button ignores clicks.
#include <memory>

#include "user_internal.h"
#include "win/gdi_bitmaps.h"
#include "win/user.h"
#include "win/user_controls.h"
#include "win/user_dialogs.h"
#include "win/user_resources.h"

namespace {

using namespace plat::user;

// Runs the Button and Static window classes as two window procedures, each with a state object
// that WM_NCCREATE attaches to the window and later messages fetch again. Mouse, space bar and
// BM_CLICK all end in one release path, which tests pushed, moves the check through BM_SETCHECK
// and then notifies. A static mainly holds a picture, set by message or loaded from its text, and
// tracks whether it must delete it. Describe copies either state into a WindowView.
struct ButtonState : ControlState {
    int check = BST_UNCHECKED;
    // A release clicks only while this is set. Losing the focus clears it, so a press abandoned
    // that way gives no click.
    bool pushed = false;
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
    void Describe(plat::WindowView* view) const override {
        view->check = check;
        view->image = image;
        // Zero is also the value of IMAGE_BITMAP, so a reader of the view must look at image
        // first.
        view->imageType = image ? imageType : 0;
    }
};

// The masked bits hold one kind number, not separate flags, so kinds are compared with == and
// never tested bit by bit.
DWORD Kind(HWND button) {
    return StyleOf(button) & BS_TYPEMASK;
}

bool IsRadio(DWORD kind) {
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

bool IsCheck(DWORD kind) {
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE ||
           kind == BS_AUTO3STATE;
}

// An automatic radio button unchecks the other automatic radio buttons of its group.
void CheckInGroup(HWND button) {
    HWND parent = GetParent(button);
    // The group is walked through the parent, so a button without one is left unchanged.
    if (!parent) return;
    HWND other = button;
    for (;;) {
        // The walk goes round the group and ends when it comes back to the starting button or
        // finds nothing.
        other = GetNextDlgGroupItem(parent, other, FALSE);
        if (!other || other == button) break;
        // Going through BM_SETCHECK also takes WS_TABSTOP from the cleared button, which a direct
        // write to its state would not do.
        if (Kind(other) == BS_AUTORADIOBUTTON) SendMessageW(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
    // The others are cleared first, so two buttons of the group are not checked at the same time
    // on the way.
    SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
}

LRESULT CALLBACK ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    // This can be null, for one before WM_NCCREATE has attached the state, so each use below tests
    // it.
    auto* state = State<ButtonState>(button);
    switch (message) {
        case WM_NCCREATE:
            SetState(button, std::make_unique<ButtonState>());
            return DefWindowProcW(button, message, wParam, lParam);
        case BM_GETCHECK:
            return state && (IsRadio(Kind(button)) || IsCheck(Kind(button))) ? state->check : 0;
        case BM_SETCHECK: {
            DWORD kind = Kind(button);
            if (!state || !(IsRadio(kind) || IsCheck(kind))) return 0;
            bool threeState = kind == BS_3STATE || kind == BS_AUTO3STATE;
            int value = static_cast<int>(wParam);
            // Any other nonzero value means checked: 2 (BST_INDETERMINATE) stays 2 on a
            // three-state kind but becomes 1 on a plain check box or radio button.
            state->check = value == BST_INDETERMINATE && threeState ? BST_INDETERMINATE
                           : value                                  ? BST_CHECKED
                                                                    : BST_UNCHECKED;
            // A radio button with the check is the one the group's tab stop lands on.
            if (kind == BS_AUTORADIOBUTTON) {
                DWORD style = StyleOf(button);
                SetWindowLongPtrW(button, GWL_STYLE,
                                  state->check ? (style | WS_TABSTOP)
                                               : (style & ~static_cast<DWORD>(WS_TABSTOP)));
            }
            InvalidateRect(button, nullptr, FALSE);
            return 0;
        }
        case BM_GETSTATE:
            // The check takes the values 0 to 2 and the flags are 4 and 8, so they combine without
            // overlap: checked, pushed and focused gives 1 + 4 + 8 = 13.
            return state ? (state->check | (state->pushed ? BST_PUSHED : 0) |
                            (GetFocus() == button ? BST_FOCUS : 0))
                         : 0;
        case BM_SETSTATE:
            if (state) state->pushed = wParam != 0;
            return 0;
        case BM_SETSTYLE:
            // The button's kind lies in the low word. The high word keeps window styles such as
            // WS_CHILD and WS_VISIBLE, which must survive the change.
            SetWindowLongPtrW(
                button, GWL_STYLE,
                (StyleOf(button) & 0xFFFF0000u) | (static_cast<DWORD>(wParam) & 0xFFFFu));
            return 0;
        case BM_SETIMAGE: {
            if (!state) return 0;
            // The previous handle goes back to the sender. The button never deletes an image, so
            // freeing it is left to the sender.
            HANDLE old = state->image;
            state->image = reinterpret_cast<HANDLE>(lParam);
            state->imageType = static_cast<UINT>(wParam);
            return reinterpret_cast<LRESULT>(old);
        }
        case BM_GETIMAGE:
            return state && state->imageType == wParam ? reinterpret_cast<LRESULT>(state->image)
                                                       : 0;
        case BM_CLICK:
            if (!IsWindowEnabled(button)) return 0;
            // Both halves are sent, not posted, so the press and the release have run before
            // BM_CLICK returns.
            SendMessageW(button, WM_LBUTTONDOWN, 0, 0);
            SendMessageW(button, WM_LBUTTONUP, 0, 0);
            return 0;
        case WM_LBUTTONDOWN:
            if (!IsWindowEnabled(button) || Kind(button) == BS_GROUPBOX) return 0;
            // SetFocus sends focus messages before it returns, so pushed is set only afterwards,
            // when a WM_KILLFOCUS among them can no longer clear it.
            if (GetFocus() != button) SetFocus(button);
            if (state) state->pushed = true;
            return 0;
        case WM_KEYDOWN:
            // The space bar presses a button as the mouse does, and its release clicks it.
            if (wParam != VK_SPACE) return DefWindowProcW(button, message, wParam, lParam);
            if (!IsWindowEnabled(button) || Kind(button) == BS_GROUPBOX) return 0;
            // A held key repeats WM_KEYDOWN, which only sets the flag again, so one release still
            // gives one click.
            if (state) state->pushed = true;
            return 0;
        case WM_KEYUP:
            if (wParam != VK_SPACE) return DefWindowProcW(button, message, wParam, lParam);
            [[fallthrough]];
        case WM_LBUTTONUP: {
            // A release with no press before it does nothing. Group boxes and disabled buttons
            // stop here too, as their press never set the flag.
            if (!state || !state->pushed) return 0;
            // Cleared before any message goes out, so a handler that sends another click starts
            // from a released button.
            state->pushed = false;
            switch (Kind(button)) {
                case BS_AUTOCHECKBOX:
                    SendMessageW(button, BM_SETCHECK, state->check ? BST_UNCHECKED : BST_CHECKED,
                                 0);
                    break;
                case BS_AUTO3STATE:
                    // Steps from unchecked (0) to checked (1) to indeterminate (2), and then (2 +
                    // 1) % 3 is unchecked again.
                    SendMessageW(button, BM_SETCHECK, (state->check + 1) % 3, 0);
                    break;
                case BS_AUTORADIOBUTTON:
                    CheckInGroup(button);
                    break;
                default:
                    // The kinds that are not automatic keep their check; whoever handles
                    // BN_CLICKED has to change it.
                    break;
            }
            // Comes after the check has moved, so a handler that asks with BM_GETCHECK reads the
            // new value.
            NotifyCommand(button, BN_CLICKED);
            return 0;
        }
        case WM_SETFOCUS:
            if (StyleOf(button) & BS_NOTIFY) NotifyCommand(button, BN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            if (state) state->pushed = false;
            if (StyleOf(button) & BS_NOTIFY) NotifyCommand(button, BN_KILLFOCUS);
            return 0;
        case WM_GETDLGCODE: {
            DWORD kind = Kind(button);
            if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (kind == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            if (IsRadio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
            return DLGC_BUTTON;
        }
        case WM_PAINT:
            return PaintStock(button);
        default:
            return DefWindowProcW(button, message, wParam, lParam);
    }
}

struct StaticState : ControlState {
    HANDLE image = nullptr;
    UINT imageType = 0;
    bool ownsBitmap = false;  // loaded from the control's text, so deleted with the control
    void Describe(plat::WindowView* view) const override {
        view->image = image;
        view->imageType = image ? imageType : 0;
    }
};

LRESULT CALLBACK StaticProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = State<StaticState>(control);
    DWORD type = StyleOf(control) & SS_TYPEMASK;
    switch (message) {
        case WM_NCCREATE:
            SetState(control, std::make_unique<StaticState>());
            return DefWindowProcW(control, message, wParam, lParam);
        case WM_SETTEXT:
            // An icon or bitmap static's text names its picture in the window's module.
            if (type == SS_ICON || type == SS_BITMAP) {
                auto name = reinterpret_cast<LPCWSTR>(lParam);
                // IS_INTRESOURCE must be tested before name[0], because a resource number is not
                // an address that can be read. An empty name keeps the present picture.
                if (!name || (!IS_INTRESOURCE(name) && name[0] == 0)) return TRUE;
                auto module =
                    reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(control, GWLP_HINSTANCE));
                if (type == SS_ICON) {
                    if (HICON icon = LoadIconW(module, name))
                        SendMessageW(control, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
                } else if (HBITMAP bitmap = LoadBitmapW(module, name)) {
                    // Read before the send, because STM_SETIMAGE clears ownsBitmap.
                    const bool ownedOld = state && state->ownsBitmap;
                    auto old = reinterpret_cast<HBITMAP>(SendMessageW(
                        control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
                    // Only a bitmap the control loaded itself is deleted; one that was set by
                    // message belongs to its sender.
                    if (old && ownedOld) DeleteObject(old);
                    // Has to follow the send, which has just reset the flag; set earlier, it would
                    // be lost and the bitmap never deleted.
                    if (state) state->ownsBitmap = true;
                }
                return TRUE;
            }
            InvalidateRect(control, nullptr, TRUE);
            return DefWindowProcW(control, message, wParam, lParam);
        case STM_SETICON:
        case STM_SETIMAGE: {
            // A picture static keeps its size and draws its picture at the picture's own size,
            // clipped: what SS_REALSIZEIMAGE asks for, so that style changes nothing here.
            if (!state) return 0;
            // STM_SETICON carries the handle in wParam, while STM_SETIMAGE carries the kind there
            // and the handle in lParam.
            UINT kind = message == STM_SETICON ? IMAGE_ICON : static_cast<UINT>(wParam);
            HANDLE image = reinterpret_cast<HANDLE>(message == STM_SETICON ? wParam : lParam);
            // A previous picture of another kind is answered with null, so the sender does not
            // take a bitmap for an icon.
            HANDLE old = state->imageType == kind ? state->image : nullptr;
            // A picture that arrives by message is not the control's to delete. The WM_SETTEXT
            // path sets the flag again for its own.
            state->ownsBitmap = false;
            state->image = image;
            state->imageType = kind;
            InvalidateRect(control, nullptr, TRUE);
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_DESTROY:
            if (state && state->ownsBitmap) DeleteObject(state->image);
            // Keeps a later STM_GETIMAGE or Describe from handing out a deleted handle.
            if (state) state->image = nullptr;
            return DefWindowProcW(control, message, wParam, lParam);
        case STM_GETICON:
            return state && state->imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(state->image)
                                                           : 0;
        case STM_GETIMAGE:
            return state && state->imageType == wParam ? reinterpret_cast<LRESULT>(state->image)
                                                       : 0;
        case WM_LBUTTONDOWN:
            // A static reports its click on the press, unlike a button, and only when it has
            // SS_NOTIFY.
            if (StyleOf(control) & SS_NOTIFY) NotifyCommand(control, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (StyleOf(control) & SS_NOTIFY) NotifyCommand(control, STN_DBLCLK);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case WM_PAINT:
            return PaintStock(control);
        default:
            return DefWindowProcW(control, message, wParam, lParam);
    }
}

// The single instance registers both classes during static initialization.
struct Registrar {
    Registrar() {
        RegisterSystemClass(u"Button", ButtonProc, 0);
        RegisterSystemClass(u"Static", StaticProc, 0);
    }
} g_registrar;

}  // namespace

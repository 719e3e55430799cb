// Test helpers over the windowing half, using only the messages Windows would send for a user.
#include "dialog_helpers.h"

#include "plat/windows_script.h"
#include "win/commctrl.h"
#include "win/prsht.h"
#include "win/user.h"
#include "win/user_controls.h"
#include "win/user_dialogs.h"

namespace dlg {
namespace {

// Turns a test's intentions into window messages sent straight to the controls, so that their real
// message handling runs. Sheet helpers ask the property sheet for its pages and tab control, and
// button helpers look a control up by id and click it. Mouse positions are computed from item
// sizes and client rectangles. SendMessageW returns when the message is handled, and the pump that
// follows delivers what was posted meanwhile. This width must match the width the tab control
// really uses, or SelectTab hits the wrong tab.
constexpr int kTabWidth = 80;  // the tab control's fixed tab width

// A button the dialog does not have is passed over silently, so a test must check the effect of
// the press.
void Press(HWND dialog, int id) {
    HWND button = GetDlgItem(dialog, id);
    if (button) Click(button);
}

// Packs client coordinates as mouse messages carry them, x in the low word and y in the high word:
// At(81, 1) gives 0x00010051.
LPARAM At(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

}  // namespace

HWND Page(HWND sheet, int index) {
    return reinterpret_cast<HWND>(
        SendMessageW(sheet, PSM_INDEXTOHWND, static_cast<WPARAM>(index), 0));
}

HWND CurrentPage(HWND sheet) {
    return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

void SelectTab(HWND sheet, int index) {
    auto tabs = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0));
    if (!tabs) return;
    // One pixel inside the tab: index 2 is clicked at x = 2 * 80 + 1 = 161. This holds only while
    // the tab row is not scrolled.
    SendMessageW(tabs, WM_LBUTTONDOWN, 1, At(index * kTabWidth + 1, 1));
    SendMessageW(tabs, WM_LBUTTONUP, 0, At(index * kTabWidth + 1, 1));
    plat::PumpUntilIdle();
}

void PressOk(HWND sheet) {
    Press(sheet, IDOK);
}
void PressApply(HWND sheet) {
    Press(sheet, IDC_PS_APPLYNOW);
}
void PressCancel(HWND sheet) {
    Press(sheet, IDCANCEL);
}
void PressNext(HWND wizard) {
    Press(wizard, IDC_PS_NEXT);
}
void PressBack(HWND wizard) {
    Press(wizard, IDC_PS_BACK);
}
void PressFinish(HWND wizard) {
    Press(wizard, IDC_PS_FINISH);
}

// The press carries 1, the left button's flag, and the release 0, since the button is no longer
// down. The window may be gone after the pump, so it is not used again.
void Click(HWND control) {
    SendMessageW(control, WM_LBUTTONDOWN, 1, At(1, 1));
    SendMessageW(control, WM_LBUTTONUP, 0, At(1, 1));
    plat::PumpUntilIdle();
}

void Click(HWND dialog, int id) {
    if (HWND control = GetDlgItem(dialog, id)) Click(control);
}

void Type(HWND edit, std::u16string_view text) {
    // Focus is set only when it is elsewhere, which avoids a needless round of focus
    // notifications.
    if (GetFocus() != edit) SetFocus(edit);
    // The range 0 to -1 selects the whole text, so the replacement below is one change and not a
    // clear followed by an insert.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    // A view need not end in a null, which the message requires.
    std::u16string copy(text);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(copy.c_str()));
    plat::PumpUntilIdle();
}

void Leave(HWND control) {
    HWND dialog = GetParent(control);
    HWND next = dialog ? GetNextDlgTabItem(dialog, control, FALSE) : nullptr;
    // With no other tab stop the search comes back to the control itself. Focus then goes to no
    // window, so the control still loses it.
    SetFocus(next && next != control ? next : nullptr);
    plat::PumpUntilIdle();
}

void ChooseEntry(HWND list, int index) {
    plat::WindowView view = View(list);
    int height;
    if (view.className == u"ComboBox") {
        height = static_cast<int>(SendMessageW(list, CB_GETITEMHEIGHT, 0, 0));
        RECT client;
        GetClientRect(list, &client);
        Click(list);  // drops the list
        // The dropped list hangs below the closed box, so its entries are counted from the
        // client's bottom edge. With a box 20 high and entries of 16, entry 2 is clicked at y = 20
        // + 32 + 1 = 53.
        SendMessageW(list, WM_LBUTTONDOWN, 1, At(1, client.bottom + index * height + 1));
        SendMessageW(list, WM_LBUTTONUP, 0, At(1, client.bottom + index * height + 1));
    } else {
        height = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
        int top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
        RECT client;
        GetClientRect(list, &client);
        // A user scrolls an entry into sight before clicking it.
        if (index < top || (index - top + 1) * height > client.bottom) {
            SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
            top = index;
        }
        SendMessageW(list, WM_LBUTTONDOWN, 1, At(1, (index - top) * height + 1));
        SendMessageW(list, WM_LBUTTONUP, 0, At(1, (index - top) * height + 1));
    }
    plat::PumpUntilIdle();
}

void PressKey(HWND control, UINT virtualKey) {
    if (GetFocus() != control) SetFocus(control);
    SendMessageW(control, WM_KEYDOWN, virtualKey, 0);
    SendMessageW(control, WM_KEYUP, virtualKey, 0);
    plat::PumpUntilIdle();
}

void Scroll(HWND bar, int code, int pos) {
    // The bar's own style decides the message, because the parent gets a different one for each
    // direction.
    UINT message = (GetWindowLongW(bar, GWL_STYLE) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    HWND parent = GetParent(bar);
    // The position travels in the high word, so only its low 16 bits arrive.
    SendMessageW(parent, message, MAKEWPARAM(code, static_cast<WORD>(pos)),
                 reinterpret_cast<LPARAM>(bar));
    SendMessageW(parent, message, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(bar));
    plat::PumpUntilIdle();
}

void DragTrackbar(HWND trackbar, int along) {
    bool vertical = (GetWindowLongW(trackbar, GWL_STYLE) & TBS_VERT) != 0;
    LPARAM at = vertical ? At(1, along) : At(along, 1);
    SendMessageW(trackbar, WM_LBUTTONDOWN, 1, at);
    SendMessageW(trackbar, WM_LBUTTONUP, 0, at);
    plat::PumpUntilIdle();
}

void ClickUpDown(HWND updown, bool up) {
    RECT client;
    GetClientRect(updown, &client);
    bool horizontal = (GetWindowLongW(updown, GWL_STYLE) & UDS_HORZ) != 0;
    // The right and bottom edges lie outside the client area, hence the - 1. On a horizontal
    // control `up` means the right arrow.
    LPARAM at = horizontal ? At(up ? client.right - 1 : 0, 1) : At(1, up ? 0 : client.bottom - 1);
    SendMessageW(updown, WM_LBUTTONDOWN, 1, at);
    SendMessageW(updown, WM_LBUTTONUP, 0, at);
    plat::PumpUntilIdle();
}

std::u16string Text(HWND window) {
    int length = GetWindowTextLengthW(window);
    // One more than the length, for the null GetWindowTextW writes; the resize below drops it
    // again.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(got));
    return text;
}

std::u16string Text(HWND dialog, int id) {
    return Text(GetDlgItem(dialog, id));
}

bool Enabled(HWND window) {
    return IsWindowEnabled(window) != FALSE;
}

bool Visible(HWND window) {
    return IsWindowVisible(window) != FALSE;
}

plat::WindowView View(HWND window) {
    // A window that cannot be viewed gives an empty view, whose class name matches nothing.
    return plat::ViewWindow(window).value_or(plat::WindowView{});
}

std::u16string TooltipText(HWND tooltip, HWND window, UINT_PTR id) {
    // Zeroed, so a tooltip that does not answer yields an empty text.
    WCHAR buffer[1024] = {};
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    // The owner window and the id together name the tool, and both must be as they were when it
    // was added.
    info.hwnd = window;
    info.uId = id;
    info.lpszText = buffer;
    SendMessageW(tooltip, TTM_GETTEXTW, 1024, reinterpret_cast<LPARAM>(&info));
    return buffer;
}

}  // namespace dlg

// The dialog manager: dialogs built from templates, the dialog class's procedure that runs the
// dialog procedure and applies DWLP_MSGRESULT, keyboard navigation, EndDialog and the modal
// loop. A modal dialog has no user at a screen: once it is shown, the modal user (test_hooks.h)
// acts on it, and a dialog left open is closed as Esc closes it.
#include <algorithm>
#include <cwchar>
#include <string>

#include "plat/machine.h"
#include "user_dialogs.h"
#include "user_internal.h"
#include "user_modal.h"
#include "user_table.h"
#include "win/errors.h"
#include "win/gdi_bitmaps.h"
#include "win/kernel_base.h"
#include "win/library.h"
#include "win/user.h"
#include "win/user_controls.h"
#include "win/user_dialogs.h"

namespace plat::user {
namespace {

// The class of a template that names none. CreateDialogFrom also compares against it to decide who
// supplies the extra window bytes.
constexpr char16_t kDialogClass[] = u"#32770";

// What a dialog remembers beside its window. CreateDialogFrom attaches it, EndDialog writes the
// end and the result, and the modal loop reads them through DialogEnded. Copying is ruled out
// because the destructor deletes the font, and two copies would delete the same one twice.
struct DialogState : ControlState {
    DialogState() = default;
    DialogState(const DialogState&) = delete;
    DialogState& operator=(const DialogState&) = delete;
    // The font made from the template lives as long as the dialog.
    ~DialogState() override {
        if (font) DeleteObject(font);
    }
    bool ended = false;
    INT_PTR result = 0;
    // The button that Enter presses: IDOK until DM_SETDEFID names another.
    int defaultId = IDOK;
    HFONT font = nullptr;
    void Describe(WindowView*) const override {}
};

// The template's FONT line as a font; none where no painter can make one.
HFONT CreateTemplateFont(const DialogTemplate& t) {
    // Without a font CreateDialogFrom sends no WM_SETFONT, and the dialog is still made.
    const plat::WindowPainter* painter = Painter();
    if (!painter || !painter->createDialogFont) return nullptr;
    return painter->createDialogFont(t.pointSize, t.weight, t.italic != 0, t.face);
}

// The messages whose answer is the dialog procedure's own value, not DWLP_MSGRESULT.
bool AnswersDirectly(UINT message) {
    // WM_INITDIALOG belongs here because CreateDialogFrom takes its answer as the leave to set the
    // focus; DWLP_MSGRESULT would hide that answer.
    switch (message) {
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_INITDIALOG:
            return true;
        default:
            return false;
    }
}

// Looks at the controls' own style bits, so it finds a stop while the dialog itself is still
// hidden, as it is during creation. Null when no child is a shown, enabled tab stop.
HWND FirstTabStop(HWND dialog) {
    for (HWND c : Children(dialog)) {
        DWORD style = StyleOf(c);
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) return c;
    }
    return nullptr;
}

// Turns dialog units into pixels, rounded. A horizontal unit is a quarter of the base width and a
// vertical one an eighth of the base height: with a base width of 6, 50 units across give 50 * 6 /
// 4 = 75 pixels.
int Map(int value, int base, int divisor) {
    return MulDivRound(value, base, divisor);
}

// The answer for a text name points into `storage`, which must therefore outlive its use. A number
// comes back in pointer form and must not be read as a string; an empty name with number 0 gives
// null.
const WCHAR* NameText(const NameOrOrdinal& n, std::u16string* storage) {
    if (n.text.empty()) return MAKEINTRESOURCEW(n.ordinal);
    *storage = n.text;
    return storage->c_str();
}

}  // namespace

// Builds the dialog hidden, then in order: state, creation messages, dialog procedure, font,
// controls, WM_INITDIALOG, focus, and at last showing it. The messages run code of the program
// that may destroy the dialog, so the window is checked again after them, and null is answered
// once it is gone.
HWND CreateDialogFrom(const DialogTemplate& t, HINSTANCE instance, HWND owner, DLGPROC proc,
                      LPARAM param) {
    std::u16string className = t.cls.text.empty() ? kDialogClass : t.cls.text;
    // The dialog stays hidden until its controls exist and WM_INITDIALOG has run; t.style still
    // holds the visible bit for the end of the function.
    DWORD style = t.style & ~static_cast<DWORD>(WS_VISIBLE);
    int x = Map(t.x, kBaseUnitX, 4);
    int y = Map(t.y, kBaseUnitY, 8);
    // A pop-up's place in the template counts from the owner's client area, while the window needs
    // screen coordinates: with the client area at 100, 50, a mapped position of 20, 10 becomes
    // 120, 60. A child's position is relative to its parent already and stays as it is.
    if (!(style & WS_CHILD) && owner) {
        POINT origin = ClientOrigin(owner);
        x += origin.x;
        y += origin.y;
    }
    CreateRequest request;
    request.exStyle = t.exStyle;
    request.className = className.c_str();
    request.style = style;
    request.x = x;
    request.y = y;
    request.cx = Map(t.cx, kBaseUnitX, 4);
    request.cy = Map(t.cy, kBaseUnitY, 8);
    request.parent = owner;
    request.instance = instance;
    // The system dialog class is registered with DLGWINDOWEXTRA below. A window of a template's
    // own class asks for that room itself, since the DWLP_ slots lie in it.
    request.extraBytes = className == kDialogClass ? 0 : DLGWINDOWEXTRA;
    DWORD error = 0;
    HWND dialog = CreateWindowIn(request, &error);
    if (!dialog) {
        SetLastError(error);
        return nullptr;
    }
    // Attached before the first message goes out, so that DefDlgProcW and EndDialog find it from
    // the start.
    SetState(dialog, std::make_unique<DialogState>());
    // The values go in by position, in the structure's own order: height before width and y before
    // x. The title travels here, as the request above carries none.
    CREATESTRUCTW create{reinterpret_cast<LPVOID>(param),
                         instance,
                         nullptr,
                         owner,
                         request.cy,
                         request.cx,
                         request.y,
                         request.x,
                         static_cast<LONG>(style),
                         t.title.c_str(),
                         className.c_str(),
                         t.exStyle};
    // Zero from WM_NCCREATE or -1 from WM_CREATE refuses the window, and after a refused
    // WM_NCCREATE the second message is not sent. The handler may have destroyed the window
    // itself, hence the check before DestroyWindow.
    if (!SendMessageW(dialog, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) ||
        SendMessageW(dialog, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        if (IsWindow(dialog)) DestroyWindow(dialog);
        return nullptr;
    }
    // The dialog procedure takes over once the window exists, as on Windows: it never sees the
    // creation messages.
    SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    // The dialog hears of its font before any control exists, and each control is given it as
    // it is made.
    HFONT font = nullptr;
    if (t.style & DS_SETFONT) {
        // Looked up here rather than kept from above, because the creation messages may have ended
        // the window and its state with it. The state takes ownership of the font at once, so the
        // later early returns need not delete it.
        auto* state = State<DialogState>(dialog);
        if (!state) return nullptr;
        font = state->font = CreateTemplateFont(t);
        if (font) SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // WM_SETFONT reaches the dialog procedure, which may destroy the dialog; controls must not
        // be made in a window that is gone.
        if (!IsWindow(dialog)) return nullptr;
    }
    for (const DialogItem& item : t.items) {
        std::u16string cls = ControlClassName(item.cls);
        std::u16string titleStorage;
        // A text title points into titleStorage, which lives to the end of this pass and so covers
        // both the creation and WM_SETTEXT below.
        const WCHAR* title = NameText(item.title, &titleStorage);
        // WS_EX_NOPARENTNOTIFY keeps the controls' creation and destruction from reaching the
        // dialog as WM_PARENTNOTIFY. For a child window the menu argument carries the control's
        // id.
        HWND control = CreateWindowExW(
            item.exStyle | WS_EX_NOPARENTNOTIFY, cls.c_str(), title, item.style | WS_CHILD,
            Map(item.x, kBaseUnitX, 4), Map(item.y, kBaseUnitY, 8), Map(item.cx, kBaseUnitX, 4),
            Map(item.cy, kBaseUnitY, 8), dialog,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
            item.creationData.empty() ? nullptr : const_cast<BYTE*>(item.creationData.data()));
        // One control that cannot be made fails the whole dialog, and destroying the dialog takes
        // the controls made so far with it. With DS_NOFAILCREATE the dialog goes on without that
        // control.
        if (!control && !(t.style & DS_NOFAILCREATE)) {
            DestroyWindow(dialog);
            return nullptr;
        }
        if (control && font)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // A title by number names an icon or bitmap of a static control's module.
        if (control && item.title.text.empty() && item.title.ordinal)
            SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title));
    }
    // Sought after the last control is made. The dialog procedure gets it as wParam and may choose
    // another control instead.
    HWND focus = FirstTabStop(dialog);
    LRESULT init = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param);
    if (!IsWindow(dialog)) return nullptr;
    // A non-zero answer asks for the focus to be set here; zero means the procedure has seen to
    // it. A child dialog does not take the focus from its parent's window, and the control is
    // checked again because WM_INITDIALOG may have destroyed it.
    if (init && focus && !(style & WS_CHILD) && IsWindow(focus)) SetFocus(focus);
    if (t.style & WS_VISIBLE) ShowWindow(dialog, SW_SHOWNORMAL);
    return dialog;
}

// Empty when the resource is not found or does not parse. The error is set here for the second
// case; for the first, whatever FindResourceW left stands.
std::optional<DialogTemplate> LoadDialogTemplate(HINSTANCE instance, LPCWSTR name) {
    HRSRC found = FindResourceW(instance, name, RT_DIALOG);
    if (!found) return std::nullopt;
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
    auto parsed = ParseDialogTemplate(bytes, SizeofResource(instance, found));
    if (!parsed) SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return parsed;
}

// The name as the modal record keeps it: number 102 becomes "#102" and a text name stays as it is.
// The number test must come first, since a number in pointer form is no string to read.
std::u16string TemplateName(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) return u"#" + plat::FromUtf8(std::to_string(LOWORD(name)));
    return name;
}

// A window without dialog state counts as ended, which stops the loop when the program destroys
// the dialog itself. `result` is then left untouched, so the caller must have set it beforehand.
bool DialogEnded(HWND dialog, INT_PTR* result) {
    auto* state = State<DialogState>(dialog);
    if (!state) return true;
    *result = state->result;
    return state->ended;
}

// Runs the dialog's messages until it ends: the modal user first, then Esc, then a forced end.
INT_PTR RunModal(HWND dialog, HWND owner, ModalCall call) {
    // A pop-up's owner is the top-level window of the one named, so that is what waits.
    owner = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
    // Remembered so that an owner which was already disabled, for instance by an outer modal
    // dialog, is not enabled at the end.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    INT_PTR result = 0;
    // Empties the queue without waiting for more. The end is tested before a message is taken, so
    // messages left when the dialog ends stay queued for the caller's loop.
    auto pump = [&] {
        MSG msg;
        while (!DialogEnded(dialog, &result) && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit is meant for the program's outer loop, so it is posted again. Leaving
                // the loop at once is needed: another pass would take the same quit out and post
                // it without end.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (!IsDialogMessageW(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    };
    // WM_INITDIALOG may already have called EndDialog; such a dialog is not shown here and its
    // result is taken as it stands.
    if (!DialogEnded(dialog, &result)) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        pump();
    }
    call.window = dialog;
    if (!DialogEnded(dialog, &result)) {
        // The pump afterwards runs what the modal user's actions left in the queue.
        HandDialogToUser(dialog, call);
        pump();
    }
    if (!DialogEnded(dialog, &result) && IsWindow(dialog)) {
        // Esc goes straight to the dialog keys and not through the queue. It arrives as the Cancel
        // command, so the dialog procedure can end the dialog with a result of its own choosing.
        MSG esc{dialog, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
        IsDialogMessageW(dialog, &esc);
        pump();
    }
    if (!DialogEnded(dialog, &result) && IsWindow(dialog)) {
        // The procedure let Esc pass without ending the dialog. The record is marked as forced,
        // and DialogEnded is called once more to fetch IDCANCEL into `result`.
        EndDialog(dialog, IDCANCEL);
        call.forced = true;
        DialogEnded(dialog, &result);
    }
    // Enabled before the dialog is destroyed: a disabled owner could not take the activation, and
    // it might pass to another program's window.
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) DestroyWindow(dialog);
    if (owner && IsWindow(owner)) SetActiveWindow(GetAncestor(owner, GA_ROOT));
    call.answer = result;
    RecordModalCall(call);
    return result;
}

// Registers the dialog class during static initialisation. The extra bytes hold the DWLP_ slots
// that DefDlgProcW reads and clears.
struct Registrar {
    Registrar() { RegisterSystemClass(kDialogClass, DefDlgProcW, DLGWINDOWEXTRA); }
} g_registrar;

}  // namespace plat::user

extern "C" {

using namespace plat::user;

// Makes a modeless dialog from a template in memory. One that does not parse gives
// ERROR_INVALID_PARAMETER, unlike a template from the resources.
HWND WINAPI CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate,
                                       HWND owner, DLGPROC proc, LPARAM param) {
    auto parsed = ParseDialogTemplateAt(instance, dialogTemplate);
    if (!parsed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateDialogFrom(*parsed, instance, owner, proc, param);
}

// A null answer covers both a template that could not be loaded and a dialog that could not be
// made.
HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                               LPARAM param) {
    auto parsed = LoadDialogTemplate(instance, templateName);
    return parsed ? CreateDialogFrom(*parsed, instance, owner, proc, param) : nullptr;
}

// -1 when the dialog cannot be made, as Windows answers.
INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC proc,
                               LPARAM param) {
    auto parsed = LoadDialogTemplate(instance, templateName);
    if (!parsed) return -1;
    HWND dialog = CreateDialogFrom(*parsed, instance, owner, proc, param);
    if (!dialog) return -1;
    // The record names the owner as the caller gave it, although RunModal disables that window's
    // top-level ancestor.
    plat::user::ModalCall call;
    call.kind = plat::user::ModalKind::Dialog;
    call.owner = owner;
    call.templateName = TemplateName(templateName);
    call.caption = parsed->title;
    return RunModal(dialog, owner, call);
}

// The template has no name to record. The caption is read from the finished window, so it includes
// a title set during WM_INITDIALOG, whereas DialogBoxParamW records the template's title.
INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate,
                                       HWND owner, DLGPROC proc, LPARAM param) {
    HWND dialog = CreateDialogIndirectParamW(instance, dialogTemplate, owner, proc, param);
    if (!dialog) return -1;
    plat::user::ModalCall call;
    call.kind = plat::user::ModalKind::Dialog;
    call.owner = owner;
    call.caption = TextOf(dialog);
    return RunModal(dialog, owner, call);
}

// The dialog ends when its loop next looks; the dialog itself is destroyed by the loop.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    auto* state = State<DialogState>(dialog);
    if (!state) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Until the state goes, a second call replaces the result of the first. A modeless dialog has
    // no loop to destroy it, so for it this call does no more than mark and hide it.
    state->ended = true;
    state->result = result;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

// A class brush of a system colour is its index + 1; the dialog face is COLOR_3DFACE.
constexpr INT_PTR kFaceColour = 15;

// The dialog class's procedure. The dialog procedure answers first; DWLP_MSGRESULT is cleared
// before it runs and becomes the answer only when the procedure answers non-zero (the few
// messages that answer directly excepted); a zero answer leaves the message to the defaults.
LRESULT WINAPI DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until CreateDialogFrom stores the procedure, so the creation messages fall through to
    // the defaults.
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_DLGPROC));
    // A message sent to this dialog from inside its procedure passes here too and clears the slot
    // again. A procedure must therefore store its result last, just before it returns.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
    INT_PTR answer = proc ? proc(dialog, message, wParam, lParam) : 0;
    // The procedure may have destroyed the dialog, and the slots and state used below would be
    // gone with it.
    if (!IsWindow(dialog)) return answer;
    // A procedure that answers TRUE to WM_NOTIFY and stores nothing gives the sender 0; a brush
    // answered to WM_CTLCOLORDLG goes back as it is.
    if (answer)
        return AnswersDirectly(message) ? answer : GetWindowLongPtrW(dialog, DWLP_MSGRESULT);
    switch (message) {
        // Closing turns into the Cancel command and does not destroy the window. It is posted, so
        // the procedure gets it after the present message is done; lParam is null when there is no
        // Cancel button.
        case WM_CLOSE: {
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        // The id goes in the low word, and DC_HASDEFID in the high word tells a real answer from
        // 0. IsDialogMessageW takes it apart again for Enter.
        case DM_GETDEFID: {
            auto* state = State<DialogState>(dialog);
            return state ? MAKELONG(state->defaultId, DC_HASDEFID) : 0;
        }
        case DM_SETDEFID:
            if (auto* state = State<DialogState>(dialog))
                state->defaultId = static_cast<int>(wParam);
            return TRUE;
        // The dialog passes the focus on to a control; without a tab stop it keeps the focus
        // itself.
        case WM_SETFOCUS:
            if (HWND first = FirstTabStop(dialog)) SetFocus(first);
            return 0;
        case WM_INITDIALOG:
        case WM_COMMAND:
        case WM_NOTIFY:
            return 0;
        // -1 tells the list box to carry out its usual action for the key; 0 would mean there is
        // nothing left to do.
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
            return -1;
        case WM_ERASEBKGND: {
            // The dialog's own brush when its procedure gives one, else the face colour.
            auto brush = reinterpret_cast<HBRUSH>(
                SendMessageW(dialog, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(dialog)));
            return EraseWithBrush(dialog, reinterpret_cast<HDC>(wParam),
                                  brush ? brush : reinterpret_cast<HBRUSH>(kFaceColour + 1));
        }
        default:
            return DefWindowProcW(dialog, message, wParam, lParam);
    }
}

// The dialog keys: Tab moves the focus, Esc presses Cancel, Enter the default button.
BOOL WINAPI IsDialogMessageW(HWND dialog, LPMSG msg) {
    // FALSE leaves the message to the caller to dispatch. TRUE means it has been dealt with,
    // dispatching included, so a caller that dispatched it again would have it handled twice.
    if (!msg || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        switch (msg->wParam) {
            case VK_TAB:
                // Tab is used up even when there is no stop to go to. A focus that lies outside
                // the tab stops goes to the first of them.
                if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), FALSE)) SetFocus(next);
                return TRUE;
            case VK_ESCAPE:
                // Sent, not posted: the procedure has answered by the time this returns, and
                // RunModal looks for the end right after.
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
                return TRUE;
            case VK_RETURN: {
                // A dialog procedure may answer DM_GETDEFID itself. With a default id of 5 the
                // reply holds 5 low and DC_HASDEFID high, so 5 is pressed; a reply without that
                // mark falls back to IDOK.
                LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
                int id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
                return TRUE;
            }
            default:
                break;
        }
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

// A missing control gives 0, which cannot be told from a control that answers 0.
LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam,
                                   LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int bufferMax) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // The buffer is emptied for a missing control so that the caller does not read what it
        // held before.
        if (buffer && bufferMax > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, buffer, bufferMax));
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

// Leading spaces and a sign are taken; anything after the digits, or a value out of range,
// is no translation.
UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    // Set first, so that each early return reports failure; the 0 returned with it could also be a
    // genuine value.
    if (translated) *translated = FALSE;
    HWND item = GetDlgItem(dialog, id);
    if (!item) return 0;
    std::u16string text = TextOf(item);
    size_t i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    // A sign is stepped over for signed reading alone. Read as unsigned, "-5" stops at the sign
    // with no digits and is no translation.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+') && isSigned)
        negative = text[i++] == u'-';
    int64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
        value = value * 10 + (text[i] - u'0');
        // Checked after each digit, so the value before the next multiplication is at most
        // 0xFFFFFFFF and ten times that fits easily in 64 bits, however long the text is.
        if (value > 0xFFFFFFFFll) return 0;
    }
    if (digits == 0 || i != text.size()) return 0;
    if (negative) value = -value;
    // Tested after the sign is applied: "-2147483648" is accepted while "2147483648" is out of
    // range when signed. A negative value is returned as its 32-bit pattern, -5 as 0xFFFFFFFB.
    if (isSigned ? (value < INT32_MIN || value > INT32_MAX) : value > 0xFFFFFFFFll) return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(value);
}

// The same bits read two ways: 0xFFFFFFFF is written as "-1" when signed and as "4294967295"
// otherwise.
BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    std::string text = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    std::u16string wide = plat::FromUtf8(text);
    return SetDlgItemTextW(dialog, id, wide.c_str());
}

// TRUE says that the control exists; the control's answer to the message is not looked at.
BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    SendMessageW(item, BM_SETCHECK, check, 0);
    return TRUE;
}

// A missing control reads as 0, the same as BST_UNCHECKED.
UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

// Goes by the id range, both ends included, and not by WS_GROUP. With 10, 12 and 11, buttons 10
// and 12 are cleared and 11 is checked; a `check` outside the range clears the whole range.
BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check) {
    for (HWND c : Children(dialog)) {
        int id = IdOf(c);
        if (id >= first && id <= last)
            SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

// The next (or previous) shown, enabled control with WS_TABSTOP, wrapping round.
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> stops;
    for (HWND c : Children(dialog)) {
        DWORD style = StyleOf(c);
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED))
            stops.push_back(c);
    }
    if (stops.empty()) return nullptr;
    auto at = std::find(stops.begin(), stops.end(), control);
    // A control that is no stop, or null, starts the round from its first stop, or from the last
    // when going back.
    if (at == stops.end()) return previous ? stops.back() : stops.front();
    size_t i = static_cast<size_t>(at - stops.begin());
    size_t n = stops.size();
    // Adding n before taking 1 keeps the unsigned index from falling below zero: back from the
    // first of three stops is (0 + 3 - 1) % 3 = 2, the last.
    return stops[previous ? (i + n - 1) % n : (i + 1) % n];
}

// The next control of the same group (a group starts at a control with WS_GROUP), wrapping.
HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> all = Children(dialog);
    auto at = std::find(all.begin(), all.end(), control);
    if (at == all.end()) return nullptr;
    size_t start = static_cast<size_t>(at - all.begin());
    // Back to the control that opens the group, or to the first child if none does. The end is
    // sought from the control after this one, so a control that opens its own group does not close
    // it. With A and D marked WS_GROUP in A B C D, starting at C gives A to C.
    while (start > 0 && !(StyleOf(all[start]) & WS_GROUP))
        --start;
    size_t end = static_cast<size_t>(at - all.begin()) + 1;
    while (end < all.size() && !(StyleOf(all[end]) & WS_GROUP))
        ++end;
    std::vector<HWND> group;
    for (size_t i = start; i < end; ++i) {
        DWORD style = StyleOf(all[i]);
        // Hidden and disabled controls drop out after the bounds are found, so one that carries
        // WS_GROUP still marks where a group begins.
        if ((style & WS_VISIBLE) && !(style & WS_DISABLED)) group.push_back(all[i]);
    }
    auto me = std::find(group.begin(), group.end(), control);
    // With nobody to move to, the control itself is the answer. A control that was dropped as
    // hidden or disabled leads to the first one left in its group.
    if (group.empty()) return control;
    if (me == group.end()) return group.front();
    size_t i = static_cast<size_t>(me - group.begin());
    size_t n = group.size();
    return group[previous ? (i + n - 1) % n : (i + 1) % n];
}

}  // extern "C"

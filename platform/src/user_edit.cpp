// EDIT: the text with its limit, selection, password character, read-only state and one step
// of undo. A change by the user (typed characters, EM_REPLACESEL, undo) sends EN_UPDATE then
// EN_CHANGE; WM_SETTEXT of a single-line edit sends them too and empties the undo. Focus
// changes send EN_SETFOCUS and EN_KILLFOCUS. ES_UPPERCASE and ES_LOWERCASE convert what goes
// in, typed or set; ES_NUMBER takes digits only from the keyboard.
#include <algorithm>
#include <memory>

#include "plat/machine.h"
#include "user_internal.h"
#include "win/user.h"
#include "win/user_controls.h"
#include "win/user_dialogs.h"

namespace {

using namespace plat::user;

// Stands for no limit and is what EM_LIMITTEXT restores when given 0. It still fits the int that
// Describe reports.
constexpr size_t kNoLimit = 0x7FFFFFFE;

// What an edit remembers beside its text, which is kept with the window and reached through TextOf
// and StoreText. selStart is not above selEnd; both count UTF-16 units, and when equal they mark
// the caret.
struct EditState : ControlState {
    size_t limit = kNoLimit;
    size_t selStart = 0;
    size_t selEnd = 0;
    WCHAR passwordChar = 0;
    bool modified = false;
    bool canUndo = false;
    // The whole text that an undo brings back, meaningful while canUndo is set.
    std::u16string undoText;
    void Describe(plat::WindowView* view) const override {
        view->selStart = static_cast<DWORD>(selStart);
        view->selEnd = static_cast<DWORD>(selEnd);
        view->passwordChar = passwordChar;
        view->textLimit = static_cast<int>(limit);
    }
};

// The lower-case letter whose capital is `c`, by the same case table the layer folds with.
char16_t LowerCase(char16_t c) {
    // This pair is named apart because its small letter lies below the capital, where the upward
    // steps of the loop cannot reach.
    if (c == 0x178) return 0xFF;
    // A candidate counts only if it folds back to `c`: 0x41 + 0x20 = 0x61, which folds to 0x41, so
    // "A" becomes "a". Step 1 serves alphabets where capital and small letter alternate, 0x50
    // Cyrillic pairs such as 0x400 and 0x450. Without a match the character stays as it is.
    for (char16_t step : {char16_t{0x20}, char16_t{1}, char16_t{0x50}})
        if (c + step <= 0xFFFF && static_cast<char16_t>(c + step) != c &&
            plat::FoldCase(static_cast<char16_t>(c + step)) == c)
            return static_cast<char16_t>(c + step);
    return c;
}

// What goes into an edit of ES_UPPERCASE or ES_LOWERCASE, in its case.
std::u16string InCase(DWORD style, std::u16string text) {
    // With both styles set, upper case wins.
    if (style & ES_UPPERCASE) return plat::FoldedText(text);
    if (style & ES_LOWERCASE)
        for (char16_t& c : text)
            c = LowerCase(c);
    return text;
}

// To be called after the text and state are stored, since the parent may read the edit while it
// handles either notification.
void Changed(HWND edit) {
    InvalidateRect(edit, nullptr, TRUE);
    NotifyCommand(edit, EN_UPDATE);
    NotifyCommand(edit, EN_CHANGE);
}

// Replaces the selection by `insert`, cut to what the limit leaves room for; false when nothing
// could go in (EN_MAXTEXT sent).
bool Replace(HWND edit, EditState* state, std::u16string insert, bool keepUndo) {
    std::u16string text = TextOf(edit);
    // The stored selection may reach past the present text, so both ends are brought within it,
    // with `to` not below `from`.
    size_t from = std::min(state->selStart, text.size());
    size_t to = std::min(std::max(state->selEnd, from), text.size());
    // Room is the limit less the text that stays. With a limit of 10 and 8 characters, 2 of them
    // selected, 6 stay and 4 may go in. The inner min keeps the subtraction from wrapping when
    // WM_SETTEXT, which ignores the limit, has left a longer text.
    size_t room = state->limit - std::min(state->limit, text.size() - (to - from));
    bool cut = insert.size() > room;
    if (cut) insert.resize(room);
    // Refused before the undo text is touched. If something is selected the replacement goes on
    // even with nothing left to insert, and the selection is removed.
    if (cut && insert.empty() && from == to) {
        NotifyCommand(edit, EN_MAXTEXT);
        return false;
    }
    if (keepUndo) {
        state->undoText = text;
        state->canUndo = true;
    }
    insert = InCase(StyleOf(edit), std::move(insert));
    text.replace(from, to - from, insert);
    state->selStart = state->selEnd = from + insert.size();
    state->modified = true;
    StoreText(edit, text);
    Changed(edit);
    // Part of the text went in, so the parent hears of the change first and of the cut after it.
    if (cut) NotifyCommand(edit, EN_MAXTEXT);
    return true;
}

// The window procedure of the edit. The state is null until WM_NCCREATE attaches it, so the cases
// that use it test it first; read-only and the case styles are taken afresh from the window style
// at each message.
LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = State<EditState>(edit);
    DWORD style = StyleOf(edit);
    switch (message) {
        case WM_NCCREATE: {
            // Attached before the default handling, so that a message sent from there already
            // finds the state.
            auto s = std::make_unique<EditState>();
            if (style & ES_PASSWORD) s->passwordChar = u'*';
            SetState(edit, std::move(s));
            return DefWindowProcW(edit, message, wParam, lParam);
        }
        case WM_SETTEXT: {
            if (style & (ES_UPPERCASE | ES_LOWERCASE)) {
                // The converted copy must live until DefWindowProcW returns, as its pointer is
                // what gets passed. A null text counts as empty.
                const std::u16string text =
                    InCase(style, lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"");
                DefWindowProcW(edit, message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
            } else {
                DefWindowProcW(edit, message, wParam, lParam);
            }
            if (state) {
                state->selStart = state->selEnd = 0;
                state->canUndo = false;
                state->undoText.clear();
                state->modified = false;
            }
            if (!(style & ES_MULTILINE)) Changed(edit);
            return TRUE;
        }
        case WM_CHAR: {
            if (!state || (style & ES_READONLY)) return 0;
            auto c = static_cast<char16_t>(wParam);
            // With no selection, the character before the caret is selected and then removed: a
            // caret at 3 becomes 2 to 3. At the start of the text nothing happens.
            if (c == VK_BACK) {
                if (state->selStart == state->selEnd && state->selStart > 0) --state->selStart;
                if (state->selStart != state->selEnd) Replace(edit, state, u"", true);
                return 0;
            }
            // Control characters are dropped, apart from the carriage return of a multi-line edit.
            if (c < u' ' && !(c == u'\r' && (style & ES_MULTILINE))) return 0;
            if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) return 0;
            Replace(edit, state, std::u16string(1, c), true);
            return 0;
        }
        case EM_REPLACESEL:
            if (!state) return 0;
            // Read-only holds back the user and not the program, so the style is not tested here.
            // wParam says whether the change can be undone.
            Replace(edit, state, lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"", wParam != 0);
            return 0;
        case EM_GETSEL:
            if (!state) return 0;
            // Both pointers are optional and receive the full positions. The packed answer has 16
            // bits for each, so a position beyond 0xFFFF is reported there as 0xFFFF.
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(state->selStart);
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(state->selEnd);
            return MAKELONG(std::min<size_t>(state->selStart, 0xFFFF),
                            std::min<size_t>(state->selEnd, 0xFFFF));
        case EM_SETSEL: {
            if (!state) return 0;
            size_t size = TextOf(edit).size();
            // Narrowed to int first, so that -1 is recognised whether the caller passed it in 32
            // or 64 bits.
            auto start = static_cast<intptr_t>(static_cast<int>(wParam));
            auto end = static_cast<intptr_t>(static_cast<int>(lParam));
            // A start of -1 drops the selection and leaves the caret where it began.
            if (start == -1) {
                state->selStart = state->selEnd = std::min(state->selStart, size);
                return 0;
            }
            // An end of -1 means the end of the text: 0 and -1 select 0 to 5 in a text of five
            // characters. Ends given the wrong way round, such as 5 and 2, are stored as 2 to 5.
            if (end == -1) end = static_cast<intptr_t>(size);
            size_t a = std::min(static_cast<size_t>(std::max<intptr_t>(start, 0)), size);
            size_t b = std::min(static_cast<size_t>(std::max<intptr_t>(end, 0)), size);
            state->selStart = std::min(a, b);
            state->selEnd = std::max(a, b);
            return 0;
        }
        case EM_LIMITTEXT:
            // Applies to later insertions; a text already longer is not shortened.
            if (state) state->limit = wParam ? static_cast<size_t>(wParam) : kNoLimit;
            return 0;
        case EM_GETLIMITTEXT:
            return state ? static_cast<LRESULT>(state->limit) : 0;
        case EM_SETPASSWORDCHAR:
            if (state) state->passwordChar = static_cast<WCHAR>(wParam);
            // The style bit follows the character, so both tell the same about whether the text is
            // masked.
            SetWindowLongPtrW(
                edit, GWL_STYLE,
                wParam ? (style | ES_PASSWORD) : (style & ~static_cast<DWORD>(ES_PASSWORD)));
            InvalidateRect(edit, nullptr, TRUE);
            return 0;
        case EM_GETPASSWORDCHAR:
            return state ? state->passwordChar : 0;
        case EM_SETREADONLY:
            SetWindowLongPtrW(
                edit, GWL_STYLE,
                wParam ? (style | ES_READONLY) : (style & ~static_cast<DWORD>(ES_READONLY)));
            return TRUE;
        case EM_CANUNDO:
            return state && state->canUndo ? TRUE : FALSE;
        case EM_EMPTYUNDOBUFFER:
            if (state) {
                state->canUndo = false;
                state->undoText.clear();
            }
            return 0;
        case EM_UNDO:
        case WM_UNDO: {
            // One step: undoing again brings back what the undo took away.
            if (!state || !state->canUndo) return FALSE;
            // The two texts change places and canUndo stays set. After "c" is typed behind "ab",
            // undo shows "ab" and keeps "abc" for the next undo.
            std::u16string now = TextOf(edit);
            StoreText(edit, state->undoText);
            state->undoText = now;
            state->selStart = state->selEnd = TextOf(edit).size();
            state->modified = true;
            Changed(edit);
            return TRUE;
        }
        case EM_GETMODIFY:
            return state && state->modified ? TRUE : FALSE;
        case EM_SETMODIFY:
            if (state) state->modified = wParam != 0;
            return 0;
        case EM_GETLINECOUNT: {
            // Lines end at a CR LF pair only, as the edit paints them.
            const std::u16string text = TextOf(edit);
            // Empty text is one line and "a\r\nb" is two. The search resumes two characters on,
            // behind the pair just counted.
            LRESULT lines = 1;
            for (size_t at = text.find(u"\r\n"); at != std::u16string::npos;
                 at = text.find(u"\r\n", at + 2))
                ++lines;
            return lines;
        }
        case WM_CLEAR:
            // Unlike Backspace, this does nothing without a selection.
            if (state && !(style & ES_READONLY) && state->selStart != state->selEnd)
                Replace(edit, state, u"", true);
            return 0;
        case WM_LBUTTONDOWN:
            if (IsWindowEnabled(edit) && GetFocus() != edit) SetFocus(edit);
            return 0;
        case WM_SETFOCUS:
            NotifyCommand(edit, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            NotifyCommand(edit, EN_KILLFOCUS);
            return 0;
        case WM_GETDLGCODE:
            // Tab and Enter are not among the keys claimed, so they remain the dialog's.
            return DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
        case WM_PAINT:
            return PaintStock(edit);
        default:
            return DefWindowProcW(edit, message, wParam, lParam);
    }
}

// Registers the class during static initialisation. It needs no extra window bytes, since the
// state is attached through SetState.
struct Registrar {
    Registrar() { RegisterSystemClass(u"Edit", EditProc, 0); }
} g_registrar;

}  // namespace

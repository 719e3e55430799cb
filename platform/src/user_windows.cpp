// Windows' lives and looks: creation and destruction with their messages, the default
// procedure, texts, enabled and shown state, focus, rectangles and points, and painting. A
// window's client area is its whole rectangle; rectangles of children are kept in the parent's
// client coordinates and mapped through the chain of parents.
#include <algorithm>
#include <cstring>

#include "test_hooks.h"
#include "user_table.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/kernel_base.h"
#include "win/user.h"

namespace plat::user {
// Carries out the Win32 window calls by changing records in the shared table and sending the
// messages that go with each change. The table's lock is held just while a record is read or
// written and is released before a message goes out, because a window procedure may call back in
// here. For the same reason windows are often looked up again after a send. Creation enters the
// record before its messages, destruction removes it after them, and the position calls work from
// GetRect and ClientOrigin.
void DropTimers(HWND window);
}

namespace {

using namespace plat::user;

// Class of the windows that CreateTableWindow makes. Its procedure is DefWindowProcW itself, so
// they behave as plain windows.
constexpr char16_t kTestClass[] = u"VqTestWindow";

struct Registrar {
    Registrar() { RegisterSystemClass(kTestClass, DefWindowProcW, 0); }
} g_registrar;

// Destroys a window with all it owns and contains, calling itself for each. The record stays in
// the table until the end, so handlers of WM_DESTROY and WM_NCDESTROY can still use the window.
void DestroyTree(HWND window) {
    // The list was taken before the loop, and destroying one window can run code that destroys
    // another, so each is checked again first.
    for (HWND owned : OwnedBy(window))
        if (IsWindow(owned)) DestroyTree(owned);
    if (GetActiveWindow() == window) SetActiveWindow(nullptr);
    HWND focus = FocusOf(GetCurrentThreadId());
    // Gives up the focus while the window still exists, so that it or its child can receive
    // WM_KILLFOCUS. A focus deeper inside the tree counts as well.
    if (focus && (focus == window || IsChild(window, focus))) SetFocus(nullptr);
    {
        auto lock = Lock();
        Window* w = Find(window);
        // The messages sent above may have led to the window's destruction already; then nothing
        // is left to do.
        if (!w) return;
        w->destroying = true;
    }
    SendMessageW(window, WM_DESTROY, 0, 0);
    for (HWND child : Children(window))
        if (IsWindow(child)) DestroyTree(child);
    SendMessageW(window, WM_NCDESTROY, 0, 0);
    // Timers go after the last message, since a handler could set one until then, and before the
    // handle leaves the table.
    DropTimers(window);
    RemoveWindow(window);
}

// Copies the rectangle out under the lock, so callers can go on without it. It takes the lock
// itself and must not be called with it held. The result is in the parent's client coordinates.
bool GetRect(HWND window, RECT* rect) {
    auto lock = Lock();
    Window* w = Find(window);
    if (!w) return false;
    *rect = w->rect;
    return true;
}

}  // namespace

// Enters a window without sending any creation message. A parent makes it a child and takes
// precedence over the owner; without one it is a popup, and the owner travels in the same request
// field. Returns null on failure.
HWND plat::hooks::CreateTableWindow(HWND parent, HWND owner, HINSTANCE instance, int extraBytes) {
    CreateRequest request;
    request.className = kTestClass;
    request.style = parent ? WS_CHILD : WS_POPUP;
    request.parent = parent ? parent : owner;
    request.instance = instance;
    request.extraBytes = extraBytes;
    DWORD error = 0;
    return CreateWindowIn(request, &error);
}

// Unlike the creation above, this sends the full run of destruction messages.
void plat::hooks::DestroyWindowTree(HWND window) {
    DestroyTree(window);
}

extern "C" {

// Enters the window, then lets its procedure accept it through WM_NCCREATE and WM_CREATE, then
// reports size and position, and shows it last. A handler can destroy the window on the way, so
// success is not assumed from an earlier step.
HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    CreateRequest request;
    request.exStyle = exStyle;
    request.className = className;
    request.style = style;
    // Without a screen, a default place is the top left and a default size nothing.
    request.x = x == CW_USEDEFAULT ? 0 : x;
    // Depends on x, not on y: with x at CW_USEDEFAULT, the y passed in is not a position and is
    // ignored. The height follows the width in the same way.
    request.y = x == CW_USEDEFAULT ? 0 : y;
    request.cx = width == CW_USEDEFAULT ? 0 : width;
    request.cy = width == CW_USEDEFAULT ? 0 : height;
    // A message-only window is entered without a parent, like a top-level one.
    request.parent = parent == HWND_MESSAGE ? nullptr : parent;
    // For a child window the menu argument carries the control's id; for others it is a menu and
    // the id stays 0.
    request.id = (style & WS_CHILD) ? reinterpret_cast<UINT_PTR>(menu) : 0;
    request.instance = instance;
    DWORD error = 0;
    HWND window = CreateWindowIn(request, &error);
    if (!window) {
        SetLastError(error);
        return nullptr;
    }
    // Carries the settled values, so handlers see 0 where the caller passed CW_USEDEFAULT.
    CREATESTRUCTW create{param,      instance,  menu,      request.parent,           request.cy,
                         request.cx, request.y, request.x, static_cast<LONG>(style), windowName,
                         className,  exStyle};
    auto lparam = reinterpret_cast<LPARAM>(&create);
    // Creation is refused by 0 from WM_NCCREATE or by -1 from WM_CREATE. A refusal of the first
    // keeps the second from being sent.
    if (!SendMessageW(window, WM_NCCREATE, 0, lparam) ||
        SendMessageW(window, WM_CREATE, 0, lparam) == -1) {
        if (IsWindow(window)) DestroyTree(window);
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // A handler may accept the creation and still have destroyed the window, so the handle is
    // checked before more is sent to it.
    if (!IsWindow(window)) return nullptr;
    SendMessageW(window, WM_SIZE, 0, MAKELPARAM(request.cx, request.cy));
    SendMessageW(window, WM_MOVE, 0, MAKELPARAM(request.x, request.y));
    if (style & WS_VISIBLE) {
        {
            auto lock = Lock();
            // ShowWindow does nothing for a window already marked as shown. Clearing the bit first
            // makes it send WM_SHOWWINDOW and invalidate the window.
            if (Window* w = Find(window)) w->style &= ~static_cast<DWORD>(WS_VISIBLE);
        }
        ShowWindow(window, SW_SHOW);
    }
    return window;
}

// Destroys owned windows first, then sends WM_DESTROY to the window before its children and
// WM_NCDESTROY after them.
BOOL WINAPI DestroyWindow(HWND window) {
    // A thread of 0 means the handle names no window. The desktop is refused in the same way, and
    // a window of another thread with ERROR_ACCESS_DENIED, because its messages belong to that
    // thread.
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    if (!thread || window == GetDesktopWindow()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (thread != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DestroyTree(window);
    return TRUE;
}

// Handles what a window procedure passes on. Controls hand their own WM_NCCREATE here too, so this
// is where a window's first text is stored. Messages not listed answer 0.
LRESULT WINAPI DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE: {
            auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            // A name can be a small integer naming a resource instead of a pointer, and must not
            // be read as a string then.
            if (create && create->lpszName && !IS_INTRESOURCE(create->lpszName))
                StoreText(window, create->lpszName);
            // Must not be 0, or CreateWindowExW would give the window up.
            return TRUE;
        }
        case WM_SETTEXT:
            // A null text clears the window's text.
            StoreText(window, lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"");
            return TRUE;
        case WM_GETTEXT:
            return CopyText(TextOf(window), wParam, lParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(TextOf(window).size());
        case WM_SETFONT: {
            auto lock = Lock();
            if (Window* w = Find(window)) w->font = reinterpret_cast<HFONT>(wParam);
            return 0;
        }
        case WM_GETFONT: {
            auto lock = Lock();
            Window* w = Find(window);
            return w ? reinterpret_cast<LRESULT>(w->font) : 0;
        }
        case WM_PAINT: {
            PAINTSTRUCT paint;
            // BeginPaint and EndPaint without drawing between them still mark the window as
            // painted, so it does not stay invalid.
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_ERASEBKGND:
            return EraseWithClassBrush(window, reinterpret_cast<HDC>(wParam));
        case WM_NCPAINT:
            if (const plat::WindowPainter* painter = Painter()) painter->paintFrame(window);
            return 0;
        case WM_SETCURSOR:
            return DefaultSetCursor(window, wParam, lParam);
        case WM_CLOSE:
            // A procedure that wants to stay open answers WM_CLOSE itself and does not pass it on.
            DestroyWindow(window);
            return 0;
        case WM_RBUTTONUP: {
            // A right click asks for a context menu at the click, in screen coordinates.
            POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            // The click comes in client coordinates, but WM_CONTEXTMENU carries screen ones: with
            // the window's origin at (100, 50), a click at (5, 7) is sent as (105, 57).
            ClientToScreen(window, &at);
            SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                         MAKELPARAM(at.x, at.y));
            return 0;
        }
        case WM_KEYUP:
            // The applications key asks from the keyboard: no point, (-1, -1).
            if (wParam == VK_APPS)
                SendMessageW(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window),
                             static_cast<LPARAM>(-1));
            return 0;
        case WM_HELP:
        case WM_CONTEXTMENU:
            // A child leaves help and context menus to its parent.
            if (StyleOf(window) & WS_CHILD)
                if (HWND parent = GetParent(window))
                    return SendMessageW(parent, message, wParam, lParam);
            return 0;
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
            // Tells a list box that the key was not handled, so it does its own default action.
            // The usual 0 would name item 0.
            return -1;
        default:
            return 0;
    }
}

// Asks the window through WM_GETTEXT, so a procedure with its own idea of the text can answer. The
// count includes the terminator.
int WINAPI GetWindowTextW(HWND window, LPWSTR buffer, int bufferMax) {
    if (!buffer || bufferMax <= 0) return 0;
    // Leaves the caller a valid empty string if the handle turns out to be bad.
    buffer[0] = 0;
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(bufferMax),
                                         reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthW(HWND window) {
    return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) {
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

// Answers whether the window was disabled before. A window disabled while it has the focus
// loses it.
BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
    bool wasDisabled;
    {
        auto lock = Lock();
        Window* w = Find(window);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        // Already in the wanted state: disabled with enable FALSE, or enabled with enable TRUE. It
        // returns without WM_ENABLE, and the answer still tells the earlier state.
        if (wasDisabled == !enable) return wasDisabled;
        if (enable)
            w->style &= ~static_cast<DWORD>(WS_DISABLED);
        else
            w->style |= WS_DISABLED;
    }
    // Runs after the lock is released, because SetFocus sends messages and reads the table itself.
    // A focus on a child of the disabled window is dropped too.
    HWND focus = GetFocus();
    if (!enable && focus && (focus == window || IsChild(window, focus))) SetFocus(nullptr);
    SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

// Looks at the window's own flag alone, so a child of a disabled parent can still answer TRUE. An
// unknown window answers FALSE.
BOOL WINAPI IsWindowEnabled(HWND window) {
    auto lock = Lock();
    Window* w = Find(window);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Answers whether the window was shown before.
BOOL WINAPI ShowWindow(HWND window, int command) {
    // Every command but SW_HIDE just shows the window; minimizing and maximizing commands have no
    // effect of their own.
    bool show = command != SW_HIDE;
    bool wasShown;
    {
        auto lock = Lock();
        Window* w = Find(window);
        if (!w) return FALSE;
        wasShown = (w->style & WS_VISIBLE) != 0;
    }
    if (wasShown == show) return wasShown;
    // Sent before the style bit changes, so a handler still sees the old state. It may destroy the
    // window, which is why the record is looked up again below.
    SendMessageW(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    {
        auto lock = Lock();
        Window* w = Find(window);
        if (!w) return wasShown;
        if (show)
            w->style |= WS_VISIBLE;
        else
            w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
    HWND focus = GetFocus();
    if (!show && focus && (focus == window || IsChild(window, focus))) SetFocus(nullptr);
    if (show) InvalidateRect(window, nullptr, TRUE);
    return wasShown;
}

BOOL WINAPI IsWindowVisible(HWND window) {
    auto view = plat::ViewWindow(window);
    return view && view->visible ? TRUE : FALSE;
}

// The focus belongs to the calling thread; moving it sends WM_KILLFOCUS to the window that had
// it, then WM_SETFOCUS to the new one, each naming the other.
HWND WINAPI SetFocus(HWND window) {
    DWORD thread = GetCurrentThreadId();
    // Null is allowed and takes the focus away. A window of another thread is refused, and so is a
    // bad handle, whose thread is 0.
    if (window && GetWindowThreadProcessId(window, nullptr) != thread) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND old = FocusOf(thread);
    if (old == window) return old;
    if (window) {
        // The top-level window around the new focus is made active first, so that focus and
        // activation agree.
        HWND root = GetAncestor(window, GA_ROOT);
        if (GetActiveWindow() != root) SetActiveWindow(root);
    }
    // Stored before either message, so a handler that calls GetFocus gets the new window.
    StoreFocus(thread, window);
    if (old && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // The WM_KILLFOCUS handler may have moved the focus on or destroyed this window. WM_SETFOCUS
    // is then left out, so no window is told it has a focus that it lacks.
    if (window && IsWindow(window) && FocusOf(thread) == window)
        SendMessageW(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND WINAPI GetFocus(void) {
    HWND focus = FocusOf(GetCurrentThreadId());
    // Filters out a stored handle whose window is gone.
    return focus && IsWindow(focus) ? focus : nullptr;
}

HWND WINAPI GetCapture(void) {
    return nullptr;
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
    if (!rect) return FALSE;
    RECT r;
    if (!GetRect(window, &r)) return FALSE;
    // The stored rectangle counts from the parent's client area, so the parent's origin is added
    // and not the window's own. A child at (10, 20) in a parent at (100, 50) is at (110, 70) on
    // the screen.
    POINT origin = ClientOrigin(GetAncestor(window, GA_PARENT));
    *rect = {r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    if (!rect) return FALSE;
    RECT r;
    if (!GetRect(window, &r)) return FALSE;
    *rect = {0, 0, r.right - r.left, r.bottom - r.top};
    return TRUE;
}

// Changes place, size and z-order in one hold of the lock, then sends WM_SIZE and WM_MOVE if those
// changed, and shows or hides last. It asks for no repaint itself; MoveWindow adds that.
BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    RECT old;
    bool moved;
    bool sized;
    {
        auto lock = Lock();
        Window* w = Find(window);
        if (!w) return FALSE;
        old = w->rect;
        RECT r = old;
        // Shifts both edges, so the size is kept: a window from 10 to 50 moved to x 30 reaches
        // from 30 to 70.
        if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
        if (!(flags & SWP_NOSIZE)) {
            // Measured from the left edge after the move, so moving and sizing combine. A negative
            // size becomes 0, which keeps right from falling below left.
            r.right = r.left + std::max(cx, 0);
            r.bottom = r.top + std::max(cy, 0);
        }
        w->rect = r;
        moved = r.left != old.left || r.top != old.top;
        sized =
            r.right - r.left != old.right - old.left || r.bottom - r.top != old.bottom - old.top;
        if (!(flags & SWP_NOZORDER)) {
            // FindAny is used because the parent of a top-level window is the desktop.
            auto& siblings = FindAny(w->parent)->children;
            auto me = reinterpret_cast<uintptr_t>(window);
            // Taken out before the target is searched for, so the position found fits the
            // shortened list. Moving A behind B in A, B, C goes through B, C to B, A, C.
            siblings.erase(std::find(siblings.begin(), siblings.end(), me));
            if (insertAfter == HWND_TOP) {
                siblings.insert(siblings.begin(), me);
            } else if (insertAfter == HWND_BOTTOM) {
                siblings.push_back(me);
            } else {
                auto pos = std::find(siblings.begin(), siblings.end(),
                                     reinterpret_cast<uintptr_t>(insertAfter));
                siblings.insert(pos == siblings.end() ? siblings.end() : pos + 1, me);
            }
        }
    }
    RECT now;
    GetRect(window, &now);
    if (sized)
        SendMessageW(window, WM_SIZE, 0, MAKELPARAM(now.right - now.left, now.bottom - now.top));
    if (moved) SendMessageW(window, WM_MOVE, 0, MAKELPARAM(now.left, now.top));
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOWNA);
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    // The null insertAfter equals HWND_TOP, so SWP_NOZORDER is needed to keep the window from
    // jumping to the front.
    if (!SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE))
        return FALSE;
    if (repaint) InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}

BOOL WINAPI GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
    if (!placement) return FALSE;
    RECT r;
    if (!GetRect(window, &r)) return FALSE;
    placement->flags = 0;
    placement->showCmd = IsWindowVisible(window) ? SW_SHOWNORMAL : SW_HIDE;
    // (-1, -1) says that no minimized or maximized position is set.
    placement->ptMinPosition = {-1, -1};
    placement->ptMaxPosition = {-1, -1};
    placement->rcNormalPosition = r;
    return TRUE;
}

BOOL WINAPI SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement) {
    if (!placement) return FALSE;
    const RECT& r = placement->rcNormalPosition;
    // A placement holds edges while SetWindowPos wants a size, hence the differences. The window
    // is placed before it is shown, so it appears at its new position.
    if (!SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      SWP_NOZORDER | SWP_NOACTIVATE))
        return FALSE;
    ShowWindow(window, static_cast<int>(placement->showCmd));
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
    if (!point || !IsWindow(window)) return FALSE;
    POINT origin = ClientOrigin(window);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
    if (!point || !IsWindow(window)) return FALSE;
    POINT origin = ClientOrigin(window);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// Answers the move as MAKELONG(dx, dy).
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    // Null stands for the screen, whose origin is (0, 0). From an origin of (100, 50) to one of
    // (30, 20) the points move by (70, 30), since the same spot lies further from the second
    // window's corner.
    POINT a = from ? ClientOrigin(from) : POINT{0, 0};
    POINT b = to ? ClientOrigin(to) : POINT{0, 0};
    int dx = a.x - b.x;
    int dy = a.y - b.y;
    // Null points are allowed; the call then just answers the offset.
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

// The topmost child holding the point (in the parent's client coordinates), else the parent
// itself when the point is inside it, else null.
HWND WINAPI ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
    RECT client;
    if (!GetClientRect(parent, &client) || !PtInRect(&client, point)) return nullptr;
    // Children come topmost first, so the first hit wins. A child skipped by the flags lets the
    // search go on to the one beneath it.
    for (HWND child : Children(parent)) {
        RECT r;
        if (!GetRect(child, &r) || !PtInRect(&r, point)) continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(StyleOf(child) & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && (StyleOf(child) & WS_DISABLED)) continue;
        return child;
    }
    return parent;
}

HWND WINAPI ChildWindowFromPoint(HWND parent, POINT point) {
    // CWP_ALL skips nothing, so hidden and disabled children are found too.
    return ChildWindowFromPointEx(parent, point, CWP_ALL);
}

// The deepest shown window under a point of the screen.
HWND WINAPI WindowFromPoint(POINT point) {
    HWND found = nullptr;
    std::vector<HWND> level = plat::TopLevelWindows();
    // Goes down one level per turn and takes the first shown window that holds the point. A hidden
    // window also rules out its children, because the search does not enter it. When a level has
    // no match, the window found one level up is the answer.
    for (;;) {
        HWND next = nullptr;
        for (HWND w : level) {
            RECT r;
            if ((StyleOf(w) & WS_VISIBLE) && GetWindowRect(w, &r) && PtInRect(&r, point)) {
                next = w;
                break;
            }
        }
        if (!next) return found;
        found = next;
        level = Children(next);
    }
}

// Dialog units to pixels with the fixed base units every dialog has here.
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
    if (!rect || !IsDialogWindow(dialog)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Four horizontal units make one kBaseUnitX and eight vertical ones make one kBaseUnitY, so a
    // width of 8 units is 2 * kBaseUnitX pixels.
    rect->left = MulDivRound(rect->left, kBaseUnitX, 4);
    rect->right = MulDivRound(rect->right, kBaseUnitX, 4);
    rect->top = MulDivRound(rect->top, kBaseUnitY, 8);
    rect->bottom = MulDivRound(rect->bottom, kBaseUnitY, 8);
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits(void) {
    return MAKELONG(kBaseUnitX, kBaseUnitY);
}

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
    if (!rect) return FALSE;
    *rect = {left, top, right, bottom};
    return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT rect) {
    return SetRect(rect, 0, 0, 0, 0);
}

// Edges that meet or are reversed make a rectangle empty, and null counts as empty.
BOOL WINAPI IsRectEmpty(const RECT* rect) {
    return !rect || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE : FALSE;
}

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
                   a->bottom == b->bottom
               ? TRUE
               : FALSE;
}

// The right and bottom edges lie outside: from 0 to 80, 79 is in and 80 is not. Neighbours that
// share an edge therefore never both claim a point.
BOOL WINAPI PtInRect(const RECT* rect, POINT point) {
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
                   point.y < rect->bottom
               ? TRUE
               : FALSE;
}

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    *rect = {rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
    return TRUE;
}

// Moves each edge outward, so the width grows by twice dx: 10 to 20 with dx 2 becomes 8 to 22.
// Negative values shrink.
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect) return FALSE;
    *rect = {rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy};
    return TRUE;
}

BOOL WINAPI IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    // Built in a local, so `out` may be the same rectangle as a or b. From 0 to 10 and 5 to 20
    // give 5 to 10. Rectangles that merely touch leave nothing, and `out` is then set to zeros.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(out);
        return FALSE;
    }
    *out = r;
    return TRUE;
}

BOOL WINAPI UnionRect(LPRECT out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    // An empty rectangle is left out, as its corner would otherwise stretch the result: zeros
    // joined with {5, 5, 9, 9} give {5, 5, 9, 9}, not {0, 0, 9, 9}. With both empty the answer is
    // FALSE.
    if (IsRectEmpty(a)) {
        *out = *b;
    } else if (IsRectEmpty(b)) {
        *out = *a;
    } else {
        *out = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    }
    return IsRectEmpty(out) ? FALSE : TRUE;
}

BOOL WINAPI CopyRect(LPRECT out, const RECT* in) {
    if (!out || !in) return FALSE;
    *out = *in;
    return TRUE;
}

}  // extern "C"

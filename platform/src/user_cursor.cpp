// Cursors and the pointer without a mouse: the system's cursors as shared handles, the cursor
// each thread shows, and a pointer that moves only when told (SetCursorPos), telling the window
// under it as a mouse move would: WM_SETCURSOR, then a posted WM_MOUSEMOVE.
#include <map>
#include <mutex>

#include "plat/machine.h"
#include "user_table.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/kernel_base.h"
#include "win/user.h"

namespace {

// The system's cursors live apart from GDI's objects (0x02..., 0x03...) and regions (0x05...).
constexpr uintptr_t kCursorBase = 0x06000000;
constexpr WORD kSystemCursors[] = {32512, 32513, 32514, 32515, 32646, 32648, 32649, 32650};

std::mutex g_mutex;
POINT g_position{0, 0};
std::map<DWORD, HCURSOR> g_shown;  // by thread

void Reset() {
    std::lock_guard lock(g_mutex);
    g_position = {0, 0};
    g_shown.clear();
}

struct Registrar {
    Registrar() { plat::RegisterReset(Reset); }
} g_registrar;

}  // namespace

namespace plat::user {

LRESULT DefaultSetCursor(HWND window, WPARAM wParam, LPARAM lParam) {
    // The parent decides first; a window whose parent took it shows nothing of its own.
    if (StyleOf(window) & WS_CHILD)
        if (HWND parent = GetParent(window))
            if (SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
    if (LOWORD(lParam) != HTCLIENT) return FALSE;
    HCURSOR cursor = nullptr;
    {
        auto lock = Lock();
        if (const Window* w = Find(window)) cursor = w->cursor;
    }
    if (!cursor) return FALSE;
    SetCursor(cursor);
    return TRUE;
}

}  // namespace plat::user

extern "C" {

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    // Cursors of a module's own resources are not kept here: only the system's.
    if (!instance && IS_INTRESOURCE(name))
        for (WORD id : kSystemCursors)
            if (LOWORD(name) == id) return reinterpret_cast<HCURSOR>(kCursorBase + id * 4u);
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
    std::lock_guard lock(g_mutex);
    HCURSOR& shown = g_shown[GetCurrentThreadId()];
    HCURSOR before = shown;
    shown = cursor;
    return before;
}

HCURSOR WINAPI GetCursor(void) {
    std::lock_guard lock(g_mutex);
    auto it = g_shown.find(GetCurrentThreadId());
    return it == g_shown.end() ? nullptr : it->second;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(g_mutex);
    *point = g_position;
    return TRUE;
}

BOOL WINAPI SetCursorPos(int x, int y) {
    {
        std::lock_guard lock(g_mutex);
        g_position = {x, y};
    }
    HWND under = WindowFromPoint(POINT{x, y});
    if (!under) return TRUE;
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    POINT client{x, y};
    ScreenToClient(under, &client);
    PostMessageW(under, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
    return TRUE;
}

}  // extern "C"

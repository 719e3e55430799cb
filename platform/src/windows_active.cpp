// The active window of each thread. Only top-level windows can be active; a destroyed window
// stops being active, as on Windows. A window being activated hears WM_QUERYNEWPALETTE first.
#include <map>
#include <mutex>

#include "plat/machine.h"
#include "user_palette.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/kernel_base.h"
#include "win/user.h"

namespace {

std::mutex g_mutex;
std::map<DWORD, HWND> g_active;  // by thread id

void Reset() {
    std::lock_guard lock(g_mutex);
    g_active.clear();
}

struct Registrar {
    Registrar() { plat::RegisterReset(Reset); }
} g_registrar;

}  // namespace

extern "C" {

HWND WINAPI GetActiveWindow(void) {
    HWND window = nullptr;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_active.find(GetCurrentThreadId());
        if (it != g_active.end()) window = it->second;
    }
    return window && IsWindow(window) ? window : nullptr;
}

// Answers the previously active window; null with ERROR_INVALID_WINDOW_HANDLE for a window that
// is not top-level.
HWND WINAPI SetActiveWindow(HWND window) {
    if (window && (!IsWindow(window) || GetAncestor(window, GA_PARENT) != GetDesktopWindow() ||
                   window == GetDesktopWindow())) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HWND previous = GetActiveWindow();
    {
        std::lock_guard lock(g_mutex);
        g_active[GetCurrentThreadId()] = window;
    }
    if (window && window != previous) plat::user::QueryNewPalette(window);
    return previous;
}

}  // extern "C"

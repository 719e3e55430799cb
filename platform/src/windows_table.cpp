// The window table: the windows tests create, each with its parent or owner, its instance, its
// user data and its extra bytes. The desktop window is always there and is the parent of every
// top-level window.
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "plat/machine.h"
#include "plat/script.h"
#include "win/errors.h"
#include "win/kernel_base.h"
#include "win/user.h"

namespace {

constexpr uintptr_t kDesktop = 0x10010;
constexpr int kMaxExtraBytes = 256;

struct Window {
    uintptr_t parent = 0;  // kDesktop for a top-level window
    uintptr_t owner = 0;
    LONG_PTR instance = 0;
    LONG_PTR userData = 0;
    std::vector<unsigned char> extra;
};

std::mutex g_mutex;
std::map<uintptr_t, Window> g_windows;
uintptr_t g_next = kDesktop + 2;

uintptr_t Key(HWND window) {
    return reinterpret_cast<uintptr_t>(window);
}

HWND Handle(uintptr_t key) {
    return reinterpret_cast<HWND>(key);
}

void ResetLocked() {
    g_windows.clear();
    g_windows[kDesktop] = Window{};
    g_next = kDesktop + 2;
}

void Reset() {
    std::lock_guard lock(g_mutex);
    ResetLocked();
}

struct Registrar {
    Registrar() {
        ResetLocked();
        plat::RegisterReset(Reset);
    }
} g_registrar;

Window* Find(HWND window) {
    auto it = g_windows.find(Key(window));
    if (it == g_windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return &it->second;
}

void DestroyLocked(uintptr_t key) {
    std::vector<uintptr_t> dependents;
    for (const auto& [k, w] : g_windows)
        if (w.parent == key || w.owner == key) dependents.push_back(k);
    for (uintptr_t k : dependents)
        DestroyLocked(k);
    g_windows.erase(key);
}

// The window whose parent is the desktop, at the top of `key`'s chain of parents.
uintptr_t RootOf(uintptr_t key) {
    while (g_windows[key].parent != kDesktop)
        key = g_windows[key].parent;
    return key;
}

}  // namespace

namespace plat {

HWND CreateTestWindow(const WindowSetup& setup) {
    std::lock_guard lock(g_mutex);
    if (setup.extraBytes < 0 || setup.extraBytes > kMaxExtraBytes) return nullptr;
    if (setup.parent && (!g_windows.count(Key(setup.parent)) || setup.owner)) return nullptr;
    if (setup.owner && (!g_windows.count(Key(setup.owner)) || Key(setup.owner) == kDesktop))
        return nullptr;
    Window w;
    w.parent = setup.parent ? Key(setup.parent) : kDesktop;
    // Windows makes the owner of an owned window the top-level window of the given one.
    w.owner = setup.owner ? RootOf(Key(setup.owner)) : 0;
    w.instance = reinterpret_cast<LONG_PTR>(setup.instance);
    w.extra.assign(static_cast<size_t>(setup.extraBytes), 0);
    uintptr_t key = g_next;
    g_next += 2;
    g_windows[key] = std::move(w);
    return Handle(key);
}

bool DestroyTestWindow(HWND window) {
    std::lock_guard lock(g_mutex);
    if (Key(window) == kDesktop || !g_windows.count(Key(window))) return false;
    DestroyLocked(Key(window));
    return true;
}

}  // namespace plat

extern "C" {

BOOL WINAPI IsWindow(HWND window) {
    std::lock_guard lock(g_mutex);
    return window && g_windows.count(Key(window)) ? TRUE : FALSE;
}

HWND WINAPI GetDesktopWindow(void) {
    return Handle(kDesktop);
}

// A child's parent, or a top-level window's owner.
HWND WINAPI GetParent(HWND window) {
    std::lock_guard lock(g_mutex);
    const Window* w = Find(window);
    if (!w || Key(window) == kDesktop) return nullptr;
    return Handle(w->parent != kDesktop ? w->parent : w->owner);
}

HWND WINAPI GetAncestor(HWND window, UINT flags) {
    std::lock_guard lock(g_mutex);
    if (!Find(window) || Key(window) == kDesktop) return nullptr;
    uintptr_t key = Key(window);
    switch (flags) {
        case GA_PARENT:
            return Handle(g_windows[key].parent);
        case GA_ROOT:
            return Handle(RootOf(key));
        case GA_ROOTOWNER:
            key = RootOf(key);
            while (g_windows[key].owner)
                key = RootOf(g_windows[key].owner);
            return Handle(key);
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) {
    std::lock_guard lock(g_mutex);
    Window* w = Find(window);
    if (!w) return 0;
    if (index == GWLP_USERDATA) return w->userData;
    if (index == GWLP_HINSTANCE) return w->instance;
    if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR value;
        std::memcpy(&value, w->extra.data() + index, sizeof value);
        return value;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// Answers the previous value; a previous 0 leaves the last error as it was, as on Windows.
LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    std::lock_guard lock(g_mutex);
    Window* w = Find(window);
    if (!w) return 0;
    LONG_PTR old = 0;
    if (index == GWLP_USERDATA) {
        old = w->userData;
        w->userData = value;
    } else if (index == GWLP_HINSTANCE) {
        old = w->instance;
        w->instance = value;
    } else if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
    } else {
        SetLastError(ERROR_INVALID_INDEX);
    }
    return old;
}

}  // extern "C"

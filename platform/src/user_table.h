// The window record and the table's calls for the files that create, move, show, paint and
// message windows. Calls that take the table's lock say so; none runs a window procedure.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/regions.h"
#include "user_internal.h"
#include "win/types.h"

namespace plat::user {

struct Window {
    std::u16string className;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    uintptr_t parent = 0;  // the desktop for a top-level window
    uintptr_t owner = 0;
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    std::vector<unsigned char> extra;
    std::u16string text;
    RECT rect{};  // in the parent's client coordinates
    HFONT font = nullptr;
    DWORD thread = 0;
    std::vector<uintptr_t> children;  // z-order, top first
    std::map<std::u16string, HANDLE> props;
    plat::Region update;  // client coordinates; empty when nothing is to be painted
    bool erase = false;
    // A WM_PAINT was handed out and left the window invalid: no other until the window is
    // invalidated again or its thread's queue has been idle.
    bool paintHeld = false;
    unsigned invalidations = 0;   // counts every invalidation, to tell a paint's own from others
    int painting = 0;             // WM_PAINTs of the window running now
    HBRUSH background = nullptr;  // the class's
    HCURSOR cursor = nullptr;     // the class's
    bool destroying = false;
    std::unique_ptr<ControlState> state;
};

struct CreateRequest {
    DWORD exStyle = 0;
    LPCWSTR className = nullptr;
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    HWND parent = nullptr;
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    int extraBytes = 0;  // beyond the class's
};

// The table's lock, and a window of it under that lock (null with ERROR_INVALID_WINDOW_HANDLE).
std::unique_lock<std::mutex> Lock();
Window* Find(HWND window);
// Any window of the table, the desktop too; null when there is none.
Window* FindAny(uintptr_t key);

HWND Desktop();
// Enters a window into the table, without messages.
HWND CreateWindowIn(const CreateRequest& request, DWORD* error);
// Takes a window out of the table, with its control state.
void RemoveWindow(HWND window);
std::vector<HWND> Children(HWND window);
std::vector<HWND> OwnedBy(HWND window);
HWND FocusOf(DWORD thread);
// The first shown window of the thread (parents before children) with something to paint and
// no paint held back, within `filter` when given.
HWND FirstToPaint(DWORD thread, HWND filter);
// The thread's queue is idle: paints held back may be handed out again.
void ReleaseHeldPaints(DWORD thread);
void StoreFocus(DWORD thread, HWND window);
POINT ClientOrigin(HWND window);  // on the screen

}  // namespace plat::user

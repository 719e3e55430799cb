// The window table: classes, windows with their parents, owners, styles, texts, rectangles,
// longs, properties and control state, and the walk the view gives of them. The desktop window
// is always there and is the parent of every top-level window. The table's lock is never held
// while a window procedure runs, so that procedures may call back into the table.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "plat/machine.h"
#include "user_internal.h"
#include "user_table.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/kernel_base.h"
#include "win/user.h"

namespace plat::user {
namespace {

// Each walk up the parent chain in this file ends at this key, so the entry for it has to exist
// whenever the table is in use.
constexpr uintptr_t kDesktop = 0x10010;
// The limit is applied to a class at registration and again to class and window bytes together at
// creation: a class with 200 extra bytes passes, but a window of it asking for 100 more makes 300
// and is refused.
constexpr int kMaxExtraBytes = 256;

struct WindowClass {
    std::u16string name;
    WNDPROC proc = nullptr;
    int extraBytes = 0;
    HINSTANCE instance = nullptr;  // null for a system class
    UINT style = 0;
    HBRUSH background = nullptr;
    HCURSOR cursor = nullptr;
};

std::mutex g_mutex;
std::map<uintptr_t, Window> g_windows;
std::vector<WindowClass> g_classes;  // the application's classes
// Keys go up by two and are not reused before a reset, so a stale handle finds nothing rather than
// a newer window. The first window gets 0x10012, the next 0x10014.
uintptr_t g_next = kDesktop + 2;
// A stored 0 means the thread has no focus, the same as having no entry.
std::map<DWORD, uintptr_t> g_focus;  // by thread
// Not owned by the table. A reset leaves it as it is.
const WindowPainter* g_painter = nullptr;

// A function-local static is built on first use, so a system class can be registered from another
// file's static initializer before this file's globals exist. ResetLocked does not clear this
// list; system classes outlive a reset.
std::vector<WindowClass>& SystemClasses() {
    static std::vector<WindowClass> classes;
    return classes;
}

uintptr_t Key(HWND window) {
    return reinterpret_cast<uintptr_t>(window);
}

HWND Handle(uintptr_t key) {
    return reinterpret_cast<HWND>(key);
}

// Brings the table to its starting state: the desktop alone, no application classes, no focus, and
// handle numbering from the beginning. The caller holds g_mutex, except during static
// initialization.
void ResetLocked() {
    g_windows.clear();
    Window desktop;
    desktop.className = u"#32769";
    desktop.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    desktop.rect = {0, 0, 1920, 1080};
    g_windows[kDesktop] = std::move(desktop);
    g_classes.clear();
    g_next = kDesktop + 2;
    g_focus.clear();
}

// Swaps the old windows out under the lock, so that ResetLocked clears an empty map and the old
// entries are destroyed when `old` goes out of scope, after the lock has been released.
void Reset() {
    std::map<uintptr_t, Window> old;
    {
        std::lock_guard lock(g_mutex);
        old.swap(g_windows);
        ResetLocked();
    }
    // Control states are freed outside the lock: a state may own other handles.
}

// Its one instance is defined after the globals above it, so they are already constructed when the
// constructor fills them.
struct Registrar {
    Registrar() {
        ResetLocked();
        plat::RegisterReset(Reset);
    }
} g_registrar;

// Refuses the desktop as well as unknown handles, and sets the last error for both. Callers that
// must accept the desktop look in g_windows themselves or use FindAny. The pointer holds good only
// while the lock is held, since another thread could otherwise erase the entry.
Window* FindLocked(HWND window) {
    auto it = g_windows.find(Key(window));
    if (it == g_windows.end() || Key(window) == kDesktop) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return &it->second;
}

// Application classes are searched before system ones, so an application can register its own
// class under a system class's name and get that one. A null instance matches an application class
// of any instance. The result points into a vector that registration may reallocate, so use it
// only under the lock.
const WindowClass* FindClassLocked(LPCWSTR name, HINSTANCE instance) {
    if (!name) return nullptr;
    std::u16string wanted = IS_INTRESOURCE(name) ? u"" : std::u16string(name);
    for (const WindowClass& c : g_classes)
        if ((!instance || c.instance == instance) && CompareNoCase(c.name, wanted) == 0) return &c;
    for (const WindowClass& c : SystemClasses())
        if (CompareNoCase(c.name, wanted) == 0) return &c;
    return nullptr;
}

// Climbs until the parent is the desktop. The key must be a window in the table other than the
// desktop: operator[] would insert a blank entry for an unknown key and the climb would go on from
// there.
uintptr_t RootOfLocked(uintptr_t key) {
    while (g_windows[key].parent != kDesktop)
        key = g_windows[key].parent;
    return key;
}

// A window counts as visible only if it and every ancestor below the desktop have WS_VISIBLE.
// Hiding a parent therefore hides its children without touching their styles.
bool VisibleLocked(uintptr_t key) {
    for (; key != kDesktop; key = g_windows[key].parent)
        if (!(g_windows[key].style & WS_VISIBLE)) return false;
    return true;
}

// Rectangles are kept relative to the parent, so the screen position is the sum of the left and
// top edges up the chain. A child at (10, 20) in a top-level window at (100, 50) has its origin at
// (110, 70). The desktop adds nothing and gives (0, 0).
POINT OriginLocked(uintptr_t key) {
    POINT p{0, 0};
    for (; key != kDesktop; key = g_windows[key].parent) {
        p.x += g_windows[key].rect.left;
        p.y += g_windows[key].rect.top;
    }
    return p;
}

// An atom becomes "#" followed by one character whose code is the atom's value, not its digits:
// atom 65 gives "#A". Names given as strings are folded, so lookups in the property map ignore
// case.
std::u16string PropKey(LPCWSTR name) {
    if (IS_INTRESOURCE(name)) return u"#" + std::u16string(1, static_cast<char16_t>(LOWORD(name)));
    return FoldedText(name);
}

void DescribeLocked(uintptr_t key, int depth, WindowView* view) {
    const Window& w = g_windows[key];
    view->handle = Handle(key);
    view->parent = w.parent == kDesktop ? nullptr : Handle(w.parent);
    view->owner = Handle(w.owner);
    view->depth = depth;
    view->className = w.className;
    view->style = w.style;
    view->exStyle = w.exStyle;
    view->id = static_cast<int>(w.id);
    view->rect = w.rect;
    // The window's rectangle is relative to its parent, so the parent's origin is the offset to
    // add. Using the window's own origin would count its position twice.
    POINT origin = OriginLocked(w.parent);
    view->screenRect = {w.rect.left + origin.x, w.rect.top + origin.y, w.rect.right + origin.x,
                        w.rect.bottom + origin.y};
    view->text = w.text;
    view->font = w.font;
    view->enabled = !(w.style & WS_DISABLED);
    view->visible = VisibleLocked(key);
    // Focus is looked up by the window's own thread, not the calling one, so windows of several
    // threads can be reported as focused at the same time.
    auto focus = g_focus.find(w.thread);
    view->focused = focus != g_focus.end() && focus->second == key;
    // Comes last, so a control's state sees the common fields already filled in. It runs under
    // g_mutex, which is not recursive: a Describe that called one of the locking functions here
    // would deadlock.
    if (w.state) w.state->Describe(view);
}

// Lists a window before its children, each level one deeper than its parent.
void WalkLocked(uintptr_t key, int depth, std::vector<WindowView>* out) {
    out->emplace_back();
    // The pointer to the last element is used only for this call. The recursion below grows the
    // vector and may move its elements.
    DescribeLocked(key, depth, &out->back());
    for (uintptr_t child : g_windows[key].children)
        WalkLocked(child, depth + 1, out);
}

}  // namespace

// ---- The table's own calls, for the other files of the windowing half ----

std::unique_lock<std::mutex> Lock() {
    return std::unique_lock(g_mutex);
}

Window* Find(HWND window) {
    return FindLocked(window);
}

// Unlike Find, this accepts the desktop and leaves the last error alone.
Window* FindAny(uintptr_t key) {
    auto it = g_windows.find(key);
    return it == g_windows.end() ? nullptr : &it->second;
}

HWND Desktop() {
    return Handle(kDesktop);
}

void RegisterSystemClass(const char16_t* name, WNDPROC proc, int extraBytes) {
    SystemClasses().push_back({name, proc, extraBytes, nullptr, 0, nullptr, nullptr});
}

// Only adds the table entry; no message is sent from here. Failures are reported through `error`
// and leave the table unchanged, because each check comes before the insertion.
HWND CreateWindowIn(const CreateRequest& request, DWORD* error) {
    std::unique_lock lock(g_mutex);
    const WindowClass* cls = FindClassLocked(request.className, request.instance);
    if (!cls) {
        *error = ERROR_CANNOT_FIND_WND_CLASS;
        return nullptr;
    }
    uintptr_t parent = kDesktop;
    uintptr_t owner = 0;
    // Naming the desktop as parent is the same as naming none. With another window, WS_CHILD
    // decides: a pop-up created with a button inside dialog D as its parent becomes a top-level
    // window owned by D, not by the button.
    if (request.parent && request.parent != Handle(kDesktop)) {
        if (!g_windows.count(Key(request.parent))) {
            *error = ERROR_INVALID_WINDOW_HANDLE;
            return nullptr;
        }
        // A child hangs below the given window; a pop-up is owned by the top-level window of
        // the given one, as Windows makes it.
        if (request.style & WS_CHILD)
            parent = Key(request.parent);
        else
            owner = RootOfLocked(Key(request.parent));
    } else if (request.style & WS_CHILD) {
        *error = ERROR_TLW_WITH_WSCHILD;
        return nullptr;
    }
    int extra = cls->extraBytes + request.extraBytes;
    if (extra < 0 || extra > kMaxExtraBytes) {
        *error = ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    Window w;
    // Name, procedure, background and cursor are copied from the class, so the window does not
    // depend on the class entry staying in its vector.
    w.className = cls->name;
    w.proc = cls->proc;
    w.style = request.style;
    w.exStyle = request.exStyle;
    // A child takes its parent's right-to-left layout unless the parent keeps it to itself.
    if (const Window* above = FindAny(parent); above && parent != kDesktop &&
                                               (above->exStyle & WS_EX_LAYOUTRTL) &&
                                               !(above->exStyle & WS_EX_NOINHERITLAYOUT))
        w.exStyle |= WS_EX_LAYOUTRTL;
    w.parent = parent;
    w.owner = owner;
    w.id = request.id;
    w.instance = request.instance;
    w.thread = GetCurrentThreadId();
    w.extra.assign(static_cast<size_t>(extra), 0);
    w.background = cls->background;
    w.cursor = cls->cursor;
    // A negative size counts as zero, which keeps right and bottom from falling before left and
    // top: x = 10 with cx = -5 gives a right edge of 10.
    w.rect = {request.x, request.y, request.x + std::max(request.cx, 0),
              request.y + std::max(request.cy, 0)};
    uintptr_t key = g_next;
    g_next += 2;
    g_windows[key] = std::move(w);
    // The new window goes last among its siblings. The parent was checked above or is the desktop,
    // so operator[] finds an existing entry here.
    g_windows[parent].children.push_back(key);
    return Handle(key);
}

// Takes out this one entry and leaves its children and owned windows alone. Remove the children
// first: one left behind would name a parent that is no longer in the table, and the upward walks
// could not reach the desktop through it. Children and OwnedBy list what is left.
void RemoveWindow(HWND window) {
    // Declared outside the locked block so that the control state is destroyed after the lock is
    // released; its destructor may then call back into the table.
    std::unique_ptr<ControlState> state;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_windows.find(Key(window));
        if (it == g_windows.end()) return;
        state = std::move(it->second.state);
        auto& siblings = g_windows[it->second.parent].children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), Key(window)), siblings.end());
        for (auto& [thread, focus] : g_focus)
            if (focus == Key(window)) focus = 0;
        // The erase comes last because the steps above still read the parent and the state through
        // `it`.
        g_windows.erase(it);
    }
}

std::vector<HWND> Children(HWND window) {
    std::lock_guard lock(g_mutex);
    std::vector<HWND> out;
    auto it = g_windows.find(Key(window));
    if (it != g_windows.end())
        for (uintptr_t c : it->second.children)
            out.push_back(Handle(c));
    return out;
}

// The map is ordered by key and keys only grow, so the windows come out in the order they were
// created.
std::vector<HWND> OwnedBy(HWND window) {
    std::lock_guard lock(g_mutex);
    std::vector<HWND> out;
    for (const auto& [k, w] : g_windows)
        if (w.owner == Key(window)) out.push_back(Handle(k));
    return out;
}

// Returns the first window of the thread that has something to paint, a parent before its
// children. A window is passed over while its paint is held, while it is already painting, or
// while it or an ancestor is hidden. The filter matches that window alone, not its descendants.
HWND FirstToPaint(DWORD thread, HWND filter) {
    std::lock_guard lock(g_mutex);
    // The stack is filled in reverse so that the first child is popped first. With children A and
    // B, and A1 below A, the visits are A, A1, B.
    std::vector<uintptr_t> walk(g_windows[kDesktop].children.rbegin(),
                                g_windows[kDesktop].children.rend());
    while (!walk.empty()) {
        uintptr_t key = walk.back();
        walk.pop_back();
        const Window& w = g_windows[key];
        if (w.thread == thread && !w.update.Empty() && !w.paintHeld && w.painting == 0 &&
            VisibleLocked(key) && (!filter || Handle(key) == filter))
            return Handle(key);
        walk.insert(walk.end(), w.children.rbegin(), w.children.rend());
    }
    return nullptr;
}

HWND FocusOf(DWORD thread) {
    std::lock_guard lock(g_mutex);
    auto it = g_focus.find(thread);
    return it == g_focus.end() ? nullptr : Handle(it->second);
}

// Only records the handle: it sends no focus messages and does not check that the window exists.
void StoreFocus(DWORD thread, HWND window) {
    std::lock_guard lock(g_mutex);
    g_focus[thread] = Key(window);
}

// Clears the flag that makes FirstToPaint pass over a window, so the thread's pending updates are
// found again.
void ReleaseHeldPaints(DWORD thread) {
    std::lock_guard lock(g_mutex);
    for (auto& [key, w] : g_windows)
        if (w.thread == thread) w.paintHeld = false;
}

const WindowPainter* Painter() {
    std::lock_guard lock(g_mutex);
    return g_painter;
}

// The desktop and unknown handles give (0, 0). The check for existence has to come first, since
// OriginLocked would insert a blank entry for an unknown key.
POINT ClientOrigin(HWND window) {
    std::lock_guard lock(g_mutex);
    return Key(window) == kDesktop || !g_windows.count(Key(window)) ? POINT{0, 0}
                                                                    : OriginLocked(Key(window));
}

// ---- Small readers the controls use ----

void SetState(HWND window, std::unique_ptr<ControlState> state) {
    // Declared before the lock, so it is destroyed after it: the previous state is freed with the
    // mutex already released.
    std::unique_ptr<ControlState> old;
    std::lock_guard lock(g_mutex);
    if (Window* w = FindLocked(window)) {
        old = std::move(w->state);
        w->state = std::move(state);
    }
}

// The window keeps ownership. The pointer stays valid until SetState replaces the state or the
// window is removed.
ControlState* StateOf(HWND window) {
    std::lock_guard lock(g_mutex);
    Window* w = FindLocked(window);
    return w ? w->state.get() : nullptr;
}

DWORD StyleOf(HWND window) {
    std::lock_guard lock(g_mutex);
    Window* w = FindLocked(window);
    return w ? w->style : 0;
}

// Gives 0 for an unknown window too; only the last error set by FindLocked tells that from a real
// id of 0.
int IdOf(HWND window) {
    std::lock_guard lock(g_mutex);
    Window* w = FindLocked(window);
    return w ? static_cast<int>(w->id) : 0;
}

bool IsDialogWindow(HWND window) {
    std::lock_guard lock(g_mutex);
    Window* w = FindLocked(window);
    return w && w->className == u"#32770";
}

std::u16string TextOf(HWND window) {
    std::lock_guard lock(g_mutex);
    Window* w = FindLocked(window);
    return w ? w->text : std::u16string();
}

void StoreText(HWND window, std::u16string text) {
    std::lock_guard lock(g_mutex);
    if (Window* w = FindLocked(window)) w->text = std::move(text);
}

std::u16string ClassOf(HWND window) {
    std::lock_guard lock(g_mutex);
    Window* w = FindLocked(window);
    return w ? w->className : std::u16string();
}

// `max` counts the terminating zero, and the result does not. "Cancel" with a max of 4 copies
// "Can", ends it with a zero and returns 3. With no buffer or a max of 0 nothing is written.
LRESULT CopyText(const std::u16string& text, WPARAM max, LPARAM buffer) {
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    if (!out || max == 0) return 0;
    size_t n = std::min<size_t>(text.size(), max - 1);
    std::memcpy(out, text.data(), n * sizeof(WCHAR));
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

}  // namespace plat::user

namespace plat {

using user::g_mutex;
using user::g_windows;

std::optional<WindowView> ViewWindow(HWND window) {
    std::lock_guard lock(g_mutex);
    if (!user::FindLocked(window)) return std::nullopt;
    WindowView view;
    user::DescribeLocked(user::Key(window), 0, &view);
    return view;
}

// Takes one snapshot under a single lock, root first at depth 0. The views are copies, so the
// caller can go through them while windows change.
std::vector<WindowView> ViewWindowTree(HWND root) {
    std::lock_guard lock(g_mutex);
    std::vector<WindowView> out;
    if (user::FindLocked(root)) user::WalkLocked(user::Key(root), 0, &out);
    return out;
}

std::vector<HWND> TopLevelWindows() {
    std::lock_guard lock(g_mutex);
    std::vector<HWND> out;
    for (uintptr_t k : g_windows[user::kDesktop].children)
        out.push_back(user::Handle(k));
    return out;
}

void SetWindowPainter(const WindowPainter* painter) {
    std::lock_guard lock(g_mutex);
    user::g_painter = painter;
}

}  // namespace plat

extern "C" {

ATOM WINAPI RegisterClassW(const WNDCLASSW* windowClass) {
    using namespace plat::user;
    // IS_INTRESOURCE is also true of small integers passed as names, so what gets past this check
    // is a real string that can be copied.
    if (!windowClass || !windowClass->lpszClassName || IS_INTRESOURCE(windowClass->lpszClassName) ||
        windowClass->cbWndExtra < 0 || windowClass->cbWndExtra > kMaxExtraBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(g_mutex);
    // A name may be taken once for each instance, compared without case. System classes are not
    // looked at, so their names stay free for an application to use.
    for (const WindowClass& c : g_classes)
        if (c.instance == windowClass->hInstance &&
            plat::CompareNoCase(c.name, windowClass->lpszClassName) == 0) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    g_classes.push_back({windowClass->lpszClassName, windowClass->lpfnWndProc,
                         windowClass->cbWndExtra, windowClass->hInstance, windowClass->style,
                         windowClass->hbrBackground, windowClass->hCursor});
    // Atoms of registered classes start where Windows' string atoms do.
    return static_cast<ATOM>(0xC000 + g_classes.size() - 1);
}

BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance) {
    using namespace plat::user;
    std::lock_guard lock(g_mutex);
    // Only application classes are searched; a system class is reported as not existing.
    for (auto it = g_classes.begin(); it != g_classes.end(); ++it) {
        // IS_INTRESOURCE is true for null as well, so the comparison is not reached with a null
        // name.
        if (it->instance != instance || IS_INTRESOURCE(className) ||
            plat::CompareNoCase(it->name, className) != 0)
            continue;
        for (const auto& [k, w] : g_windows)
            if (plat::CompareNoCase(w.className, it->name) == 0) {
                SetLastError(ERROR_CLASS_HAS_WINDOWS);
                return FALSE;
            }
        // The erase invalidates the loop's iterator, so the function has to return straight after
        // it.
        g_classes.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

BOOL WINAPI GetClassInfoW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSW windowClass) {
    using namespace plat::user;
    std::lock_guard lock(g_mutex);
    const WindowClass* c = FindClassLocked(className, instance);
    if (!c || !windowClass) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *windowClass = {};
    windowClass->style = c->style;
    windowClass->lpfnWndProc = c->proc;
    windowClass->cbWndExtra = c->extraBytes;
    windowClass->hInstance = c->instance;
    windowClass->hbrBackground = c->background;
    windowClass->hCursor = c->cursor;
    // Hands back the caller's own pointer, not the stored string, which could move or go away once
    // the lock is released.
    windowClass->lpszClassName = className;
    return TRUE;
}

int WINAPI GetClassNameW(HWND window, LPWSTR buffer, int bufferMax) {
    // ClassOf returns a copy, so the caller's buffer is written without the lock held.
    std::u16string name = plat::user::ClassOf(window);
    if (name.empty() || bufferMax <= 0) return 0;
    return static_cast<int>(plat::user::CopyText(name, static_cast<WPARAM>(bufferMax),
                                                 reinterpret_cast<LPARAM>(buffer)));
}

// The desktop counts as a window here, and the last error is not touched for an unknown handle.
BOOL WINAPI IsWindow(HWND window) {
    std::lock_guard lock(plat::user::g_mutex);
    return window && plat::user::g_windows.count(plat::user::Key(window)) ? TRUE : FALSE;
}

// The first top-level window (in z-order) of the class, and of the title when one is given;
// both compared without case.
HWND WINAPI FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    using namespace plat::user;
    auto same = [](std::u16string_view a, std::u16string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (plat::FoldCase(a[i]) != plat::FoldCase(b[i])) return false;
        return true;
    };
    std::lock_guard lock(g_mutex);
    auto desktop = g_windows.find(kDesktop);
    if (desktop != g_windows.end()) {
        for (uintptr_t key : desktop->second.children) {
            const Window& w = g_windows[key];
            // A window on its way out is still in the table but must not be found any more. A null
            // class or window name below matches everything.
            if (w.destroying) continue;
            if (className && !same(w.className, className)) continue;
            if (windowName && !same(w.text, windowName)) continue;
            return Handle(key);
        }
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HWND WINAPI GetDesktopWindow(void) {
    return plat::user::Desktop();
}

// A child's parent, or a top-level window's owner.
HWND WINAPI GetParent(HWND window) {
    using namespace plat::user;
    std::lock_guard lock(g_mutex);
    const Window* w = FindLocked(window);
    if (!w) return nullptr;
    // A top-level window without an owner gives null, the same answer as for an unknown handle,
    // but without setting the last error.
    return Handle(w->parent != kDesktop ? w->parent : w->owner);
}

HWND WINAPI GetAncestor(HWND window, UINT flags) {
    using namespace plat::user;
    std::lock_guard lock(g_mutex);
    if (!FindLocked(window)) return nullptr;
    uintptr_t key = Key(window);
    switch (flags) {
        case GA_PARENT:
            // For a top-level window this is the desktop, where GetParent would give the owner or
            // null.
            return Handle(g_windows[key].parent);
        case GA_ROOT:
            return Handle(RootOfLocked(key));
        case GA_ROOTOWNER:
            // Climbs parents and owners in turn until a root has no owner. From a button in dialog
            // D2, owned by D1, owned by main window M, it goes to D2, D1 and then M.
            key = RootOfLocked(key);
            while (g_windows[key].owner)
                key = RootOfLocked(g_windows[key].owner);
            return Handle(key);
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

HWND WINAPI GetWindow(HWND window, UINT command) {
    using namespace plat::user;
    std::lock_guard lock(g_mutex);
    // Looks in the map directly because FindLocked refuses the desktop, whose first child may be
    // asked for here.
    auto it = g_windows.find(Key(window));
    if (it == g_windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const Window& w = it->second;
    if (command == GW_CHILD) return w.children.empty() ? nullptr : Handle(w.children.front());
    if (command == GW_OWNER) return Handle(w.owner);
    // The desktop is in no sibling list, so the commands below have no meaning for it. For other
    // windows `at` is found, because creation and SetParent keep each window in its parent's list.
    if (Key(window) == kDesktop) return nullptr;
    const auto& siblings = g_windows[w.parent].children;
    auto at = std::find(siblings.begin(), siblings.end(), Key(window));
    switch (command) {
        case GW_HWNDFIRST:
            return Handle(siblings.front());
        case GW_HWNDLAST:
            return Handle(siblings.back());
        case GW_HWNDNEXT:
            return at + 1 == siblings.end() ? nullptr : Handle(*(at + 1));
        case GW_HWNDPREV:
            return at == siblings.begin() ? nullptr : Handle(*(at - 1));
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
    }
}

BOOL WINAPI IsChild(HWND parent, HWND window) {
    using namespace plat::user;
    std::lock_guard lock(g_mutex);
    auto it = g_windows.find(Key(window));
    if (it == g_windows.end()) return FALSE;
    // Starts at the parent, so a window is not its own child, while a grandchild at any depth does
    // count.
    for (uintptr_t p = it->second.parent; p != kDesktop; p = g_windows[p].parent)
        if (p == Key(parent)) return TRUE;
    return FALSE;
}

HWND WINAPI SetParent(HWND child, HWND newParent) {
    using namespace plat::user;
    std::lock_guard lock(g_mutex);
    Window* w = FindLocked(child);
    uintptr_t to = newParent ? Key(newParent) : kDesktop;
    if (!w || !g_windows.count(to)) return nullptr;
    // Refuses to hang a window below itself or one of its descendants. The cycle this would make
    // never reaches the desktop, and every upward walk through it would loop for ever.
    for (uintptr_t p = to; p != kDesktop; p = g_windows[p].parent)
        if (p == Key(child)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    uintptr_t old = w->parent;
    auto& siblings = g_windows[old].children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), Key(child)), siblings.end());
    // Only the link changes. The style and owner stay, and the rectangle keeps its numbers, which
    // now count from the new parent, so the window's place on the screen can shift.
    w->parent = to;
    g_windows[to].children.push_back(Key(child));
    return Handle(old);
}

HWND WINAPI GetDlgItem(HWND dialog, int id) {
    using namespace plat::user;
    std::lock_guard lock(g_mutex);
    auto it = g_windows.find(Key(dialog));
    if (it == g_windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Looks at direct children only. If several share the id, the earliest in the list wins.
    for (uintptr_t c : it->second.children)
        if (static_cast<int>(g_windows[c].id) == id) return Handle(c);
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND window) {
    return plat::user::IdOf(window);
}

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    // Every descendant, each before its own children, as Windows walks them.
    std::vector<plat::WindowView> tree =
        plat::ViewWindowTree(parent ? parent : plat::user::Desktop());
    // Element 0 is the root itself and is skipped. The walk uses a snapshot and holds no lock
    // during the callback, so the callback may destroy windows; IsWindow leaves out those that are
    // gone by their turn.
    for (size_t i = 1; i < tree.size(); ++i)
        if (IsWindow(tree[i].handle) && !proc(tree[i].handle, lParam)) break;
    return TRUE;
}

// Negative indexes name the fields in the switch, and those from 0 up are byte offsets into the
// window's extra bytes.
LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) {
    using namespace plat::user;
    std::lock_guard lock(g_mutex);
    Window* w = FindLocked(window);
    if (!w) return 0;
    switch (index) {
        case GWLP_USERDATA:
            return w->userData;
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWLP_ID:
            return static_cast<LONG_PTR>(w->id);
        case GWLP_HWNDPARENT:
            return static_cast<LONG_PTR>(w->parent != kDesktop ? w->parent : w->owner);
        case GWL_STYLE:
            return static_cast<LONG_PTR>(w->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(w->exStyle);
        default:
            break;
    }
    // The whole value has to fit. With 16 extra bytes and an 8-byte LONG_PTR, index 8 is the last
    // that works (8 + 8 = 16); 9 fails.
    if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR value;
        // The offset may be any byte, aligned or not, so the value is copied and not read through
        // a cast pointer.
        std::memcpy(&value, w->extra.data() + index, sizeof value);
        return value;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

// Answers the previous value; a previous 0 leaves the last error as it was, as on Windows.
LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
    using namespace plat::user;
    std::lock_guard lock(g_mutex);
    Window* w = FindLocked(window);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (index) {
        case GWLP_USERDATA:
            old = w->userData;
            w->userData = value;
            return old;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->instance);
            w->instance = reinterpret_cast<HINSTANCE>(value);
            return old;
        case GWLP_WNDPROC:
            // Subclassing: the new procedure gets every message and passes on what it does not
            // handle with CallWindowProcW to the one it was handed back here.
            old = reinterpret_cast<LONG_PTR>(w->proc);
            w->proc = reinterpret_cast<WNDPROC>(value);
            return old;
        case GWLP_ID:
            old = static_cast<LONG_PTR>(w->id);
            w->id = static_cast<UINT_PTR>(value);
            return old;
        case GWL_STYLE:
            old = static_cast<LONG_PTR>(w->style);
            // Only the stored bits change; no message or repaint follows from here. VisibleLocked
            // reads them afresh, so a changed WS_VISIBLE takes effect at its next call.
            w->style = static_cast<DWORD>(value);
            return old;
        case GWL_EXSTYLE:
            old = static_cast<LONG_PTR>(w->exStyle);
            w->exStyle = static_cast<DWORD>(value);
            return old;
        default:
            break;
    }
    if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
    } else {
        SetLastError(ERROR_INVALID_INDEX);
    }
    return old;
}

// Offsets into the extra bytes are handled here because a LONG needs only 4 bytes: with 12 extra
// bytes, index 8 is valid here but too far for the 8-byte LONG_PTR form.
LONG WINAPI GetWindowLongW(HWND window, int index) {
    if (index >= 0) {
        using namespace plat::user;
        std::lock_guard lock(g_mutex);
        Window* w = FindLocked(window);
        if (!w) return 0;
        if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG value;
        std::memcpy(&value, w->extra.data() + index, sizeof value);
        return value;
    }
    // Called without the lock, since GetWindowLongPtrW takes it itself. On 64-bit only the low 32
    // bits of the value survive the cast.
    return static_cast<LONG>(GetWindowLongPtrW(window, index));
}

LONG WINAPI SetWindowLongW(HWND window, int index, LONG value) {
    if (index >= 0) {
        using namespace plat::user;
        std::lock_guard lock(g_mutex);
        Window* w = FindLocked(window);
        if (!w) return 0;
        if (static_cast<size_t>(index) + sizeof(LONG) > w->extra.size()) {
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
        LONG old;
        std::memcpy(&old, w->extra.data() + index, sizeof old);
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    // The LONG is sign-extended on its way to LONG_PTR, so -1 is stored as -1 in a wider field.
    return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}

// Property names are compared without case; an atom stands for itself.
BOOL WINAPI SetPropW(HWND window, LPCWSTR name, HANDLE data) {
    using namespace plat::user;
    std::lock_guard lock(g_mutex);
    Window* w = FindLocked(window);
    if (!w || !name) return FALSE;
    // An existing value under the same name is replaced, and nothing is done to the old handle.
    // The table does not own property data.
    w->props[PropKey(name)] = data;
    return TRUE;
}

HANDLE WINAPI GetPropW(HWND window, LPCWSTR name) {
    using namespace plat::user;
    std::lock_guard lock(g_mutex);
    Window* w = FindLocked(window);
    if (!w || !name) return nullptr;
    auto it = w->props.find(PropKey(name));
    // A property that holds null and one that was never set give the same answer.
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE WINAPI RemovePropW(HWND window, LPCWSTR name) {
    using namespace plat::user;
    std::lock_guard lock(g_mutex);
    Window* w = FindLocked(window);
    if (!w || !name) return nullptr;
    auto it = w->props.find(PropKey(name));
    if (it == w->props.end()) return nullptr;
    // Read before the erase, which destroys the entry. The handle goes back to the caller, who
    // still has to free whatever it refers to.
    HANDLE data = it->second;
    w->props.erase(it);
    return data;
}

}  // extern "C"

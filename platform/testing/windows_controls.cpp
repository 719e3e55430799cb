// The test's side of windows and dialogs: test windows of the layer's table, pumping a thread's
// messages, firing its timers, the list capacity; and the user of modal calls, who acts on
// dialogs by the test's script, answers the file and colour dialogs and ShellExecuteW, and
// records every modal call (the latest kModalCallsKept, so that a program asking again and
// again does not grow the record without end).
#include <deque>
#include <mutex>

#include "plat/machine.h"
#include "plat/script.h"
#include "plat/windows_script.h"
#include "test_hooks.h"
#include "win/kernel.h"
#include "win/kernel_base.h"
#include "win/user.h"

namespace {

// Holds the test's dialog scripts, the ShellExecuteW answer and the record of modal calls, all
// guarded by g_mutex. During static initialisation g_registrar gives the layer its callbacks and
// registers Reset, which restores the defaults. Tests then write this state through the setters,
// and the callbacks read it when a modal call happens. The window and timer functions keep nothing
// here; they work on the layer's own tables and the thread's message queue.
constexpr size_t kModalCallsKept = 1000;
constexpr INT_PTR kShellSuccess = 42;

std::mutex g_mutex;
plat::DialogScript g_dialogScript;
plat::FileDialogScript g_fileScript;
plat::ColorDialogScript g_colorScript;
INT_PTR g_shellAnswer = kShellSuccess;
std::deque<plat::ModalCall> g_calls;

plat::ModalCall CallOf(const plat::hooks::ModalRecord& r) {
    return {static_cast<plat::ModalKind>(r.kind),
            r.owner,
            r.window,
            r.templateName,
            r.caption,
            r.text,
            r.answer,
            r.forced,
            r.parameters};
}

// The script is copied under the lock and run after it is released. A script may open another
// dialog or call ModalCalls, and either would lock g_mutex again, which a std::mutex does not
// allow on the same thread.
void ActOnDialog(HWND window, const plat::hooks::ModalRecord& call) {
    plat::DialogScript script;
    {
        std::lock_guard lock(g_mutex);
        script = g_dialogScript;
    }
    if (script) script(window, CallOf(call));
}

bool ChooseFile(const plat::hooks::ModalRecord& call, std::u16string* chosen) {
    plat::FileDialogScript script;
    {
        std::lock_guard lock(g_mutex);
        script = g_fileScript;
    }
    // No script and a script that answers nullopt come to the same thing: false, with *chosen left
    // as it was.
    std::optional<std::u16string> path = script ? script(CallOf(call)) : std::nullopt;
    if (path) *chosen = std::move(*path);
    return path.has_value();
}

bool ChooseColour(DWORD initial, DWORD* chosen) {
    plat::ColorDialogScript script;
    {
        std::lock_guard lock(g_mutex);
        script = g_colorScript;
    }
    std::optional<DWORD> colour = script ? script(initial) : std::nullopt;
    if (colour) *chosen = *colour;
    return colour.has_value();
}

INT_PTR ShellAnswer(const plat::hooks::ModalRecord&) {
    std::lock_guard lock(g_mutex);
    return g_shellAnswer;
}

void Heard(const plat::hooks::ModalRecord& call) {
    std::lock_guard lock(g_mutex);
    // At the limit the oldest call makes room, so the 1001st call pushes out the first.
    if (g_calls.size() == kModalCallsKept) g_calls.pop_front();
    g_calls.push_back(CallOf(call));
}

void Reset() {
    std::lock_guard lock(g_mutex);
    g_dialogScript = nullptr;
    g_fileScript = nullptr;
    g_colorScript = nullptr;
    g_shellAnswer = kShellSuccess;
    g_calls.clear();
}

struct Registrar {
    Registrar() {
        // CallOf casts the kind by its number, so both enums must number their kinds alike; this
        // compares their ShellExecute values at compile time.
        static_assert(static_cast<int>(plat::ModalKind::ShellExecute) ==
                      static_cast<int>(plat::hooks::ModalKind::ShellExecute));
        plat::RegisterReset(Reset);
        plat::hooks::SetModalUser({ActOnDialog, ChooseFile, ChooseColour, ShellAnswer, Heard});
    }
} g_registrar;

}  // namespace

namespace plat {

HWND CreateTestWindow(const WindowSetup& setup) {
    // A window is either a child or an owned one, so giving both is refused.
    if (setup.parent && setup.owner) return nullptr;
    if (setup.owner && (!IsWindow(setup.owner) || setup.owner == GetDesktopWindow()))
        return nullptr;
    return hooks::CreateTableWindow(setup.parent, setup.owner, setup.instance, setup.extraBytes);
}

bool DestroyTestWindow(HWND window) {
    if (window == GetDesktopWindow() || !IsWindow(window)) return false;
    hooks::DestroyWindowTree(window);
    return true;
}

// Messages posted by a handler during the loop are pumped too, so a handler that always posts
// another keeps this from returning. The count leaves out WM_QUIT.
size_t PumpUntilIdle() {
    size_t count = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // A quit is for the thread's own loop: leave it to be seen there.
            PostQuitMessage(static_cast<int>(msg.wParam));
            // Without the break the loop would fetch the reposted quit again and never end.
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++count;
    }
    return count;
}

// Only posts WM_TIMER, without waiting for any interval; the timer's work runs when the thread
// next pumps, for example in PumpUntilIdle. Timers of other threads are passed over, though
// ActiveTimers lists them.
size_t FireTimers() {
    size_t fired = 0;
    for (const hooks::TimerEntry& t : hooks::Timers()) {
        if (t.thread != GetCurrentThreadId()) continue;
        PostMessageW(t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
        ++fired;
    }
    return fired;
}

std::vector<std::pair<HWND, UINT_PTR>> ActiveTimers() {
    std::vector<std::pair<HWND, UINT_PTR>> out;
    for (const hooks::TimerEntry& t : hooks::Timers())
        out.emplace_back(t.window, t.id);
    return out;
}

void SetListCapacity(size_t entries) {
    hooks::SetListCapacity(entries);
}

void SetDialogScript(DialogScript script) {
    std::lock_guard lock(g_mutex);
    g_dialogScript = std::move(script);
}

std::vector<ModalCall> ModalCalls() {
    std::lock_guard lock(g_mutex);
    return {g_calls.begin(), g_calls.end()};
}

void ClearModalCalls() {
    std::lock_guard lock(g_mutex);
    g_calls.clear();
}

void SetFileDialogScript(FileDialogScript script) {
    std::lock_guard lock(g_mutex);
    g_fileScript = std::move(script);
}

void SetColorDialogScript(ColorDialogScript script) {
    std::lock_guard lock(g_mutex);
    g_colorScript = std::move(script);
}

void SetShellExecuteAnswer(INT_PTR answer) {
    std::lock_guard lock(g_mutex);
    g_shellAnswer = answer;
}

}  // namespace plat

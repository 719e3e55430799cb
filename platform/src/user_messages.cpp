// Messages: SendMessageW runs the window's procedure chain at once on the window's own thread
// (from another thread it waits in the owner's queue until the owner takes it, handling
// messages sent to itself meanwhile, as Windows does); PostMessageW queues per thread; a thread
// takes sent messages whenever it looks at its queue, then posted ones, then paints, then timers
// that a test fired. Nothing here runs unless a thread pumps: there is no clock of its own.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "plat/machine.h"
#include "test_hooks.h"
#include "user_table.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/kernel_base.h"
#include "win/user.h"

namespace plat::user {
namespace {

struct Queue;

struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<Queue> sender;
};

struct Timer {
    HWND window;
    UINT_PTR id;
    TIMERPROC proc;
    DWORD thread;
};

struct Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quit = false;
    int quitCode = 0;
};

std::mutex g_mutex;
std::map<DWORD, std::shared_ptr<Queue>> g_queues;
std::vector<Timer> g_timers;
UINT_PTR g_nextTimer = 1;

void Reset() {
    std::lock_guard lock(g_mutex);
    for (auto& [thread, queue] : g_queues) {
        std::lock_guard qlock(queue->mutex);
        queue->posted.clear();
        queue->quit = false;
    }
    g_timers.clear();
    g_nextTimer = 1;
}

struct Registrar {
    Registrar() { plat::RegisterReset(Reset); }
} g_registrar;

std::shared_ptr<Queue> QueueOf(DWORD thread) {
    std::lock_guard lock(g_mutex);
    auto& q = g_queues[thread];
    if (!q) q = std::make_shared<Queue>();
    return q;
}

struct Target {
    WNDPROC proc = nullptr;
    DWORD thread = 0;
};

bool TargetOf(HWND window, Target* target) {
    auto lock = Lock();
    Window* w = Find(window);
    if (!w) return false;
    *target = {w->proc, w->thread};
    return true;
}

// Runs one message sent from another thread; false when none waits.
bool TakeSent(Queue* queue) {
    std::shared_ptr<SentMessage> m;
    {
        std::lock_guard lock(queue->mutex);
        if (queue->sent.empty()) return false;
        m = queue->sent.front();
        queue->sent.pop_front();
    }
    LRESULT result = CallProc(m->window, m->message, m->wParam, m->lParam);
    std::lock_guard lock(m->sender->mutex);
    m->result = result;
    m->done = true;
    m->sender->changed.notify_all();
    return true;
}

bool Matches(const MSG& m, HWND window, UINT first, UINT last) {
    if (window && m.hwnd != window && !IsChild(window, m.hwnd)) return false;
    return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
}

// One look at the queue as GetMessageW and PeekMessageW take it: sent messages first (run
// here), then posted ones, a quit, a paint.
bool Look(MSG* msg, HWND window, UINT first, UINT last, bool remove) {
    DWORD thread = GetCurrentThreadId();
    std::shared_ptr<Queue> queue = QueueOf(thread);
    while (TakeSent(queue.get())) {
    }
    {
        std::lock_guard lock(queue->mutex);
        for (auto it = queue->posted.begin(); it != queue->posted.end(); ++it) {
            if (!Matches(*it, window, first, last)) continue;
            *msg = *it;
            if (remove) queue->posted.erase(it);
            return true;
        }
        if (queue->quit && !window) {
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue->quitCode), 0, 0, {}};
            if (remove) queue->quit = false;
            return true;
        }
    }
    if ((first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last)) {
        if (HWND paint = FirstToPaint(thread, window)) {
            *msg = MSG{paint, WM_PAINT, 0, 0, 0, {}};
            return true;
        }
    }
    // Idle: a paint held back since its procedure left the window invalid may come again.
    ReleaseHeldPaints(thread);
    return false;
}

}  // namespace

LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Target target;
    if (!TargetOf(window, &target) || !target.proc) return 0;
    return target.proc(window, message, wParam, lParam);
}

LRESULT NotifyCommand(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (!parent) return 0;
    return SendMessageW(parent, WM_COMMAND, MAKEWPARAM(IdOf(control), code),
                        reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParent(HWND control, NMHDR* header, UINT code) {
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(IdOf(control));
    header->code = code;
    HWND parent = GetParent(control);
    if (!parent) return 0;
    return SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

void DropTimers(HWND window) {
    std::lock_guard lock(g_mutex);
    std::erase_if(g_timers, [&](const Timer& t) { return t.window == window; });
}

}  // namespace plat::user

std::vector<plat::hooks::TimerEntry> plat::hooks::Timers() {
    using namespace user;
    std::lock_guard lock(g_mutex);
    std::vector<TimerEntry> out;
    for (const Timer& t : g_timers)
        out.push_back({t.window, t.id, t.proc, t.thread});
    return out;
}

extern "C" {

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam) {
    return proc ? proc(window, message, wParam, lParam) : 0;
}

LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    using namespace plat::user;
    Target target;
    if (!TargetOf(window, &target)) return 0;
    DWORD self = GetCurrentThreadId();
    if (target.thread == self)
        return target.proc ? target.proc(window, message, wParam, lParam) : 0;
    auto mine = QueueOf(self);
    auto m = std::make_shared<SentMessage>();
    *m = SentMessage{window, message, wParam, lParam, 0, false, mine};
    auto theirs = QueueOf(target.thread);
    {
        std::lock_guard lock(theirs->mutex);
        theirs->sent.push_back(m);
        theirs->changed.notify_all();
    }
    // While it waits, the sender runs what others send to it, so two threads sending to each
    // other do not lock up.
    std::unique_lock lock(mine->mutex);
    while (!m->done) {
        if (!mine->sent.empty()) {
            lock.unlock();
            TakeSent(mine.get());
            lock.lock();
            continue;
        }
        mine->changed.wait(lock);
    }
    return m->result;
}

BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    using namespace plat::user;
    DWORD thread = GetCurrentThreadId();
    if (window) {
        Target target;
        if (!TargetOf(window, &target)) return FALSE;
        thread = target.thread;
    }
    auto queue = QueueOf(thread);
    std::lock_guard lock(queue->mutex);
    queue->posted.push_back(MSG{window, message, wParam, lParam, GetTickCount(), {}});
    queue->changed.notify_all();
    return TRUE;
}

BOOL WINAPI PostThreadMessageW(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam) {
    auto queue = plat::user::QueueOf(thread);
    std::lock_guard lock(queue->mutex);
    queue->posted.push_back(MSG{nullptr, message, wParam, lParam, GetTickCount(), {}});
    queue->changed.notify_all();
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
    auto queue = plat::user::QueueOf(GetCurrentThreadId());
    std::lock_guard lock(queue->mutex);
    queue->quit = true;
    queue->quitCode = exitCode;
    queue->changed.notify_all();
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT first, UINT last, UINT remove) {
    if (!msg) return FALSE;
    return plat::user::Look(msg, window, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Blocks until a message arrives; FALSE for WM_QUIT.
BOOL WINAPI GetMessageW(LPMSG msg, HWND window, UINT first, UINT last) {
    using namespace plat::user;
    if (!msg) return -1;
    auto queue = QueueOf(GetCurrentThreadId());
    for (;;) {
        if (Look(msg, window, first, last, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
        std::unique_lock lock(queue->mutex);
        // Anything that arrived between the look and the lock is still seen: the wait only
        // starts when both lists are as the look left them.
        if (!queue->sent.empty() || !queue->posted.empty() || queue->quit) continue;
        queue->changed.wait(lock);
    }
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    return msg && msg->message == WM_KEYDOWN ? TRUE : FALSE;
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    if (msg->message == WM_PAINT) return plat::user::SendPaint(msg->hwnd);
    return plat::user::CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD WINAPI GetWindowThreadProcessId(HWND window, LPDWORD process) {
    plat::user::Target target;
    if (!plat::user::TargetOf(window, &target)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (process) *process = GetCurrentProcessId();
    return target.thread;
}

UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    using namespace plat::user;
    (void)elapse;  // time passes only when a test fires the timers
    if (window && !IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    std::lock_guard lock(g_mutex);
    if (!window) id = g_nextTimer++;
    for (Timer& t : g_timers)
        if (t.window == window && t.id == id) {
            t.proc = proc;
            return window ? 1 : id;
        }
    g_timers.push_back({window, id, proc, GetCurrentThreadId()});
    return window ? 1 : id;
}

BOOL WINAPI KillTimer(HWND window, UINT_PTR id) {
    using namespace plat::user;
    std::lock_guard lock(g_mutex);
    auto before = g_timers.size();
    std::erase_if(g_timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    if (g_timers.size() == before) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

}  // extern "C"

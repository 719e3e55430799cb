// Threads: CreateThread runs the routine on a detached host thread that holds its own reference
// to the thread object, so closing the handle of a running thread is safe; the object turns
// signalled with its exit code when the routine returns. Thread ids are handed out by the layer
// (multiples of four, never reused), so an id names one thread for the life of the process.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "kernel_dispatch.h"
#include "test_hooks.h"
#include "win/library.h"
#include "win/security.h"

namespace plat {
namespace {

struct ThreadObject : kernel::Waitable {
    // Guarded by the dispatcher lock.
    bool done = false;
    bool cancelled = false;  // reset before it was ever resumed: the routine never runs
    DWORD suspendCount = 0;
    DWORD exitCode = STILL_ACTIVE;

    bool IsSignalled(DWORD) const override { return done; }
    bool Acquire(DWORD) override { return false; }
};

std::atomic<DWORD> g_nextThreadId{4};
thread_local DWORD t_threadId = 0;
thread_local int t_priority = THREAD_PRIORITY_NORMAL;

DWORD NewThreadId() {
    return g_nextThreadId.fetch_add(4);
}

// FreeLibraryAndExitThread unwinds to the thread's start with this, and the library is freed
// only there, once no frame of its code is left on the stack.
struct ThreadExit {
    HMODULE module;
    DWORD code;
};
thread_local bool t_layerThread = false;

// Threads created suspended and not yet resumed, so a reset can let them end.
std::vector<std::weak_ptr<ThreadObject>>& SuspendedThreads() {
    static auto* list = new std::vector<std::weak_ptr<ThreadObject>>;
    return *list;
}

// Threads made by CreateThread that have not ended yet; under the dispatcher lock.
size_t g_running = 0;

void ThreadMain(std::shared_ptr<ThreadObject> self, DWORD id, LPTHREAD_START_ROUTINE start,
                LPVOID parameter) {
    t_threadId = id;
    bool run;
    {
        // A suspended thread is blocked as any wait is, until it is resumed or reset.
        std::unique_lock lock(kernel::DispatchMutex());
        kernel::WaitLocked(lock, INFINITE,
                           [&] { return self->suspendCount == 0 || self->cancelled; });
        run = !self->cancelled;
    }
    DWORD code = 0;
    if (run) {
        t_layerThread = true;
        try {
            code = start(parameter);
        } catch (const ThreadExit& exit) {
            FreeLibrary(exit.module);
            code = exit.code;
        }
    }
    std::lock_guard lock(kernel::DispatchMutex());
    self->exitCode = code;
    self->done = true;
    --g_running;
    kernel::WakeWaitsLocked();
}

void ResetThreads() {
    std::lock_guard lock(kernel::DispatchMutex());
    for (auto& weak : SuspendedThreads()) {
        if (auto thread = weak.lock()) thread->cancelled = true;
    }
    SuspendedThreads().clear();
    kernel::WakeWaitsLocked();
}

struct Registrar {
    Registrar() { RegisterReset(&ResetThreads); }
} g_registrar;

}  // namespace

bool hooks::AwaitRunningThreads(size_t count, int timeoutMs) {
    std::unique_lock lock(kernel::DispatchMutex());
    return kernel::DispatchSignal().wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                             [count] { return g_running <= count; });
}

}  // namespace plat

using namespace plat;

extern "C" {

// Stack size and attributes are the host's business; CREATE_SUSPENDED is honoured.
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start,
                           LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
    if (!start || (creationFlags & ~static_cast<DWORD>(CREATE_SUSPENDED))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto thread = std::make_shared<ThreadObject>();
    const DWORD id = NewThreadId();
    {
        std::lock_guard lock(kernel::DispatchMutex());
        ++g_running;
        if (creationFlags & CREATE_SUSPENDED) {
            thread->suspendCount = 1;
            auto& list = SuspendedThreads();
            std::erase_if(list, [](const auto& weak) { return weak.expired(); });
            list.push_back(thread);
        }
    }
    try {
        std::thread(ThreadMain, thread, id, start, parameter).detach();
    } catch (...) {
        std::lock_guard lock(kernel::DispatchMutex());
        --g_running;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId) *threadId = id;
    return InsertHandle(thread);
}

// Only a thread of CreateThread can end this way: its start routine is where the unwinding
// stops.
void WINAPI FreeLibraryAndExitThread(HMODULE module, DWORD exitCode) {
    if (!t_layerThread) std::abort();
    throw ThreadExit{module, exitCode};
}

DWORD WINAPI ResumeThread(HANDLE handle) {
    auto thread = LookupHandleAs<ThreadObject>(handle);
    if (!thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    std::lock_guard lock(kernel::DispatchMutex());
    const DWORD previous = thread->suspendCount;
    if (previous > 0 && --thread->suspendCount == 0) kernel::WakeWaitsLocked();
    return previous;
}

BOOL WINAPI GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
    auto thread = LookupHandleAs<ThreadObject>(handle);
    if (!thread || !exitCode) {
        SetLastError(thread ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(kernel::DispatchMutex());
    *exitCode = thread->done ? thread->exitCode : STILL_ACTIVE;
    return TRUE;
}

DWORD WINAPI GetCurrentThreadId(void) {
    if (t_threadId == 0) t_threadId = NewThreadId();
    return t_threadId;
}

int WINAPI GetThreadPriority(HANDLE thread) {
    if (thread != GetCurrentThread()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return t_priority;
}

BOOL WINAPI SetThreadPriority(HANDLE thread, int priority) {
    if (thread != GetCurrentThread()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    t_priority = priority;
    return TRUE;
}

DWORD WINAPI GetCurrentProcessId(void) {
    return static_cast<DWORD>(getpid());
}

}  // extern "C"

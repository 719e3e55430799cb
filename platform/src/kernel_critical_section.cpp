// Critical sections: a host mutex built in place inside the caller's CRITICAL_SECTION, with the
// owner and recursion depth beside it so the owning thread may enter again. Nothing is
// allocated, so a section never deleted leaks nothing and initialisation cannot fail. A thread
// that finds the section held is counted while it waits, for tests (plat/blocked.h).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "test_hooks.h"
#include "win/kernel.h"

namespace {

// Threads waiting to enter a held section. Never destroyed: detached threads may still enter
// sections while the process ends.
struct Entering {
    std::mutex lock;
    std::condition_variable changed;
    size_t blocked = 0;
};
Entering& TheEntering() {
    static auto* entering = new Entering;
    return *entering;
}

// Counts the calling thread as blocked entering for its lifetime.
struct BlockedEnter {
    BlockedEnter() { Count(true); }
    ~BlockedEnter() { Count(false); }
    static void Count(bool entering) {
        Entering& e = TheEntering();
        std::lock_guard hold(e.lock);
        entering ? ++e.blocked : --e.blocked;
        e.changed.notify_all();
    }
};

static_assert(sizeof(std::mutex) <= sizeof(CRITICAL_SECTION::HostLock));
static_assert(alignof(std::mutex) <= 8);

std::mutex& HostLock(LPCRITICAL_SECTION section) {
    return *std::launder(reinterpret_cast<std::mutex*>(section->HostLock));
}

// Other threads read the owner to decide whether they re-enter; the owner writes it.
std::atomic_ref<DWORD> Owner(LPCRITICAL_SECTION section) {
    return std::atomic_ref<DWORD>(section->OwningThread);
}

}  // namespace

bool plat::hooks::AwaitBlockedEnters(size_t count, int timeoutMs) {
    Entering& e = TheEntering();
    std::unique_lock hold(e.lock);
    return e.changed.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                              [&] { return e.blocked == count; });
}

extern "C" {

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
    section->OwningThread = 0;
    section->RecursionCount = 0;
    section->SpinCount = 0;
    new (section->HostLock) std::mutex;
}

// The spin count is kept for show; the host mutex decides how to wait.
BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount) {
    InitializeCriticalSection(section);
    section->SpinCount = spinCount;
    return TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section) {
    const DWORD me = GetCurrentThreadId();
    if (Owner(section).load(std::memory_order_relaxed) == me) {
        ++section->RecursionCount;
        return;
    }
    if (!HostLock(section).try_lock()) {
        BlockedEnter blocked;
        HostLock(section).lock();
    }
    Owner(section).store(me, std::memory_order_relaxed);
    section->RecursionCount = 1;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    const DWORD me = GetCurrentThreadId();
    if (Owner(section).load(std::memory_order_relaxed) == me) {
        ++section->RecursionCount;
        return TRUE;
    }
    if (!HostLock(section).try_lock()) return FALSE;
    Owner(section).store(me, std::memory_order_relaxed);
    section->RecursionCount = 1;
    return TRUE;
}

// A leave by a thread that does not own the section is ignored: on Windows it corrupts the
// section, here it would unlock a host mutex another thread holds.
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section) {
    if (Owner(section).load(std::memory_order_relaxed) != GetCurrentThreadId()) return;
    if (--section->RecursionCount > 0) return;
    Owner(section).store(0, std::memory_order_relaxed);
    HostLock(section).unlock();
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
    // Deleting a section one still holds is tolerated; a held host mutex must not be destroyed.
    if (Owner(section).load(std::memory_order_relaxed) == GetCurrentThreadId())
        HostLock(section).unlock();
    HostLock(section).~mutex();
    section->OwningThread = 0;
    section->RecursionCount = 0;
}

}  // extern "C"

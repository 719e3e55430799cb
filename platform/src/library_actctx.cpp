// Activation contexts without side-by-side assemblies: a context is a handle with one
// reference, activation a per-thread stack, and every call is told to a listener for tests.
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "plat/machine.h"
#include "test_hooks.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/kernel_base.h"
#include "win/library.h"

namespace {

// One entry of a thread's activation stack; the cookie is what a later deactivation must present
// to pop it.
struct Activation {
    HANDLE context;
    ULONG_PTR cookie;
};

// Guards the set of live contexts and both counters. The activation stack is per thread and the
// listener atomic, so neither needs it.
std::mutex g_mutex;
std::set<HANDLE> g_contexts;
std::atomic<plat::hooks::ActCtxListener> g_listener{nullptr};
uintptr_t g_nextContext = 0x7C000;
ULONG_PTR g_nextCookie = 1;
thread_local std::vector<Activation> t_active;

// Callers hold g_mutex, which is not recursive, so a listener must not create, activate,
// deactivate or release a context; CurrentActivationContext takes no lock.
void Record(plat::hooks::ActCtxEvent event, HANDLE context, ULONG_PTR cookie) {
    if (auto listener = g_listener.load()) listener(event, context, cookie, GetCurrentThreadId());
}

// The counters run on, so a handle from before a reset is not handed out again.
void Reset() {
    std::lock_guard lock(g_mutex);
    g_contexts.clear();
}

struct Registrar {
    Registrar() { plat::RegisterReset(Reset); }
} g_registrar;

}  // namespace

namespace plat::hooks {

void SetActCtxListener(ActCtxListener listener) {
    g_listener = listener;
}

HANDLE CurrentActivationContext() {
    return t_active.empty() ? nullptr : t_active.back().context;
}

}  // namespace plat::hooks

extern "C" HANDLE WINAPI CreateActCtxW(PCACTCTXW description) {
    // Either a source path or a module handle with its flag set will do; neither is opened or
    // looked up.
    const bool named =
        description && (description->lpSource ||
                        (description->dwFlags & ACTCTX_FLAG_HMODULE_VALID && description->hModule));
    if (!description || description->cbSize != sizeof(ACTCTXW) || !named) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::lock_guard lock(g_mutex);
    HANDLE context = reinterpret_cast<HANDLE>(g_nextContext);
    g_nextContext += 4;
    g_contexts.insert(context);
    Record(plat::hooks::ActCtxEvent::kCreate, context, 0);
    return context;
}

extern "C" BOOL WINAPI ActivateActCtx(HANDLE context, ULONG_PTR* cookie) {
    std::lock_guard lock(g_mutex);
    // A null context is accepted and pushed like any other, hiding the one below it until it is
    // popped.
    if (!cookie || (context && !g_contexts.count(context))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *cookie = g_nextCookie++;
    t_active.push_back({context, *cookie});
    Record(plat::hooks::ActCtxEvent::kActivate, context, *cookie);
    return TRUE;
}

extern "C" BOOL WINAPI DeactivateActCtx(DWORD, ULONG_PTR cookie) {
    std::lock_guard lock(g_mutex);
    // Only the top entry can go: with cookies 1 and 2 active, 1 is refused until 2 has been
    // popped.
    if (t_active.empty() || t_active.back().cookie != cookie) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Told before the pop, since the context is read from the entry about to go.
    Record(plat::hooks::ActCtxEvent::kDeactivate, t_active.back().context, cookie);
    t_active.pop_back();
    return TRUE;
}

extern "C" void WINAPI ReleaseActCtx(HANDLE context) {
    std::lock_guard lock(g_mutex);
    // An unknown or already released handle is ignored. Activations of a released context stay
    // stacked and can still be popped, as deactivation checks only the cookie.
    if (!g_contexts.erase(context)) return;
    Record(plat::hooks::ActCtxEvent::kRelease, context, 0);
}

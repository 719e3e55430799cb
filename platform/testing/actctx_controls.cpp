// The record of activation-context calls that tests read, kept from what the layer tells its
// listener, and the calling thread's active context.
#include <mutex>
#include <vector>

#include "plat/machine.h"
#include "plat/script.h"
#include "test_hooks.h"

namespace {

// Guards g_calls, which the listener fills and the test reads, possibly on different threads.
std::mutex g_mutex;
std::vector<plat::ActCtxCall> g_calls;

// The switch has no default, so a compiler can warn when an event is added without a case;
// kRelease leaves it to reach the final return.
plat::ActCtxCallKind KindOf(plat::hooks::ActCtxEvent event) {
    switch (event) {
        case plat::hooks::ActCtxEvent::kCreate:
            return plat::ActCtxCallKind::Create;
        case plat::hooks::ActCtxEvent::kActivate:
            return plat::ActCtxCallKind::Activate;
        case plat::hooks::ActCtxEvent::kDeactivate:
            return plat::ActCtxCallKind::Deactivate;
        case plat::hooks::ActCtxEvent::kRelease:
            break;
    }
    return plat::ActCtxCallKind::Release;
}

void Hear(plat::hooks::ActCtxEvent event, HANDLE context, ULONG_PTR cookie, DWORD thread) {
    std::lock_guard lock(g_mutex);
    g_calls.push_back({KindOf(event), context, cookie, thread});
}

void Reset() {
    std::lock_guard lock(g_mutex);
    g_calls.clear();
}

// Its constructor runs during static initialisation, so recording starts without a call from any
// test. The object stands after the mutex and the vector because they must be constructed first.
struct Registrar {
    Registrar() {
        plat::RegisterReset(Reset);
        plat::hooks::SetActCtxListener(Hear);
    }
} g_registrar;

}  // namespace

namespace plat {

// Answers a copy made under the lock, so later events do not change what the caller holds.
std::vector<ActCtxCall> ActCtxCalls() {
    std::lock_guard lock(g_mutex);
    return g_calls;
}

void ClearActCtxCalls() {
    std::lock_guard lock(g_mutex);
    g_calls.clear();
}

HANDLE CurrentActCtx() {
    return hooks::CurrentActivationContext();
}

}  // namespace plat

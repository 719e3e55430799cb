// Process-wide pieces every module of the layer shares: the handle table, the thread's last
// error and the list of resets that give each test a fresh process.
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "plat/machine.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace plat {
namespace {

std::mutex g_handleMutex;
std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> g_handles;
uintptr_t g_nextHandle = 0x100;

thread_local DWORD t_lastError = 0;

std::vector<void (*)()>& Resets() {
    static std::vector<void (*)()> resets;
    return resets;
}
std::mutex g_resetMutex;

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
    std::lock_guard lock(g_handleMutex);
    uintptr_t value = g_nextHandle;
    g_nextHandle += 4;  // Windows handles are multiples of four
    g_handles.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    std::lock_guard lock(g_handleMutex);
    auto it = g_handles.find(reinterpret_cast<uintptr_t>(handle));
    return it == g_handles.end() ? nullptr : it->second;
}

void RegisterReset(void (*reset)()) {
    std::lock_guard lock(g_resetMutex);
    Resets().push_back(reset);
}

void UnregisterReset(void (*reset)()) {
    std::lock_guard lock(g_resetMutex);
    std::erase(Resets(), reset);
}

void ResetAll() {
    std::vector<void (*)()> resets;
    {
        std::lock_guard lock(g_resetMutex);
        resets = Resets();
    }
    for (auto reset : resets) {
        // A reset may unload a library whose own reset comes later in the list.
        {
            std::lock_guard lock(g_resetMutex);
            if (std::find(Resets().begin(), Resets().end(), reset) == Resets().end()) continue;
        }
        reset();
    }
    {
        std::lock_guard lock(g_handleMutex);
        g_handles.clear();
    }
    SetCurrentDirectoryPath(u"C:\\");
    SetCurrentUser(u"");
    t_lastError = 0;
}

}  // namespace plat

extern "C" {

DWORD WINAPI GetLastError(void) {
    return plat::t_lastError;
}

void WINAPI SetLastError(DWORD error) {
    plat::t_lastError = error;
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    std::shared_ptr<plat::KernelObject> object;
    {
        std::lock_guard lock(plat::g_handleMutex);
        auto it = plat::g_handles.find(reinterpret_cast<uintptr_t>(handle));
        if (it == plat::g_handles.end()) {
            plat::t_lastError = ERROR_INVALID_HANDLE;
            return FALSE;
        }
        object = std::move(it->second);
        plat::g_handles.erase(it);
    }
    // The object is destroyed here, outside the table lock, when nothing else holds it.
    return TRUE;
}

}  // extern "C"
